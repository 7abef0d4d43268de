/*
 * Tests the main window, using GoogleTest and Qt Test. It checks how logging on and off through
 * the modal logon form switches commands, title, tabs and child windows, and that the start dialog
 * appears only once. It also checks how the tab pager chooses the next tab, how File shortcuts win
 * over the SQL editor, how the object tree follows DDL, and that menu mnemonics are unique. Modal
 * dialogs are answered by callbacks registered with WhenModal before the call that opens them. The
 * database is an SQLite file in a temporary folder, opened natively or through an ODBC driver.
 * TAppSettings::ShowLaunch is a static switch shared by all tests, so each test sets it itself.
 */
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QMenuBar>
#include <QSet>
#include <QSignalSpy>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <filesystem>

#include "../support/TestSupport.h"
#include "UiTestSupport.h"
#include "base/SettingsStore.h"
#include "db/DBLogon.h"
#include "sessions/AppSettings.h"
#include "ui/DialogFactory.h"
#include "ui/FormManager.h"
#include "ui/LogonForm.h"
#include "ui/MainForm.h"
#include "ui/SqlForm.h"
#include "ui/StartTaskDlg.h"

namespace lw {
namespace {

using test::TempDir;
using test::TRecordingPrompter;
using test::TTestHost;
using test::WaitUntil;
using test::WhenModal;

// The commands that follow the logon state, and those always usable.
const std::vector<const char*> kLogonState = {"actImport1To1",      "actImportNTo1",      "actSqlQuery",
                                              "actOpenSqlFile",     "actOpen1To1Session", "actOpenNTo1Session",
                                              "actCreateBatchFile", "actSelectTask",      "actImportMenu",
                                              "actSessionMenu"};
// Commands that must stay enabled whether or not a database is logged on.
const std::vector<const char*> kAlways = {"actExit",     "actDBInfo",  "actScheduledTasks",    "actSettings",
                                          "actContent",  "actShowLog", "actOpenExceptionFile", "actAbout"};
// Window commands, enabled while query windows are open and disabled when none is (see the logon
// test).
const std::vector<const char*> kWindow = {"actArrange",     "actCascade",          "actClose",
                                          "actMinimizeAll", "actTileHorizontally", "actTileVertically"};

// A missing action records a failure that names it, so a renamed command is reported by name.
QAction* Act(TMainForm& form, const char* name) {
    auto* a = form.findChild<QAction*>(name);
    if (!a) ADD_FAILURE() << "no action " << name;
    return a;
}

// Logon and Logoff are checked as opposites: exactly one of them is enabled in each state.
void ExpectState(TMainForm& form, bool loggedOn) {
    for (const char* name : kLogonState) EXPECT_EQ(Act(form, name)->isEnabled(), loggedOn) << name;
    for (const char* name : kAlways) EXPECT_TRUE(Act(form, name)->isEnabled()) << name;
    EXPECT_EQ(Act(form, "actLogon")->isEnabled(), !loggedOn);
    EXPECT_EQ(Act(form, "actLogoff")->isEnabled(), loggedOn);
}

// Fills the logon window for an SQLite file (natively, or through the ODBC
// driver when one is given) and presses Connect.
void ConnectSqlite(TDBLogonForm* dlg, const std::string& file, const std::string& odbcDriver = "") {
    dlg->findChild<QComboBox*>("cbbDBType")->setCurrentText("SQLite");
    dlg->findChild<QLineEdit*>("edtDatabaseFile")->setText(QString::fromStdString(file));
    // An empty driver field means the native SQLite connection; a driver path makes the connection
    // go through ODBC.
    dlg->findChild<QLineEdit*>("edtOdbcDriver")->setText(QString::fromStdString(odbcDriver));
    // A mouse click goes through the button's clicked handler, the same way a user would.
    QTest::mouseClick(dlg->findChild<QPushButton*>("btnConnect"), Qt::LeftButton);
}

// name becomes the test-name suffix; an empty odbcDriver selects the native backend.
struct Backend {
    const char* name;
    const char* odbcDriver;
};

class MainFormLogon : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // An empty driver path means native and is never skipped. An ODBC run needs the driver
        // file to exist.
        if (*GetParam().odbcDriver && !std::filesystem::exists(GetParam().odbcDriver))
            GTEST_SKIP() << "no SQLite ODBC driver (Debian libsqliteodbc)";
        // ShowLaunch is static, so it is reset here rather than inherited from an earlier test.
        TAppSettings::ShowLaunch = false;
    }
    TempDir dir;
    TRecordingPrompter prompter;
    TTestHost host;
};

