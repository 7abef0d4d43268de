/*
 * Lists the crontab entries held in tasks_, and adds or removes one. Reload reads the crontab, and
 * Fill rebuilds the grid from tasks_.Tasks() in order. RemoveSelected and SelectTask rely on that
 * order, since they use grid rows as indexes into the list. ScheduleBatchFile checks the file and
 * the schedule, builds a crontab line, adds it and selects it.
 */
#include "ui/TaskListDlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/Error.h"
#include "base/Prompter.h"
#include "sessions/BatchOptions.h"
#include "ui/Geometry.h"

namespace lw {

TTaskListDlg::TTaskListDlg(QWidget* parent, const QString& batchFile) : QDialog(parent) {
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
    // The grid only displays tasks; changes go through the buttons.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setAlternatingRowColors(true);
    // A command is one line: a long one loses its middle ("...") rather than
    // breaking inside a file name; the whole line is its tool tip.
    grid_->setWordWrap(false);
    grid_->setTextElideMode(Qt::ElideMiddle);
    layout->addWidget(grid_, 1);
    // Scheduling a batch file.
    auto* form = new QFormLayout;
    auto* fileRow = new QHBoxLayout;
    batchFile_ = new QLineEdit(batchFile);
    batchFile_->setObjectName("edtBatchFile");
    auto* browse = new QPushButton("...");
    browse->setObjectName("btnBrowseBatchFile");
    // autoDefault is off so that Enter in a line edit does not press this button.
    browse->setAutoDefault(false);
    fileRow->addWidget(batchFile_, 1);
    fileRow->addWidget(browse);
    form->addRow("Batch File", fileRow);
    auto* scheduleRow = new QHBoxLayout;
    // The default schedule is minute 0 of hour 3, every day.
    schedule_ = new QLineEdit("0 3 * * *");
    schedule_->setObjectName("edtSchedule");
    schedule_->setToolTip("minute hour day month weekday, or a word such as @daily");
    // "&&" shows a literal ampersand rather than marking a shortcut key.
    auto* schedule = new QPushButton("Create && Schedule Task");
    schedule->setObjectName("btnScheduleTask");
    schedule->setAutoDefault(false);
    scheduleRow->addWidget(schedule_, 1);
    scheduleRow->addWidget(schedule);
    form->addRow("Schedule", scheduleRow);
    layout->addLayout(form);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The file dialog starts at the current text. Cancelling returns an empty name, which
        // keeps the old text.
        QString f = QFileDialog::getOpenFileName(this, "Batch File", batchFile_->text(),
                                                 "Batch files (*.sh);;All files (*)");
        if (!f.isEmpty()) batchFile_->setText(f);
    });
    connect(schedule, &QPushButton::clicked, this, &TTaskListDlg::ScheduleBatchFile);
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
    resize(900, 360);
    RestoreGeometry(this);
    // The grid is filled once at the end, after every widget Reload and Fill use exists.
    Reload();
}

// On a read error the list is emptied, so the grid shows no stale rows, and the note shows the
// error.
void TTaskListDlg::Reload() {
    try {
        tasks_.Load();
    } catch (const Error& e) {
        tasks_.SetText({});
        note_->setText(QString("The crontab could not be read: ") + e.what());
        Fill();
        return;
    }
    note_->setText("Runs of Loamwick scheduled in your crontab. Schedule a batch file (Tools > Create Batch "
                   "File makes one) below; remove a run here.");
    Fill();
}

// Remove is disabled because rebuilding the grid clears the selection.
void TTaskListDlg::Fill() {
    grid_->setRowCount(0);
    for (const auto& task : tasks_.Tasks()) {
        int row = grid_->rowCount();
        grid_->insertRow(row);
        grid_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(task.Schedule)));
        auto* command = new QTableWidgetItem(QString::fromStdString(task.Command));
        command->setToolTip(command->text());
        grid_->setItem(row, 1, command);
    }
    remove_->setEnabled(false);
}

// The schedule's whitespace is collapsed, and ShellDoubleQuoted is applied to the file. For
// example, "0  3 * * *" and a path give "0 3 * * *", a space, and the quoted path.
std::string TTaskListDlg::CrontabLine(const std::string& schedule, const std::string& batchFile) {
    return QString::fromStdString(schedule).simplified().toStdString() + " " + ShellDoubleQuoted(batchFile);
}

// Any index outside the grid, a negative one included, is ignored.
void TTaskListDlg::SelectTask(int index) {
    if (index < 0 || index >= grid_->rowCount()) return;
    grid_->selectRow(index);
    grid_->scrollToItem(grid_->item(index, 0));
}

// The checks run in order: a file name, an existing file, then a valid schedule. Each failure
// focuses the field to fix and returns false. The result is true only when a new line was added.
bool TTaskListDlg::ScheduleBatchFile() {
    const QString file = batchFile_->text().trimmed();
    const QString schedule = schedule_->text().simplified();
    if (file.isEmpty()) {
        Prompter().ShowMessage("Please enter batch file name.");
        batchFile_->setFocus();
        return false;
    }
    if (!QFileInfo(file).isFile()) {
        Prompter().ShowMessage("Batch file \"" + file.toStdString() + "\" not exists.");
        batchFile_->setFocus();
        return false;
    }
    static const QRegularExpression fields(R"(^(@(reboot|yearly|annually|monthly|weekly|daily|midnight|hourly)|\S+ \S+ \S+ \S+ \S+)$)");
    if (!fields.match(schedule).hasMatch()) {
        Prompter().ShowMessage("Please enter a schedule: five time fields (minute hour day month weekday) or a word "
                               "such as @daily.");
        schedule_->setFocus();
        return false;
    }
    // The absolute path keeps the line independent of the directory cron runs it from.
    const std::string line = CrontabLine(schedule.toStdString(), QFileInfo(file).absoluteFilePath().toStdString());
    bool added = false;
    try {
        added = tasks_.Add(line);
    } catch (const Error& e) {
        Prompter().ShowError(e.what());
        // After a failed add, the crontab is read again, so the grid shows its actual state.
        Reload();
        return false;
    }
    note_->setText(added ? "Scheduled: " + QString::fromStdString(line)
                         : "This batch file is already scheduled; remove that run first to change its time.");
    Fill();
    // This selects the new line, or the one already scheduled when Add returned false.
    SelectTask(tasks_.IndexOfCommand(line));
    return added;
}

void TTaskListDlg::RemoveSelected() {
    int row = grid_->currentRow();
    // The current row indexes tasks_.Tasks() directly, which holds because Fill adds rows in that
    // order.
    if (row < 0 || row >= static_cast<int>(tasks_.Tasks().size())) return;
    // The task is copied before Remove changes the list it came from.
    TCrontabTask task = tasks_.Tasks()[row];
    if (!Prompter().Confirm("Remove this scheduled task?\r\n" + task.Line)) return;
    try {
        tasks_.Remove(task);
    } catch (const Error& e) {
        Prompter().ShowError(e.what());
    }
    // The grid is rebuilt even when removal failed.
    Fill();
}

}  // namespace lw
