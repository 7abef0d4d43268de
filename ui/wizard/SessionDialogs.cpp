/*
 * Builds the two session windows from Qt widgets. TQtSessionSaveDialog::Execute runs a modal save
 * window, copies the edited name back into the request and turns the button that closed it into a
 * TSaveChoice. TBatchFileDlg fills its log, batch, logon and crontab fields from a
 * TLogonBatchOptions preset from the session path, and refills them whenever that path changes.
 * CreateBatchFile builds a fresh preset, lets the edited log and batch names override it,
 * validates and writes. CreateAndSchedule opens the task list only after that has succeeded, and
 * RunBatchFileDialog shows the window modally.
 */
#include "ui/wizard/SessionDialogs.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Prompter.h"
#include "base/StrUtil.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "sessions/DesktopHost.h"
#include "sessions/LogonBatchOptions.h"
#include "ui/TaskListDlg.h"
#include "ui/QtText.h"

namespace lw {
namespace {


// Every button is made with autoDefault off, so Enter in a line edit presses only the button
// marked default (OK or Create), not whichever button last had focus.
QPushButton* DialogButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TSaveChoice TQtSessionSaveDialog::Execute(TSaveDialogRequest& request) {
    // The dialog lives on the stack and owns every widget made below, so all of them go when
    // Execute returns.
    QDialog dlg(parent_);
    dlg.setObjectName("SaveSessionDlg");
    dlg.setWindowTitle(Q(request.Caption));
    dlg.resize(640, 150);
    auto* layout = new QVBoxLayout(&dlg);
    // A long path wraps after a "/" rather than overflowing the window.
    auto* label = new QLabel(Q(request.Label).replace("/", QStringLiteral("/\u200B")), &dlg);
    label->setObjectName("lblSession");
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    auto* name = new QLineEdit(Q(request.FileName), &dlg);
    name->setObjectName("edtFileName");
    // Typing replaces the proposed name.
    name->selectAll();
    name->setFocus();
    auto* browse = DialogButton("...", "btnBrowse", &dlg);
    row->addWidget(name, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* ok = DialogButton("OK", "btnOK", &dlg);
    ok->setDefault(true);
    auto* batch = DialogButton("Save && Make Batch File", "btnSaveAndBatch", &dlg);
    auto* cancel = DialogButton("Cancel", "btnCancel", &dlg);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(batch);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The lambdas capture by reference; this holds because dlg.exec() runs the event loop inside
    // this function, so request, name and dlg outlive every click.
    QObject::connect(browse, &QPushButton::clicked, &dlg, [&] {
        // request.Filter separates entries with '|' and Qt wants ';;', so "Sessions (*.rif)|All
        // (*)" becomes "Sessions (*.rif);;All (*)"; a cancelled file dialog returns an empty
        // string, which leaves the typed name alone.
        QString filter = Q(request.Filter).replace('|', ";;");
        QString f = QFileDialog::getSaveFileName(&dlg, Q(request.Caption), name->text(), filter);
        if (!f.isEmpty()) name->setText(f);
    });
    // Result codes are 1 for OK, 2 for save-and-batch and 0 for Cancel; closing with Esc or the
    // title bar also gives 0, which maps to Cancel.
    QObject::connect(ok, &QPushButton::clicked, &dlg, [&] { dlg.done(1); });
    QObject::connect(batch, &QPushButton::clicked, &dlg, [&] { dlg.done(2); });
    QObject::connect(cancel, &QPushButton::clicked, &dlg, [&] { dlg.done(0); });
    int r = dlg.exec();
    // The name is copied back even on Cancel; the caller must go by the returned choice.
    request.FileName = S(name->text());
    return r == 1 ? TSaveChoice::Ok : r == 2 ? TSaveChoice::OkAndMakeBatchFile : TSaveChoice::Cancel;
}

TBatchFileDlg::TBatchFileDlg(TDesktopHost& host, const QString& sessionFile, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName("BatchFileDlg");
    setWindowTitle("Create Batch File");
    resize(760, 420);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* sessionRow = new QHBoxLayout;
    session_ = new QLineEdit(sessionFile, this);
    session_->setObjectName("edtSessionFile");
    auto* browse = DialogButton("...", "btnBrowseSession", this);
    sessionRow->addWidget(session_, 1);
    sessionRow->addWidget(browse);
    form->addRow("Session File", sessionRow);
    logFile_ = new QLineEdit(this);
    logFile_->setObjectName("edtLogFile");
    form->addRow("Log File", logFile_);
    batchFile_ = new QLineEdit(this);
    batchFile_->setObjectName("edtBatchFile");
    form->addRow("Batch File", batchFile_);
    logon_ = new QPlainTextEdit(this);
    logon_->setObjectName("memLogon");
    logon_->setReadOnly(true);
    logon_->setMaximumHeight(80);
    form->addRow("Logon", logon_);
    crontab_ = new QPlainTextEdit(this);
    crontab_->setObjectName("memCrontab");
    crontab_->setReadOnly(true);
    crontab_->setMaximumHeight(60);
    form->addRow("crontab line", crontab_);
    layout->addLayout(form);
    // Where the script's logon finds its password, by the database type.
    const std::string dbType = LowerCase(host_.DestFactory().GetDBType());
    bool savedPassword = false;
    // If reading the destination logon throws, savedPassword stays false and the last,
    // environment-variable text is shown.
    try {
        savedPassword = host_.DestFactory().GetDBLogon()->LogonOption().SavePassword;
    } catch (const std::exception&) {
    }
    // The database type is tested first, so for sqlite or postgresql the SavePassword flag has no
    // effect; the note is chosen once here and does not follow later changes of the session path.
    const QString where =
        dbType == "sqlite"       ? "An SQLite database file needs no password."
        : dbType == "postgresql" ? "No password is written into the session or the batch file: the script's logon "
                                   "reads PGPASSWORD or ~/.pgpass, as libpq does."
        : savedPassword          ? "The session file keeps the enciphered password (\"Save Password\" was ticked at "
                                   "logon); the batch file holds none."
                                 : "No password is written into the session or the batch file: set "
                                   "LOAMWICK_DB2_PASSWORD in the environment the script runs in, or use a "
                                   "password-less logon.";
    auto* note = new QLabel(where, this);
    note->setObjectName("lblPasswordNote");
    note->setWordWrap(true);
    layout->addWidget(note);
    result_ = new QLabel(this);
    result_->setObjectName("lblResult");
    result_->setWordWrap(true);
    layout->addWidget(result_);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    auto* create = DialogButton("Create", "btnCreate", this);
    create->setDefault(true);
    auto* schedule = DialogButton("Create && Schedule Task", "btnCreateAndSchedule", this);
    auto* close = DialogButton("Close", "btnClose", this);
    buttons->addStretch(1);
    buttons->addWidget(create);
    buttons->addWidget(schedule);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(browse, &QPushButton::clicked, this, [this] {
        QString f = QFileDialog::getOpenFileName(this, "Session File", session_->text(),
                                                 "Sessions (*.rif *.rin);;All files (*)");
        if (!f.isEmpty()) session_->setText(f);
    });
    // Every edit of the session path re-presets the log and batch names, overwriting anything
    // typed into those fields.
    connect(session_, &QLineEdit::textChanged, this, &TBatchFileDlg::SessionChanged);
    connect(create, &QPushButton::clicked, this, &TBatchFileDlg::CreateBatchFile);
    connect(schedule, &QPushButton::clicked, this, &TBatchFileDlg::CreateAndSchedule);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Fills the fields for the initial session path before the window is shown; an empty path
    // still runs the preset.
    SessionChanged();
}

void TBatchFileDlg::SessionChanged() {
    // A new options object each time, so nothing from an earlier path carries over.
    TLogonBatchOptions options;
    options.PresetFromSessionFile(S(session_->text().trimmed()));
    logFile_->setText(Q(options.LogFile));
    batchFile_->setText(Q(options.BatchFile));
    try {
        options.DestLogon = &host_.DestFactory().GetDBLogon()->LogonOption();
        QStringList lines;
        for (const auto& d : options.LogonDescriptions()) lines << Q(d);
        logon_->setPlainText(lines.join("\n"));
    } catch (const std::exception&) {
        logon_->clear();
    }
    crontab_->setPlainText(Q(options.CrontabLine()));
}

bool TBatchFileDlg::CreateBatchFile() {
    // Starts again from the session preset, then the edited log and batch names replace the preset
    // ones, so the user's edits are what get written.
    TLogonBatchOptions options;
    options.PresetFromSessionFile(S(session_->text().trimmed()));
    options.LogFile = S(logFile_->text().trimmed());
    options.BatchFile = S(batchFile_->text().trimmed());
    // If the logon lookup throws, DestLogon is left as the preset set it and Validate decides.
    try {
        options.DestLogon = &host_.DestFactory().GetDBLogon()->LogonOption();
    } catch (const std::exception&) {
    }
    try {
        // A failed check shows options.Message as a plain message, while an exception from
        // Validate or Create shows as an error; both return false and leave the result label
        // untouched.
        if (!options.Validate()) {
            Prompter().ShowMessage(options.Message);
            return false;
        }
        options.Create();
    } catch (const std::exception& e) {
        Prompter().ShowError(e.what());
        return false;
    }
    // Recomputed after Create so the line names the batch file actually written.
    crontab_->setPlainText(Q(options.CrontabLine()));
    result_->setText("Created " + Q(options.BatchFile) +
                     "\n\"Create & Schedule Task\" adds the line above to your crontab (or add it with \"crontab -e\").");
    return true;
}

bool TBatchFileDlg::CreateAndSchedule() {
    if (!CreateBatchFile()) return false;
    // The trimmed batch path is handed to the task list, which is modal; this window is accepted
    // only once that list is closed.
    TTaskListDlg tasks(this, batchFile_->text().trimmed());
    tasks.ScheduleBatchFile();
    tasks.exec();
    accept();
    return true;
}

void RunBatchFileDialog(TDesktopHost& host, QWidget* parent, const QString& sessionFile) {
    TBatchFileDlg dlg(host, sessionFile, parent);
    dlg.exec();
}

}  // namespace lw
