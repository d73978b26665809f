// SPDX-License-Identifier: MIT
// "History…" on Qt: the lines (tests/window, HistoryController) drawn in a
// read-only table under the operator's column titles, the outcome's colour
// beside its word, the filters and the selection passed on to the
// controller, the note instead of an empty table, and "Export CSV…" writing
// the lines shown to a file and saying where.

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/history_dialog.h"
#include "history/history_store.h"
#include "history/record_identity.h"
#include "window/history_rows.h"

using namespace tavrin;

namespace {

// `count` ended records, a second apart, the last with a tag a terminal
// would take as a command.
void writeRecords(const std::filesystem::path& file, int count) {
    std::string error;
    std::string warning;
    auto store = history::HistoryStore::Open(file, history::HistoryStore::Mode::Write, error, warning);
    QVERIFY2(store, error.c_str());
    for (int i = 0; i < count; ++i) {
        history::RunRecord r;
        r.id = history::NewRecordId();
        r.kind = "download";
        r.started_at = history::IsoTime(std::chrono::system_clock::time_point(std::chrono::seconds(1765843200 + i)));
        r.port = "COM" + std::to_string(i % 4 + 1);
        r.outcome = "complete";
        r.tag = i == count - 1 ? "SN\x1b]0;x\x07" : "SN" + std::to_string(i);
        QVERIFY2(store->Insert(r, error), error.c_str());
    }
}

}  // namespace

class HistoryDialogTest : public QObject {
    Q_OBJECT
private slots:
    void tableShowsTheRowsReadOnlyUnderTheFieldNames();
    void filtersSelectionAndSortReachTheController();
    void aNoteInsteadOfAnEmptyTable();
    void exportCsvWritesTheShownRecords();
    void aFormulaIsGuardedInTheExportAndALongTagKeptWhole();
};

void HistoryDialogTest::tableShowsTheRowsReadOnlyUnderTheFieldNames() {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("history.sqlite").toStdString();
    writeRecords(file, 3);
    HistoryDialog dialog(nullptr, file);
    QTableWidget* table = dialog.table();
    const HistoryRows rows = ReadHistoryRows(file);
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->columnCount(), int(kHistoryColumnCount));
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            QCOMPARE(table->horizontalHeaderItem(c)->text(),
                     QString::fromStdString(HistoryColumnTitles()[std::size_t(c)]));
            QCOMPARE(table->item(r, c)->text(),
                     QString::fromUtf8(rows.lines[std::size_t(r)].cells[std::size_t(c)].c_str()));
        }
    }
    QCOMPARE(table->item(0, kSerialColumn)->text(), QStringLiteral("SN\\x1B]0;x\\x07"));
    QCOMPARE(table->item(0, kOutcomeColumn)->text(), QStringLiteral("Complete"));
    QCOMPARE(table->item(0, kOutcomeColumn)->foreground().color(), QColor(0x1b, 0x7a, 0x1b));
    QVERIFY(dialog.note()->isHidden());
}

// A record of each outcome; the filters and the table's own signals reach the controller.
void HistoryDialogTest::filtersSelectionAndSortReachTheController() {
    HistoryRows rows;
    const char* outcomes[] = {"complete", "write_failed", "cancelled"};
    for (int i = 0; i < 3; ++i) {
        history::RunRecord& r = rows.records.emplace_back();
        r.tag = "SN" + std::to_string(10 - i);
        r.outcome = outcomes[i];
        r.started_at = history::IsoTime(std::chrono::system_clock::time_point(std::chrono::seconds(1765886400 - i)));
        r.product = "\xd6\xd0\xce\xc4";  // "中文" in GB18030
        rows.lines.push_back(HistoryLineOf(r, std::size_t(i)));
    }
    HistoryDialog dialog(nullptr, rows);
    QTableWidget* table = dialog.table();
    QCOMPARE(table->item(0, kProductColumn)->text(), QStringLiteral("中文"));
    QCOMPARE(table->item(1, kOutcomeColumn)->text(), QStringLiteral("Failed (writing to the port)"));
    QCOMPARE(table->item(1, kOutcomeColumn)->foreground().color(), QColor(0xb0, 0x00, 0x20));

    table->selectRow(1);
    QVERIFY2(dialog.detail()->toPlainText().contains(QStringLiteral("tag: SN9\n")),
             qPrintable(dialog.detail()->toPlainText()));
    QVERIFY(dialog.detail()->toPlainText().contains(QStringLiteral("product: 中文\n")));

    emit table->horizontalHeader()->sectionClicked(kSerialColumn);  // SN10, SN8, SN9 from A
    QCOMPARE(table->item(0, kSerialColumn)->text(), QStringLiteral("SN10"));
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table->selectionModel()->selectedRows().front().row(), 2);  // the selected record stays selected

    dialog.outcomeFilter()->setCurrentText(QStringLiteral("Cancelled"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, kSerialColumn)->text(), QStringLiteral("SN8"));
    QVERIFY(dialog.detail()->toPlainText().isEmpty());
    dialog.outcomeFilter()->setCurrentIndex(0);
    dialog.serialFilter()->setText(QStringLiteral("n1"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, kSerialColumn)->text(), QStringLiteral("SN10"));
    QCOMPARE(dialog.records().size(), std::size_t(1));
    QCOMPARE(dialog.dayFilter()->count(), 2);  // all days, the one day (midday UTC: one day in any zone)
}

