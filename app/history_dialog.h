// SPDX-License-Identifier: MIT
#pragma once
// "History...": the station's last 500 records, newest first, read-only, and
// "Export CSV..." to save them for a spreadsheet.

#include <QAction>
#include <QDialog>
#include <QString>

#include <filesystem>
#include <vector>

#include "history/run_record.h"

class QTableWidget;

namespace tavrin {

// How many records the table shows.
inline constexpr std::size_t kHistoryDialogRows = 500;

class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    // The records of `file` (the settings' choice when empty).
    explicit HistoryDialog(QWidget* parent = nullptr, std::filesystem::path file = {});

    const std::vector<history::RunRecord>& records() const { return records_; }
    QTableWidget* table() const { return table_; }
    // Writes the shown records as CSV; false when the file cannot be written.
    bool ExportCsv(const QString& path) const;

private:
    void OnExport();

    std::vector<history::RunRecord> records_;
    QTableWidget* table_ = nullptr;
};

// The "History..." entry for the window's context menu.
QAction* MakeHistoryAction(QWidget* window);

}  // namespace tavrin
