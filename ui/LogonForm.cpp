/*
 * Holds the database logon dialog and the DB2 CLI driver folder dialog. TDBLogonForm shows a
 * database type combo, a combo of recent connections, a stack with one page per logon page kind
 * and an SSH tunnel group. SetLogon must come first, because every handler returns early while no
 * logon is set; SetFormUseMode then wires the Connect and Help buttons for the mode. Connect
 * checks the input, copies the controls into the logon's options and runs the logon on a
 * TTaskRunner. ConnectFinished remembers a successful logon and its type. TConfigCliDlg edits the
 * stored CLI driver folder.
 */
#include "ui/LogonForm.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Log.h"
#include "base/Prompter.h"
#include "base/SettingsStore.h"
#include "base/StrUtil.h"
#include "db/DB2ConnectionText.h"
#include "db/DBLogon.h"
#include "db/LogonOption.h"
#include "sessions/AppSettings.h"
#include "ui/ComponentLookup.h"
#include "ui/Geometry.h"
#include "ui/Manual.h"
#include "ui/TaskRunner.h"
#include "ui/QtText.h"
#include "ui/logon/LogonPage.h"

namespace lw {

namespace {
// Holds the type of the last successful connection: it is read in SetLogon and written in
// ConnectFinished.
const char* kLastDBTypeValue = "LastDBType";

QLineEdit* NewEdit(const char* name, bool masked = false) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    if (masked) e->setEchoMode(QLineEdit::Password);
    return e;
}

}  // namespace

// The runner is parented to the dialog, and the finished signal's third argument is ignored.
TDBLogonForm::TDBLogonForm(QWidget* parent) : QDialog(parent), runner_(new TTaskRunner(this)) {
    setObjectName("DBLogonForm");
    setWindowTitle("Logon - Loamwick");
    BuildControls();
    connect(runner_, &TTaskRunner::finished, this,
            [this](bool ok, const QString& error, bool) { ConnectFinished(ok, error); });
}

TDBLogonForm::~TDBLogonForm() = default;

void TDBLogonForm::BuildControls() {
    // The fields scroll when the screen is too small for them; the state
    // line and the buttons stay in sight below.
    auto* outer = new QVBoxLayout(this);
    fields_ = new TFittingScrollArea;
    fields_->setObjectName("scrFields");
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QFormLayout;
    dbType_ = new QComboBox;
    dbType_->setObjectName("cbbDBType");
    // The combo's texts are the strings TypeChosen passes to SetDBType.
    for (const auto& type : LogonDBTypes()) dbType_->addItem(Q(type));
    top->addRow("Database &Type", dbType_);
    recent_ = new QComboBox;
    recent_->setObjectName("cbbRecentDatabases");
    recent_->setMinimumContentsLength(36);
    recent_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    top->addRow("&Recent Databases", recent_);
    layout->addLayout(top);

    pages_ = new QStackedWidget;
    pages_->setObjectName("pgsConnection");
    // One page per kind of database, in the kinds' order.
    for (const auto& kind : LogonPageKinds()) {
        // The page is released from its owner because the stack takes ownership; entry i of
        // typePages_ matches kind i, which PageOfType relies on.
        TLogonPage* page = kind.Make().release();
        pages_->addWidget(page);  // the stack owns the page
        typePages_.push_back(page);
    }
    layout->addWidget(pages_);

    savePassword_ = new QCheckBox("&Save Password");
    savePassword_->setObjectName("chkSavePassword");
    // Under the fields, not under the labels.
    auto* checks = new QFormLayout;
    // An empty label fills the label column; it is collected by the width pass below, so the
    // checkbox lines up under the fields.
    checks->addRow(new QLabel, savePassword_);
    layout->addLayout(checks);

    ssh_ = new QGroupBox("Use SS&H Tunnel");
    ssh_->setObjectName("grpSSH");
    ssh_->setCheckable(true);
    ssh_->setChecked(false);
    auto* sshForm = new QFormLayout(ssh_);
    sshHost_ = NewEdit("edtSSHHost");
    sshForm->addRow("SSH Host", sshHost_);
    sshPort_ = new QSpinBox;
    sshPort_->setObjectName("seSSHPort");
    // Any valid TCP port is allowed, and 22 is the default.
    sshPort_->setRange(1, 65535);
    sshPort_->setValue(22);
    sshForm->addRow("SSH Port", sshPort_);
    sshUser_ = NewEdit("edtSSHUserName");
    sshForm->addRow("SSH User Name", sshUser_);
    sshPassword_ = NewEdit("edtSSHPassword", true);
    sshForm->addRow("SSH Password", sshPassword_);
    sshSavePassword_ = new QCheckBox("Save SSH Password");
    sshSavePassword_->setObjectName("chkSSHSavePassword");
    sshForm->addRow(QString(), sshSavePassword_);
    layout->addWidget(ssh_);
    layout->addStretch(1);
    fields_->setWidget(content);
    outer->addWidget(fields_, 1);

    status_ = new QLabel("Not Connected.");
    status_->setObjectName("lblConnect");
    outer->addWidget(status_);
    auto* buttons = new QDialogButtonBox;
    connect_ = buttons->addButton("&Connect", QDialogButtonBox::AcceptRole);
    connect_->setObjectName("btnConnect");
    help_ = buttons->addButton(QDialogButtonBox::Help);
    help_->setObjectName("btnHelp");
    outer->addWidget(buttons);
    // Connect is the only button Enter presses, wherever the focus was
    // before; it becomes the default once the box is inside the dialog.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    connect_->setDefault(true);

    // One label column across the forms, so the fields line up.
    int labelWidth = 0;
    QList<QLabel*> labels;
    // The SSH group's form is not in this list, so its labels are aligned on their own.
    std::vector<QFormLayout*> forms{top, checks};
    for (TLogonPage* page : typePages_) forms.push_back(page->Form());
    for (QFormLayout* f : forms) {
        for (int row = 0; row < f->rowCount(); ++row) {
            // Only rows whose label is a QLabel count. With label widths 90, 120 and 110, all
            // three get a minimum width of 120.
            if (auto* item = f->itemAt(row, QFormLayout::LabelRole))
                if (auto* label = qobject_cast<QLabel*>(item->widget())) {
                    labels << label;
                    labelWidth = std::max(labelWidth, label->sizeHint().width());
                }
        }
    }
    for (QLabel* label : labels) label->setMinimumWidth(labelWidth);

    // currentTextChanged also fires when the text is set from code, which filling_ guards against;
    // activated fires only on a user's choice, so the refill in InitControls does not reload an
    // entry.
    connect(dbType_, &QComboBox::currentTextChanged, this, &TDBLogonForm::TypeChosen);
    connect(recent_, &QComboBox::activated, this, &TDBLogonForm::RecentChosen);
}

