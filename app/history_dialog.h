// SPDX-License-Identifier: MIT
#pragma once
// "History...": the station's last records as HistoryController shows them
// (filters by serial, outcome and day, a click on a header sorts, the
// selected record whole below the table, a line saying why when there are
// no records to show), and "Export CSV..." to save the lines shown for a
// spreadsheet.

#include <QAction>
#include <QDialog>
#include <QString>

#include <filesystem>
#include <memory>
#include <vector>

#include "history/run_record.h"
#include "window/history_controller.h"
#include "window/history_view.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace tavrin {

class HistoryDialog : public QDialog, private HistoryView {
    Q_OBJECT
public:
    // The records of `file` (the settings' choice when empty).
    explicit HistoryDialog(QWidget* parent = nullptr, std::filesystem::path file = {});
    // These records, or this note.
    HistoryDialog(QWidget* parent, HistoryRows rows);

    // The records of the lines shown, in their order.
    std::vector<history::RunRecord> records() const { return controller_->ShownRecords(); }
    QTableWidget* table() const { return table_; }
    QLineEdit* serialFilter() const { return serial_; }
    QComboBox* outcomeFilter() const { return outcome_; }
    QComboBox* dayFilter() const { return day_; }
    QPlainTextEdit* detail() const { return detail_; }
    QLabel* note() const { return note_; }
    // Writes the lines shown as CSV; false when the file cannot be written.
    bool ExportCsv(const QString& path) const;
    // Writes them and says where, or why not, as the box after "Export CSV..." does.
    QString ExportTo(const QString& path) const;

private:
    void showNote(const std::string& note) override;
    void showFilterChoices(const std::vector<std::string>& outcomes, const std::vector<std::string>& days) override;
    void showLines(const std::vector<HistoryLine>& lines, HistoryColumn sortColumn, bool ascending,
                   std::optional<std::size_t> selected) override;
    void showDetail(const std::string& detail) override;
    void OnExport();

    std::unique_ptr<HistoryController> controller_;
    QLabel* note_ = nullptr;
    QLineEdit* serial_ = nullptr;
    QComboBox* outcome_ = nullptr;
    QComboBox* day_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPlainTextEdit* detail_ = nullptr;
    bool drawing_ = false;  // the table's own signals while the controller redraws it
};

// The "History..." entry for the window's context menu.
QAction* MakeHistoryAction(QWidget* window);

}  // namespace tavrin
