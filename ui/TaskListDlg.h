// "Scheduled Tasks": the user's crontab lines that run the program, with a
// command to remove the selected one and one to schedule a batch file
// ("Create && Schedule Task": its line goes into the crontab, every other
// line stays).
#pragma once

#include <QDialog>

#include "ui/CrontabTasks.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace lw {

class TTaskListDlg : public QDialog {
    Q_OBJECT
public:
    // batchFile: the batch file to schedule, preset (may be empty).
    explicit TTaskListDlg(QWidget* parent = nullptr, const QString& batchFile = {});
    // Reads the crontab again and fills the list.
    void Reload();
    // Removes the selected task after the user confirms.
    void RemoveSelected();
    // Installs the line (schedule, then the quoted batch file) into the
    // crontab and selects it; an equal job already there is selected
    // instead. Messages go through the prompter; false when nothing is
    // scheduled.
    bool ScheduleBatchFile();
    // The crontab line for a schedule and a batch file.
    static std::string CrontabLine(const std::string& schedule, const std::string& batchFile);

private:
    void Fill();
    TCrontabTasks tasks_;
    void SelectTask(int index);
    QTableWidget* grid_;
    QLabel* note_;
    QPushButton* remove_;
    QLineEdit* batchFile_;
    QLineEdit* schedule_;
};

}  // namespace lw