void HistoryDialogTest::aNoteInsteadOfAnEmptyTable() {
    HistoryRows rows;
    rows.note = "Records are off: the settings file says enabled=false in its [history] section.";
    HistoryDialog dialog(nullptr, rows);
    QVERIFY(!dialog.note()->isHidden());
    QCOMPARE(dialog.note()->text(), QString::fromStdString(rows.note));
    QCOMPARE(dialog.table()->rowCount(), 0);
}

void HistoryDialogTest::exportCsvWritesTheShownRecords() {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("history.sqlite").toStdString();
    writeRecords(file, 3);
    HistoryDialog dialog(nullptr, file);
    const QString csv = dir.filePath("out.csv");
    QVERIFY(dialog.ExportCsv(csv));
    QFile in(csv);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = in.readAll().split('\n');
    QCOMPARE(lines.size(), 5);  // header, three records, nothing after the last CRLF
    QVERIFY(lines[0].startsWith("id,kind,started_at,"));
    QVERIFY(lines[1].contains("SN\\x1B]0;x\\x07"));  // escaped as the table shows it
    QVERIFY(!lines[1].contains('\x1b'));
    QVERIFY(!dialog.ExportCsv(dir.filePath("no-such-folder/out.csv")));
    QCOMPARE(dialog.ExportTo(csv), QStringLiteral("Wrote 3 records to ") + csv + ".");
    QCOMPARE(dialog.ExportTo(dir.filePath("no-such-folder/out.csv")),
             QStringLiteral("Cannot write ") + dir.filePath("no-such-folder/out.csv") + ".");
}

// A tag written before the bound, 131 KB long (cut in the table), and one a
// spreadsheet would run as a formula.
void HistoryDialogTest::aFormulaIsGuardedInTheExportAndALongTagKeptWhole() {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("history.sqlite").toStdString();
    {
        std::string error;
        std::string warning;
        auto store = history::HistoryStore::Open(file, history::HistoryStore::Mode::Write, error, warning);
        QVERIFY2(store, error.c_str());
        const std::string tags[] = {std::string(131072, 't'), "=HYPERLINK(\"http://x\")"};
        for (int i = 0; i < 2; ++i) {
            history::RunRecord r;
            r.id = history::NewRecordId();
            r.kind = "download";
            r.started_at = history::IsoTime(std::chrono::system_clock::time_point(std::chrono::seconds(1765843200 + i)));
            r.outcome = "complete";
            r.tag = tags[i];
            QVERIFY2(store->Insert(r, error), error.c_str());
        }
    }
    HistoryDialog dialog(nullptr, file);
    const QString csv = dir.filePath("out.csv");
    QVERIFY(dialog.ExportCsv(csv));
    QFile in(csv);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray text = in.readAll();
    QVERIFY(text.contains(",\"'=HYPERLINK(\"\"http://x\"\")\"\r\n"));
    QVERIFY(text.contains(QByteArray(131072, 't')));  // the file keeps it whole
}

QTEST_MAIN(HistoryDialogTest)
#include "history_dialog_test.moc"
