// SPDX-License-Identifier: MIT
#include "app/history_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include "history/record_csv.h"
#include "window/centred_rect.h"

namespace tavrin {
namespace {

// Builds the history window and acts as the view of a HistoryController, which decides what is
// shown. Input travels from the widgets' signals to the controller; lines, choices, note and
// detail come back through the show... overrides. Redrawing makes the filter boxes and the table
// emit the same signals as the operator does, so drawing_ is set during a redraw and their
// handlers then do nothing. Export takes its records from the controller too, so the file follows
// the filters and the order on screen.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The word says the outcome; the colour only repeats it.
QColor ToneColour(OutcomeTone tone, const QColor& text) {
    switch (tone) {
        case OutcomeTone::Good: return QColor(0x1b, 0x7a, 0x1b);
        case OutcomeTone::Bad: return QColor(0xb0, 0x00, 0x20);
        case OutcomeTone::Stopped: return QColor(0x9a, 0x5b, 0x00);
        // Neutral keeps the caller's text colour, as would a value outside the enum. Without a
        // default label, a compiler that checks enum switches can point out a tone added later.
        case OutcomeTone::Neutral: break;
    }
    return text;
}

QComboBox* FilterBox(QWidget* parent, const QString& name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setAccessibleDescription(name);
    return box;
}

}  // namespace

HistoryDialog::HistoryDialog(QWidget* parent, std::filesystem::path file)
    : HistoryDialog(parent, ReadHistoryRows(std::move(file))) {}

HistoryDialog::HistoryDialog(QWidget* parent, HistoryRows rows) : QDialog(parent) {
    setWindowTitle(tr("History"));
    setObjectName(QStringLiteral("HistoryDialog"));

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("HistoryNote"));
    note_->setWordWrap(true);
    // The note is shown literally: characters that look like markup are not interpreted.
    note_->setTextFormat(Qt::PlainText);

    auto* serialLabel = new QLabel(tr("&Serial:"), this);
    serial_ = new QLineEdit(this);
    serial_->setObjectName(QStringLiteral("SerialFilter"));
    serial_->setAccessibleName(QStringLiteral("Serial filter"));
    serial_->setClearButtonEnabled(true);
    serialLabel->setBuddy(serial_);
    outcome_ = FilterBox(this, QStringLiteral("Outcome filter"));
    day_ = FilterBox(this, QStringLiteral("Day filter"));
    auto* filters = new QHBoxLayout;
    filters->addWidget(serialLabel);
    filters->addWidget(serial_, 2);
    filters->addWidget(new QLabel(tr("Outcome:"), this));
    filters->addWidget(outcome_, 1);
    filters->addWidget(new QLabel(tr("Day:"), this));
    filters->addWidget(day_, 1);

    const auto& titles = HistoryColumnTitles();
    // showLines fills kHistoryColumnCount cells in each row, so the titles have to match that
    // count.
    table_ = new QTableWidget(0, int(titles.size()), this);
    table_->setObjectName(QStringLiteral("HistoryTable"));
    table_->setAccessibleName(QStringLiteral("Records"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    QStringList headers;
    for (const std::string& title : titles) headers << FromUtf8(title);
    table_->setHorizontalHeaderLabels(headers);
    // Makes the header emit sectionClicked. The table's own sorting stays off: a click only goes
    // to the controller, which hands back lines already in order.
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setSortIndicatorShown(true);
    table_->horizontalHeader()->setStretchLastSection(true);

    detail_ = new QPlainTextEdit(this);
    detail_->setObjectName(QStringLiteral("HistoryRecord"));
    detail_->setAccessibleName(QStringLiteral("Record"));
    detail_->setReadOnly(true);
    detail_->setPlaceholderText(tr("Select a line to see its whole record."));
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(table_);
    split->addWidget(detail_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* exportButton = buttons->addButton(tr("Export CSV..."), QDialogButtonBox::ActionRole);
    exportButton->setObjectName(QStringLiteral("ExportCsv"));
    connect(exportButton, &QPushButton::clicked, this, &HistoryDialog::OnExport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note_);
    layout->addLayout(filters);
    layout->addWidget(split, 1);
    layout->addWidget(buttons);

    // Comes after every widget exists, because the controller draws through the overrides, which
    // use these pointers unchecked. The cast is written here because HistoryView is a private
    // base: the conversion is allowed inside this class but not inside std::make_unique.
    controller_ = std::make_unique<HistoryController>(static_cast<HistoryView&>(*this), std::move(rows));
    controller_->Start();
    // Widths are fitted once, to the first lines. A later showLines leaves them alone, so the
    // columns do not jump while the operator filters.
    table_->resizeColumnsToContents();

    // The signals are connected only after the first fill, so that fill cannot come back as input.
    connect(serial_, &QLineEdit::textChanged, this,
            [this](const QString& text) { controller_->OnSerialFilter(text.toStdString()); });
    connect(outcome_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A box without a current item reports -1, which would turn into a huge std::size_t; it is
        // taken as the first choice, 0.
        if (!drawing_) controller_->OnOutcomeFilter(std::size_t(std::max(index, 0)));
    });
    connect(day_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!drawing_) controller_->OnDayFilter(std::size_t(std::max(index, 0)));
    });
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { controller_->OnColumnClicked(std::size_t(column)); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        if (drawing_) return;
        const QList<QTableWidgetItem*> chosen = table_->selectedItems();
        // Whole rows are selected, one at a time, so all chosen items share a row and the first
        // one gives its number. An empty selection is passed on as nullopt.
        controller_->OnSelected(chosen.isEmpty() ? std::nullopt : std::optional<std::size_t>(chosen.front()->row()));
    });

    // As large as a station's screen allows, centred on the main window as
    // the Windows one is (Qt's own guess adds a frame a screen without a
    // window manager does not have).
    QSize size(960, 520);
    const QScreen* screen = parent ? parent->screen() : this->screen();
    // On a screen with 800 x 480 available, nine tenths is 720 x 432, and 960 x 520 is cut to
    // that. The layout's minimum is applied afterwards and wins over this limit.
    if (screen) size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    size = size.expandedTo(minimumSizeHint());
    resize(size);
    if (parent) {
        const QRect owner = parent->window()->frameGeometry();
        const QRect work = screen ? screen->availableGeometry() : QRect();
        const ScreenRect place =
            CentredOn({owner.x(), owner.y(), owner.width(), owner.height()}, {size.width(), size.height()},
                      {work.x(), work.y(), work.width(), work.height()});
        move(place.x, place.y);
    }
}