TEST_P(MainFormLogon, LogonAndLogoffSwitchTheCommandsTitleAndWindows) {
    TMainForm form(host);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Loamwick");
    ExpectState(form, false);
    for (const char* name : kWindow) EXPECT_FALSE(Act(form, name)->isEnabled()) << name;

    std::string db = dir.File("sample.db");
    // Registered before Logon, because Logon blocks in the modal logon form until the callback
    // connects.
    WhenModal<TDBLogonForm>([&](TDBLogonForm* dlg) { ConnectSqlite(dlg, db, GetParam().odbcDriver); });
    ASSERT_TRUE(form.Logon()) << (prompter.errors.empty() ? "" : prompter.errors.front());
    EXPECT_TRUE(form.IsLoggedOn());
    // UsesOdbc must match the backend chosen by the parameter.
    EXPECT_EQ(host.DestFactory().GetDBLogon()->Connection().UsesOdbc(), *GetParam().odbcDriver != 0);
    EXPECT_EQ(form.windowTitle(), "Loamwick");
    ExpectState(form, true);
    // The object tree's popup: the browser's five items above the two imports.
    QStringList popup;
    for (auto* a : form.findChild<QMenu*>("ObjectPopup")->actions())
        if (!a->isSeparator() && a->isVisible()) popup << a->text().remove(QChar('&')) + (a->isEnabled() ? "" : " (off)");
    EXPECT_EQ(popup, (QStringList{"Refresh", "Create Table", "Drop Table (off)", "View Table Struct (off)",
                                  "View Table Data", "Import 1 File to 1 Table", "Import N Files to 1 Table"}));

    // The logon is remembered: the type and the recent entry come back.
    EXPECT_EQ(TSettingsStore::ReadValue(kLoamwickKey, "LastDBType"), "SQLite");
    TDBLogonForm again;
    again.SetLogon(*host.DestFactory().GetDBLogon());
    EXPECT_EQ(again.findChild<QComboBox*>("cbbRecentDatabases")->currentText().toStdString(), db);

    Act(form, "actSqlQuery")->trigger();
    // Each trigger opens its own query window, giving two tabs and showing the tab strip.
    Act(form, "actSqlQuery")->trigger();
    EXPECT_EQ(form.Pager().TabCount(), 2);
    EXPECT_TRUE(form.TabStrip().isVisible());
    for (const char* name : kWindow) EXPECT_TRUE(Act(form, name)->isEnabled()) << name;

    ASSERT_TRUE(form.Logoff());
    // After logoff the title carries "-- Not Logged On", unlike the plain title at start.
    EXPECT_EQ(form.windowTitle(), "Loamwick -- Not Logged On");
    ExpectState(form, false);
    // Logoff closes the windows asynchronously, so the tab count is waited for before checking it.
    WaitUntil([&] { return form.Pager().TabCount() == 0; });
    EXPECT_EQ(form.Pager().TabCount(), 0);
    EXPECT_FALSE(form.TabStrip().isVisible());
    for (const char* name : kWindow) EXPECT_FALSE(Act(form, name)->isEnabled()) << name;
}

