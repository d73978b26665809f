#include "app/main_dialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <algorithm>

#include "app/about_dialog.h"
#include "app/dialog_units.h"
#include "app/image_filter.h"
#include "app/message_box.h"
#include "app/progress_display.h"
#include "app/resource_ids.h"
#include "app/serve_while_waiting.h"
#include "engine/download_plan.h"
#include "engine/message_texts.h"
#include "serial/system_serial_port.h"
#include "tavrin_version.h"

// The icon lives in a static library's resources, which the linker would
// drop unless registered by hand.
static void InitWindowResources() { Q_INIT_RESOURCE(tavrin); }

namespace tavrin {

namespace {


QString ChooseImageFileWithDialog(QWidget* owner, const QString& filter) {
    return QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
}

}  // namespace

DialogServices DefaultDialogServices() {
    DialogServices services;
    services.port = CreateSystemSerialPort();
    services.clock = std::make_unique<SteadyClock>();
    services.chooseImageFile = ChooseImageFileWithDialog;
    services.showMessage = ShowMessageBox;
    services.listPorts = ListPorts;
    services.beep = QApplication::beep;
    return services;
}

CtavrinDlg::CtavrinDlg(DialogServices services, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_services(std::move(services)) {
    InitWindowResources();
    m_hIcon = QIcon(QString::fromLatin1(ids::kMainIconResource));
    if (!m_services.port)
        m_services.port = CreateSystemSerialPort();
    if (!m_services.clock)
        m_services.clock = std::make_unique<SteadyClock>();
    if (!m_services.chooseImageFile)
        m_services.chooseImageFile = ChooseImageFileWithDialog;
    if (!m_services.showMessage)
        m_services.showMessage = ShowMessageBox;
    if (!m_services.listPorts)
        m_services.listPorts = ListPorts;
    if (!m_services.beep)
        m_services.beep = QApplication::beep;

    m_pEngine = std::make_unique<DownloadEngine>(*this, *m_services.port, *m_services.clock);
    // The worker's thread reports its end; the window turns idle on its own thread.
    m_pEngine->SetIdleListener([this] { QMetaObject::invokeMethod(this, &CtavrinDlg::CheckIdle, Qt::QueuedConnection); });

    CreateControls();
    OnInitDialog();
}

CtavrinDlg::~CtavrinDlg() {
    // The engine's threads may be waiting for this window: serve them while
    // the engine stops and joins them, before any control goes away.
    CallEngine([this] {
        if (m_pEngine->IsBusy())
            m_pEngine->Cancel();
        m_pEngine.reset();
    });
}

void CtavrinDlg::CreateControls() {
    setObjectName(QString::fromLatin1(ids::kNameMainDialog));
    setWindowTitle(QStringLiteral("tavrin v") + QString::fromLatin1(kFourPartVersion));
    setSizeGripEnabled(false);

    const DialogBaseUnits units = BaseUnitsOf(font());

    // Created in tab order: Quit, Download, port list, image path, Open,
    // progress bar, status line, product, Test.
    m_btnQuit = new QPushButton(QStringLiteral("Quit"), this);
    m_btnQuit->setObjectName(QString::fromLatin1(ids::kNameQuit));
    m_btnQuit->setGeometry(DialogRect(units, 150, 97, 59, 20));

    m_btnDownload = new QPushButton(QString::fromLatin1(text::kDownloadCaption), this);
    m_btnDownload->setObjectName(QString::fromLatin1(ids::kNameDownload));
    m_btnDownload->setGeometry(DialogRect(units, 19, 97, 57, 20));
    m_btnDownload->setEnabled(false);

    m_cbPort = new QComboBox(this);
    m_cbPort->setObjectName(QString::fromLatin1(ids::kNamePort));
    m_cbPort->setEditable(true);
    m_cbPort->setInsertPolicy(QComboBox::NoInsert);  // typed text never becomes an item
    m_cbPort->setCompleter(nullptr);
    {
        // The 94 units of the template are the edit field plus its drop-down
        // list; the field itself keeps the style's height.
        const QRect area = DialogRect(units, 20, 13, 43, 94);
        const int fieldHeight = m_cbPort->sizeHint().height();
        m_cbPort->setGeometry(area.x(), area.y(), area.width(), fieldHeight);
        const int rowHeight = std::max(1, m_cbPort->fontMetrics().height());
        m_cbPort->setMaxVisibleItems(std::max(1, (area.height() - fieldHeight) / rowHeight));
    }

    m_editImagePath = new QLineEdit(this);
    m_editImagePath->setObjectName(QString::fromLatin1(ids::kNameImagePath));
    m_editImagePath->setReadOnly(true);
    m_editImagePath->setGeometry(DialogRect(units, 20, 35, 194, 16));

    m_btnOpen = new QPushButton(QStringLiteral("Open"), this);
    m_btnOpen->setObjectName(QString::fromLatin1(ids::kNameOpen));
    m_btnOpen->setGeometry(DialogRect(units, 236, 34, 32, 16));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QString::fromLatin1(ids::kNameProgress));
    m_progress->setGeometry(DialogRect(units, 19, 60, 249, 17));
    m_progress->setFocusPolicy(Qt::NoFocus);
    m_pProgress = new ProgressDisplay(m_progress, *m_services.clock, this);

    m_stcStatus = new QLabel(this);
    m_stcStatus->setObjectName(QString::fromLatin1(ids::kNameStatic));
    m_stcStatus->setGeometry(DialogRect(units, 22, 81, 113, 16));
    m_stcStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_stcStatus->setFocusPolicy(Qt::NoFocus);

    m_editProduct = new QLineEdit(this);
    m_editProduct->setObjectName(QString::fromLatin1(ids::kNameProduct));
    m_editProduct->setReadOnly(true);
    m_editProduct->setGeometry(DialogRect(units, 111, 12, 102, 15));

    m_btnTest = new QPushButton(QStringLiteral("Test"), this);
    m_btnTest->setObjectName(QString::fromLatin1(ids::kNameTest));
    m_btnTest->setGeometry(DialogRect(units, 84, 97, 59, 20));

    const QList<QWidget*> tabOrder{m_btnQuit, m_btnDownload, m_cbPort, m_editImagePath,
                                   m_btnOpen, m_progress, m_stcStatus, m_editProduct, m_btnTest};
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i], tabOrder[i + 1]);

    // No push button is the default: Enter on a button presses that button,
    // elsewhere it is the window's OK command (keyPressEvent). A push button
    // that is neither default nor auto-default ignores Enter itself.
    for (QPushButton* button : {m_btnQuit, m_btnDownload, m_btnOpen, m_btnTest}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    connect(m_btnQuit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnDownload, &QPushButton::clicked, this, &CtavrinDlg::OnBnClickedDownload);
    connect(m_btnTest, &QPushButton::clicked, this, &CtavrinDlg::OnBnClickedTest);
    connect(m_btnOpen, &QPushButton::clicked, this, &CtavrinDlg::OnBnClickedOpen);

    // No system menu on this frame: the About entry lives in the window's
    // context menu and on F1.
    m_pAboutAction = new QAction(QString::fromUtf8(ids::kAboutMenuText), this);
    m_pAboutAction->setObjectName(QString::fromLatin1(ids::kNameAboutAction));
    m_pAboutAction->setShortcut(QKeySequence(Qt::Key_F1));
    m_pAboutAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_pAboutAction, &QAction::triggered, this, [this] { OnSysCommand(ids::IDM_ABOUTBOX); });
    addAction(m_pAboutAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // The frame may grow, never shrink below the template: every control stays in view.
    const QSize size = DialogRect(units, 0, 0, 295, 135).size();
    setMinimumSize(size);
    resize(size);
    m_btnQuit->setFocus();
}

