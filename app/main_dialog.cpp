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
#include <QResizeEvent>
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
#include "history/history_settings.h"
#include "window/last_run.h"
#include "window/bar_mark_word.h"
#include "window/local_time_text.h"
#include "window/serial_check.h"
#include "window/station_settings.h"
#include "window/window_texts.h"
#include "text/shown_text.h"
#include "serial/system_serial_port.h"
#include "tavrin_version.h"

// The icon lives in a static library's resources, which the linker would
// drop unless registered by hand.
static void InitWindowResources() { Q_INIT_RESOURCE(tavrin); }

namespace tavrin::qt {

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

// A line that belongs to the previous unit reads in the disabled text's
// colour; it stays readable and is not disabled itself.
void Grey(QLabel& label, bool greyed) {
    QPalette palette = label.parentWidget()->palette();
    if (greyed)
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::WindowText));
    label.setPalette(palette);
}

QLabel* PlainLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Its texts carry serials, paths and adapter names: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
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
    services.keepRecords = true;
    services.settings = std::make_unique<QtSettingsStore>();
    const history::HistoryChoice records = history::ChooseHistory({});
    services.station = StationSetup{.settings = ReadStationSettings(QtSettingsStore(QStringLiteral("station"))),
                                    .lookup = LocalRecordsLookup(records),
                                    .timeOfDay = LocalTimeOfDay,
                                    .lastRun = LocalLastRunLookup(records)};
    return services;
}