INSTANTIATE_TEST_SUITE_P(Backends, MainFormLogon,
                         ::testing::Values(Backend{"Native", ""}, Backend{"Odbc", test::kSqliteOdbcDriver}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainFormStartUp, CancelledLogonLeavesOnlyTheAlwaysUsableCommandsAndNoStartDialog) {
    TempDir dir;
    TRecordingPrompter prompter;
    TTestHost host;
    // Turned on so the test proves that a cancelled logon, not the switch, keeps the start dialog
    // away.
    TAppSettings::ShowLaunch = true;
    TMainForm form(host);
    form.show();
    bool startShown = false;
    WhenModal<TDBLogonForm>([](TDBLogonForm* dlg) { dlg->reject(); });
    // The start-dialog watcher gets a 1500 ms span; the meaning of the false argument is defined
    // in WhenModal.
    WhenModal<TStartTaskDlg>([&](TStartTaskDlg* dlg) { startShown = true; dlg->reject(); }, 1500, false);
    form.StartUp();
    // A fixed 1700 ms wait with a never-true condition, longer than the watcher's span, so a late
    // start dialog would still be seen.
    WaitUntil([] { return false; }, 1700);
    EXPECT_FALSE(startShown);
    EXPECT_FALSE(form.IsLoggedOn());
    ExpectState(form, false);
}

TEST(MainFormStartUp, StartDialogShowsOnceAfterLogonAndSelectTaskDoesNotCount) {
    TempDir dir;
    TRecordingPrompter prompter;
    TTestHost host;
    TAppSettings::ShowLaunch = true;
    TMainForm form(host);
    form.show();
    int shown = 0;
    std::string db = dir.File("start.db");
    // Both callbacks are registered before StartUp, which shows the logon form and then the start
    // dialog.
    WhenModal<TDBLogonForm>([&](TDBLogonForm* dlg) { ConnectSqlite(dlg, db); });
    WhenModal<TStartTaskDlg>([&](TStartTaskDlg* dlg) {
        ++shown;
        dlg->findChild<QPushButton*>("btnClose")->click();
    });
    form.StartUp();
    EXPECT_TRUE(form.IsLoggedOn());
    EXPECT_EQ(shown, 1);
    // The dialog factory records that it has shown the start dialog.
    EXPECT_TRUE(form.Dialogs().StartDialogShown());

    WhenModal<TStartTaskDlg>([&](TStartTaskDlg* dlg) {
        ++shown;
        // "Do not show on start" writes the switch at once.
        dlg->findChild<QCheckBox*>("chkNotShowOnStart")->click();
        dlg->reject();
    });
    // Select Task opens the dialog even though it was already shown at start.
    Act(form, "actSelectTask")->trigger();
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(TAppSettings::ShowLaunch);
    EXPECT_EQ(TSettingsStore::ReadValue(kLoamwickKey, "NotShowLaunch"), "-1");
    // The switch is set back on so the next call can only be held back by the factory's shown-once
    // flag.
    TAppSettings::ShowLaunch = true;
    form.Dialogs().ShowStartDialogOnce();  // shown by this factory already: nothing
    EXPECT_EQ(shown, 2);
}

class MainFormTabs : public ::testing::Test {
protected:
    void SetUp() override {
        TAppSettings::ShowLaunch = false;
        // Built after ShowLaunch is cleared. Declared last, so it is destroyed before the host and
        // folder.
        form = std::make_unique<TMainForm>(host);
        form->show();
        WhenModal<TDBLogonForm>([this](TDBLogonForm* dlg) { ConnectSqlite(dlg, dir.File("tabs.db")); });
        ASSERT_TRUE(form->Logon());
    }
    void Open(int n) {
        // Window i runs "select i"; its tab caption then reads " select i", with a leading space.
        for (int i = 0; i < n; ++i) form->FormManager().OpenSqlTextWindow(QString("select %1").arg(i));
    }
    // Empty when no child window is active, as when the last tab has closed.
    QString ActiveCaption() { return form->Frame().activeSubWindow() ? form->Frame().activeSubWindow()->windowTitle() : ""; }

    TempDir dir;
    TRecordingPrompter prompter;
    TTestHost host;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainFormTabs, ClosingATabActivatesThePreviousOneOrTheLast) {
    struct Case {
        int open, close;
        QString active;  // "" when the strip is hidden
    };
    // For each case, trace three windows 0, 1, 2. Closing 0 leaves " select 2" active. Closing 1
    // activates " select 0", and closing 2 activates " select 1". With only one window, closing it
    // hides the strip.
    for (const Case& c : {Case{3, 0, " select 2"}, Case{3, 1, " select 0"}, Case{3, 2, " select 1"}, Case{1, 0, ""}}) {
        SCOPED_TRACE(c.close);
        Open(c.open);
        ASSERT_EQ(form->Pager().TabCount(), c.open);
        form->Pager().CloseTab(c.close);
        // Closing is asynchronous, so the count is waited for.
        WaitUntil([&] { return form->Pager().TabCount() == c.open - 1; });
        ASSERT_EQ(form->Pager().TabCount(), c.open - 1);
        if (c.active.isEmpty()) {
            EXPECT_FALSE(form->TabStrip().isVisible());
        } else {
            EXPECT_EQ(form->TabStrip().tabText(form->TabStrip().currentIndex()), c.active);
            EXPECT_EQ(ActiveCaption(), c.active);
        }
        // Each case starts from no tabs, so the captions restart at select 0.
        form->FormManager().CloseAll();
        WaitUntil([&] { return form->Pager().TabCount() == 0; });
    }
}

TEST_F(MainFormTabs, SelectingATabBringsItsWindowToTheFront) {
    Open(3);
    // Choosing a tab on the strip activates its child window. SelectTab does the same, and
    // CurrentWindowText then reports the window's caption.
    form->TabStrip().setCurrentIndex(0);
    EXPECT_EQ(ActiveCaption(), " select 0");
    form->FormManager().SelectTab(1);
    EXPECT_EQ(ActiveCaption(), " select 1");
    EXPECT_EQ(form->FormManager().CurrentWindowText(), " select 1");
}

TEST_F(MainFormTabs, RenameSetsTheTextAsTypedUnlessItIsBlank) {
    Open(1);
    struct Case {
        QString typed;
        QString expected;
    };
    // Spaces only keep the old name. Other text is taken as typed, spaces and all, and both the
    // tab and the window title change.
    for (const Case& c : {Case{"   ", " select 0"}, Case{" Sales ", " Sales "}}) {
        WhenModal<TRenameTabDlg>([&](TRenameTabDlg* dlg) {
            EXPECT_EQ(dlg->findChild<QLabel*>("lblCurrentTabName")->text(), "Current Tab name: " + form->TabStrip().tabText(0));
            dlg->findChild<QLineEdit*>("edtNewTabName")->setText(c.typed);
            dlg->findChild<QPushButton*>("btnOK")->click();
        });
        form->Pager().RenameTab(0);
        EXPECT_EQ(form->TabStrip().tabText(0), c.expected);
        EXPECT_EQ(form->Pager().ChildOfTab(0)->windowTitle(), c.expected);
    }
    // Cancel changes nothing.
    WhenModal<TRenameTabDlg>([](TRenameTabDlg* dlg) {
        dlg->findChild<QLineEdit*>("edtNewTabName")->setText("Other");
        dlg->findChild<QPushButton*>("btnCancel")->click();
    });
    form->Pager().RenameTab(0);
    // The name from the second case survives a cancelled rename.
    EXPECT_EQ(form->TabStrip().tabText(0), " Sales ");
}

TEST_F(MainFormTabs, DroppedSqlFileOpensInASqlWindowAndViewTableDataNeedsATable) {
    std::string sql = dir.File("report.sql");
    test::WriteBytes(sql, "select 1;\n");
    // Only the .sql file opens, in a tab named after it; the .txt file is ignored.
    form->OpenDroppedFiles({QString::fromStdString(sql), QString::fromStdString(dir.File("notes.txt"))});
    ASSERT_EQ(form->Pager().TabCount(), 1);
    EXPECT_EQ(form->TabStrip().tabText(0), " report.sql");

    // An empty table name is refused with a message, and no window opens.
    form->ViewTableData("main", "");
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0], "Please select a table or view.");
    form->ViewTableData("main", "person");
    ASSERT_EQ(form->Pager().TabCount(), 2);
    // With a table name, a window is opened whose query selects from that table.
    EXPECT_TRUE(form->TabStrip().tabText(1).startsWith(" select * from ")) << form->TabStrip().tabText(1).toStdString();
}

