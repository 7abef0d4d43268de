// The windows around a saved session: the save window ("OK" or "Save && Make
// Batch File") and the "Create Batch File" window, which writes an executable
// shell script that replays the session from the command line and shows the
// crontab line that schedules it.
#pragma once

#include <QDialog>
#include <QString>

#include "sessions/SessionManager.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace lw {

class TDesktopHost;

class TQtSessionSaveDialog : public TSessionSaveDialog {
public:
    explicit TQtSessionSaveDialog(QWidget* parent) : parent_(parent) {}
    TSaveChoice Execute(TSaveDialogRequest& request) override;

private:
    QWidget* parent_;
};

class TBatchFileDlg : public QDialog {
    Q_OBJECT
public:
    // sessionFile may be empty: the user picks one.
    TBatchFileDlg(TDesktopHost& host, const QString& sessionFile, QWidget* parent = nullptr);
    // Writes the batch file; false (with the message shown) when a check fails.
    bool CreateBatchFile();
    // "Create && Schedule Task": writes the batch file, installs its line
    // into the user's crontab and shows it in "Scheduled Tasks"; then the
    // window closes. False when the batch file was not written.
    bool CreateAndSchedule();

private:
    void SessionChanged();
    TDesktopHost& host_;
    QLineEdit* session_;
    QLineEdit* logFile_;
    QLineEdit* batchFile_;
    QPlainTextEdit* logon_;
    QPlainTextEdit* crontab_;
    QLabel* result_;
};

// Shows the "Create Batch File" window for the session file (modal).
void RunBatchFileDialog(TDesktopHost& host, QWidget* parent, const QString& sessionFile);

}  // namespace lw