void TDBLogonForm::SetLogon(TDBLogon& logon) {
    // The logon is used through a pointer and is not owned by the form.
    logon_ = &logon;
    // The type used last comes back, when it is still registered.
    std::string last = TSettingsStore::ReadValue(kLoamwickKey, kLastDBTypeValue);
    // A stored type is used only when the combo still lists it; if SetDBType fails, the logon
    // keeps its current type.
    if (!last.empty() && dbType_->findText(Q(last)) >= 0) {
        try {
            logon_->SetDBType(last);
        } catch (const Error&) {
        }
    }
    InitControls();
}

void TDBLogonForm::SetFormUseMode(TFormUseMode mode) {
    // The four controls every logon window binds to.
    for (const char* name : {"lblConnect", "btnConnect", "btnHelp", "cbbRecentDatabases"}) FindComponent<QWidget>(this, name);
    mode_ = mode;
    connect_->setText(mode == TFormUseMode::fumConfig ? "Test Connection" : "&Connect");
    bool switching = mode == TFormUseMode::fumSwitchLogon;
    connect_->setVisible(!switching);
    help_->setVisible(!switching);
    status_->setVisible(!switching);
    status_->setText(mode == TFormUseMode::fumConfig ? QString() : "Not Connected.");
    status_->setStyleSheet({});
    // Old connections are cut first, so calling this again does not make one click run Connect
    // twice.
    disconnect(connect_, nullptr, this, nullptr);
    disconnect(help_, nullptr, this, nullptr);
    connect(connect_, &QPushButton::clicked, this, [this] { Connect(); });
    connect(help_, &QPushButton::clicked, this, [] { OpenManual(); });
}

// The first kind that serves the type decides the page; when no kind does, the last page is used.
TLogonPage* TDBLogonForm::PageOfType(const std::string& dbType) const {
    const auto& kinds = LogonPageKinds();
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].Serves(dbType)) return typePages_[i];
    return typePages_.back();
}

// The cast holds because the stack contains only TLogonPage widgets.
TLogonPage* TDBLogonForm::CurrentTypePage() const { return static_cast<TLogonPage*>(pages_->currentWidget()); }

