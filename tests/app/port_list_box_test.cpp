// SPDX-License-Identifier: MIT
// The port list in Qt: drawn from the model with the console greyed out, and
// the watcher's lists arriving on the window's thread as adapters come and go.

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QThread>
#include <QtTest>

#include <mutex>

#include "app/port_list_box.h"

using namespace tavrin;

namespace {

const PortInfo kConsole{"COM1", "/dev/ttyS0", "", "ttyS0", ""};
const PortInfo kFtdi{"/dev/ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART", "", "/dev/serial/by-id/usb-FTDI_A1-if00-port0"};

}  // namespace

class PortListBoxTest : public QObject {
    Q_OBJECT
private slots:
    void listShowsLabelsKeepsNamesAndGreysTheConsole();
    void watchedListsArriveOnTheWindowsThread();
};

void PortListBoxTest::listShowsLabelsKeepsNamesAndGreysTheConsole() {
    PortChoices choices([](const std::string&) { return false; });
    choices.update({kConsole, kFtdi});
    QComboBox list;
    list.setEditable(true);
    ShowPortChoices(list, choices);
    QCOMPARE(list.count(), 9);
    // The drop-down shows labels; the narrow field shows the chosen port's name.
    QCOMPARE(list.itemData(0, Qt::DisplayRole).toString(), QString::fromUtf8("/dev/ttyUSB0 \u2014 FT232R USB UART"));
    QCOMPARE(list.currentText(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(list.lineEdit()->text(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(list.itemData(0).toString(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(list.currentIndex(), 0);
    QCOMPARE(list.itemData(1, Qt::DisplayRole).toString(), QString::fromUtf8("COM1 (/dev/ttyS0) \u2014 system console"));
    const auto* model = qobject_cast<QStandardItemModel*>(list.model());
    QVERIFY(model);
    QVERIFY(!(model->item(1)->flags() & Qt::ItemIsEnabled));
    QVERIFY(model->item(2)->flags() & Qt::ItemIsEnabled);

    // The drop-down, unlike the field, shows each label whole.
    list.show();
    list.showPopup();
    QTRY_VERIFY(list.view()->isVisible());
    QVERIFY2(list.view()->viewport()->width() >= list.view()->fontMetrics().horizontalAdvance(list.itemData(0, Qt::DisplayRole).toString()),
             qPrintable(QString::number(list.view()->viewport()->width())));
    list.hidePopup();

    // Drawn again after a change: no signal as if the operator had picked.
    QSignalSpy picked(&list, &QComboBox::currentIndexChanged);
    choices.update({kConsole});
    ShowPortChoices(list, choices);
    QCOMPARE(list.count(), 8);
    QCOMPARE(list.currentText(), QString());  // the selected adapter went: nothing in its place
    QCOMPARE(picked.count(), 0);
    // Picked from the drop-down, the field takes the name as well.
    list.setCurrentIndex(3);
    QCOMPARE(list.lineEdit()->text(), QStringLiteral("COM4"));
    // A name from the machine is shown escaped, in the field too.
    choices.update({{"/dev/ttyX\x1b]0;x\x07", "/dev/ttyX\x1b]0;x\x07", "", "", ""}});
    ShowPortChoices(list, choices);
    list.setCurrentIndex(0);
    QCOMPARE(list.lineEdit()->text(), QStringLiteral("/dev/ttyX\\x1B]0;x\\x07"));
}

void PortListBoxTest::watchedListsArriveOnTheWindowsThread() {
    std::mutex mutex;
    std::vector<PortInfo> machine{kConsole};
    std::vector<std::vector<PortInfo>> lists;
    bool onWindowThread = true;
    PortWatch watch(
        [&] {
            std::lock_guard lock(mutex);
            return machine;
        },
        std::chrono::milliseconds(20));
    connect(&watch, &PortWatch::portsChanged, this, [&](const std::vector<PortInfo>& ports) {
        onWindowThread = onWindowThread && QThread::currentThread() == thread();
        lists.push_back(ports);
    });
    QTRY_COMPARE(lists.size(), std::size_t(1));
    {
        std::lock_guard lock(mutex);
        machine.push_back(kFtdi);
    }
    QTRY_COMPARE(lists.size(), std::size_t(2));
    QCOMPARE(lists.back().size(), std::size_t(2));
    {
        std::lock_guard lock(mutex);
        machine.pop_back();
    }
    QTRY_COMPARE(lists.size(), std::size_t(3));
    QCOMPARE(lists.back().size(), std::size_t(1));
    QVERIFY(onWindowThread);
}

QTEST_MAIN(PortListBoxTest)
#include "port_list_box_test.moc"
