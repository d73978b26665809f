// SPDX-License-Identifier: MIT
#include "app/history_dialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "history/record_csv.h"
#include "window/history_rows.h"

namespace tavrin {

HistoryDialog::HistoryDialog(QWidget* parent, std::filesystem::path file) : QDialog(parent) {
    setWindowTitle(tr("History"));
    setObjectName(QStringLiteral("HistoryDialog"));
    HistoryRows rows = ReadHistoryRows(std::move(file));
    records_ = std::move(rows.records);
    const QString note = QString::fromStdString(rows.note);
    table_ = new QTableWidget(static_cast<int>(rows.cells.size()), static_cast<int>(rows.columns.size()), this);
    table_->setObjectName(QStringLiteral("HistoryTable"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList headers;
    for (const std::string& name : rows.columns) headers << QString::fromStdString(name);
    table_->setHorizontalHeaderLabels(headers);
    for (std::size_t row = 0; row < rows.cells.size(); ++row) {
        for (std::size_t column = 0; column < rows.cells[row].size(); ++column) {
            table_->setItem(static_cast<int>(row), static_cast<int>(column),
                            new QTableWidgetItem(QString::fromStdString(rows.cells[row][column])));
        }
    }
    table_->resizeColumnsToContents();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* exportButton = buttons->addButton(tr("Export CSV..."), QDialogButtonBox::ActionRole);
    exportButton->setObjectName(QStringLiteral("ExportCsv"));
    connect(exportButton, &QPushButton::clicked, this, &HistoryDialog::OnExport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    if (!note.isEmpty()) layout->addWidget(new QLabel(note, this));
    layout->addWidget(table_);
    layout->addWidget(buttons);
    resize(900, 400);
}

bool HistoryDialog::ExportCsv(const QString& path) const {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const std::string csv = history::RecordsCsv(records_);
    return out.write(csv.data(), static_cast<qint64>(csv.size())) == static_cast<qint64>(csv.size()) && out.flush();
}

void HistoryDialog::OnExport() {
    const QString path = QFileDialog::getSaveFileName(this, tr("Export CSV"), QStringLiteral("history.csv"),
                                                      tr("CSV files (*.csv)"));
    if (path.isEmpty()) return;
    if (!ExportCsv(path)) QMessageBox::warning(this, tr("Export CSV"), tr("Cannot write %1").arg(path));
}

QAction* MakeHistoryAction(QWidget* window) {
    auto* action = new QAction(QObject::tr("&History..."), window);
    action->setObjectName(QStringLiteral("HistoryAction"));
    QObject::connect(action, &QAction::triggered, window, [window] {
        HistoryDialog dialog(window);
        dialog.exec();
    });
    return action;
}

}  // namespace tavrin
