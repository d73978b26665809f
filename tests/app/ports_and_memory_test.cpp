// SPDX-License-Identifier: MIT
// The Qt window's port list following adapters that come and go in a scanned
// tree of the test's own, through the scanning thread to the combo box; and
// what the window remembers across a restart, in a settings file and a frame
// of its own. The rules themselves (holding, the console, an image gone or
// damaged) are the controller's, tested in tests/window.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

#include "app/qt_settings_store.h"
#include "app/support/window_fixture.h"

using namespace tavrin;
using namespace tavrin::apptest;
using namespace std::chrono_literals;

namespace fs = std::filesystem;

namespace {

const QString kAdapter = QString::fromUtf8("/dev/ttyUSB0 \u2014 FT232R USB UART");
const char* const kById = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

// $TAVRIN_PORT_SCAN_ROOT: sys/ laid out as the kernel does for a USB adapter,
// dev/serial/by-id/ as udev links it. Of the board's ports the kernel
// registered ttyS0 and ttyS2; only ttyS2 has a UART behind it.
class ScanRoot {
public:
    explicit ScanRoot(fs::path root) : root_(std::move(root)) { clear(); }
    void clear() {
        fs::remove_all(root_);
        fs::create_directories(root_ / "sys/class/tty");
        fs::create_directories(root_ / "dev/serial/by-id");
        addLegacyPort("ttyS0", "0");
        addLegacyPort("ttyS2", "4");
    }
    // A ttyS of the 8250 driver with UART `type` (0: none), and its node.
    void addLegacyPort(const std::string& tty, const std::string& type) {
        const fs::path ttyDir = root_ / "sys/devices/platform/serial8250/tty" / tty;
        fs::create_directories(ttyDir);
        fs::create_directory_symlink("../..", ttyDir / "device");
        QFile typeFile(QString::fromStdString((ttyDir / "type").string()));
        if (typeFile.open(QIODevice::WriteOnly))
            typeFile.write(QByteArray::fromStdString(type + "\n"));
        fs::create_directory_symlink(fs::relative(ttyDir, root_ / "sys/class/tty"), root_ / "sys/class/tty" / tty);
        QFile node(QString::fromStdString((root_ / "dev" / tty).string()));
        if (node.open(QIODevice::WriteOnly))
            node.close();
    }
    void plugIn(const std::string& tty) {
        const fs::path usb = root_ / "sys/devices/pci0000:00/usb1/1-1";
        const fs::path ttyDir = usb / "1-1:1.0" / tty / "tty" / tty;
        fs::create_directories(ttyDir);
        QFile product(QString::fromStdString((usb / "product").string()));
        if (product.open(QIODevice::WriteOnly))
            product.write("FT232R USB UART\n");
        fs::create_directory_symlink(fs::relative(usb / "1-1:1.0" / tty, ttyDir), ttyDir / "device");
        fs::create_directory_symlink(fs::relative(ttyDir, root_ / "sys/class/tty"), root_ / "sys/class/tty" / tty);
        fs::create_symlink("../../" + tty, root_ / "dev/serial/by-id" / kById);
    }
    void pullOut() { clear(); }

private:
    fs::path root_;
};

QStringList Items(const QComboBox& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemData(i, Qt::DisplayRole).toString();
    return items;
}

void Pick(QComboBox* list, const QString& label) {
    const int index = list->findText(label);
    QVERIFY2(index >= 0, qPrintable(label));
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// The real scan, as the program runs it.
std::function<std::vector<PortInfo>()> MachinePorts() { return ListPorts; }

std::unique_ptr<SettingsStore> Settings() { return std::make_unique<QtSettingsStore>(); }

}  // namespace

class PortsAndMemoryTest : public QObject {
    Q_OBJECT
public:
    PortsAndMemoryTest(fs::path scanRoot, QString config) : scan_(std::move(scanRoot)), config_(std::move(config)) {}

private slots:
    void init();
    void portsWithNoDeviceAreMarkedAndNotPreselected();
    void listFollowsAdaptersWhileIdleKeepingTheSelection();
    void restartBringsBackPortImageFolderAndPlace();

private:
    QString LoadImage(FakeRig& rig, const QString& name) {
        const QString path = WriteFile(images_, name, BuildImage("PLAIN", {{0x08010000u, Pattern(300, 1)}}));
        rig.user.chooseFiles({path});
        QTest::mouseClick(rig.controls().open, Qt::LeftButton);
        return path;
    }

