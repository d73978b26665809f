// SPDX-License-Identifier: MIT
#pragma once
// The main window: port list, image path and product, the unit's serial,
// progress bar, status line, the verdict's line and the Download, Test, Open
// and Quit buttons. What the buttons do
// and when the controls change is WindowController's; this is its Qt view.

#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/clock.h"
#include "engine/download_engine.h"
#include "run/run_records.h"
#include "window/settings_store.h"
#include "window/window_controller.h"
#include "window/window_layout.h"
#include "window/window_view.h"
#include "serial/port_list.h"
#include "serial/serial_port.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tavrin {
class PortWatch;
}

// The Qt window's own names; the Windows window has its own in tavrin::win.
namespace tavrin::qt {

// Everything the window takes from outside itself. Tests replace any part;
// DefaultDialogServices() gives the real ones.
struct DialogServices {
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<Clock> clock;
    // The open-file dialog, opening in `folder`: returns the chosen file's
    // path, empty when cancelled.
    std::function<QString(QWidget* owner, const QString& filter, const QString& folder)> chooseImageFile;
    // A modal message box owned by `owner` with the application's name as caption.
    // `detail`, when not empty, is shown under the text.
    std::function<MessageAnswer(QWidget* owner, const QString& text, MessageButtons buttons, const QString& detail)>
        showMessage;
    // Ports found on this machine, added to "COM1" ... "COM8"; scanned
    // again every second on a thread of its own while the window is open.
    std::function<std::vector<PortInfo>()> listPorts;
    // Where the window remembers its port, image, folder and place between
    // runs; none: nothing is remembered (tests that do not test it).
    std::unique_ptr<SettingsStore> settings;
    // The system's warning sound: a close refused while busy.
    std::function<void()> beep;
    // Each download and test goes into the station's records (the history
    // the settings name); tests leave it off.
    bool keepRecords = false;
    // How the station treats the unit's serial (the settings file's
    // [station] section, the local records' check); none: no serial
    // required, Enter in the field starts nothing, no check is made.
    std::optional<StationSetup> station;
};

DialogServices DefaultDialogServices();

class CtavrinDlg : public QDialog, private WindowView {
    Q_OBJECT
public:
    explicit CtavrinDlg(DialogServices services = DefaultDialogServices(), QWidget* parent = nullptr);
    ~CtavrinDlg() override;

    // Starts the controller (port list, engine, what is remembered) and the
    // port watch.
    void OnInitDialog();
    // The window's command menu: IDM_ABOUTBOX shows the About box.
    void OnSysCommand(int id);

    void OnBnClickedOpen() { m_pController->OnBnClickedOpen(); }
    void OnBnClickedDownload() { m_pController->OnBnClickedDownload(); }
    void OnBnClickedTest() { m_pController->OnBnClickedTest(); }

    // The window's behaviour; the engine reports to it.
    WindowController& controller() { return *m_pController; }
    DownloadEngine& engine() { return m_pController->engine(); }
    QString imagePath() const { return QFile::decodeName(QByteArray::fromStdString(m_pController->imagePath())); }
    // The port a start would use; nullopt when the field names no item.
    std::optional<std::string> selectedPort() { return m_pController->selectedPort(); }
    QString productText() const { return QString::fromStdString(m_pController->productText()); }

signals:
    void statusTextChanged(const QString& text);

public slots:
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A file dropped on the window opens as Open's would, while idle.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The path, the bar and the status line take the room a larger window gives.
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    // Puts `control` at its place in the layout, in dialog units, and keeps
    // that place for the window's resizing.
    void Place(QWidget* control, WindowPart part, const QRect& laidOut);
    QPushButton* Button(Control control) const;
    void ShowStatusTip();

    // WindowView
    void post(std::function<void()> change) override;
    void enableControl(Control control, bool enabled) override;
    void setStatusText(const std::string& text) override;
    void setDownloadText(const std::string& text) override;
    void showImage(const std::string& path, const std::string& product) override;
    void showImageIdentity(const std::string& text) override;
    void showVerdict(const UnitVerdict& verdict) override;
    std::string serialField() override;
    void setSerialText(const std::string& text) override;
    PortField portField() override;
    void showPorts(const PortChoices& ports) override;
    void setPortFieldText(const std::string& text) override;
    MessageAnswer showMessage(const std::string& text, MessageButtons buttons, const std::string& detail) override;
    void closeOpenQuestions() override;
    std::string chooseImageFile(const std::string& folder) override;
    std::string homeFolder() override;
    void focusControl(Control control) override;
    void beep() override;
    void drawProgressBar(int range, int position) override;
    void drawProgressText(bool visible, const std::string& text) override;
    void markProgressBar(BarMark mark) override;
    void runCountdown(bool on) override;
    void placeWindow(const std::optional<WindowPlace>& place) override;
    std::optional<WindowPlace> windowPlace() override;

    DialogServices m_services;
    QIcon m_hIcon;

    QComboBox* m_cbPort = nullptr;
    QLineEdit* m_editProduct = nullptr;
    QLineEdit* m_editImagePath = nullptr;
    QPushButton* m_btnOpen = nullptr;
    QProgressBar* m_progress = nullptr;
    // The verdict in a word beside the bar: it does not depend on colour.
    QLabel* m_stcBarWord = nullptr;
    QLabel* m_stcSerial = nullptr;
    QLineEdit* m_editSerial = nullptr;
    // "Previous unit:" over the status line, shown once the verdict is not
    // the unit's on the bench.
    QLabel* m_stcVerdictHeading = nullptr;
    QLabel* m_stcStatus = nullptr;
    QLabel* m_stcVerdict = nullptr;
    QLabel* m_stcImageIdentity = nullptr;
    // The history's last warning, kept in the status line's tooltip under its text.
    QString m_historyWarning;
    QPushButton* m_btnDownload = nullptr;
    QPushButton* m_btnTest = nullptr;
    QPushButton* m_btnQuit = nullptr;
    QAction* m_pAboutAction = nullptr;
    // Redraws the bar's text while the time left counts down.
    QTimer* m_pCountdown = nullptr;
    // Each control's place at the layout's own size, and its part in it.
    struct LaidOut {
        QWidget* control;
        WindowPart part;
        QRect place;
    };
    std::vector<LaidOut> m_layout;
    QSize m_layoutSize;

    std::unique_ptr<PortWatch> m_pPortWatch;

    // Before the controller, which reports to them until it goes.
    std::unique_ptr<RunRecords> m_pRecords;
    std::unique_ptr<WindowController> m_pController;
};

}  // namespace tavrin::qt