bool CtavrinDlg::OnInitDialog() {
    setWindowIcon(m_hIcon);
    FillPortList();
    return m_pEngine->Initialise();
}

void CtavrinDlg::FillPortList() {
    m_cbPort->clear();
    for (const std::string& name : PortListItems(m_services.listPorts()))
        m_cbPort->addItem(QString::fromStdString(name));
    m_cbPort->setCurrentIndex(0);
}

void CtavrinDlg::OnSysCommand(int id) {
    if ((id & ~0xF) == ids::IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.exec();
    }
}

void CtavrinDlg::UpdateControls() {
    m_editImagePath->setText(m_strImagePath);
    m_editProduct->setText(m_strProduct);
}

void CtavrinDlg::OnBnClickedOpen() {
    // The running download reads its image afresh at every step.
    if (m_pEngine->IsBusy())
        return;
    const QString chosen = m_services.chooseImageFile(this, QtFileFilter(QString::fromLatin1(ids::kImageFilterText)));
    if (chosen.isEmpty())
        return;
    const QString path = QFileInfo(chosen).absoluteFilePath();
    const ImageLoad load = m_pEngine->LoadImageFile(QFile::encodeName(path).toStdString());
    switch (load.status) {
        case LoadStatus::Loaded:
            m_strImagePath = path;
            m_strProduct = QString::fromUtf8(load.product.data(), static_cast<qsizetype>(load.product.size()));
            m_bImageLoaded = true;
            m_btnDownload->setEnabled(true);
            UpdateControls();
            break;
        case LoadStatus::CannotOpen:
            // Nothing to tell: the previous image stays loaded and shown.
            break;
        case LoadStatus::ChecksumMismatch:
        case LoadStatus::Invalid:
            messageBox(text::kFileError, MessageButtons::Ok);
            break;
    }
}

