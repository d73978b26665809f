// SPDX-License-Identifier: MIT
// "History…" on Qt: the rows (tests/window, HistoryRows) drawn in a
// read-only table under the records' field names, and "Export CSV…" writing
// the records to a file.

#include <QFile>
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
    QCOMPARE(table->columnCount(), int(rows.columns.size()));
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            QCOMPARE(table->horizontalHeaderItem(c)->text(), QString::fromStdString(rows.columns[std::size_t(c)]));
            QCOMPARE(table->item(r, c)->text(), QString::fromStdString(rows.cells[std::size_t(r)][std::size_t(c)]));
        }
    }
    QVERIFY(!table->findItems(QStringLiteral("SN\\x1B]0;x\\x07"), Qt::MatchExactly).isEmpty());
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
