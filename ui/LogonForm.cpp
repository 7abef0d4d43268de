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

namespace lw {

namespace {
const char* kLastDBTypeValue = "LastDBType";

QLineEdit* NewEdit(const char* name, bool masked = false) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    if (masked) e->setEchoMode(QLineEdit::Password);
    return e;
}

// name="value" pairs of a parameter text, names without their type prefix
// ("db2_username" -> "username").
std::map<std::string, std::string> ParamPairs(const std::string& text) {
    std::map<std::string, std::string> pairs;
    static const QRegularExpression re(R"re(([A-Za-z0-9_]+)="([^"]*)")re");
    auto it = re.globalMatch(Q(text));
    while (it.hasNext()) {
        auto m = it.next();
        QString name = m.captured(1).toLower();
        int underscore = name.indexOf('_');
        if (underscore >= 0) name = name.mid(underscore + 1);
        pairs[S(name)] = S(m.captured(2));
    }
    return pairs;
}
}  // namespace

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

    // DB2: user, password, database, protocol, host and port, Unicode.
    db2Page_ = new QWidget;
    db2Page_->setObjectName("pgDB2");
    auto* db2 = new QFormLayout(db2Page_);
    db2->setContentsMargins(0, 0, 0, 0);
    username_ = NewEdit("edtUsername");
    db2->addRow("&Username", username_);
    password_ = NewEdit("edtPassword", true);
    db2->addRow("&Password", password_);
    database_ = new QComboBox;
    database_->setObjectName("cbbDatabase");
    database_->setEditable(true);
    database_->addItem("sample");
    db2->addRow("&Database", database_);
    auto* protocolRow = new QHBoxLayout;
    tcpip_ = new QRadioButton("TCPIP");
    tcpip_->setObjectName("rbTCPIP");
    tcpip_->setChecked(true);
    standard_ = new QRadioButton("Standard");
    standard_->setObjectName("rbStandard");
    protocolRow->addWidget(tcpip_);
    protocolRow->addWidget(standard_);
    protocolRow->addStretch();
    db2->addRow("Protocol", protocolRow);
    hostname_ = NewEdit("edtHostname");
    hostname_->setText("127.0.0.1");
    hostLabel_ = new QLabel("&Hostname");
    hostLabel_->setBuddy(hostname_);
    db2->addRow(hostLabel_, hostname_);
    port_ = new QSpinBox;
    port_->setObjectName("sePort");
    port_->setRange(0, 65535);
    port_->setValue(50000);
    portLabel_ = new QLabel("P&ort");
    portLabel_->setBuddy(port_);
    db2->addRow(portLabel_, port_);
    useUnicode_ = new QCheckBox("Use &Unicode");
    useUnicode_->setObjectName("chkUseUnicode");
    useUnicode_->setChecked(true);
    db2->addRow(QString(), useUnicode_);
    cliLink_ = new QLabel("<a href=\"#cli\">Configure DB2 CLI Driver</a>");
    cliLink_->setObjectName("lnkConfigCliDriver");
    cliLink_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(cliLink_, &QLabel::linkActivated, this, [this] {
        TConfigCliDlg dlg(this);
        dlg.Open();
    });
    db2->addRow(QString(), cliLink_);
    connect(tcpip_, &QRadioButton::toggled, this, &TDBLogonForm::ProtocolChanged);
    pages_->addWidget(db2Page_);

    // SQLite: the database file, and optionally the ODBC driver that reaches it.
    sqlitePage_ = new QWidget;
    sqlitePage_->setObjectName("pgSqlite");
    auto* lite = new QFormLayout(sqlitePage_);
    lite->setContentsMargins(0, 0, 0, 0);
    auto* fileRow = new QHBoxLayout;
    sqliteFile_ = NewEdit("edtDatabaseFile");
    sqliteFile_->setPlaceholderText("a file; created when missing");
    auto* browse = new QToolButton;
    browse->setObjectName("btnBrowseDatabaseFile");
    browse->setText("...");
    browse->setToolTip("Choose the database file");
    connect(browse, &QToolButton::clicked, this, [this] {
        QString file = QFileDialog::getSaveFileName(this, "Database File", sqliteFile_->text(),
                                                    "SQLite Database (*.db *.sqlite *.sqlite3);;All Files (*)", nullptr,
                                                    QFileDialog::DontConfirmOverwrite);
        if (!file.isEmpty()) sqliteFile_->setText(file);
    });
    fileRow->addWidget(sqliteFile_);
    fileRow->addWidget(browse);
    auto* fileLabel = new QLabel("Database &File");
    fileLabel->setBuddy(sqliteFile_);
    lite->addRow(fileLabel, fileRow);
    odbcDriver_ = NewEdit("edtOdbcDriver");
    odbcDriver_->setPlaceholderText("empty: the built-in SQLite library");
    lite->addRow("ODBC &Driver", odbcDriver_);
    pages_->addWidget(sqlitePage_);

    // PostgreSQL: host, port, database (a name, a connection string or a
    // URI), user and password; without a password libpq's own sources
    // apply. The lock time-out, and the ODBC driver for a route without libpq.
    postgresPage_ = new QWidget;
    postgresPage_->setObjectName("pgPostgres");
    auto* pg = new QFormLayout(postgresPage_);
    pg->setContentsMargins(0, 0, 0, 0);
    pgHost_ = NewEdit("edtPgHost");
    pgHost_->setPlaceholderText("localhost");
    pg->addRow("H&ost", pgHost_);
    pgPort_ = new QSpinBox;
    pgPort_->setObjectName("sePgPort");
    pgPort_->setRange(0, 65535);
    pgPort_->setSpecialValueText("default (5432)");
    pgPort_->setValue(0);
    pg->addRow("&Port", pgPort_);
    pgDatabase_ = NewEdit("edtPgDatabase");
    pgDatabase_->setPlaceholderText("name, key=value text or postgresql:// URI");
    pg->addRow("&Database", pgDatabase_);
    pgUser_ = NewEdit("edtPgUser");
    pg->addRow("&User", pgUser_);
    pgPassword_ = NewEdit("edtPgPassword", true);
    pgPassword_->setPlaceholderText("empty: PGPASSWORD or ~/.pgpass");
    pg->addRow("Pass&word", pgPassword_);
    pgLockTimeout_ = new QSpinBox;
    pgLockTimeout_->setObjectName("sePgLockTimeout");
    pgLockTimeout_->setRange(0, 86400);
    pgLockTimeout_->setSuffix(" s");
    pgLockTimeout_->setSpecialValueText("no limit");
    pgLockTimeout_->setValue(QString(TPostgresDBLogonOption::kDefaultLockTimeout).toInt());
    pg->addRow("&Lock Time-out", pgLockTimeout_);
    pgOdbcDriver_ = NewEdit("edtPgOdbcDriver");
    pgOdbcDriver_->setPlaceholderText("empty: the built-in PostgreSQL client");
    pg->addRow("ODBC Dri&ver", pgOdbcDriver_);
    pages_->addWidget(postgresPage_);

    // Any other registered type, through its logon parameters.
    otherPage_ = new QWidget;
    otherPage_->setObjectName("pgOther");
    auto* other = new QFormLayout(otherPage_);
    other->setContentsMargins(0, 0, 0, 0);
    otherUser_ = NewEdit("edtOtherUsername");
    other->addRow("&Username", otherUser_);
    otherPassword_ = NewEdit("edtOtherPassword", true);
    other->addRow("&Password", otherPassword_);
    otherDatabase_ = NewEdit("edtOtherDatabase");
    other->addRow("&Database", otherDatabase_);
    otherHost_ = NewEdit("edtOtherHostname");
    other->addRow("&Hostname", otherHost_);
    otherPort_ = NewEdit("edtOtherPort");
    other->addRow("P&ort", otherPort_);
    pages_->addWidget(otherPage_);
    layout->addWidget(pages_);

    savePassword_ = new QCheckBox("&Save Password");
    savePassword_->setObjectName("chkSavePassword");
    // Under the fields, not under the labels.
    auto* checks = new QFormLayout;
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
    for (QFormLayout* f : {top, db2, lite, pg, other, checks}) {
        for (int row = 0; row < f->rowCount(); ++row) {
            if (auto* item = f->itemAt(row, QFormLayout::LabelRole))
                if (auto* label = qobject_cast<QLabel*>(item->widget())) {
                    labels << label;
                    labelWidth = std::max(labelWidth, label->sizeHint().width());
                }
        }
    }
    for (QLabel* label : labels) label->setMinimumWidth(labelWidth);

    connect(dbType_, &QComboBox::currentTextChanged, this, &TDBLogonForm::TypeChosen);
    connect(recent_, &QComboBox::activated, this, &TDBLogonForm::RecentChosen);
}

void TDBLogonForm::SetLogon(TDBLogon& logon) {
    logon_ = &logon;
    // The type used last comes back, when it is still registered.
    std::string last = TSettingsStore::ReadValue(kLoamwickKey, kLastDBTypeValue);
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
    disconnect(connect_, nullptr, this, nullptr);
    disconnect(help_, nullptr, this, nullptr);
    connect(connect_, &QPushButton::clicked, this, [this] { Connect(); });
    connect(help_, &QPushButton::clicked, this, [] { OpenManual(); });
}

QWidget* TDBLogonForm::PageOfType(const std::string& dbType) const {
    if (dbType == "DB2") return db2Page_;
    if (dbType == "SQLite" || NormalizeDBType(dbType) == "Sqlite") return sqlitePage_;
    if (dbType == "PostgreSQL") return postgresPage_;
    return otherPage_;
}

void TDBLogonForm::InitControls() {
    if (!logon_) return;
    filling_ = true;
    TDBLogonOption& options = logon_->LogonOption();
    std::string type = options.DBType();
    dbType_->setCurrentText(Q(type));
    QWidget* page = PageOfType(type);
    // The stack takes the size of the page shown, not of the largest one.
    for (int i = 0; i < pages_->count(); ++i)
        pages_->widget(i)->setSizePolicy(i == pages_->indexOf(page) ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                         i == pages_->indexOf(page) ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    pages_->setCurrentWidget(page);
    bool file = page == sqlitePage_;
    savePassword_->setVisible(!file);
    ssh_->setVisible(!file);
    recent_->clear();
    for (const auto& entry : options.RegistryEntries()) recent_->addItem(Q(entry));
    if (recent_->count() > 0) {
        int index = recent_->findText(Q(options.LastEntry()));
        recent_->setCurrentIndex(index < 0 ? 0 : index);
        options.LoadFromRegistry(S(recent_->currentText()));
        ShowOptions(options);
    }
    filling_ = false;
    ProtocolChanged();
    fields_->updateGeometry();
    SizeToContent(this);
    if (isVisible()) FitOnScreen(this);
    // The keyboard starts where typing is still needed.
    QWidget* first = connect_;
    if (page == db2Page_) {
        if (username_->text().isEmpty()) first = username_;
        else if (password_->text().isEmpty()) first = password_;
    } else if (page == sqlitePage_) {
        if (sqliteFile_->text().isEmpty()) first = sqliteFile_;
    } else if (page == postgresPage_) {
        if (pgDatabase_->text().isEmpty()) first = pgHost_;
    } else if (otherDatabase_->text().isEmpty()) {
        first = otherUser_;
    }
    first->setFocus();
}

void TDBLogonForm::TypeChosen(const QString& type) {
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
    if (!logon_ || index < 0) return;
    TDBLogonOption& options = logon_->LogonOption();
    options.LoadFromRegistry(S(recent_->itemText(index)));
    ShowOptions(options);
    ProtocolChanged();
}

void TDBLogonForm::ProtocolChanged() {
    bool tcp = tcpip_->isChecked() && tcpip_->text().contains("TCP");
    for (QWidget* w : std::initializer_list<QWidget*>{hostLabel_, hostname_, portLabel_, port_}) w->setVisible(tcp);
}

void TDBLogonForm::ShowOptions(TDBLogonOption& options) {
    savePassword_->setChecked(options.SavePassword);
    ssh_->setChecked(options.UseSSH);
    sshHost_->setText(Q(options.SSH().SSHHost));
    sshPort_->setValue(options.SSH().SSHPort);
    sshUser_->setText(Q(options.SSH().SSHUserName));
    sshPassword_->setText(Q(options.SSH().SSHPassword));
    sshSavePassword_->setChecked(options.SSH().SSHSavePassword);
    if (auto* db2 = dynamic_cast<TDB2DBLogonOption*>(&options)) {
        username_->setText(Q(db2->UserName));
        password_->setText(Q(db2->Password));
        database_->setCurrentText(Q(db2->Database));
        // A stored protocol that matches neither button leaves TCPIP chosen.
        standard_->setChecked(db2->Protocol == "Standard");
        tcpip_->setChecked(db2->Protocol != "Standard");
        hostname_->setText(Q(db2->HostName));
        port_->setValue(QString::fromStdString(db2->Port).toInt());
        bool unicode = false;
        TSettingsStore::TextToBool(db2->UseUnicode, unicode);
        useUnicode_->setChecked(unicode);
    } else if (auto* lite = dynamic_cast<TSqliteDBLogonOption*>(&options)) {
        sqliteFile_->setText(Q(lite->Database));
        odbcDriver_->setText(Q(lite->OdbcDriver));
    } else if (auto* pg = dynamic_cast<TPostgresDBLogonOption*>(&options)) {
        pgHost_->setText(Q(pg->HostName));
        pgPort_->setValue(Q(pg->Port).trimmed().toInt());
        pgDatabase_->setText(Q(pg->Database));
        pgUser_->setText(Q(pg->UserName));
        pgPassword_->setText(Q(pg->Password));
        bool ok = false;
        int seconds = Q(pg->LockTimeout).trimmed().toInt(&ok);
        pgLockTimeout_->setValue(ok ? seconds : QString(TPostgresDBLogonOption::kDefaultLockTimeout).toInt());
        pgOdbcDriver_->setText(Q(pg->OdbcDriver));
    } else {
        auto pairs = ParamPairs(options.ToParams());
        otherUser_->setText(Q(pairs["username"]));
        otherPassword_->setText(Q(options.Password));
        otherDatabase_->setText(Q(pairs.count("database") ? pairs["database"] : pairs["server"]));
        otherHost_->setText(Q(pairs["hostname"]));
        otherPort_->setText(Q(pairs["port"]));
    }
}

void TDBLogonForm::ReadOptions(TDBLogonOption& options) {
    options.SavePassword = savePassword_->isChecked();
    options.UseSSH = ssh_->isVisible() && ssh_->isChecked();
    options.SSH().SSHHost = Trim(S(sshHost_->text()));
    options.SSH().SSHPort = sshPort_->value();
    options.SSH().SSHUserName = Trim(S(sshUser_->text()));
    options.SSH().SSHPassword = S(sshPassword_->text());
    options.SSH().SSHSavePassword = sshSavePassword_->isChecked();
    if (auto* db2 = dynamic_cast<TDB2DBLogonOption*>(&options)) {
        db2->UserName = Trim(S(username_->text()));
        db2->Password = Trim(S(password_->text()));
        db2->Database = Trim(S(database_->currentText()));
        db2->HostName = Trim(S(hostname_->text()));
        db2->Protocol = tcpip_->isChecked() ? S(tcpip_->text()) : S(standard_->text());
        db2->Port = std::to_string(port_->value());
        db2->UseUnicode = useUnicode_->isChecked() ? "True" : "False";
    } else if (auto* lite = dynamic_cast<TSqliteDBLogonOption*>(&options)) {
        lite->Database = Trim(S(sqliteFile_->text()));
        lite->OdbcDriver = Trim(S(odbcDriver_->text()));
    } else if (auto* pg = dynamic_cast<TPostgresDBLogonOption*>(&options)) {
        pg->HostName = Trim(S(pgHost_->text()));
        pg->Port = pgPort_->value() > 0 ? std::to_string(pgPort_->value()) : std::string();
        pg->Database = Trim(S(pgDatabase_->text()));
        pg->UserName = Trim(S(pgUser_->text()));
        pg->Password = S(pgPassword_->text());
        pg->LockTimeout = std::to_string(pgLockTimeout_->value());
        pg->OdbcDriver = Trim(S(pgOdbcDriver_->text()));
        // A password typed into a connection text moves to the password field.
        pg->LoadFromParams({"database=" + pg->Database, "hostname=" + pg->HostName, "port=" + pg->Port,
                            "username=" + pg->UserName, "locktimeout=" + pg->LockTimeout,
                            "odbcdriver=" + pg->OdbcDriver});
        if (!pgPassword_->text().isEmpty()) pg->Password = S(pgPassword_->text());
    } else {
        std::string database = Trim(S(otherDatabase_->text()));
        options.LoadFromParams({"username=" + Trim(S(otherUser_->text())), "password=" + S(otherPassword_->text()),
                                "server=" + database, "database=" + database,
                                "hostname=" + Trim(S(otherHost_->text())), "port=" + Trim(S(otherPort_->text()))});
        options.SavePassword = savePassword_->isChecked();
    }
}

bool TDBLogonForm::Fail(QWidget* field, const QString& message) {
    Prompter().ShowMessage(S(message));
    field->setFocus();
    return false;
}

bool TDBLogonForm::CheckInput() {
    QWidget* page = pages_->currentWidget();
    if (page == db2Page_) {
        // Tested as typed, not trimmed.
        bool tcp = tcpip_->isChecked() && tcpip_->text().contains("TCP");
        if (tcp && hostname_->text().isEmpty()) return Fail(hostname_, "Please input Hostname.");
        if (tcp && port_->text().isEmpty()) return Fail(port_, "Please input Port.");
        if (database_->currentText().isEmpty()) return Fail(database_, "Please input Database.");
        if (username_->text().isEmpty()) return Fail(username_, "Please input Username.");
        if (password_->text().isEmpty()) return Fail(password_, "Please input edtPassword.");
    } else if (page == sqlitePage_) {
        if (sqliteFile_->text().trimmed().isEmpty()) return Fail(sqliteFile_, "Please input Database.");
    } else if (page == postgresPage_) {
        if (pgDatabase_->text().trimmed().isEmpty()) return Fail(pgDatabase_, "Please input Database.");
    } else if (otherDatabase_->text().isEmpty()) {
        return Fail(otherDatabase_, "Please input Database.");
    }
    if (ssh_->isVisible() && ssh_->isChecked() && sshHost_->text().trimmed().isEmpty())
        return Fail(sshHost_, "Please input SSH Host.");
    return true;
}

void TDBLogonForm::SetStatus(const QString& text, const QColor& color) {
    status_->setText(text);
    status_->setStyleSheet(color.isValid() ? "color: " + color.name() : QString());
}

bool TDBLogonForm::Connect() {
    if (!logon_ || runner_->IsRunning()) return false;
    if (!CheckInput()) return false;
    SetStatus("Connecting ...", {});
    connect_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BeforeConnect();
    ReadOptions(logon_->LogonOption());
    TDBLogon* logon = logon_;
    runner_->Start([logon](TTaskContext&) {
        if (!logon->LogonWithOptions(true)) throw Error("The connection did not open.");
    });
    return true;
}

void TDBLogonForm::ConnectFinished(bool ok, const QString& error) {
    QApplication::restoreOverrideCursor();
    connect_->setEnabled(true);
    if (ok && logon_->IsConnected()) {
        logon_->RememberLogon();
        TSettingsStore::WriteRegString(kLoamwickKey, kLastDBTypeValue, logon_->LogonOption().DBType());
        if (mode_ == TFormUseMode::fumConfig) SetStatus("Successful!", QColor(0, 128, 0));
        else SetStatus("Connected.", QColor(0, 128, 0));
        if (mode_ == TFormUseMode::fumSingleLogon) accept();
        return;
    }
    SetStatus("Cannot Connect.", Qt::red);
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

bool TConfigCliDlg::Open() {
    folder_->setText(Q(TSettingsStore::ReadRegString(kDB2SettingsKey, kCLIDriverFolderValue)));
    return exec() == QDialog::Accepted;
}

void TConfigCliDlg::accept() {
    std::string folder = Trim(S(folder_->text()));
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
