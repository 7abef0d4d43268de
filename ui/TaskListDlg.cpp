#include "ui/TaskListDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/Error.h"
#include "base/Prompter.h"
#include "ui/Geometry.h"

namespace lw {

TTaskListDlg::TTaskListDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("TaskListDlg");
    setWindowTitle("Scheduled Tasks");
    auto* layout = new QVBoxLayout(this);
    note_ = new QLabel;
    note_->setObjectName("lblTasks");
    note_->setWordWrap(true);
    layout->addWidget(note_);
    grid_ = new QTableWidget(0, 2);
    grid_->setObjectName("grdTasks");
    grid_->setHorizontalHeaderLabels({"Schedule", "Command"});
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->setVisible(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setAlternatingRowColors(true);
    layout->addWidget(grid_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    remove_ = buttons->addButton("&Remove", QDialogButtonBox::ActionRole);
    remove_->setObjectName("btnRemoveTask");
    auto* refresh = buttons->addButton("Re&fresh", QDialogButtonBox::ActionRole);
    refresh->setObjectName("btnRefreshTasks");
    connect(remove_, &QPushButton::clicked, this, &TTaskListDlg::RemoveSelected);
    connect(refresh, &QPushButton::clicked, this, &TTaskListDlg::Reload);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(grid_, &QTableWidget::itemSelectionChanged, this,
            [this] { remove_->setEnabled(!grid_->selectedItems().isEmpty()); });
    layout->addWidget(buttons);
    resize(760, 360);
    RestoreGeometry(this);
    Reload();
}

void TTaskListDlg::Reload() {
    try {
        tasks_.Load();
    } catch (const Error& e) {
        tasks_.SetText({});
        note_->setText(QString("The crontab could not be read: ") + e.what());
        Fill();
        return;
    }
    note_->setText("Runs of Loamwick scheduled in your crontab. Create them from a batch file "
                   "(Tools > Create Batch File); remove one here.");
    Fill();
}

void TTaskListDlg::Fill() {
    grid_->setRowCount(0);
    for (const auto& task : tasks_.Tasks()) {
        int row = grid_->rowCount();
        grid_->insertRow(row);
        grid_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(task.Schedule)));
        grid_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(task.Command)));
    }
    remove_->setEnabled(false);
}

void TTaskListDlg::RemoveSelected() {
    int row = grid_->currentRow();
    if (row < 0 || row >= static_cast<int>(tasks_.Tasks().size())) return;
    TCrontabTask task = tasks_.Tasks()[row];
    if (!Prompter().Confirm("Remove this scheduled task?\r\n" + task.Line)) return;
    try {
        tasks_.Remove(task);
    } catch (const Error& e) {
        Prompter().ShowError(e.what());
    }
    Fill();
}

}  // namespace lw
