// SPDX-License-Identifier: MIT
#include "app/main_dialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QDir>
#include <algorithm>
#include <chrono>

#include "app/about_dialog.h"
#include "app/dialog_units.h"
#include "app/dropped_file.h"
#include "app/history_dialog.h"
#include "app/image_filter.h"
#include "app/message_box.h"
#include "app/port_list_box.h"
#include "app/qt_settings_store.h"
#include "app/resource_ids.h"
#include "window/window_texts.h"
#include "text/shown_text.h"
#include "serial/system_serial_port.h"
#include "tavrin_version.h"

// The icon lives in a static library's resources, which the linker would
// drop unless registered by hand.
static void InitWindowResources() { Q_INIT_RESOURCE(tavrin); }

namespace tavrin {

namespace {

// How often the bar's text is redrawn while the time left counts: its
// seconds change on time.
constexpr int kCountdownMilliseconds = 250;

// How often the machine's ports are scanned while the window is open: an
// adapter plugged in shows within a second or two.
constexpr std::chrono::milliseconds kPortScanInterval{1000};

QString ChooseImageFileWithDialog(QWidget* owner, const QString& filter, const QString& folder) {
    return QFileDialog::getOpenFileName(owner, QString(), folder, filter);
}

ScreenRect RectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

DialogServices DefaultDialogServices() {
    DialogServices services;
    services.port = CreateSystemSerialPort();
    services.clock = std::make_unique<SteadyClock>();
    services.chooseImageFile = ChooseImageFileWithDialog;
    services.showMessage = ShowMessageBox;
    services.listPorts = ListPorts;
    services.beep = QApplication::beep;
    services.keepRecords = true;
    services.settings = std::make_unique<QtSettingsStore>();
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

    m_pMemory = std::make_unique<WindowMemory>(std::move(m_services.settings));
    CreateControls();
    if (m_services.keepRecords) {
        // Called on the records' own thread: the warning reaches the status
        // line's tooltip on the window's.
        m_pRecords = std::make_unique<WindowRecords>(kVersion, [this](const std::string& warning) {
            QMetaObject::invokeMethod(
                this,
                [this, warning] {
                    m_historyWarning = QString::fromStdString(ShownText(warning));
                    ShowStatusTip();
                },
                Qt::QueuedConnection);
        });
    }
    WindowView& view = *this;
    m_pController = std::make_unique<WindowController>(view, *m_services.port, *m_services.clock, m_pRecords.get());
    OnInitDialog();
}

// The controller stops a running download while every control is still there.
CtavrinDlg::~CtavrinDlg() { m_pController->Shutdown(); }

void CtavrinDlg::CreateControls() {
    setObjectName(QString::fromLatin1(ids::kNameMainDialog));
    setWindowTitle(QStringLiteral("tavrin v") + QString::fromLatin1(kFourPartVersion));
    setSizeGripEnabled(false);
    setAcceptDrops(true);

    const DialogBaseUnits units = BaseUnitsOf(font());

    // Created in the order of the template; the tab order below is the
    // reading order.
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
        // list; the field itself keeps the style's height. It reaches to the
        // product box, so an adapter's name ("/dev/ttyUSB0") shows whole.
        const QRect area = DialogRect(units, 20, 13, 84, 94);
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
    m_pCountdown = new QTimer(this);
    m_pCountdown->setInterval(kCountdownMilliseconds);
    connect(m_pCountdown, &QTimer::timeout, this, [this] { m_pController->OnCountdownTick(); });

    m_stcStatus = new QLabel(this);
    m_stcStatus->setObjectName(QString::fromLatin1(ids::kNameStatic));
    // As wide as the bar and wrapped over its two lines, so an outcome and
    // its reason are read whole; the tooltip holds what still does not fit.
    m_stcStatus->setGeometry(DialogRect(units, 22, 81, 246, 16));
    m_stcStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_stcStatus->setWordWrap(true);
    // It shows reasons that carry paths and adapter names: never read as markup.
    m_stcStatus->setTextFormat(Qt::PlainText);
    m_stcStatus->setFocusPolicy(Qt::NoFocus);

    m_editProduct = new QLineEdit(this);
    m_editProduct->setObjectName(QString::fromLatin1(ids::kNameProduct));
    m_editProduct->setReadOnly(true);
    m_editProduct->setGeometry(DialogRect(units, 111, 12, 102, 15));

    m_btnTest = new QPushButton(QStringLiteral("Test"), this);
    m_btnTest->setObjectName(QString::fromLatin1(ids::kNameTest));
    m_btnTest->setGeometry(DialogRect(units, 84, 97, 59, 20));

    const QList<QWidget*> tabOrder{m_cbPort,  m_editProduct, m_editImagePath, m_btnOpen,
                                   m_btnDownload, m_btnTest, m_btnQuit};
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i], tabOrder[i + 1]);