void TDBLogonForm::InitControls() {
    if (!logon_) return;
    // While filling_ is set, TypeChosen ignores the change that setCurrentText triggers, so
    // InitControls does not run again from inside itself.
    filling_ = true;
    TDBLogonOption& options = logon_->LogonOption();
    std::string type = options.DBType();
    dbType_->setCurrentText(Q(type));
    TLogonPage* page = PageOfType(type);
    // The stack takes the size of the page shown, not of the largest one.
    for (int i = 0; i < pages_->count(); ++i)
        pages_->widget(i)->setSizePolicy(i == pages_->indexOf(page) ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                         i == pages_->indexOf(page) ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    pages_->setCurrentWidget(page);
    // The password and SSH controls apply only to pages with a server logon.
    savePassword_->setVisible(page->HasServerLogon());
    ssh_->setVisible(page->HasServerLogon());
    recent_->clear();
    for (const auto& entry : options.RegistryEntries()) recent_->addItem(Q(entry));
    // The last entry is chosen, or the first one when it is not listed, and its stored options are
    // loaded and shown. With no entries, the controls keep their contents.
    if (recent_->count() > 0) {
        int index = recent_->findText(Q(options.LastEntry()));
        recent_->setCurrentIndex(index < 0 ? 0 : index);
        options.LoadFromRegistry(S(recent_->currentText()));
        ShowOptions(options);
    }
    filling_ = false;
    // The scroll area's hint is refreshed for the new page before resizing; a hidden dialog is
    // fitted by the application filter when it is shown.
    fields_->updateGeometry();
    SizeToContent(this);
    if (isVisible()) FitOnScreen(this);
    // The keyboard starts where typing is still needed.
    QWidget* first = page->FirstEmptyField();
    if (!first) first = connect_;
    first->setFocus();
}

void TDBLogonForm::TypeChosen(const QString& type) {
    // No logon, a change made while filling, or the type already set means there is nothing to do.
    if (filling_ || !logon_ || S(type) == logon_->LogonOption().DBType()) return;
    try {
        logon_->SetDBType(S(type));
    } catch (const Error& e) {
        Prompter().ShowError(e.what());
        return;
    }
    InitControls();
}

void TDBLogonForm::RecentChosen(int index) {
    // A negative index from the combo is ignored.
    if (!logon_ || index < 0) return;
    TDBLogonOption& options = logon_->LogonOption();
    options.LoadFromRegistry(S(recent_->itemText(index)));
    ShowOptions(options);
}

void TDBLogonForm::ShowOptions(TDBLogonOption& options) {
    savePassword_->setChecked(options.SavePassword);
    ssh_->setChecked(options.UseSSH);
    sshHost_->setText(Q(options.SSH().SSHHost));
    sshPort_->setValue(options.SSH().SSHPort);
    sshUser_->setText(Q(options.SSH().SSHUserName));
    sshPassword_->setText(Q(options.SSH().SSHPassword));
    sshSavePassword_->setChecked(options.SSH().SSHSavePassword);
    CurrentTypePage()->ShowOptions(options);
}

void TDBLogonForm::ReadOptions(TDBLogonOption& options) {
    options.SavePassword = savePassword_->isChecked();
    // A page without server logon never turns SSH on, even when the group was left checked.
    options.UseSSH = ssh_->isVisible() && ssh_->isChecked();
    // The host and user name are trimmed, but the password is kept exactly as typed.
    options.SSH().SSHHost = Trim(S(sshHost_->text()));
    options.SSH().SSHPort = sshPort_->value();
    options.SSH().SSHUserName = Trim(S(sshUser_->text()));
    options.SSH().SSHPassword = S(sshPassword_->text());
    options.SSH().SSHSavePassword = sshSavePassword_->isChecked();
    CurrentTypePage()->ReadOptions(options);
}

// It always returns false, so callers can return its result directly.
bool TDBLogonForm::Fail(QWidget* field, const QString& message) {
    Prompter().ShowMessage(S(message));
    field->setFocus();
    return false;
}

bool TDBLogonForm::CheckInput() {
    // The page checks its own fields first and reports a problem through Fail, which focuses the
    // field.
    if (!CurrentTypePage()->CheckInput([this](QWidget* field, const QString& message) { return Fail(field, message); }))
        return false;
    // The SSH host is required only when the tunnel is shown and checked.
    if (ssh_->isVisible() && ssh_->isChecked() && sshHost_->text().trimmed().isEmpty())
        return Fail(sshHost_, "Please input SSH Host.");
    return true;
}

void TDBLogonForm::SetStatus(const QString& text, const QColor& color) {
    status_->setText(text);
    // An invalid colour clears the style, and green gives "color: #008000".
    status_->setStyleSheet(color.isValid() ? "color: " + color.name() : QString());
}

// Returns false when no logon is set, a connect is already running or the input is refused; true
// means a connect has started, not that it succeeded.
bool TDBLogonForm::Connect() {
    if (!logon_ || runner_->IsRunning()) return false;
    if (!CheckInput()) return false;
    SetStatus("Connecting ...", {});
    connect_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BeforeConnect();
    ReadOptions(logon_->LogonOption());
    // The task captures only the logon pointer and touches no widget; a false result is thrown so
    // the runner reports a failure.
    TDBLogon* logon = logon_;
    runner_->Start([logon](TTaskContext&) {
        if (!logon->LogonWithOptions(true)) throw Error("The connection did not open.");
    });
    return true;
}

void TDBLogonForm::ConnectFinished(bool ok, const QString& error) {
    // The cursor and the button are restored on both outcomes, undoing what Connect set.
    QApplication::restoreOverrideCursor();
    connect_->setEnabled(true);
    // A task that ended without error still counts only if the logon reports that it is connected.
    if (ok && logon_->IsConnected()) {
        logon_->RememberLogon();
        TSettingsStore::WriteRegString(kLoamwickKey, kLastDBTypeValue, logon_->LogonOption().DBType());
        if (mode_ == TFormUseMode::fumConfig) SetStatus("Successful!", QColor(0, 128, 0));
        else SetStatus("Connected.", QColor(0, 128, 0));
        // Only a single logon closes the dialog; the other modes stay open and show the status.
        if (mode_ == TFormUseMode::fumSingleLogon) accept();
        return;
    }
    SetStatus("Cannot Connect.", Qt::red);
    // The runner's error text, followed by ErrorSuffix, is both logged and shown.
    std::string message = S(error + ErrorSuffix());
    TLog::Global().Error(message);
    Prompter().ShowError(message);
}

void TDBLogonForm::reject() {
    // A connect under way finishes first; its thread cannot be abandoned.
    if (runner_->IsRunning()) return;
    QDialog::reject();
}

TConfigCliDlg::TConfigCliDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("ConfigCliDlg");
    setWindowTitle("Configure DB2 CLI Driver");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* row = new QHBoxLayout;
    folder_ = NewEdit("edtCliDriverFolder");
    folder_->setMinimumWidth(320);
    auto* browse = new QToolButton;
    browse->setObjectName("btnBrowseCliDriverFolder");
    browse->setText("...");
    connect(browse, &QToolButton::clicked, this, [this] {
        QString dir = QFileDialog::getExistingDirectory(this, "DB2 CLI Driver Folder", folder_->text());
        if (!dir.isEmpty()) folder_->setText(dir);
    });
    row->addWidget(folder_);
    row->addWidget(browse);
    // A label beside a row of controls needs its buddy named, or it shows the "&".
    auto* folderLabel = new QLabel("DB2 CLI Driver &Folder");
    // The buddy also gives Alt+F its target, the folder edit.
    folderLabel->setBuddy(folder_);
    form->addRow(folderLabel, row);
    auto* download = new QLabel("Download DB2 CLI Driver");
    download->setObjectName("lblDownloadCliDriver");
    download->setEnabled(false);
    form->addRow(QString(), download);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The edit is refilled from the store each time; the result is true only after OK passes the check
// in accept.
bool TConfigCliDlg::Open() {
    folder_->setText(Q(TSettingsStore::ReadRegString(kDB2SettingsKey, kCLIDriverFolderValue)));
    return exec() == QDialog::Accepted;
}

void TConfigCliDlg::accept() {
    std::string folder = Trim(S(folder_->text()));
    // A blank or whitespace-only folder is refused, and the dialog stays open.
    if (folder.empty()) {
        Prompter().ShowMessage("Please enter DB2 CLI driver folder.");
        folder_->setFocus();
        return;
    }
    // The DB2 connection names the driver library in this folder; nothing
    // else (no search path) needs changing.
    TSettingsStore::WriteRegString(kDB2SettingsKey, kCLIDriverFolderValue, folder);
    QDialog::accept();
}

}  // namespace lw