CtavrinDlg::CtavrinDlg(DialogServices services, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                              Qt::WindowMinimizeButtonHint),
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

    CreateControls();
    if (m_services.keepRecords) {
        // Called on the records' own thread: the warning reaches the status
        // line's tooltip on the window's.
        m_pRecords = MakeWindowRecords(kVersion, [this](const std::string& warning) {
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
    m_pController = std::make_unique<WindowController>(view, *m_services.port, *m_services.clock, m_pRecords.get(),
                                                       std::move(m_services.settings));
    if (m_services.station)
        m_pController->UseStation(std::move(*m_services.station));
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
    Place(m_btnQuit, WindowPart::Quit, DialogRect(units, 150, 131, 59, 20));

    m_btnDownload = new QPushButton(QString::fromLatin1(text::kDownloadCaption), this);
    m_btnDownload->setObjectName(QString::fromLatin1(ids::kNameDownload));
    Place(m_btnDownload, WindowPart::Download, DialogRect(units, 19, 131, 57, 20));
    m_btnDownload->setEnabled(false);

    m_cbPort = new QComboBox(this);
    m_cbPort->setObjectName(QString::fromLatin1(ids::kNamePort));
    m_cbPort->setEditable(true);
    m_cbPort->setInsertPolicy(QComboBox::NoInsert);  // typed text never becomes an item
    m_cbPort->setCompleter(nullptr);
    IgnoreWheelWhenClosed(*m_cbPort);
    {
        // The 94 units of the template are the edit field plus its drop-down
        // list; the field itself keeps the style's height. It reaches to the
        // product box, so an adapter's name ("/dev/ttyUSB0") shows whole.
        const QRect area = DialogRect(units, 20, 13, 84, 94);
        const int fieldHeight = m_cbPort->sizeHint().height();
        Place(m_cbPort, WindowPart::PortList, QRect(area.x(), area.y(), area.width(), fieldHeight));
        const int rowHeight = std::max(1, m_cbPort->fontMetrics().height());
        m_cbPort->setMaxVisibleItems(std::max(1, (area.height() - fieldHeight) / rowHeight));
    }

    m_editImagePath = new QLineEdit(this);
    m_editImagePath->setObjectName(QString::fromLatin1(ids::kNameImagePath));
    m_editImagePath->setReadOnly(true);
    Place(m_editImagePath, WindowPart::ImagePath, DialogRect(units, 20, 35, 194, 16));

    m_btnOpen = new QPushButton(QStringLiteral("Open"), this);
    m_btnOpen->setObjectName(QString::fromLatin1(ids::kNameOpen));
    Place(m_btnOpen, WindowPart::Open, DialogRect(units, 236, 34, 32, 16));

    // The unit's serial: a scanner types into it like a keyboard.
    m_stcSerial = new QLabel(QStringLiteral("&Serial:"), this);
    m_stcSerial->setObjectName(QString::fromLatin1(ids::kNameSerialLabel));
    Place(m_stcSerial, WindowPart::SerialLabel, DialogRect(units, 20, 58, 26, 10));
    m_editSerial = new QLineEdit(this);
    m_editSerial->setObjectName(QString::fromLatin1(ids::kNameSerial));
    m_editSerial->setAccessibleName(QStringLiteral("Serial"));
    Place(m_editSerial, WindowPart::Serial, DialogRect(units, 48, 56, 90, 15));
    m_stcSerial->setBuddy(m_editSerial);
    // The image's identity beside it, on two lines: size and CRC-32; the way
    // in and the expected time.
    m_stcImageIdentity = PlainLabel(this, ids::kNameImageIdentity);
    Place(m_stcImageIdentity, WindowPart::ImageIdentity, DialogRect(units, 142, 55, 126, 18));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QString::fromLatin1(ids::kNameProgress));
    Place(m_progress, WindowPart::Bar, DialogRect(units, 19, 76, 205, 17));
    m_progress->setFocusPolicy(Qt::NoFocus);
    m_stcBarWord = PlainLabel(this, ids::kNameBarWord);
    m_stcBarWord->setAlignment(Qt::AlignCenter);
    QFont bold = m_stcBarWord->font();
    bold.setBold(true);
    m_stcBarWord->setFont(bold);
    Place(m_stcBarWord, WindowPart::BarWord, DialogRect(units, 228, 79, 40, 11));
    m_pCountdown = new QTimer(this);
    m_pCountdown->setInterval(kCountdownMilliseconds);
    connect(m_pCountdown, &QTimer::timeout, this, [this] { m_pController->OnCountdownTick(); });

    m_stcVerdictHeading = PlainLabel(this, ids::kNameVerdictHeading);
    Place(m_stcVerdictHeading, WindowPart::VerdictHeading, DialogRect(units, 22, 95, 246, 8));
    m_stcVerdictHeading->hide();

    m_stcStatus = PlainLabel(this, ids::kNameStatic);
    // As wide as the bar and wrapped over its two lines, so an outcome and
    // its reason are read whole; the tooltip holds what still does not fit.
    Place(m_stcStatus, WindowPart::Status, DialogRect(units, 22, 103, 246, 16));
    m_stcStatus->setWordWrap(true);

    // The verdict's line: when, and for which serial.
    m_stcVerdict = PlainLabel(this, ids::kNameVerdict);
    Place(m_stcVerdict, WindowPart::Verdict, DialogRect(units, 22, 120, 246, 9));

    m_editProduct = new QLineEdit(this);
    m_editProduct->setObjectName(QString::fromLatin1(ids::kNameProduct));
    m_editProduct->setReadOnly(true);
    Place(m_editProduct, WindowPart::Product, DialogRect(units, 111, 12, 102, 15));

    m_btnTest = new QPushButton(QStringLiteral("Test"), this);
    m_btnTest->setObjectName(QString::fromLatin1(ids::kNameTest));
    Place(m_btnTest, WindowPart::Test, DialogRect(units, 84, 131, 59, 20));

    const QList<QWidget*> tabOrder{m_cbPort,      m_editProduct, m_editImagePath, m_btnOpen, m_editSerial,
                                   m_btnDownload, m_btnTest,     m_btnQuit};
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
    // Only the operator's edits: a text the controller puts there is not one.
    connect(m_editSerial, &QLineEdit::textEdited, this, [this] { m_pController->OnSerialEdited(); });
    // Enter in the field goes to the controller, and no further (keyPressEvent).
    connect(m_editSerial, &QLineEdit::returnPressed, this, [this] { m_pController->OnSerialEntered(); });
    // Filling the list emits nothing: only the operator's picks come here.
    connect(m_cbPort, &QComboBox::activated, this, [this](int index) {
        m_pController->OnPortPicked(index < 0 ? std::nullopt : std::optional<std::size_t>(std::size_t(index)));
    });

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
    const QSize size = DialogRect(units, 0, 0, 295, 169).size();
    m_layoutSize = size;
    setMinimumSize(size);
    resize(size);
}

void CtavrinDlg::Place(QWidget* control, WindowPart part, const QRect& laidOut) {
    control->setGeometry(laidOut);
    m_layout.push_back({control, part, laidOut});
}

void CtavrinDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const ScreenSize extra{width() - m_layoutSize.width(), height() - m_layoutSize.height()};
    for (const LaidOut& laidOut : m_layout) {
        const QRect& r = laidOut.place;
        const ScreenRect place = GrownPlace(laidOut.part, {r.x(), r.y(), r.width(), r.height()}, extra);
        laidOut.control->setGeometry(place.x, place.y, place.width, place.height);
    }
}

void CtavrinDlg::OnInitDialog() {
    setWindowIcon(m_hIcon);
    m_pController->Start(m_services.listPorts());
    m_pPortWatch = std::make_unique<PortWatch>(m_services.listPorts, kPortScanInterval);
    connect(m_pPortWatch.get(), &PortWatch::portsChanged, this,
            [this](const std::vector<PortInfo>& ports) { m_pController->OnPortsChanged(ports); });
}