TEST_F(MainFormTabs, ApplicationShortcutsWinOverTheSqlEditorAndLeaveItsTextAlone) {
    auto* sql = form->FormManager().OpenSqlTextWindow("select 1");
    ASSERT_NE(sql, nullptr);
    auto* editor = sql->findChild<QsciScintilla*>("SqlEditor");
    ASSERT_NE(editor, nullptr);
    // Waits until the new window is registered as current, so its shortcuts apply.
    WaitUntil([&] { return !form->FormManager().CurrentWindowText().isEmpty(); });
    form->activateWindow();
    // Shortcuts reach the main window's actions only while it is the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    editor->setFocus();
    ASSERT_TRUE(editor->hasFocus());
    const QString text = editor->text();
    // Every command of the File menu and the window's Close, with the real
    // work cut off so no file dialog or wizard opens.
    std::vector<QAction*> commands;
    for (QAction* a : form->findChild<QMenu*>("mnuFile")->actions())
        if (!a->isSeparator()) commands.push_back(a);
    commands.push_back(Act(*form, "actClose"));
    for (QAction* a : commands) {
        SCOPED_TRACE(a->objectName().toStdString());
        ASSERT_FALSE(a->shortcuts().isEmpty());
        // The actions' slots are removed, so file dialogs and wizards never open; the spy still
        // counts each triggered signal.
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
        for (const QKeySequence& key : a->shortcuts()) {
            QSignalSpy ran(a, &QAction::triggered);
            editor->setFocus();
            // Every shortcut must fire its action exactly once and leave the editor's text
            // unchanged.
            QTest::keySequence(editor, key);
            EXPECT_EQ(ran.count(), 1) << key.toString().toStdString();
            EXPECT_EQ(editor->text(), text);
        }
    }
    // The editor's own bindings that clashed are gone: Ctrl+L (Logon, off
    // while logged on) and Ctrl+Shift+L (Logoff) cut or delete no line.
    QObject::disconnect(Act(*form, "actLogoff"), &QAction::triggered, nullptr, nullptr);
    QSignalSpy logoff(Act(*form, "actLogoff"), &QAction::triggered);
    editor->setFocus();
    // Ctrl+L belongs to Logon, which is disabled while logged on, so it must do nothing.
    // Ctrl+Shift+L fires Logoff once.
    QTest::keySequence(editor, QKeySequence("Ctrl+L"));
    QTest::keySequence(editor, QKeySequence("Ctrl+Shift+L"));
    EXPECT_EQ(editor->text(), text);
    EXPECT_EQ(logoff.count(), 1);
}

