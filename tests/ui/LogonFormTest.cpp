/*
 * Exercises the database logon window through its named child controls, using GoogleTest and Qt
 * Test. The fixture binds a form to the test host's shared logon, shows it in single-logon mode
 * and makes it the active window. Each test picks a type in the combo, fills fields and calls
 * Connect, which returns whether an attempt was started rather than whether it succeeded. It then
 * waits on the form's task runner and reads the status label and the prompter's recorded messages
 * and errors. A fake logon option shows how a type is edited through generic fields, and a derived
 * fixture runs the PostgreSQL page against a live server.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <QAction>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeWidget>

#include "../support/TestSupport.h"
#include "UiTestSupport.h"
#include "base/SettingsStore.h"
#include "db/DBLogon.h"
#include "db/LogonDialog.h"
#include "db/LogonOption.h"
#include "tests/pg/PgServer.h"
#include "ui/DBObjectView.h"
#include "ui/LogonForm.h"
#include "ui/SqlForm.h"
#include "ui/SqlResultModel.h"
#include "ui/TaskRunner.h"

namespace lw {
namespace {

using test::TempDir;
using test::TRecordingPrompter;
using test::TTestHost;

class LogonForm : public ::testing::Test {
protected:
    void SetUp() override {
        // SetLogon comes before SetFormUseMode, and SetFormUseMode is the call that looks up the
        // named controls (see AWindowWithoutItsNamedControlsCannotBeUsed).
        form.SetLogon(*host.DestFactory().GetDBLogon());
        form.SetFormUseMode(TFormUseMode::fumSingleLogon);
        form.show();
        // Without an active window, QApplication::focusWidget returns null, and the focus checks
        // in the input tests could not see which field was chosen.
        QApplication::setActiveWindow(&form);
    }
    template <class T>
    T* Child(const char* name) {
        // The lookup is by object name, so renaming a control in the form breaks these tests. A
        // missing control records a failure that names it, instead of failing silently.
        T* c = form.findChild<T*>(name);
        if (!c) ADD_FAILURE() << name;
        return c;
    }
    // The status label is the main sign of progress. Texts seen here are "Not Connected.",
    // "Connecting ...", "Connected.", "Cannot Connect.", "Successful!", and empty in config mode.
    QString Status() { return Child<QLabel>("lblConnect")->text(); }
    void Choose(const char* type) { Child<QComboBox>("cbbDBType")->setCurrentText(type); }

    // Members are built in this order and destroyed in reverse. The form therefore goes before the
    // host and prompter, and the temporary folder outlives all of them.
    TempDir dir;
    TRecordingPrompter prompter;
    TTestHost host;
    TDBLogonForm form;
};

TEST_F(LogonForm, OffersEveryRegisteredTypeAndStartsWithTheDesignValues) {
    auto* types = Child<QComboBox>("cbbDBType");
    ASSERT_GE(types->count(), 2);
    EXPECT_EQ(types->itemText(0), "DB2");
    EXPECT_GE(types->findText("SQLite"), 0);
    EXPECT_EQ(form.windowTitle(), "Logon - Loamwick");
    EXPECT_EQ(Status(), "Not Connected.");
    EXPECT_EQ(Child<QPushButton>("btnConnect")->text(), "&Connect");
    EXPECT_EQ(Child<QComboBox>("cbbRecentDatabases")->count(), 0);
    EXPECT_EQ(Child<QComboBox>("cbbDatabase")->currentText(), "sample");
    EXPECT_EQ(Child<QLineEdit>("edtHostname")->text(), "127.0.0.1");
    EXPECT_EQ(Child<QSpinBox>("sePort")->value(), 50000);
    EXPECT_TRUE(Child<QRadioButton>("rbTCPIP")->isChecked());
}

TEST_F(LogonForm, InputChecksStopAtTheFirstEmptyFieldAndFocusIt) {
    struct Case {
        bool standard;
        QString host, database, user, password;
        std::string message;
        const char* focus;
    };
    // In each row exactly one required field is empty, so the expected message and focus belong to
    // that field. In the Standard rows the host is also empty, which proves the host is not
    // checked in that mode.
    const Case cases[] = {
        {false, "", "sample", "u", "p", "Please input Hostname.", "edtHostname"},
        {false, "h", "", "u", "p", "Please input Database.", "cbbDatabase"},
        {true, "", "sample", "", "p", "Please input Username.", "edtUsername"},
        {true, "", "sample", "u", "", "Please input edtPassword.", "edtPassword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Cleared per case so each case sees exactly one message, the first failing check.
        prompter.messages.clear();
        Child<QRadioButton>(c.standard ? "rbStandard" : "rbTCPIP")->setChecked(true);
        Child<QLineEdit>("edtHostname")->setText(c.host);
        Child<QComboBox>("cbbDatabase")->setCurrentText(c.database);
        Child<QLineEdit>("edtUsername")->setText(c.user);
        Child<QLineEdit>("edtPassword")->setText(c.password);
        EXPECT_FALSE(form.Connect());
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0], c.message);
        // focusWidget may be null; that compares as an empty name and fails against the expected
        // field.
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "", c.focus);
        // A refused input never starts an attempt, so the status keeps its starting text.
        EXPECT_EQ(Status(), "Not Connected.");
    }
    // "Standard" hides host name and port, and does not ask for them.
    EXPECT_FALSE(Child<QLineEdit>("edtHostname")->isVisible());
    // The last case left Standard checked, which is the state these visibility checks rely on.
    EXPECT_FALSE(Child<QSpinBox>("sePort")->isVisible());
}

TEST_F(LogonForm, AFailedConnectKeepsTheWindowOpenAndALaterOneClosesIt) {
    // Picking SQLite swaps the page, and the SSH group is not shown for it.
    Choose("SQLite");
    EXPECT_FALSE(Child<QWidget>("grpSSH")->isVisible());
    // The folder does not exist, so the file cannot be created and the connect fails in the
    // runner.
    Child<QLineEdit>("edtDatabaseFile")->setText(QString::fromStdString(dir.File("missing/folder/x.db")));
    // True only means the attempt started; the result arrives after the runner finishes, within 10
    // s here.
    ASSERT_TRUE(form.Connect());
    EXPECT_EQ(Status(), "Connecting ...");
    ASSERT_TRUE(form.Runner().WaitFinished(10000));
    EXPECT_EQ(Status(), "Cannot Connect.");
    // A failure paints the status red through its style sheet.
    EXPECT_TRUE(Child<QLabel>("lblConnect")->styleSheet().contains("#ff0000"));
    ASSERT_EQ(prompter.errors.size(), 1u);
    // The error shown to the user carries the file name.
    EXPECT_NE(prompter.errors[0].find("x.db"), std::string::npos) << prompter.errors[0];
    EXPECT_TRUE(form.isVisible());

    // A file directly in the existing temporary folder can be created, so this second attempt
    // succeeds.
    Child<QLineEdit>("edtDatabaseFile")->setText(QString::fromStdString(dir.File("ok.db")));
    ASSERT_TRUE(form.Connect());
    ASSERT_TRUE(form.Runner().WaitFinished(10000));
    EXPECT_EQ(Status(), "Connected.");
    // A successful single-logon connect accepts the dialog, and the host's logon then reports it
    // is connected.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(host.DestFactory().GetDBLogon()->IsConnected());
}

TEST_F(LogonForm, AWindowWithoutItsNamedControlsCannotBeUsed) {
    // Deleting the label leaves the form without a control it requires.
    delete Child<QLabel>("lblConnect");
    try {
        // Setting the mode again repeats the control lookup, which throws an Error naming both the
        // control and the form class.
        form.SetFormUseMode(TFormUseMode::fumSingleLogon);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Can not find 'lblConnect' in 'DBLogonForm'");
    }
}

TEST_F(LogonForm, EnterConnectsFromAFieldEvenAfterHelpHadFocusAndEscapeCancels) {
    // Connect is the default button and Help is not auto-default. Because of that, giving Help
    // focus does not move the Enter key to it.
    EXPECT_TRUE(Child<QPushButton>("btnConnect")->isDefault());
    EXPECT_FALSE(Child<QPushButton>("btnHelp")->autoDefault());
    Choose("SQLite");
    // Focus passing over Help does not make it the button Enter presses.
    Child<QPushButton>("btnHelp")->setFocus();
    auto* file = Child<QLineEdit>("edtDatabaseFile");
    file->setFocus();
    QTest::keyClicks(file, QString::fromStdString(dir.File("enter.db")));
    // Return in a line edit presses the default button, which starts the connect just as a click
    // would.
    QTest::keyClick(file, Qt::Key_Return);
    EXPECT_EQ(Status(), "Connecting ...");
    ASSERT_TRUE(form.Runner().WaitFinished(10000));
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // A second form on the same logon, used only to check that Escape rejects and hides the
    // dialog.
    TDBLogonForm other;
    other.SetLogon(*host.DestFactory().GetDBLogon());
    other.SetFormUseMode(TFormUseMode::fumSingleLogon);
    other.show();
    QTest::keyClick(other.findChild<QLineEdit*>("edtDatabaseFile"), Qt::Key_Escape);
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(other.result(), QDialog::Rejected);
}

TEST_F(LogonForm, ConfigModeTestsTheConnectionAndStaysOpen) {
    // Config mode relabels the button and clears the status. A success there reports "Successful!"
    // and does not close the window.
    form.SetFormUseMode(TFormUseMode::fumConfig);
    EXPECT_EQ(Child<QPushButton>("btnConnect")->text(), "Test Connection");
    EXPECT_EQ(Status(), "");
    Choose("SQLite");
    Child<QLineEdit>("edtDatabaseFile")->setText(QString::fromStdString(dir.File("config.db")));
    ASSERT_TRUE(form.Connect());
    ASSERT_TRUE(form.Runner().WaitFinished(10000));
    EXPECT_EQ(Status(), "Successful!");
    EXPECT_TRUE(form.isVisible());
}

// A database type the logon window was not written for: it is offered
// because its logon options are registered, and edited through its parameters.
class TFakeDBLogonOption : public TDBLogonOption {
    // The macro's effect is not shown here; the test registers this class through TRttiUtil, and
    // that registration is what makes the type appear in the combo.
    LW_CLASS(TFakeDBLogonOption)
public:
    // Keeps the parameter list given to the latest LoadFromParams call.
    static std::vector<std::string> lastParams;
    std::string user, database, host, port;
    // Always valid, so the form's own checks are the only ones that can stop a connect.
    bool Validate() override { return true; }
    void LoadFromParams(const std::vector<std::string>& params) override {
        lastParams = params;
        // Each value is looked up by name; Password is a member inherited from TDBLogonOption.
        user = ParamValue(params, "username");
        Password = ParamValue(params, "password");
        database = ParamValue(params, "database");
        host = ParamValue(params, "hostname");
        port = ParamValue(params, "port");
    }
    // Writes every value as a key="value" pair with a fake_ prefix and a leading space. For
    // example, user ann gives ' fake_username="ann" ...'.
    std::string ToParams() const override {
        return " fake_username=\"" + user + "\" fake_password=\"" + Password + "\" fake_database=\"" + database +
               "\" fake_hostname=\"" + host + "\" fake_port=\"" + port + "\"";
    }
    // Both are no-ops, so this option never reads from or changes a real connection.
    void ReadFromConnection(const TDBConnection&) override {}
    void ApplyToConnection(TDBConnection&) const override {}
    std::string DBType() const override { return "Fake"; }
    // For user ann and database sales this gives "ann@sales".
    std::string ConnectionDesc(const TDBConnection&) const override { return user + "@" + database; }
};
std::vector<std::string> TFakeDBLogonOption::lastParams;

TEST(LogonFormTypes, ATypeWithRegisteredLogonOptionsIsOfferedAndEditedThroughItsParameters) {
    TempDir dir;
    TRecordingPrompter prompter;
    // Registered before the host and form are built, so the type list includes "Fake" when the
    // form fills it.
    TRttiUtil::RegisterClass<TFakeDBLogonOption>();
    TTestHost host;
    TDBLogonForm form;
    form.SetLogon(*host.DestFactory().GetDBLogon());
    form.SetFormUseMode(TFormUseMode::fumSingleLogon);
    auto* types = form.findChild<QComboBox*>("cbbDBType");
    ASSERT_GE(types->findText("Fake"), 0);
    types->setCurrentText("Fake");
    // Choosing the type replaces the logon's option with a fake one, so the edits below go to it.
    EXPECT_EQ(host.DestFactory().GetDBLogon()->LogonOption().DBType(), "Fake");
    // Types the form has no page of its own for are edited through these generic "Other" fields.
    form.findChild<QLineEdit*>("edtOtherUsername")->setText("ann");
    form.findChild<QLineEdit*>("edtOtherPassword")->setText("s3cret");
    form.findChild<QLineEdit*>("edtOtherDatabase")->setText("sales");
    form.findChild<QLineEdit*>("edtOtherHostname")->setText("db.example.org");
    form.findChild<QLineEdit*>("edtOtherPort")->setText("5432");
    ASSERT_TRUE(form.Connect());
    ASSERT_TRUE(form.Runner().WaitFinished(10000));
    // dynamic_cast on a reference throws std::bad_cast if the option is not the fake, which ends
    // the test.
    auto& fake = dynamic_cast<TFakeDBLogonOption&>(host.DestFactory().GetDBLogon()->LogonOption());
    EXPECT_EQ(fake.user, "ann");
    EXPECT_EQ(fake.Password, "s3cret");
    EXPECT_EQ(fake.database, "sales");
    EXPECT_EQ(fake.host, "db.example.org");
    EXPECT_EQ(fake.port, "5432");
    // No such provider: the connect fails and says so.
    EXPECT_EQ(form.findChild<QLabel*>("lblConnect")->text(), "Cannot Connect.");
    // Exactly one error is recorded for the failed attempt.
    EXPECT_EQ(prompter.errors.size(), 1u);
}

TEST(ConfigCliDlg, TheFolderLabelUnderlinesItsLetterAndLeadsToTheField) {
    TConfigCliDlg dlg;
    QLabel* label = nullptr;
    // The label is found by its caption. The ampersand before F makes F its mnemonic.
    for (QLabel* l : dlg.findChildren<QLabel*>())
        if (l->text() == "DB2 CLI Driver &Folder") label = l;
    ASSERT_NE(label, nullptr);
    // The buddy is what sends the mnemonic's focus to the folder field.
    EXPECT_EQ(label->buddy(), dlg.findChild<QLineEdit*>("edtCliDriverFolder"));
}

TEST(ConfigCliDlg, AnEmptyFolderIsRefusedAndAFolderIsStored) {
    TempDir dir;
    TRecordingPrompter prompter;
    TConfigCliDlg dlg;
    // The callback runs once the dialog goes modal inside Open. Spaces only count as empty, so the
    // first OK is refused and the dialog stays open.
    test::WhenModal<TConfigCliDlg>([&](TConfigCliDlg* d) {
        d->findChild<QLineEdit*>("edtCliDriverFolder")->setText("   ");
        d->findChild<QPushButton*>("btnOK")->click();
        EXPECT_TRUE(d->isVisible());
        d->findChild<QLineEdit*>("edtCliDriverFolder")->setText("/opt/clidriver");
        d->findChild<QPushButton*>("btnOK")->click();
    });
    // Open returns true after the second, accepted OK.
    EXPECT_TRUE(dlg.Open());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0], "Please enter DB2 CLI driver folder.");
    // The folder is written to the settings store under this key and value name.
    EXPECT_EQ(TSettingsStore::ReadValue("Software\\Kestrova\\DB2List", "CLIDriverFolder"), "/opt/clidriver");
}

// The PostgreSQL page against a real server: a logon with a typed password
// that is stored only enciphered, a logon with the password from libpq's own
// file, and the object browser and SQL window on the connection.
class PostgresLogon : public LogonForm {
protected:
    void SetUp() override {
        // Skipped before the base SetUp runs, so no form is shown when no server is available.
        if (!server.Why().empty()) GTEST_SKIP() << server.Why();
        LogonForm::SetUp();
        // Psql returns the command's output; an empty string here means the table was created and
        // filled.
        ASSERT_EQ(server.Psql("create table people (id integer primary key, name text); "
                              "insert into people values (1, 'alice'), (2, 'bob')"),
                  "");
        // Switched last, after the base fixture has bound and shown the form.
        Choose("PostgreSQL");
    }
    void Fill(const QString& password) {
        Child<QLineEdit>("edtPgHost")->setText("127.0.0.1");
        // The port comes from the running server, so it may differ from the usual 5432.
        Child<QSpinBox>("sePgPort")->setValue(server.Port());
        Child<QLineEdit>("edtPgDatabase")->setText("postgres");
        Child<QLineEdit>("edtPgUser")->setText("lwtest");
        Child<QLineEdit>("edtPgPassword")->setText(password);
    }
    // False either when input checks refuse the attempt or when the runner does not finish within
    // 20 s.
    bool ConnectAndWait() {
        if (!form.Connect()) return false;
        return form.Runner().WaitFinished(20000);
    }

    test::PgServer server;
};

TEST_F(PostgresLogon, ConnectsWithATypedPasswordAndKeepsItOnlyEnciphered) {
    EXPECT_TRUE(Child<QWidget>("pgPostgres")->isVisible());
    EXPECT_FALSE(Child<QWidget>("pgDB2")->isVisible());
    // The spin box shows "default (5432)" as its text while no port is set.
    EXPECT_EQ(Child<QSpinBox>("sePgPort")->text(), "default (5432)");
    // The database is the one field that must be given.
    EXPECT_FALSE(form.Connect());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0], "Please input Database.");
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "edtPgDatabase");

    Fill("wrong");
    // The attempt starts and finishes, but the server rejects it; its error text reaches the
    // prompter.
    ASSERT_TRUE(ConnectAndWait());
    EXPECT_EQ(Status(), "Cannot Connect.");
    ASSERT_EQ(prompter.errors.size(), 1u);
    EXPECT_NE(prompter.errors[0].find("password authentication failed"), std::string::npos) << prompter.errors[0];

    Fill(QString::fromStdString(server.Password()));
    // Saving the password makes it part of the stored logon; the next checks show it is stored but
    // not as plain text.
    Child<QCheckBox>("chkSavePassword")->setChecked(true);
    ASSERT_TRUE(ConnectAndWait());
    EXPECT_EQ(Status(), "Connected.");
    EXPECT_TRUE(host.DestFactory().GetDBLogon()->IsConnected());
    const std::string settings = test::ReadBytes(dir.File("home/.config/loamwick/registry.ini"));
    // The port is stored in plain form, but the password string never appears in the settings
    // file.
    EXPECT_NE(settings.find("Port=" + std::to_string(server.Port())), std::string::npos) << settings;
    EXPECT_EQ(settings.find(server.Password()), std::string::npos) << "the password is stored enciphered";

    // The recent entry brings the fields back, the password included.
    TDBLogonForm again;
    // A new form on the same logon preselects the recent entry, captioned user@host:port/database.
    // It restores every field from that entry, including the decoded password.
    again.SetLogon(*host.DestFactory().GetDBLogon());
    EXPECT_EQ(again.findChild<QComboBox*>("cbbRecentDatabases")->currentText(),
              QString("lwtest@127.0.0.1:%1/postgres").arg(server.Port()));
    EXPECT_EQ(again.findChild<QLineEdit*>("edtPgPassword")->text().toStdString(), server.Password());
    EXPECT_EQ(again.findChild<QSpinBox*>("sePgPort")->value(), server.Port());
}

TEST_F(PostgresLogon, TakesThePasswordFromPgpassAndBrowsesAndQueriesTheDatabase) {
    // The pgpass line has the form host:port:database:user:password, with * matching any database.
    test::WriteBytes(dir.File("home/.pgpass"),
                     "127.0.0.1:" + std::to_string(server.Port()) + ":*:lwtest:" + server.Password() + "\n");
    // libpq ignores a password file that group or others can read, so the owner must be the only
    // one with access.
    std::filesystem::permissions(dir.File("home/.pgpass"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // With no typed password, the password has to come from the file.
    Fill("");
    ASSERT_TRUE(ConnectAndWait());
    ASSERT_EQ(Status(), "Connected.") << (prompter.errors.empty() ? "" : prompter.errors[0]);
    // A password taken from the file is not copied into the settings either.
    EXPECT_EQ(test::ReadBytes(dir.File("home/.config/loamwick/registry.ini")).find(server.Password()), std::string::npos);

    TDBObjectView view(host);
    view.show();
    // Fill loads the tree in the background; WaitIdle waits until that work is done.
    view.Fill();
    view.WaitIdle();
    auto* tree = view.findChild<QTreeWidget*>("ObjectTree");
    ASSERT_TRUE(tree);
    // One top-level item for the connection, with folders such as Tables under it.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QStringList tables;
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i) {
        auto* folder = tree->topLevelItem(0)->child(i);
        if (folder->text(0) != "Tables") continue;
        for (int j = 0; j < folder->childCount(); ++j) tables << folder->child(j)->text(0);
    }
    EXPECT_TRUE(tables.contains("people")) << tables.join(",").toStdString();

    TSqlForm sql(host);
    sql.show();
    // The spy is set before the run, so a quick finish is not missed.
    QSignalSpy done(&sql, &TSqlForm::runFinished);
    sql.SetTextAndRun("select name from people order by id");
    test::WaitUntil([&] { return done.count() > 0; }, 30000);
    ASSERT_EQ(done.count(), 1);
    auto* grid = sql.findChild<QTableView*>("ResultGrid");
    ASSERT_TRUE(grid && grid->model());
    // The grid's model may still be filling after the finished signal, so its rows are waited for.
    test::WaitUntil([&] { return grid->model()->rowCount() == 2; });
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "alice");
    EXPECT_EQ(grid->model()->index(1, 0).data().toString(), "bob");
    // Without the primary key the grid is read-only; with it, a changed cell
    // is written by Commit.
    auto& model = sql.ResultModel();
    // A result without the id column cannot address rows in people, so editing is off and the
    // reason names the missing key.
    EXPECT_FALSE(model.IsEditable());
    EXPECT_EQ(sql.findChild<QLabel*>("EditState")->text(), "Read-only: the result lacks the key of people (id).");
    sql.SetTextAndRun("select * from people order by id");
    // The second finish and the two rows are waited for together, so the editability check reads
    // the new result.
    test::WaitUntil([&] { return done.count() > 1 && model.rowCount() == 2; }, 30000);
    ASSERT_TRUE(model.IsEditable()) << model.ReadOnlyReason().toStdString();
    // Row 1, column 1 is bob's name, since select * returns id then name.
    ASSERT_TRUE(model.setData(model.index(1, 1), "bobby", Qt::EditRole));
    // Set up before Commit, so the signal that reports the write is caught.
    QSignalSpy written(&sql, &TSqlForm::editsWritten);
    sql.findChild<QAction*>("btnCommit")->trigger();
    test::WaitUntil([&] { return written.count() > 0; }, 30000);
    ASSERT_EQ(written.count(), 1);
    // The first argument of editsWritten is read as the success flag; on failure the last error is
    // shown.
    EXPECT_TRUE(written.front().front().toBool()) << (prompter.errors.empty() ? "" : prompter.errors.back());
    // Psql prints one value per line, so the change shows up as the second line.
    EXPECT_EQ(server.Psql("select name from people order by id"), "alice\nbobby\n");
}

}  // namespace
}  // namespace lw