void CtavrinDlg::OnSysCommand(int id) {
    if ((id & ~0xF) == ids::IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.exec();
    }
}

void CtavrinDlg::done(int result) {
    if (!m_pController->OnClose())
        return;
    QDialog::done(result);
}

void CtavrinDlg::keyPressEvent(QKeyEvent* event) {
    // Esc closes nothing here: a second Esc after a box, or one meant for
    // a field, would end the program. Quit, the frame's close button and
    // Alt+F4 close the window.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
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
    // Refused at once while busy, so the cursor shows it will not open. Any
    // local files are taken: the controller says why several, or one that
    // is no image, do not open.
    if (m_pController->state() == WindowState::Idle && !DroppedLocalPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CtavrinDlg::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedLocalPaths(event->mimeData());
    if (files.isEmpty() || m_pController->state() != WindowState::Idle) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    std::vector<std::string> paths;
    for (const QString& file : files)
        paths.push_back(QFile::encodeName(QFileInfo(file).absoluteFilePath()).toStdString());
    m_pController->OnFilesDropped(paths);
}

QPushButton* CtavrinDlg::Button(Control control) const {
    switch (control) {
        case Control::Download: return m_btnDownload;
        case Control::Quit: return m_btnQuit;
        case Control::Open: return m_btnOpen;
        case Control::Test: return m_btnTest;
        case Control::PortList:
        case Control::Serial: break;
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
    else if (control == Control::Serial)
        m_editSerial->setEnabled(enabled);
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

void CtavrinDlg::showImageIdentity(const std::string& text) { m_stcImageIdentity->setText(QString::fromStdString(text)); }

void CtavrinDlg::showVerdict(const UnitVerdict& verdict) {
    m_stcVerdictHeading->setText(QString::fromStdString(verdict.heading));
    m_stcVerdictHeading->setVisible(!verdict.heading.empty());
    m_stcVerdict->setText(QString::fromStdString(verdict.line));
    Grey(*m_stcVerdictHeading, verdict.greyed);
    Grey(*m_stcStatus, verdict.greyed);
    Grey(*m_stcVerdict, verdict.greyed);
}

std::string CtavrinDlg::serialField() { return m_editSerial->text().toStdString(); }

void CtavrinDlg::setSerialText(const std::string& text) { m_editSerial->setText(QString::fromStdString(text)); }

PortField CtavrinDlg::portField() {
    const QString text = m_cbPort->currentText();
    const int current = m_cbPort->currentIndex();
    return {text.toStdString(), current < 0 || m_cbPort->itemText(current) != text};
}

void CtavrinDlg::showPorts(const PortChoices& ports) { ShowPortChoices(*m_cbPort, ports); }

void CtavrinDlg::setPortFieldText(const std::string& text) { m_cbPort->setEditText(QString::fromStdString(text)); }

MessageAnswer CtavrinDlg::showMessage(const std::string& text, MessageButtons buttons, const std::string& detail) {
    return m_services.showMessage(this, QString::fromStdString(text), buttons, QString::fromStdString(detail));
}

void CtavrinDlg::closeOpenQuestions() { CloseOpenQuestions(this); }

std::string CtavrinDlg::chooseImageFile(const std::string& folder) {
    const QString chosen = m_services.chooseImageFile(this, QtFileFilter(QString::fromLatin1(ids::kImageFilterText)),
                                                      QFile::decodeName(QByteArray::fromStdString(folder)));
    if (chosen.isEmpty())
        return {};
    return QFile::encodeName(QFileInfo(chosen).absoluteFilePath()).toStdString();
}

std::string CtavrinDlg::homeFolder() { return QFile::encodeName(QDir::homePath()).toStdString(); }

void CtavrinDlg::focusControl(Control control) {
    if (control == Control::Serial)
        m_editSerial->setFocus();
    else if (control == Control::PortList)
        m_cbPort->setFocus();
    else
        Button(control)->setFocus();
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
    if (mark == BarMark::Failed || mark == BarMark::Cancelled)
        palette.setColor(QPalette::Highlight, QColor(0xC6, 0x28, 0x28));
    m_progress->setPalette(palette);
    m_stcBarWord->setText(QString::fromLatin1(BarMarkWord(mark)));
}

void CtavrinDlg::runCountdown(bool on) {
    if (on)
        m_pCountdown->start();
    else
        m_pCountdown->stop();
}

void CtavrinDlg::placeWindow(const std::optional<WindowPlace>& place) {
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

std::optional<WindowPlace> CtavrinDlg::windowPlace() {
    const QRect normal = isMaximized() ? normalGeometry() : QRect(pos(), size());
    return WindowPlace{RectOf(normal), isMaximized()};
}

}  // namespace tavrin::qt