void CtavrinDlg::OnBnClickedDownload() {
    if (m_pEngine->IsBusy()) {
        CallEngine([this] { m_pEngine->RequestCancel(); });
        CheckIdle();
        return;
    }
    const StateRecord& record = m_pEngine->record();
    const DownloadPlan plan = PlanDownload(record.m_header, record.m_bFamilyMatch);
    m_pProgress->beginStart(plan);
    StartResult result = StartResult::Busy;
    CallEngine([this, &result] { result = m_pEngine->StartDownload(); });
    if (result != StartResult::Started) {
        m_pProgress->undoStart();
    } else {
        m_pProgress->follow(plan, *m_pEngine);
        m_bDownloadRun = true;
        m_btnOpen->setEnabled(false);
        CheckIdle();
    }
}

void CtavrinDlg::OnBnClickedTest() {
    if (m_pEngine->IsBusy())
        return;
    StartResult result = StartResult::Busy;
    CallEngine([this, &result] { result = m_pEngine->StartTest(); });
    if (result == StartResult::Started)
        CheckIdle();
}

void CtavrinDlg::CallEngine(const std::function<void()>& call) {
    const bool nested = m_bInEngineCall;
    m_bInEngineCall = true;
    RunWhileServingWindow(call);
    m_bInEngineCall = nested;
}

void CtavrinDlg::CheckIdle() {
    if (!m_pEngine || m_pEngine->IsBusy())
        return;
    ShowIdle();
}

void CtavrinDlg::ShowIdle() {
    // However the worker ended (completion, Cancel, a failed reopen or write),
    // the window is idle once it is gone. A "STOP?" still open has nothing
    // left to stop: it goes, answered Cancel.
    CloseOpenQuestions(this);
    m_btnDownload->setText(QString::fromLatin1(text::kDownloadCaption));
    m_btnDownload->setEnabled(m_bImageLoaded);
    m_btnQuit->setEnabled(true);
    m_cbPort->setEnabled(true);
    m_btnOpen->setEnabled(true);
    if (m_bDownloadRun) {
        m_bDownloadRun = false;
        m_pProgress->end(m_pEngine->Outcome() == DownloadOutcome::Complete);
        // The Download button was disabled for a moment at the end, and Qt
        // moved the focus on to the path box, where Enter would close the
        // window. It goes back, so Enter starts the next download.
        if (m_btnDownload->isEnabled())
            m_btnDownload->setFocus();
    }
}

bool CtavrinDlg::CloseRefused() const {
    // Closing ends the program while a worker still uses this window.
    return m_bInEngineCall || (m_pEngine && m_pEngine->IsBusy());
}

void CtavrinDlg::done(int result) {
    if (CloseRefused()) {
        m_services.beep();
        return;
    }
    QDialog::done(result);
}

void CtavrinDlg::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            if (button->isEnabled())
                button->click();
        } else {
            accept();  // the window's OK command
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void CtavrinDlg::OnWindowThread(const std::function<void()>& change) {
    if (QThread::currentThread() == thread()) {
        change();
        return;
    }
    QMetaObject::invokeMethod(this, change, Qt::BlockingQueuedConnection);
}

void CtavrinDlg::setStatusText(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    OnWindowThread([this, &shown] {
        m_stcStatus->setText(shown);
        emit statusTextChanged(shown);
    });
}

void CtavrinDlg::setProgressRange(std::uint32_t high) {
    OnWindowThread([this, high] { m_pProgress->setRange(high); });
}

void CtavrinDlg::setProgressPosition(std::uint32_t position) {
    OnWindowThread([this, position] { m_pProgress->setPosition(position); });
}

void CtavrinDlg::enableDownloadButton(bool enabled) {
    OnWindowThread([this, enabled] { m_btnDownload->setEnabled(enabled); });
}

void CtavrinDlg::setDownloadButtonText(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    OnWindowThread([this, &shown] { m_btnDownload->setText(shown); });
}

void CtavrinDlg::enableQuitButton(bool enabled) {
    OnWindowThread([this, enabled] { m_btnQuit->setEnabled(enabled); });
}

void CtavrinDlg::enablePortList(bool enabled) {
    OnWindowThread([this, enabled] { m_cbPort->setEnabled(enabled); });
}

std::optional<std::string> CtavrinDlg::selectedPortText() {
    std::optional<std::string> port;
    OnWindowThread([this, &port] {
        // The port is a list item; text typed into the field that names no
        // item is not a port.
        const int index = m_cbPort->findText(m_cbPort->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            port = m_cbPort->itemText(index).toStdString();
    });
    return port;
}

MessageAnswer CtavrinDlg::messageBox(const std::string& text, MessageButtons buttons, const std::string& detail) {
    const QString shown = QString::fromStdString(text);
    const QString why = QString::fromStdString(detail);
    MessageAnswer answer = MessageAnswer::Cancel;
    OnWindowThread([this, &shown, &why, buttons, &answer] { answer = m_services.showMessage(this, shown, buttons, why); });
    return answer;
}

}  // namespace tavrin
