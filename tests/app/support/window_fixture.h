// SPDX-License-Identifier: MIT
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
#include "support/scripted_user.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tavrin::apptest {

using qt::CtavrinDlg;
using qt::DialogServices;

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
class ScriptedUser : public testing::ScriptedUser<QString, QString, QStringList, QStringList> {
public:
    QStringList messageDetails() const { return details(); }  // what each box said under its text
    void install(DialogServices& services);
};

// The window's controls, found by their identifiers' names.
struct Controls {
    explicit Controls(QWidget& window);
    QComboBox* port;
    QLineEdit* product;
    QLineEdit* imagePath;
    QPushButton* open;
    QLineEdit* serial;
    QProgressBar* progress;
    QLabel* status;
    QLabel* verdict;
    // The verdict's word beside the bar.
    QLabel* barWord;
    QPushButton* download;
    QPushButton* test;
    QPushButton* quit;

    // "Download" on an enabled Download button, Quit, the port list and Open enabled.
    bool idle() const;
    // "Cancel", Quit and the port list disabled, Open disabled.
    bool busy() const;
};

// A window with a fake port and gated virtual time behind it, and a scripted
// user in front of it. The fake port accepts any port name. Without
// `settings` the window remembers nothing.
struct FakeRig {
    explicit FakeRig(std::function<std::vector<PortInfo>()> machinePorts = {},
                     std::unique_ptr<SettingsStore> settings = {});
    ~FakeRig();
    VirtualClock time;
    ScriptedUser user;
    testing::FakeSerialPort* port = nullptr;
    testing::GatedClock* clock = nullptr;
    std::unique_ptr<CtavrinDlg> window;
    Controls controls() const { return Controls(*window); }
};

// Selects the list's item `name`; a name the list lacks (a pty's path) is
// typed into the field.
void SelectPort(QComboBox* ports, const QString& name);

}  // namespace tavrin::apptest
