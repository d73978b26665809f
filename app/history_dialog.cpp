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

#include "history/free_text.h"
#include "history/history_settings.h"
#include "history/history_store.h"
#include "history/record_csv.h"
#include "text/shown_text.h"

namespace tavrin {
namespace {

QString shown(const std::string& text) { return QString::fromStdString(ShownText(text)); }

}  // namespace

HistoryDialog::HistoryDialog(QWidget* parent, std::filesystem::path file) : QDialog(parent) {
    setWindowTitle(tr("History"));
    setObjectName(QStringLiteral("HistoryDialog"));
    if (file.empty()) file = history::ChooseHistory({}).file;
    QString note;
    std::error_code ec;
    if (!file.empty() && std::filesystem::exists(file, ec)) {
        std::string error;
        std::string warning;
        if (auto store = history::HistoryStore::Open(file, history::HistoryStore::Mode::Read, error, warning)) {
            records_ = store->Find({.since = "", .until = "", .port = "", .outcome = "", .tag = "",
                                    .limit = kHistoryDialogRows},
                                   error);
        }
        if (!error.empty()) note = shown(file.string() + ": " + error);
    }
    const std::vector<std::string>& names = history::RecordFieldNames();
    table_ = new QTableWidget(static_cast<int>(records_.size()), static_cast<int>(names.size()), this);
    table_->setObjectName(QStringLiteral("HistoryTable"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList headers;
    for (const std::string& name : names) headers << QString::fromStdString(name);
    table_->setHorizontalHeaderLabels(headers);
    for (std::size_t row = 0; row < records_.size(); ++row) {
        for (std::size_t column = 0; column < names.size(); ++column) {
            const auto value = history::RecordField(records_[row], names[column]).text;
            table_->setItem(static_cast<int>(row), static_cast<int>(column),
                            new QTableWidgetItem(QString::fromStdString(history::ShownFieldText(value.value_or("")))));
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
