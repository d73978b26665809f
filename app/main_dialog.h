#pragma once
// The main window: port list, image path and product, progress bar, status
// line and the Download, Test, Open and Quit buttons. It owns the download
// engine and carries out the engine's window operations on its controls.

#include <QDialog>
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "engine/clock.h"
#include "engine/download_engine.h"
#include "engine/window_operations.h"
#include "serial/port_list.h"
#include "serial/serial_port.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tavrin {

class ProgressDisplay;

// Everything the window takes from outside itself. Tests replace any part;
// DefaultDialogServices() gives the real ones.
struct DialogServices {
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<Clock> clock;
    // The open-file dialog: returns the chosen file's path, empty when cancelled.
    std::function<QString(QWidget* owner, const QString& filter)> chooseImageFile;
    // A modal message box owned by `owner` with the application's name as caption.
    // `detail`, when not empty, is shown under the text.
    std::function<MessageAnswer(QWidget* owner, const QString& text, MessageButtons buttons, const QString& detail)>
        showMessage;
    // Ports found on this machine, added to "COM1" ... "COM8".
    std::function<std::vector<PortInfo>()> listPorts;
    // The system's warning sound: a close refused while busy.
    std::function<void()> beep;
};

DialogServices DefaultDialogServices();

class CtavrinDlg : public QDialog, public WindowOperations {
    Q_OBJECT
public:
    explicit CtavrinDlg(DialogServices services = DefaultDialogServices(), QWidget* parent = nullptr);
    ~CtavrinDlg() override;

    // Fills the port list and readies the engine; false when the engine could
    // not be readied (the window stays up all the same).
    bool OnInitDialog();
    // The window's command menu: IDM_ABOUTBOX shows the About box.
    void OnSysCommand(int id);

    void OnBnClickedOpen();
    void OnBnClickedDownload();
    void OnBnClickedTest();

    DownloadEngine& engine() { return *m_pEngine; }
    const QString& imagePath() const { return m_strImagePath; }
    const QString& productText() const { return m_strProduct; }

    // WindowOperations: callable from any thread; each returns once the
    // control has taken the change.
    void setStatusText(const std::string& text) override;
    void setProgressRange(std::uint32_t high) override;
    void setProgressPosition(std::uint32_t position) override;
    void enableDownloadButton(bool enabled) override;
    void setDownloadButtonText(const std::string& text) override;
    void enableQuitButton(bool enabled) override;
    void enablePortList(bool enabled) override;
    std::optional<std::string> selectedPortText() override;
    MessageAnswer messageBox(const std::string& text, MessageButtons buttons, const std::string& detail = {}) override;

signals:
    void statusTextChanged(const QString& text);

public slots:
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void FillPortList();
    // Controls refreshed from m_strImagePath and m_strProduct.
    void UpdateControls();
    // Runs an engine call that may wait on the engine's threads.
    void CallEngine(const std::function<void()>& call);
    void CheckIdle();
    void ShowIdle();
    bool CloseRefused() const;
    // Runs `change` on the window's thread and returns once it is done.
    void OnWindowThread(const std::function<void()>& change);

    DialogServices m_services;
    QIcon m_hIcon;
    QString m_strImagePath;
    QString m_strProduct;
    bool m_bImageLoaded = false;

    QComboBox* m_cbPort = nullptr;
    QLineEdit* m_editProduct = nullptr;
    QLineEdit* m_editImagePath = nullptr;
    QPushButton* m_btnOpen = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_stcStatus = nullptr;
    QPushButton* m_btnDownload = nullptr;
    QPushButton* m_btnTest = nullptr;
    QPushButton* m_btnQuit = nullptr;
    QAction* m_pAboutAction = nullptr;

    ProgressDisplay* m_pProgress = nullptr;
    bool m_bInEngineCall = false;
    // A download was started and the window has not turned idle since.
    bool m_bDownloadRun = false;
    std::unique_ptr<DownloadEngine> m_pEngine;
};

}  // namespace tavrin
