/*
 * Tests of separate desktop pieces, each on its own objects: the database information text,
 * scheduled tasks read from and written back to the crontab, the background task runner with its
 * progress, cancel and errors, prompts raised from a worker thread, guarded event handling, and
 * finding and rendering the manual. The option and start dialogs are tested through the settings
 * and recent-session list they use. Each test builds its own state. The crontab test puts a script
 * named crontab first on PATH and restores PATH after it.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <filesystem>

#include "../support/TestSupport.h"
#include "UiTestSupport.h"
#include "base/IniFile.h"
#include "base/SettingsStore.h"
#include "db/DBImportSettings.h"
#include "sessions/AppSettings.h"
#include "ui/CrontabTasks.h"
#include "ui/DBInfoDlg.h"
#include "ui/Desktop.h"
#include "ui/ErrorReportDlg.h"
#include "ui/LoadOptionDlg.h"
#include "ui/Manual.h"
#include "ui/QtPrompter.h"
#include "ui/StartTaskDlg.h"
#include "ui/TaskRunner.h"

namespace lw {
namespace {

using test::TempDir;

// A side's block, its header and then its text with a blank line after it, appears only when that
// side has text; with neither, the result is empty.
TEST(DBInfoDlg, EachSideAppearsOnlyWithText) {
    struct Case {
        QString source, target, text;
    };
    for (const Case& c : {Case{"", "", ""}, Case{"", "DB Type: SQLite\nVersion: 3.40.1", "[Target DB]\nDB Type: SQLite\nVersion: 3.40.1\n\n"},
                          Case{"S", "T", "[Source DB]\nS\n\n[Target DB]\nT\n\n"}})
        EXPECT_EQ(TDBInfoDlg::InfoText(c.source, c.target), c.text);
    // The text was passed with CRLF but Text() returns LF only, so the dialog turns line ends into
    // LF.
    TDBInfoDlg dlg("", "DB Type: SQLite\r\nVersion: 3", nullptr);
    EXPECT_EQ(dlg.windowTitle(), "Database Information");
    EXPECT_EQ(dlg.Text(), "[Target DB]\nDB Type: SQLite\nVersion: 3\n\n");
}

// A line counts when its command runs the program directly or through a script that does; Schedule
// then holds the timing part, five fields or an @ keyword. A directory that only contains the
// name, a comment line, a variable assignment and an empty line do not count.
TEST(CrontabTasks, FindsTheLinesThatRunTheProgram) {
    TempDir dir;
    std::string script = dir.File("people.sh");
    test::WriteBytes(script, "#!/bin/sh\n\"/usr/bin/loamwick\"  session=\"people.rif\" logfile=\"people.log\"\n");
    std::string other = dir.File("backup.sh");
    test::WriteBytes(other, "#!/bin/sh\ntar czf /tmp/b.tgz /home\n");
    struct Case {
        std::string line;
        bool runs;
        std::string schedule;
    };
    const Case cases[] = {
        {"0 3 * * * \"" + script + "\"", true, "0 3 * * *"},
        {"@daily /usr/local/bin/loamwick session=/data/a.rif logfile=/data/a.log", true, "@daily"},
        {"*/5 * * * * " + other, false, ""},
        {"0 1 * * * /data/loamwick-backup/run.sh", false, ""},
        {"# 0 3 * * * loamwick session=x.rif", false, ""},
        {"MAILTO=loamwick@example.org", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        TCrontabTask task;
        EXPECT_EQ(TCrontabTasks::RunsLoamwick(c.line, task), c.runs) << c.line;
        if (c.runs) {
            EXPECT_EQ(task.Schedule, c.schedule);
        }
    }
}

