// "Scheduled Tasks": the user's crontab lines that run the program, with a
// command to remove the selected one.
#pragma once

#include <QDialog>

#include "ui/CrontabTasks.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace lw {

class TTaskListDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTaskListDlg(QWidget* parent = nullptr);
    // Reads the crontab again and fills the list.
    void Reload();
    // Removes the selected task after the user confirms.
    void RemoveSelected();

private:
    void Fill();
    TCrontabTasks tasks_;
    QTableWidget* grid_;
    QLabel* note_;
    QPushButton* remove_;
};

}  // namespace lw