    // No push button is the default: Enter on a button presses that button,
    // elsewhere it does nothing (keyPressEvent). A push button that is
    // neither default nor auto-default ignores Enter itself.
    for (QPushButton* button : {m_btnQuit, m_btnDownload, m_btnOpen, m_btnTest}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    connect(m_btnQuit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnDownload, &QPushButton::clicked, this, &CtavrinDlg::OnBnClickedDownload);
    connect(m_btnTest, &QPushButton::clicked, this, &CtavrinDlg::OnBnClickedTest);
    connect(m_btnOpen, &QPushButton::clicked, this, &CtavrinDlg::OnBnClickedOpen);
    connect(m_cbPort, &QComboBox::activated, this, &CtavrinDlg::OnPortPicked);

    // No system menu on this frame: the About entry lives in the window's
    // context menu and on F1.
    m_pAboutAction = new QAction(QString::fromUtf8(ids::kAboutMenuText), this);
    m_pAboutAction->setObjectName(QString::fromLatin1(ids::kNameAboutAction));
    m_pAboutAction->setShortcut(QKeySequence(Qt::Key_F1));
    m_pAboutAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_pAboutAction, &QAction::triggered, this, [this] { OnSysCommand(ids::IDM_ABOUTBOX); });
    addAction(m_pAboutAction);
    addAction(MakeHistoryAction(this));
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // The frame may grow, never shrink below the template: every control stays in view.
    const QSize size = DialogRect(units, 0, 0, 295, 135).size();
    setMinimumSize(size);
    resize(size);
}

void CtavrinDlg::OnInitDialog() {
    setWindowIcon(m_hIcon);
    FillPortList();
    m_pController->Initialise();
    m_pMemory->Restore(m_ports, *m_pController);
    ShowPorts();
    PlaceWindow();
    m_pPortWatch = std::make_unique<PortWatch>(m_services.listPorts, kPortScanInterval);
    connect(m_pPortWatch.get(), &PortWatch::portsChanged, this, &CtavrinDlg::OnPortsChanged);
}

void CtavrinDlg::FillPortList() {
    m_ports.update(m_services.listPorts());
    ShowPorts();
}

void CtavrinDlg::OnSysCommand(int id) {
    if ((id & ~0xF) == ids::IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.exec();
    }
}

void CtavrinDlg::done(int result) {
    if (!m_pController->MayClose())
        return;
    SaveMemory();
    QDialog::done(result);
}

