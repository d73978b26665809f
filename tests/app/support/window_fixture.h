#pragma once
// Helpers for driving the main window in tests: image files built byte by
// byte, a scripted file chooser and message boxes, and the services that put
// a fake or real port and a virtual clock behind the window.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <deque>
#include <memory>
#include <mutex>

#include "app/main_dialog.h"
#include "support/fake_serial_port.h"
#include "support/gated_clock.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tavrin::apptest {

struct ImageSection {
    quint32 address = 0;
    QByteArray bytes;
};

// Header, section table, the sections' bytes, payload length and CRC-32.
// A boot section, when given, is entry 0 with target address 0xFFFFFFFF.
QByteArray BuildImage(const QByteArray& product, const QList<ImageSection>& sections,
                      const QByteArray* boot = nullptr);
// `n` bytes that differ from their neighbours, so a shifted block shows.
QByteArray Pattern(int n, int seed);
// Writes `bytes` as `name` under `dir`; returns the file's path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);

// What the window asked the user, and the answers it gets.
class ScriptedUser {
public:
    void chooseFiles(const QStringList& paths);   // one per Open; empty = cancelled
    void answer(MessageAnswer answer);            // queued; unscripted boxes answer Ok
    // Runs in the message box, on the window's thread, before it answers.
    void onMessage(std::function<void(const QString&)> hook);
    // From now on the window's real message boxes come up (after the hook),
    // and whoever closes them answers.
    void useRealMessageBoxes();

    QStringList messages() const;
    QStringList messageDetails() const;  // what each box said under its text
    QStringList filters() const;
    // True when every message box was shown on the window's thread and owned by it.
    bool messagesOwnedByWindow() const;
    int beeps() const;

    void install(DialogServices& services);

private:
    mutable std::mutex mutex_;
    std::deque<QString> files_;
    std::deque<MessageAnswer> answers_;
    QStringList messages_;
    QStringList details_;
    QStringList filters_;
    std::function<void(const QString&)> hook_;
    bool ownedByWindow_ = true;
    bool realBoxes_ = false;
    int beeps_ = 0;
};

// The window's controls, found by their identifiers' names.
struct Controls {
    explicit Controls(QWidget& window);
    QComboBox* port;
    QLineEdit* product;
    QLineEdit* imagePath;
    QPushButton* open;
    QProgressBar* progress;
    QLabel* status;
    QPushButton* download;
    QPushButton* test;
    QPushButton* quit;

    // "Download" on an enabled Download button, Quit, the port list and Open enabled.
    bool idle() const;
    // "Cancel", Quit and the port list disabled, Open disabled.
    bool busy() const;
};

// A window with a fake port and gated virtual time behind it, and a scripted
// user in front of it. The fake port accepts any port name.
struct FakeRig {
    explicit FakeRig(std::function<std::vector<PortInfo>()> machinePorts = {});
    ~FakeRig();
    VirtualClock time;
    ScriptedUser user;
    testing::FakeSerialPort* port = nullptr;
    testing::GatedClock* clock = nullptr;
    std::unique_ptr<CtavrinDlg> window;
    Controls controls() const { return Controls(*window); }
};

// Adds `name` to the port list and selects it.
void SelectPort(QComboBox* ports, const QString& name);

}  // namespace tavrin::apptest