TEST(CrontabTasks, RemovingATaskWritesBackEveryOtherLine) {
    TempDir dir;
    // A stand-in for the crontab command that keeps the table in a file.
    std::string bin = dir.File("bin");
    std::filesystem::create_directories(bin);
    std::string table = dir.File("table");
    // The script prints the table file for -l and otherwise stores standard input in it; owner_all
    // makes it executable, and putting its folder first on PATH makes it the crontab that runs.
    test::WriteBytes(bin + "/crontab", "#!/bin/sh\nif [ \"$1\" = -l ]; then cat '" + table + "'; else cat > '" + table + "'; fi\n");
    std::filesystem::permissions(bin + "/crontab", std::filesystem::perms::owner_all);
    test::WriteBytes(table, "MAILTO=me\n0 3 * * * loamwick session=a.rif\n15 1 * * * backup\n@hourly loamwick session=b.rif\n");
    std::string path = ::getenv("PATH");
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);
    TCrontabTasks tasks;
    tasks.Load();
    ASSERT_EQ(tasks.Tasks().size(), 2u);
    // Remove writes the table back without that task's line; every other line, including those
    // that are not tasks, keeps its text and order.
    tasks.Remove(tasks.Tasks()[0]);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(test::ReadBytes(table), "MAILTO=me\n15 1 * * * backup\n@hourly loamwick session=b.rif\n");
    ASSERT_EQ(tasks.Tasks().size(), 1u);
    EXPECT_EQ(tasks.Tasks()[0].Command, "loamwick session=b.rif");
}

TEST(TaskRunner, ProgressArrivesInOrderOnTheGuiThreadAndCancelStopsWithinASecond) {
    TTaskRunner runner;
    std::vector<qint64> seen;
    bool onGui = true;
    // Each progress value is recorded, along with whether every report arrived on the GUI thread.
    QObject::connect(&runner, &TTaskRunner::progress, [&](qint64 done, qint64, const QString&) {
        seen.push_back(done);
        onGui = onGui && QThread::currentThread() == qApp->thread();
    });
    bool finished = false, cancelled = false;
    QObject::connect(&runner, &TTaskRunner::finished, [&](bool, const QString&, bool c) {
        finished = true;
        cancelled = c;
    });
    // The task reports an increasing count every 5 ms until cancelled, so it sees Cancel within a
    // few milliseconds.
    ASSERT_TRUE(runner.Start([](TTaskContext& ctx) {
        for (qint64 i = 1; !ctx.Cancelled(); ++i) {
            ctx.Progress(i, 0);
            QThread::msleep(5);
        }
    }));
    // A second Start is refused while a task runs.
    EXPECT_FALSE(runner.Start([](TTaskContext&) {}));  // one at a time
    // Waiting for five reports makes sure the task is running before Cancel.
    test::WaitUntil([&] { return seen.size() >= 5; });
    QElapsedTimer t;
    t.start();
    runner.Cancel();
    ASSERT_TRUE(runner.WaitFinished(1000));
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(onGui);
    // Each value is one more than the one before, so no report was lost or reordered.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i - 1] + 1);
}

TEST(TaskRunner, AnExceptionEndsTheTaskWithItsMessage) {
    TTaskRunner runner;
    QString error;
    bool ok = true;
    QObject::connect(&runner, &TTaskRunner::finished, [&](bool o, const QString& e, bool) {
        ok = o;
        error = e;
    });
    // A thrown Error ends the task with ok false and the error's text as the message.
    runner.Start([](TTaskContext&) { throw Error("Cannot open \"x.db\""); });
    ASSERT_TRUE(runner.WaitFinished(5000));
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "Cannot open \"x.db\"");
}

TEST(QtPrompter, ReportsFromAWorkerThreadWaitForTheGuiThread) {
    // The scope installs the Qt prompter for this test; WhenModal catches the report window, reads
    // its text and closes it.
    TQtPrompterScope scope;
    QString shown;
    test::WhenModal<TErrorReportDlg>([&](TErrorReportDlg* dlg) {
        shown = dlg->Report();
        dlg->reject();
    });
    TTaskRunner runner;
    runner.Start([](TTaskContext&) { Prompter().ShowErrorReport("Exception: boom\r\n\r\nSystem Info: test"); });
    ASSERT_TRUE(runner.WaitFinished(10000));
    // The report was sent with CRLF and is shown with LF only.
    EXPECT_EQ(shown, "Exception: boom\n\nSystem Info: test");
}

