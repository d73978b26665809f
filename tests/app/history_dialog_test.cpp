// SPDX-License-Identifier: MIT
// "History…": the window's context menu opens a read-only table of the
// records, newest first, at most 500, and "Export CSV…" writes them.

#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/history_dialog.h"
#include "history/history_store.h"
#include "history/record_identity.h"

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
    void showsTheNewest500ReadOnlyWithTextEscaped();
    void exportCsvWritesTheShownRecords();
    void windowWithoutAHistoryFileShowsAnEmptyTable();
    void aLongTagIsCutInTheTableAndAFormulaGuardedInTheExport();
};

void HistoryDialogTest::showsTheNewest500ReadOnlyWithTextEscaped() {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("history.sqlite").toStdString();
    writeRecords(file, 520);
    HistoryDialog dialog(nullptr, file);
    QTableWidget* table = dialog.table();
    QCOMPARE(table->rowCount(), 500);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    int tagColumn = -1;
    for (int c = 0; c < table->columnCount(); ++c) {
        if (table->horizontalHeaderItem(c)->text() == "tag") tagColumn = c;
    }
    QVERIFY(tagColumn >= 0);
    QCOMPARE(table->item(0, tagColumn)->text(), QString("SN\\x1B]0;x\\x07"));
    QCOMPARE(table->item(1, tagColumn)->text(), QString("SN518"));
    QCOMPARE(table->item(499, tagColumn)->text(), QString("SN20"));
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

void HistoryDialogTest::windowWithoutAHistoryFileShowsAnEmptyTable() {
    QTemporaryDir dir;
    HistoryDialog dialog(nullptr, dir.filePath("missing.sqlite").toStdString());
    QCOMPARE(dialog.table()->rowCount(), 0);
    QVERIFY(!std::filesystem::exists(dir.filePath("missing.sqlite").toStdString()));
}

// A tag written before the bound, 131 KB long, and one a spreadsheet would
// run as a formula.
void HistoryDialogTest::aLongTagIsCutInTheTableAndAFormulaGuardedInTheExport() {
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
    QTableWidget* table = dialog.table();
    int tagColumn = -1;
    for (int c = 0; c < table->columnCount(); ++c) {
        if (table->horizontalHeaderItem(c)->text() == "tag") tagColumn = c;
    }
    QVERIFY(tagColumn >= 0);
    QCOMPARE(table->item(1, tagColumn)->text(), QString(299, 't') + QChar(0x2026));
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
