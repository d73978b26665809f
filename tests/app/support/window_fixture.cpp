// SPDX-License-Identifier: MIT
#include "app/support/window_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/message_box.h"
#include "app/resource_ids.h"
#include "image/crc32.h"

namespace tavrin::apptest {

namespace {

// Builds firmware images in memory and puts a main window on scripted services. BuildImage lays
// out header, table and section bytes through Put32, which stores 32-bit values low byte first;
// WriteFile turns such an image into a file the scripted user can choose. FakeRig gathers a fake
// port, a gated clock and the user's callbacks in one DialogServices and moves it into the window,
// keeping plain pointers to port and clock. Controls then looks up the widgets by object name for
// tests to click and read.
void Put32(QByteArray& bytes, int offset, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

}  // namespace

// Layout: a 32-byte header, 16 bytes per table entry, then the sections' bytes. One 100-byte
// section without boot starts at offset 48, giving a 148-byte image with payload length 116.
QByteArray BuildImage(const QByteArray& product, const QList<ImageSection>& sections, const QByteArray* boot) {
    QList<ImageSection> entries;
    if (boot)
        entries.append({0xFFFFFFFFu, *boot});
    entries.append(sections);
    QByteArray image(32 + 16 * entries.size(), '\0');
    Put32(image, 12, quint32(entries.size()));
    // A longer product is cut at 16 bytes; a shorter one keeps the zero fill behind it.
    for (int i = 0; i < product.size() && i < 16; ++i)
        image[16 + i] = product[i];
    for (int i = 0; i < entries.size(); ++i) {
        // The size before the append is this section's offset, so the entry must be written before
        // its bytes are added.
        Put32(image, 32 + 16 * i, quint32(image.size()));
        Put32(image, 32 + 16 * i + 4, entries[i].address);
        Put32(image, 32 + 16 * i + 8, quint32(entries[i].bytes.size()));
        image.append(entries[i].bytes);
    }
    // Length and checksum cover everything from byte 32 on, table included, so they come after the
    // last append. The product and the entry count lie outside the checksum.
    const quint32 payload = quint32(image.size() - 32);
    Put32(image, 0, payload);
    Put32(image, 4, Crc32(0, reinterpret_cast<const std::uint8_t*>(image.constData()) + 32, payload));
    return image;
}

QByteArray Pattern(int n, int seed) {
    QByteArray bytes(n, '\0');
    // Steps of 7 alone would repeat every 256 bytes; i / 251 breaks that. With seed 1, byte 0 is 1
    // and byte 256 is 2.
    for (int i = 0; i < n; ++i)
        bytes[i] = char((seed + i * 7 + i / 251) & 0xFF);
    return bytes;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

// The callbacks capture this object, so it must outlive the services they are stored in.
void ScriptedUser::install(DialogServices& services) {
    services.chooseImageFile = [this](QWidget*, const QString& filter, const QString&) { return nextFile(filter); };
    services.showMessage = [this](QWidget* owner, const QString& text, MessageButtons buttons, const QString& detail) {
        // A null owner gives false before anything is dereferenced.
        const bool windowThread = owner && QThread::currentThread() == owner->thread() &&
                                  owner->objectName() == QLatin1String(ids::kNameMainDialog);
        const std::optional<MessageAnswer> answer = box(text, detail, windowThread);
        // Without a scripted answer the real message box is shown.
        return answer ? *answer : ShowMessageBox(owner, text, buttons, detail);
    };
    services.listPorts = [] { return std::vector<PortInfo>{}; };
    services.beep = [this] { beep(); };
}

// findChild gives null for a name the window lacks. The pointers own nothing and last only as long
// as the window's widgets.
Controls::Controls(QWidget& window)
    : port(window.findChild<QComboBox*>(QString::fromLatin1(ids::kNamePort))),
      product(window.findChild<QLineEdit*>(QString::fromLatin1(ids::kNameProduct))),
      imagePath(window.findChild<QLineEdit*>(QString::fromLatin1(ids::kNameImagePath))),
      open(window.findChild<QPushButton*>(QString::fromLatin1(ids::kNameOpen))),
      serial(window.findChild<QLineEdit*>(QString::fromLatin1(ids::kNameSerial))),
      progress(window.findChild<QProgressBar*>(QString::fromLatin1(ids::kNameProgress))),
      status(window.findChild<QLabel*>(QString::fromLatin1(ids::kNameStatic))),
      verdict(window.findChild<QLabel*>(QString::fromLatin1(ids::kNameVerdict))),
      barWord(window.findChild<QLabel*>(QString::fromLatin1(ids::kNameBarWord))),
      download(window.findChild<QPushButton*>(QString::fromLatin1(ids::kNameDownload))),
      test(window.findChild<QPushButton*>(QString::fromLatin1(ids::kNameTest))),
      quit(window.findChild<QPushButton*>(QString::fromLatin1(ids::kNameQuit))) {}

bool Controls::idle() const {
    return download->isEnabled() && download->text() == QLatin1String("Download") && quit->isEnabled() &&
           port->isEnabled() && open->isEnabled();
}

// Not the opposite of idle(): with the text "Download" on a disabled button, both are false.
bool Controls::busy() const {
    return download->text() == QLatin1String("Cancel") && !quit->isEnabled() && !port->isEnabled() &&
           !open->isEnabled();
}

FakeRig::FakeRig(std::function<std::vector<PortInfo>()> machinePorts, std::unique_ptr<SettingsStore> settings) {
    DialogServices services;
    auto fakePort = std::make_unique<testing::FakeSerialPort>(&time);
    port = fakePort.get();
    services.port = std::move(fakePort);
    auto gated = std::make_unique<testing::GatedClock>(time);
    clock = gated.get();
    services.clock = std::move(gated);
    // install() sets an empty port list, so machinePorts has to be put in after it.
    user.install(services);
    if (machinePorts)
        services.listPorts = std::move(machinePorts);
    services.settings = std::move(settings);
    window = std::make_unique<CtavrinDlg>(std::move(services));
}

FakeRig::~FakeRig() {
    // The hold is lifted while the clock still exists, so that a run held in a wait can go on as
    // the window is destroyed.
    clock->hold(false);
    window.reset();
}

void SelectPort(QComboBox* ports, const QString& name) {
    const int index = ports->findText(name);
    if (index >= 0) {
        ports->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is
        // emitted by hand.
        emit ports->activated(index);
    } else {
        ports->setEditText(name);
    }
}

}  // namespace tavrin::apptest