TEST(DesktopEventLoop, AnExceptionFromAnEventHandlerGoesToTheHostAndTheLoopGoesOn) {
    test::TTestHost host;
    // NotifyGuarded returns the handler's result; when the handler throws, it returns false and
    // passes the message to the host.
    EXPECT_TRUE(NotifyGuarded(host, [] { return true; }));
    EXPECT_FALSE(NotifyGuarded(host, []() -> bool { throw Error("Cannot open \"x.ttl\""); }));
    ASSERT_EQ(host.exceptions.size(), 1u);
    EXPECT_EQ(host.exceptions[0], "Cannot open \"x.ttl\"");
}

TEST(Manual, TheReadmeIsRenderedToHtmlInTheDataFolder) {
    TempDir dir;
    QString html = RenderManual();
    ASSERT_FALSE(html.isEmpty());
    // The HTML is written to a path under the temporary folder.
    EXPECT_TRUE(html.startsWith(QString::fromStdString(dir.Path())));
    std::string text = test::ReadBytes(html.toStdString());
    EXPECT_NE(text.find("<title>Loamwick manual</title>"), std::string::npos);
    EXPECT_NE(text.find("The desktop program"), std::string::npos);
}

TEST(Manual, IsFoundWhereTheInstallPutsItBeforeTheSourceTree) {
    TempDir dir;
    const std::string prefix = dir.Path() + "/usr";
    std::filesystem::create_directories(prefix + "/bin");
    std::filesystem::create_directories(prefix + "/share/doc/loamwick");
    const QString bin = QString::fromStdString(prefix + "/bin");
    // Only the source tree: the program is run from its build folder.
    EXPECT_TRUE(ManualSourceFor(bin).endsWith("/README.md"));
    EXPECT_FALSE(ManualSourceFor(bin).startsWith(QString::fromStdString(prefix)));
    test::WriteBytes(prefix + "/share/doc/loamwick/README.md", "# Loamwick\n");
    // Once share/doc holds a README under the bin folder's parent, it is preferred.
    EXPECT_EQ(ManualSourceFor(bin), QString::fromStdString(prefix + "/share/doc/loamwick/README.md"));
}

TEST(LoadOptionDlg, ListsTheTargetTypesAndOkSavesTheDefault) {
    TempDir dir;
    // The default is cleared before and after the test, so the stored value does not leak into
    // other tests.
    TDBImportSettings::SetDefaultFieldType("");
    TLoadOptionDlg dlg("SQLite");
    EXPECT_EQ(dlg.windowTitle(), "Options");
    auto* types = dlg.findChild<QComboBox*>("cbbDefaultFieldType");
    ASSERT_GT(types->count(), 1);
    // MatchFixedString compares without regard to case, so any spelling of text is found.
    int text = types->findText("text", Qt::MatchFixedString);
    ASSERT_GE(text, 0);
    types->setCurrentIndex(text);
    dlg.findChild<QPushButton*>("btnOK")->click();
    // OK stores the chosen type's exact text as DefaultFieldType in the DBImport section.
    EXPECT_EQ(TIniFile(TDBImportSettings::FileName()).ReadString("DBImport", "DefaultFieldType", ""),
              types->itemText(text).toStdString());
    TDBImportSettings::SetDefaultFieldType("");
}

TEST(StartTaskDlg, RecentSessionsOpenDirectlyAndCloseTheDialog) {
    TempDir dir;
    // Recent sessions are listed newest first: new.rif was added last, so it comes before old.rif.
    TMruList(kLoamwickKey + "\\1To1SessionList").Add("/data/old.rif");
    TMruList(kLoamwickKey + "\\1To1SessionList").Add("/data/new.rif");
    QString opened;
    TStartTaskCommands commands;
    commands.Open1To1File = [&](const QString& f) { opened = f; };
    TStartTaskDlg dlg(commands);
    QStringList items;
    for (QAction* a : dlg.RecentMenu1To1().actions()) items << a->text();
    EXPECT_EQ(items, QStringList({"/data/new.rif", "/data/old.rif"}));
    dlg.show();
    // Triggering a recent item opens that path through Open1To1File and closes the dialog as
    // accepted.
    dlg.RecentMenu1To1().actions()[1]->trigger();
    EXPECT_EQ(opened, "/data/old.rif");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), "Start a task - Loamwick");
}

}  // namespace
}  // namespace lw