void CtavrinDlg::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Not the window's OK command: an Enter meant for a field would
        // close the window.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            if (button->isEnabled())
                button->click();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void CtavrinDlg::dragEnterEvent(QDragEnterEvent* event) {
    // Refused at once, so the cursor shows it will not open.
    if (m_pController->state() == WindowState::Idle && SingleDroppedFile(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CtavrinDlg::dropEvent(QDropEvent* event) {
    const std::optional<QString> file = SingleDroppedFile(event->mimeData());
    if (!file || m_pController->state() != WindowState::Idle) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_pController->OpenImage(QFile::encodeName(QFileInfo(*file).absoluteFilePath()).toStdString());
}

QPushButton* CtavrinDlg::Button(Control control) const {
    switch (control) {
        case Control::Download: return m_btnDownload;
        case Control::Quit: return m_btnQuit;
        case Control::Open: return m_btnOpen;
        case Control::Test: return m_btnTest;
        case Control::PortList: break;
    }
    return nullptr;
}

void CtavrinDlg::post(std::function<void()> change) {
    // Queued to this window: Qt drops it with the window.
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

void CtavrinDlg::enableControl(Control control, bool enabled) {
    if (control == Control::PortList)
        m_cbPort->setEnabled(enabled);
    else
        Button(control)->setEnabled(enabled);
}

void CtavrinDlg::setStatusText(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    m_stcStatus->setText(shown);
    ShowStatusTip();
    emit statusTextChanged(shown);
}

void CtavrinDlg::ShowStatusTip() {
    QStringList lines;
    if (!m_stcStatus->text().isEmpty()) lines << m_stcStatus->text();
    if (!m_historyWarning.isEmpty()) lines << m_historyWarning;
    m_stcStatus->setToolTip(lines.join(QLatin1Char('\n')));
}

void CtavrinDlg::setDownloadText(const std::string& text) { m_btnDownload->setText(QString::fromStdString(text)); }

void CtavrinDlg::showImage(const std::string& path, const std::string& product) {
    // The end of a long path shows (the file's name), the whole in the tooltip.
    const QString shownPath = QFile::decodeName(QByteArray::fromStdString(path));
    m_editImagePath->setText(shownPath);
    m_editImagePath->setCursorPosition(static_cast<int>(shownPath.size()));
    m_editImagePath->setToolTip(shownPath);
    m_editProduct->setText(QString::fromUtf8(product.data(), static_cast<qsizetype>(product.size())));
}

std::optional<std::string> CtavrinDlg::selectedPortText() { return m_ports.portFor(m_cbPort->currentText().toStdString()); }

MessageAnswer CtavrinDlg::showMessage(const std::string& text, MessageButtons buttons, const std::string& detail) {
    return m_services.showMessage(this, QString::fromStdString(text), buttons, QString::fromStdString(detail));
}

void CtavrinDlg::closeOpenQuestions() { CloseOpenQuestions(this); }

std::string CtavrinDlg::chooseImageFile() {
    const QString folder = QFile::decodeName(
        QByteArray::fromStdString(m_pMemory->FolderToOpen(QFile::encodeName(QDir::homePath()).toStdString())));
    const QString chosen =
        m_services.chooseImageFile(this, QtFileFilter(QString::fromLatin1(ids::kImageFilterText)), folder);
    if (chosen.isEmpty())
        return {};
    const std::string path = QFile::encodeName(QFileInfo(chosen).absoluteFilePath()).toStdString();
    m_pMemory->FileChosen(path);
    return path;
}

void CtavrinDlg::focusControl(Control control) {
    if (QPushButton* button = Button(control))
        button->setFocus();
}

void CtavrinDlg::beep() { m_services.beep(); }

void CtavrinDlg::drawProgressBar(int range, int position) {
    m_progress->setRange(0, range);
    m_progress->setValue(position);
    // The bar itself skips the repaint of a step smaller than one of its
    // chunks, and nothing would ever draw the last steps.
    m_progress->update();
}

void CtavrinDlg::drawProgressText(bool visible, const std::string& text) {
    m_progress->setTextVisible(visible);
    m_progress->setFormat(QString::fromStdString(text));
}

void CtavrinDlg::markProgressBar(BarMark mark) {
    QPalette palette = this->palette();
    if (mark == BarMark::Complete) palette.setColor(QPalette::Highlight, QColor(0x2E, 0x9D, 0x3A));
    if (mark == BarMark::Failed) palette.setColor(QPalette::Highlight, QColor(0xC6, 0x28, 0x28));
    m_progress->setPalette(palette);
}

void CtavrinDlg::runCountdown(bool on) {
    if (on)
        m_pCountdown->start();
    else
        m_pCountdown->stop();
}

void CtavrinDlg::runStarted(const std::string& port) {
    HoldPortsForRun(m_ports, port);
    SaveMemory();
}

void CtavrinDlg::runEnded() {
    if (m_ports.release())
        ShowPorts();
}

void CtavrinDlg::OnPortsChanged(const std::vector<PortInfo>& ports) {
    if (m_ports.update(ports))
        ShowPorts();
}

void CtavrinDlg::OnPortPicked(int index) {
    // The console cannot be picked: the list shows the model's choice again.
    if (index < 0 || !m_ports.select(static_cast<std::size_t>(index)))
        ShowPorts();
}

void CtavrinDlg::ShowPorts() {
    // Text the operator is typing stays in the field while the list changes.
    const QString typed = m_cbPort->currentText();
    const bool typing = m_cbPort->currentIndex() < 0 || m_cbPort->itemText(m_cbPort->currentIndex()) != typed;
    ShowPortChoices(*m_cbPort, m_ports);
    if (typing && !typed.isEmpty())
        m_cbPort->setEditText(typed);
}

void CtavrinDlg::PlaceWindow() {
    const std::optional<WindowPlace>& place = m_pMemory->remembered().place;
    // Without a place of its own the window opens where the desktop puts it.
    if (!place)
        return;
    std::vector<ScreenRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas.push_back(RectOf(primary->availableGeometry()));
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(RectOf(screen->availableGeometry()));
    const ScreenRect frame = WindowFrameAtStart(place, minimumWidth(), minimumHeight(), areas);
    move(frame.x, frame.y);
    resize(frame.width, frame.height);
    if (place->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void CtavrinDlg::SaveMemory() {
    const QRect normal = isMaximized() ? normalGeometry() : QRect(pos(), size());
    m_pMemory->Save(m_ports, m_pController->imagePath(), WindowPlace{RectOf(normal), isMaximized()});
}

}  // namespace tavrin