TEST_F(MainFormTabs, TheObjectBrowserFollowsDdlRunInAnSqlWindow) {
    auto* tree = form->findChild<QTreeWidget*>("ObjectTree");
    ASSERT_NE(tree, nullptr);
    auto hasTable = [tree](const QString& name) {
        return !tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).isEmpty();
    };
    auto run = [this](const QString& sql) {
        // Each run opens a fresh query window and waits for its finished signal.
        auto* sqlForm = static_cast<TSqlForm*>(form->FormManager().NewQueryWindow());
        QSignalSpy done(sqlForm, &TSqlForm::runFinished);
        sqlForm->SetTextAndRun(sql);
        ASSERT_TRUE(uitest::WaitFor([&] { return done.count() > 0; }));
    };
    ASSERT_FALSE(hasTable("fresh"));
    // A leading SQL comment still lets the statement count as DDL, so the tree gains the table.
    run("-- a new table\ncreate table fresh (a integer)");
    WaitUntil([&] { return hasTable("fresh"); });
    EXPECT_TRUE(hasTable("fresh"));
    // Two statements in one run; the tree follows the drop that comes last.
    run("insert into fresh values (1);\ndrop table fresh;");
    WaitUntil([&] { return !hasTable("fresh"); });
    EXPECT_FALSE(hasTable("fresh"));
}

TEST(MainFormMenu, EveryMenuItemHasItsOwnMnemonic) {
    TTestHost host;
    TMainForm form(host);
    for (QMenu* menu : form.menuBar()->findChildren<QMenu*>()) {
        // Menus without an object name are skipped.
        if (menu->objectName().isEmpty()) continue;
        SCOPED_TRACE(menu->objectName().toStdString());
        EXPECT_TRUE(menu->title().contains('&'));
        QSet<QChar> used;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            const qsizetype at = a->text().indexOf('&');
            ASSERT_GE(at, 0) << a->text().toStdString();
            // The letter after the ampersand is compared in lower case. For example, "&About
            // Loamwick" uses a, so no other item in that menu may use A.
            QChar key = a->text().at(at + 1).toLower();
            EXPECT_FALSE(used.contains(key)) << a->text().toStdString();
            used.insert(key);
        }
    }
    // The N-to-1 session command has a shortcut of its own.
    EXPECT_FALSE(Act(form, "actOpenNTo1Session")->shortcut().isEmpty());
}

TEST(MainFormMenu, HelpLinksFromTheSettingsAndAnEmptyOneIsHidden) {
    TempDir dir;
    TTestHost host;
    // Only the homepage is set, so only its link shows; support email and update check have no
    // value and are hidden.
    TSettingsStore::WriteRegString(kLoamwickKey, "Homepage", "https://example.org/loamwick");
    TMainForm form(host);
    EXPECT_TRUE(Act(form, "actHomepage")->isVisible());
    EXPECT_FALSE(Act(form, "actSupportEmail")->isVisible());
    EXPECT_FALSE(Act(form, "actCheckUpdate")->isVisible());
    EXPECT_EQ(Act(form, "actAbout")->text(), "&About Loamwick");
    EXPECT_EQ(Act(form, "actTileHorizontally")->text(), "Tile &Horizontally");
    // The File menu item has no command of its own: it only opens its items.
    QMenu* file = form.findChild<QMenu*>("mnuFile");
    ASSERT_NE(file, nullptr);
    QStringList captions;
    for (QAction* a : file->actions())
        if (!a->isSeparator()) captions << a->text().remove(QChar('&'));
    // Captions of the File menu in order, without ampersands or separators, ending with Exit.
    EXPECT_EQ(captions, QStringList({"Import 1 File to 1 Table", "Import N Files to 1 Table", "Sql Query", "Open Sql File",
                                     "Open 1 To 1 Session", "Open N To 1 Session", "Exit"}));
}

}  // namespace
}  // namespace lw
