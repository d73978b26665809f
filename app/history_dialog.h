// SPDX-License-Identifier: MIT
#pragma once
// "History...": the station's last records, newest first, read-only (as
// ReadHistoryRows gives them), and "Export CSV..." to save them for a
// spreadsheet.

#include <QAction>
#include <QDialog>
#include <QString>

#include <filesystem>
#include <vector>

#include "history/run_record.h"

class QTableWidget;

namespace tavrin {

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
