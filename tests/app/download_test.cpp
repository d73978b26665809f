// SPDX-License-Identifier: MIT
// Download, Cancel and Test driven by clicks: whole runs on a pseudo-terminal
// in virtual time, and the busy window's rules with a fake port whose time
// the test holds.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <thread>

#include "app/support/window_fixture.h"
#include "serial/system_serial_port.h"
#include "support/pty_pair.h"

using namespace tavrin;
using namespace tavrin::apptest;
using namespace std::chrono_literals;

namespace {

const QString kOpenFail = QStringLiteral("Open CommPort Fail");

// Keeps reading what the port sends, so the pty never fills up and a purge
// at a reopen finds nothing unread.
class PtyReader {
public:
    explicit PtyReader(test::PtyPair& pty) : pty_(pty), thread_([this] { Run(); }) {}
    ~PtyReader() {
        stop_ = true;
        thread_.join();
    }
    QByteArray bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    void Run() {
        while (!stop_) {
            const std::vector<std::uint8_t> got = pty_.drain();
            if (!got.empty()) {
                std::lock_guard lock(mutex_);
                bytes_.append(reinterpret_cast<const char*>(got.data()), qsizetype(got.size()));
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    test::PtyPair& pty_;
    std::mutex mutex_;
    QByteArray bytes_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The window with the real serial port, in virtual time or real time.
struct PtyRig {
    explicit PtyRig(bool realTime = false) {
        DialogServices services;
        services.port = CreateSystemSerialPort();
        if (realTime)
            services.clock = std::make_unique<SteadyClock>();
        else
            services.clock = std::make_unique<VirtualClock>();
        user.install(services);
        // An adapter the scan found, pulled out before the start.
        services.listPorts = [] { return std::vector<PortInfo>{{kPulledPort, kPulledPort, {}, {}}}; };
        window = std::make_unique<CtavrinDlg>(std::move(services));
    }
    static constexpr const char* kPulledPort = "/dev/tavrin-no-such-port";
    ScriptedUser user;
    std::unique_ptr<CtavrinDlg> window;
};

QStringList WithoutRepeats(const QList<QList<QVariant>>& spy) {
    QStringList texts;
    for (const auto& args : spy) {
        const QString text = args.first().toString();
        if (texts.isEmpty() || texts.last() != text)
            texts << text;
    }
    return texts;
}

QByteArray Bytes(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

}  // namespace

class DownloadTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(dir_.isValid()); }
    void wholeDownloadOnAPtyIsFollowedByBarAndStatus();
    void testSendsTheTestCodeOnAPtyAndChangesNoControl();
    void cancelInRealTimeStopsDuringTheLongWait();
    void portThatCannotOpenLeavesTheWindowIdle_data();
    void portThatCannotOpenLeavesTheWindowIdle();
    void stopQuestionClosesWhenTheDownloadEndsMeanwhile();
    void busyWindowRefusesEveryWayToClose();
    void failureStaysOnTheStatusLineReadWhole();
    void pressDuringAReopenAsksToStopInsteadOfStarting();
    void bootImageStartsWithEraseEvenWhenItsFamilyMatches();
    void closingTheWindowDuringAWriteDoesNotHang();

private:
    QString LoadImage(CtavrinDlg& window, ScriptedUser& user, const QByteArray& image) {
        const QString path = WriteFile(dir_, QStringLiteral("image%1.zpr").arg(++files_), image);
        user.chooseFiles({path});
        QTest::mouseClick(Controls(window).open, Qt::LeftButton);
        return path;
    }
    QTemporaryDir dir_;
    int files_ = 0;
};

void DownloadTest::wholeDownloadOnAPtyIsFollowedByBarAndStatus() {
    test::PtyPair pty;
    QVERIFY(pty.ok());
    PtyReader reader(pty);
    PtyRig rig;
    const Controls c(*rig.window);
    const QByteArray first = Pattern(1500, 1), second = Pattern(700, 9);
    LoadImage(*rig.window, rig.user, BuildImage("PLAIN", {{0x08010000u, first}, {0x08020000u, second}}));
    SelectPort(c.port, QString::fromStdString(pty.slaveName()));

    QSignalSpy statuses(rig.window.get(), &CtavrinDlg::statusTextChanged);
    QSignalSpy positions(c.progress, &QProgressBar::valueChanged);
    QTest::mouseClick(c.download, Qt::LeftButton);
    QVERIFY(rig.window->engine().IsBusy());
    QCOMPARE(c.download->text(), QStringLiteral("Cancel"));
    QVERIFY(!c.quit->isEnabled() && !c.port->isEnabled() && !c.open->isEnabled());
    QVERIFY(!c.test->isEnabled());  // it would do nothing while a download runs

    QTRY_VERIFY_WITH_TIMEOUT(c.idle(), 30000);
    QVERIFY(c.test->isEnabled());
    QCOMPARE(c.progress->palette().color(QPalette::Highlight), QColor(0x2E, 0x9D, 0x3A));
    QCOMPARE(c.barWord->text(), QStringLiteral("COMPLETE"));  // not by colour alone
    QCOMPARE(rig.window->engine().CurrentOutcome(), Outcome::Complete);
    QCOMPARE(rig.user.messages(), QStringList{});
    QCOMPARE(WithoutRepeats(statuses), (QStringList{"PD...", "Start...", "Downloading... 1/2", "Downloading... 2/2",
                                                    "Waitting for Reset...", "Download Complete!"}));
    QCOMPARE(c.status->text(), QStringLiteral("Download Complete!"));
    QList<int> values;
    for (const auto& args : positions)
        values << args.first().toInt();
    // One bar over the run: it never goes back, and only completion fills it.
    QVERIFY(!values.isEmpty());
    QCOMPARE(values.last(), c.progress->maximum());
    for (qsizetype i = 0; i + 1 < values.size(); ++i) {
        QVERIFY2(values[i] <= values[i + 1] && values[i] < c.progress->maximum(), qPrintable(QString::number(values[i])));
    }
    QCOMPARE(c.progress->text(), QStringLiteral("100%"));

    QTRY_VERIFY(reader.bytes().contains("END"));
    const QByteArray wire = reader.bytes();
    QVERIFY(wire.startsWith("ZEPRAPLAIN"));
    QVERIFY(wire.indexOf("TRATS") > 0);
    QVERIFY(wire.indexOf(first.left(1024)) > wire.indexOf("TRATS"));
    QVERIFY(wire.indexOf(first.mid(1024)) > wire.indexOf(first.left(1024)));
    QVERIFY(wire.indexOf(second) > wire.indexOf(first.mid(1024)));
    QVERIFY(wire.lastIndexOf("END") > wire.indexOf(second));
}

void DownloadTest::testSendsTheTestCodeOnAPtyAndChangesNoControl() {
    test::PtyPair pty;
    QVERIFY(pty.ok());
    PtyRig rig(true);
    const Controls c(*rig.window);
    SelectPort(c.port, QString::fromStdString(pty.slaveName()));
    QTest::mouseClick(c.test, Qt::LeftButton);
    QCOMPARE(Bytes(pty.readFromPort(16)), QByteArray("ZEPRA COMM TEST "));
    QTRY_VERIFY(rig.window->controller().state() == WindowState::Idle);
    QTRY_COMPARE(c.status->text(), QStringLiteral("Send Test Code !"));
    QCOMPARE(c.download->text(), QStringLiteral("Download"));
    QVERIFY(!c.download->isEnabled());  // still no image
    QVERIFY(c.quit->isEnabled() && c.port->isEnabled() && c.open->isEnabled());
    QCOMPARE(rig.user.messages(), QStringList{});
}

void DownloadTest::cancelInRealTimeStopsDuringTheLongWait() {
    test::PtyPair pty;
    QVERIFY(pty.ok());
    PtyReader reader(pty);
    PtyRig rig(true);
    const Controls c(*rig.window);
    LoadImage(*rig.window, rig.user, BuildImage("PLAIN", {{0x08010000u, Pattern(100, 1)}}));
    SelectPort(c.port, QString::fromStdString(pty.slaveName()));
    QTest::mouseClick(c.download, Qt::LeftButton);
    // After 100 ms the signature goes out, then the device gets 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(c.status->text(), QStringLiteral("PD..."), 3000);
    QTest::qWait(200);
    QTest::mouseClick(c.download, Qt::LeftButton);  // "STOP?" answered OK
    QCOMPARE(rig.user.messages(), QStringList{"STOP?"});
    QTRY_VERIFY(rig.window->controller().state() == WindowState::Idle);
    QTRY_VERIFY(c.idle());
    QCOMPARE(rig.window->engine().CurrentOutcome(), Outcome::Cancelled);
    QTest::qWait(300);
    const QByteArray wire = reader.bytes();
    QVERIFY(wire.startsWith("ZEPRAPLAIN"));
    QVERIFY2(wire.size() == 5 + 16, qPrintable(wire.toHex()));  // nothing after the signature
    // The outcome stays, in words and in the bar's colour.
    QCOMPARE(c.status->text(), QStringLiteral("Download Cancelled"));
    QCOMPARE(c.progress->palette().color(QPalette::Highlight), QColor(0xC6, 0x28, 0x28));
    QCOMPARE(c.barWord->text(), QStringLiteral("STOPPED"));
}

void DownloadTest::portThatCannotOpenLeavesTheWindowIdle_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("reason");  // shown under the fixed text
    QTest::newRow("Download, typed name of no item") << "download" << "COM9" << true << "No port is selected.";
    QTest::newRow("Download, no device behind the name")
        << "download" << "/dev/tavrin-no-such-port" << false << "/dev/tavrin-no-such-port: no such port";
    QTest::newRow("Test, typed path to no serial port") << "test" << "/dev/null" << true << "/dev/null: not a serial port";
    QTest::newRow("Test, no device behind the name")
        << "test" << "/dev/tavrin-no-such-port" << false << "/dev/tavrin-no-such-port: no such port";
}

void DownloadTest::portThatCannotOpenLeavesTheWindowIdle() {
    QFETCH(QString, button);
    QFETCH(QString, port);
    QFETCH(bool, typed);
    QFETCH(QString, reason);
    PtyRig rig;
    const Controls c(*rig.window);
    LoadImage(*rig.window, rig.user, BuildImage("PLAIN", {{0x08010000u, Pattern(100, 1)}}));
    if (typed) {
        c.port->lineEdit()->selectAll();
        QTest::keyClicks(c.port->lineEdit(), port);
    } else {
        SelectPort(c.port, port);
    }
    QTest::mouseClick(button == "download" ? c.download : c.test, Qt::LeftButton);
    QCOMPARE(rig.user.messages(), QStringList{kOpenFail});
    QCOMPARE(rig.user.messageDetails(), QStringList{reason});
    QVERIFY(rig.user.messagesOwnedByWindow());
    QVERIFY(!rig.window->engine().IsBusy());
    QTRY_VERIFY(c.idle());
}

void DownloadTest::stopQuestionClosesWhenTheDownloadEndsMeanwhile() {
    FakeRig rig;
    const Controls c = rig.controls();
    LoadImage(*rig.window, rig.user, BuildImage("PLAIN", {{0x08010000u, Pattern(3000, 1)}}));
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    rig.clock->hold(true);
    QTest::mouseClick(c.download, Qt::LeftButton);
    QTRY_VERIFY(rig.clock->awaitHeldWait(0ms));

    // The real "STOP?" box comes up; while it waits for an answer the
    // download runs to its end.
    rig.user.useRealMessageBoxes();
    QString asked;
    bool closedByWindow = false;
    rig.user.onMessage([&](const QString&) {
        QTimer::singleShot(0, [&] {
            QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = box->text();
            rig.clock->hold(false);
            closedByWindow = QTest::qWaitFor([&] { return !box->isVisible(); }, 5000);
            if (box->isVisible())
                box->button(QMessageBox::Ok)->click();  // left open: answered OK, which must stop nothing now
        });
    });
    QTest::mouseClick(c.download, Qt::LeftButton);
    QCOMPARE(asked, QStringLiteral("STOP?"));
    QVERIFY(closedByWindow);
    QCOMPARE(rig.window->engine().CurrentOutcome(), Outcome::Complete);
    QCOMPARE(c.status->text(), QStringLiteral("Download Complete!"));
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_VERIFY(c.idle());
}

// What the busy window does with Test, Open and "STOP?" is the controller's
// (tests/window); here, every way Qt has to close a dialog is refused.
void DownloadTest::busyWindowRefusesEveryWayToClose() {
    FakeRig rig;
    const Controls c = rig.controls();
    LoadImage(*rig.window, rig.user, BuildImage("PLAIN", {{0x08010000u, Pattern(100, 1)}}));
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    rig.clock->hold(true);
    QTest::mouseClick(c.download, Qt::LeftButton);
    QTRY_VERIFY(rig.clock->awaitHeldWait(0ms));

    rig.window->close();
    rig.window->reject();
    rig.window->accept();
    QVERIFY(rig.window->isVisible());
    QCOMPARE(rig.user.beeps(), 3);  // every refusal is heard
    // Esc is no way to close: nothing to refuse.
    QTest::keyClick(rig.window.get(), Qt::Key_Escape);
    QVERIFY(rig.window->isVisible());
    QCOMPARE(rig.user.beeps(), 3);

    rig.user.answer(MessageAnswer::Ok);
    QTest::mouseClick(c.download, Qt::LeftButton);
    QTRY_VERIFY(c.idle());
    rig.window->close();
    QVERIFY(!rig.window->isVisible());
    QCOMPARE(rig.user.beeps(), 3);
}

// A failure and its reason stay on the status line, read whole: the label
// wraps over its two lines, and its tooltip has all.
void DownloadTest::failureStaysOnTheStatusLineReadWhole() {
    FakeRig rig;
    const Controls c = rig.controls();
    LoadImage(*rig.window, rig.user, BuildImage("PLAIN", {{0x08010000u, Pattern(100, 1)}}));
    rig.port->failOpen(2);  // the first open is the start's, at 100000 even
    QTest::mouseClick(c.download, Qt::LeftButton);
    QTRY_VERIFY(rig.window->controller().state() == WindowState::Idle);
    QVERIFY2(c.status->text().startsWith(QStringLiteral("Open CommPort Fail: ")), qPrintable(c.status->text()));
    QVERIFY(c.status->wordWrap());
    const QRect needed = c.status->fontMetrics().boundingRect(QRect(0, 0, c.status->width(), 1000), Qt::TextWordWrap, c.status->text());
    QVERIFY2(needed.width() <= c.status->width() && needed.height() <= c.status->height(), qPrintable(c.status->text()));
    QCOMPARE(c.status->toolTip(), c.status->text());
}

void DownloadTest::pressDuringAReopenAsksToStopInsteadOfStarting() {
    FakeRig rig;
    const Controls c = rig.controls();
    LoadImage(*rig.window, rig.user, BuildImage("PLAIN", {{0x08010000u, Pattern(100, 1)}}));
    std::atomic<bool> inReopen{false}, pressed{false};
    rig.port->onOpen([&](int number) {
        if (number != 2)
            return;
        inReopen = true;
        while (!pressed)
            std::this_thread::sleep_for(1ms);
    });
    QTest::mouseClick(c.download, Qt::LeftButton);
    QTRY_VERIFY(inReopen.load());
    rig.user.answer(MessageAnswer::Cancel);
    QTest::mouseClick(c.download, Qt::LeftButton);
    QTest::mouseClick(c.test, Qt::LeftButton);
    pressed = true;
    QCOMPARE(rig.user.messages(), QStringList{"STOP?"});
    QTRY_VERIFY_WITH_TIMEOUT(rig.window->controller().state() == WindowState::Idle, 10000);
    QCOMPARE(rig.window->engine().CurrentOutcome(), Outcome::Complete);
    // One download: the start's session and the reopen at 115200 odd, no other.
    QCOMPARE(rig.port->opens(), 2);
    QTRY_VERIFY(c.idle());
}

void DownloadTest::bootImageStartsWithEraseEvenWhenItsFamilyMatches() {
    FakeRig rig;
    const Controls c = rig.controls();
    const QByteArray boot = Pattern(64, 5);
    LoadImage(*rig.window, rig.user, BuildImage("9T-FAMILY", {{0x08010000u, Pattern(100, 1)}}, &boot));
    rig.clock->hold(true);
    QTest::mouseClick(c.download, Qt::LeftButton);
    QTRY_VERIFY(rig.clock->awaitHeldWait(0ms));
    rig.clock->release();
    QTRY_VERIFY(rig.clock->awaitHeldWait(0ms));
    const auto writes = rig.port->writes();
    QVERIFY(!writes.empty());
    QCOMPARE(Bytes(writes.front().bytes).left(8), QByteArray("ERASEALL"));
    QCOMPARE(writes.front().setting, (LineSetting{115200, Parity::Odd}));
    rig.user.answer(MessageAnswer::Ok);
    QTest::mouseClick(c.download, Qt::LeftButton);
    QTRY_VERIFY(c.idle());
}

void DownloadTest::closingTheWindowDuringAWriteDoesNotHang() {
    // The window goes while the worker is inside a write: the window's thread
    // stops the engine and waits for the worker, and the worker, once its
    // write returns, still changes the status line through the window.
    FakeRig rig;
    const Controls c = rig.controls();
    LoadImage(*rig.window, rig.user, BuildImage("PLAIN", {{0x08010000u, Pattern(100, 1)}}));
    std::atomic<bool> inWrite{false}, closing{false};
    rig.port->onWrite([&](const testing::WireWrite&) {
        inWrite = true;
        while (!closing)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(100ms);  // the window is now waiting for the port
    });
    QTest::mouseClick(c.download, Qt::LeftButton);
    QTRY_VERIFY(inWrite.load());
    closing = true;
    rig.window.reset();  // hangs here if the worker's status change cannot get through
    QVERIFY(!rig.port->isOpen());
}

QTEST_MAIN(DownloadTest)
#include "download_test.moc"