    QByteArray ConfText() const {
        QFile file(config_ + QStringLiteral("/tavrin/tavrin.conf"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ScanRoot scan_;
    QString config_;
    QTemporaryDir images_;
};

void PortsAndMemoryTest::init() {
    scan_.clear();
    QFile::remove(config_ + QStringLiteral("/tavrin/tavrin.conf"));
}

// The combo box shows the mark the scan found; the window starts on the first
// port that has a device, also when the one remembered has none.
void PortsAndMemoryTest::portsWithNoDeviceAreMarkedAndNotPreselected() {
    QDir().mkpath(config_ + QStringLiteral("/tavrin"));
    QFile conf(config_ + QStringLiteral("/tavrin/tavrin.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[window]\nport=COM1\n");
    conf.close();
    FakeRig rig(MachinePorts(), Settings());
    QComboBox* list = rig.controls().port;
    const QStringList items = Items(*list);
    QVERIFY2(items.contains(QString::fromUtf8("COM1 (/dev/ttyS0) \u2014 no device")), qPrintable(items.join('|')));
    QVERIFY2(items.contains(QString::fromUtf8("COM2 (/dev/ttyS1) \u2014 no device")), qPrintable(items.join('|')));
    QVERIFY2(items.contains(QStringLiteral("COM3 (/dev/ttyS2)")), qPrintable(items.join('|')));
    QCOMPARE(list->currentText(), QStringLiteral("COM3"));
    QCOMPARE(rig.window->selectedPort(), std::optional<std::string>("COM3"));
    // Picked on purpose, it is the operator's.
    Pick(list, QString::fromUtf8("COM1 (/dev/ttyS0) \u2014 no device"));
    QCOMPARE(rig.window->selectedPort(), std::optional<std::string>("COM1"));
}

void PortsAndMemoryTest::listFollowsAdaptersWhileIdleKeepingTheSelection() {
    FakeRig rig(MachinePorts());
    QComboBox* list = rig.controls().port;
    Pick(list, QStringLiteral("COM3 (/dev/ttyS2)"));

    scan_.plugIn("ttyUSB0");
    QTRY_VERIFY_WITH_TIMEOUT(Items(*list).contains(kAdapter), 5000);
    QCOMPARE(list->currentText(), QStringLiteral("COM3"));
    QCOMPARE(rig.window->selectedPort(), std::optional<std::string>("COM3"));

    Pick(list, kAdapter);
    QCOMPARE(rig.window->selectedPort(), std::optional<std::string>("/dev/ttyUSB0"));
    scan_.pullOut();
    QTRY_VERIFY_WITH_TIMEOUT(!Items(*list).contains(kAdapter), 5000);
    QCOMPARE(list->count(), 8);
    // The chosen port is gone, and no other takes its place: the field is
    // empty and Download would go nowhere, until the adapter is back.
    QCOMPARE(list->currentText(), QString());
    QCOMPARE(rig.window->selectedPort(), std::nullopt);
    scan_.plugIn("ttyUSB1");
    QTRY_COMPARE_WITH_TIMEOUT(list->currentText(), QStringLiteral("/dev/ttyUSB1"), 5000);
}

void PortsAndMemoryTest::restartBringsBackPortImageFolderAndPlace() {
    scan_.plugIn("ttyUSB0");
    QString image;
    {
        FakeRig rig(MachinePorts(), Settings());
        image = LoadImage(rig, QStringLiteral("last.zpr"));
        const Controls c = rig.controls();
        Pick(c.port, kAdapter);
        // Saved when a run starts: the Test that follows counts too.
        QTest::mouseClick(c.test, Qt::LeftButton);
        QTRY_VERIFY(rig.window->controller().state() == WindowState::Idle && !rig.window->engine().IsBusy());
        rig.window->show();
        rig.window->move(140, 90);
        QTRY_COMPARE(rig.window->pos(), QPoint(140, 90));
        rig.window->close();
    }
    // The adapter comes back as another tty: it is still the one remembered.
    scan_.pullOut();
    scan_.plugIn("ttyUSB1");
    FakeRig rig(MachinePorts(), Settings());
    const Controls c = rig.controls();
    QCOMPARE(c.port->currentText(), QStringLiteral("/dev/ttyUSB1"));
    QCOMPARE(rig.window->selectedPort(), std::optional<std::string>("/dev/ttyUSB1"));
    QCOMPARE(rig.window->imagePath(), image);
    QCOMPARE(c.imagePath->text(), image);
    QCOMPARE(c.product->text(), QStringLiteral("PLAIN"));
    QVERIFY(c.download->isEnabled());
    QVERIFY(rig.user.messages().isEmpty());
    QCOMPARE(rig.window->pos(), QPoint(140, 90));
    const QByteArray text = ConfText();
    QVERIFY2(text.contains(QByteArray("folder=") + QFileInfo(image).absolutePath().toUtf8()), text.constData());
}

int main(int argc, char** argv) {
    // The settings and the scanned ports are the test's own, named before
    // anything in Qt starts: never the developer's.
    QTemporaryDir config;
    QTemporaryDir scanRoot;
    if (!config.isValid() || !scanRoot.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("TAVRIN_PORT_SCAN_ROOT", QFile::encodeName(scanRoot.path()));
    QApplication app(argc, argv);
    PortsAndMemoryTest test(fs::path(QFile::encodeName(scanRoot.path()).toStdString()), config.path());
    return QTest::qExec(&test, argc, argv);
}

#include "ports_and_memory_test.moc"