void HistoryDialog::showNote(const std::string& note) {
    note_->setText(FromUtf8(note));
    // Hidden, an empty note takes no room in the layout.
    note_->setVisible(!note.empty());
}

void HistoryDialog::showFilterChoices(const std::vector<std::string>& outcomes, const std::vector<std::string>& days) {
    // clear() and the first addItem() both change the current index. Without the flag each would
    // reach the controller as a choice by the operator. Both boxes end on their first entry, if
    // they have one.
    drawing_ = true;
    for (auto [box, choices] : {std::pair{outcome_, &outcomes}, std::pair{day_, &days}}) {
        box->clear();
        for (const std::string& choice : *choices) box->addItem(FromUtf8(choice));
    }
    drawing_ = false;
}

void HistoryDialog::showLines(const std::vector<HistoryLine>& lines, HistoryColumn sortColumn, bool ascending,
                              std::optional<std::size_t> selected) {
    drawing_ = true;
    // The old selection goes first: its row number may mean another record among the new lines, or
    // none.
    table_->clearSelection();
    table_->setRowCount(int(lines.size()));
    const QColor text = palette().color(QPalette::Text);
    for (std::size_t row = 0; row < lines.size(); ++row) {
        for (std::size_t column = 0; column < kHistoryColumnCount; ++column) {
            auto* item = new QTableWidgetItem(FromUtf8(lines[row].cells[column]));
            if (column == kOutcomeColumn) item->setForeground(ToneColour(lines[row].tone, text));
            // The table owns its items: setItem deletes the one it replaces, and a smaller row
            // count deletes those of the rows cut off.
            table_->setItem(int(row), int(column), item);
        }
    }
    // Only draws the arrow and moves no row, so a row's number stays an index into `lines`. It
    // also overrides the direction the header gave itself on a click.
    table_->horizontalHeader()->setSortIndicator(int(sortColumn), ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Still under drawing_, so restoring the selection is not reported back as a new pick.
    if (selected) table_->selectRow(int(*selected));
    drawing_ = false;
}

void HistoryDialog::showDetail(const std::string& detail) { detail_->setPlainText(FromUtf8(detail)); }

bool HistoryDialog::ExportCsv(const QString& path) const {
    QFile out(path);
    // Opened without the Text flag, so the line ends of the CSV are written as they are.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const std::string csv = history::RecordsCsv(records());
    // A short write counts as failure, and so does a failed flush: buffered bytes may meet a full
    // disk only there.
    return out.write(csv.data(), static_cast<qint64>(csv.size())) == static_cast<qint64>(csv.size()) && out.flush();
}

QString HistoryDialog::ExportTo(const QString& path) const {
    const std::filesystem::path file = path.toStdString();
    return FromUtf8(ExportCsv(path) ? ExportDoneText(records().size(), file) : ExportFailedText(file));
}

void HistoryDialog::OnExport() {
    const std::filesystem::path documents =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export CSV"), QString::fromStdString(ExportProposal(documents).string()), tr("CSV files (*.csv)"));
    // A cancelled file dialog returns an empty path: nothing is written and no box follows.
    if (path.isEmpty()) return;
    const bool written = ExportCsv(path);
    const std::filesystem::path file = path.toStdString();
    if (written) {
        QMessageBox::information(this, tr("Export CSV"), FromUtf8(ExportDoneText(records().size(), file)));
    } else {
        QMessageBox::warning(this, tr("Export CSV"), FromUtf8(ExportFailedText(file)));
    }
}

QAction* MakeHistoryAction(QWidget* window) {
    auto* action = new QAction(QObject::tr("&History..."), window);
    action->setObjectName(QStringLiteral("HistoryAction"));
    QObject::connect(action, &QAction::triggered, window, [window] {
        // A new dialog for each opening, so the records are asked for again every time. exec()
        // returns only once it is closed, which lets it live on the stack.
        HistoryDialog dialog(window);
        dialog.exec();
    });
    return action;
}

}  // namespace tavrin
