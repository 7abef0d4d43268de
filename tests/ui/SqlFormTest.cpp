// The SQL window against real SQLite databases, natively and through the
// ODBC driver, driven through its controls' object names.
#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "base/SettingsStore.h"
#include "db/DBQuery.h"
#include "sessions/SqlMruList.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/SqlForm.h"
#include "ui/SqlMessageForm.h"
#include "ui/SqlResultModel.h"

namespace lw {
namespace {

using namespace uitest;

// Each TEST_P runs twice, once per Backend, on a new database file whose people table holds ids 1
// and 2 with names alice and bob.
class SqlFormOn : public testing::TestWithParam<Backend> {
protected:
    // Every test gets its own host and database under the temporary home. The form's widgets are
    // looked up by object name, and ASSERT_TRUE ends SetUp if any lookup returned null, so the
    // tests can use the pointers directly.
    void SetUp() override {
        host = std::make_unique<TTestHost>(GetParam(), home.Path("w.db"));
        host->Exec("create table people (id integer primary key, name varchar(20));"
                   "insert into people values (1, 'alice');insert into people values (2, 'bob')");
        form = std::make_unique<TSqlForm>(*host);
        // The form is sized and shown so the grid and headers are laid out; the header and cell
        // clicks and the scroll bar moves in later tests depend on real viewport positions.
        form->resize(900, 600);
        form->show();
        editor = form->findChild<QsciScintilla*>("SqlEditor");
        info = form->findChild<QPlainTextEdit*>("InfoMemo");
        grid = form->findChild<QTableView*>("ResultGrid");
        area = form->findChild<QStackedWidget*>("ResultArea");
        ASSERT_TRUE(editor && info && grid && area);
    }
    // Destroys the form first, while the host, prompter and temporary folder it uses still exist.
    void TearDown() override { form.reset(); }
    // The spy exists before SetTextAndRun, so a runFinished emitted early is still counted.
    // ASSERT_TRUE in this void helper only leaves the helper, so after a 60 s timeout the calling
    // test carries on with its own checks.
    void RunAndWait(const QString& text) {
        QSignalSpy done(form.get(), &TSqlForm::runFinished);
        form->SetTextAndRun(text);
        ASSERT_TRUE(WaitFor([&] { return done.count() > 0; }, 60000));
    }
    // The stacked ResultArea shows the page named ResultPanel for a result with rows; on any other
    // page the text result in InfoMemo is on view.
    bool ShowsGrid() const { return area->currentWidget()->objectName() == "ResultPanel"; }
    // StatusText carries the record count with the elapsed time, and it also carries the read-only
    // reason after a refused paste.
    QString Status() const { return form->findChild<QLabel*>("StatusText")->text(); }

    // Owns the temporary folder that the database file's path is built from.
    test::TempHome home;
    // While it exists, this prompter receives the form's messages; the tests read them from
    // Messages.
    TRecordingPrompter prompter;
    std::unique_ptr<TTestHost> host;
    std::unique_ptr<TSqlForm> form;
    // These widgets are owned by form and are valid only until TearDown resets it.
    QsciScintilla* editor = nullptr;
    QPlainTextEdit* info = nullptr;
    QTableView* grid = nullptr;
    QStackedWidget* area = nullptr;
};

// DEFINE sets tab, so &&tab is replaced without asking. &&id has no definition, so the run opens a
// QInputDialog, which the driver answers with "2". The statement becomes select name from people
// where id = 2, which returns bob.
TEST_P(SqlFormOn, DefineValuesAndMacroPromptsReachTheStatement) {
    // The driver polls from its timer, so it acts while WaitFor spins the event loop inside
    // RunAndWait. It must be set up before the run, because the dialog opens during the run.
    TModalDriver driver;
    QString title, label;
    driver.Expect("QInputDialog", [&](QWidget* w) {
        auto* d = static_cast<QInputDialog*>(w);
        title = d->windowTitle();
        label = d->labelText();
        d->setTextValue("2");
        d->accept();
    });
    RunAndWait("DEFINE tab = people\nselect name from &&tab where id = &&id");
    // True only if the one expected dialog appeared and was answered.
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(title, "Set Value");
    EXPECT_EQ(label, "Enter value for \"id\"");
    ASSERT_TRUE(ShowsGrid()) << info->toPlainText().toStdString();
    auto& model = form->ResultModel();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.CellText(0, 0), "bob");
    // The elapsed time varies, so only the count prefix with its two spaces and the " second(s)"
    // suffix are checked.
    EXPECT_TRUE(Status().startsWith("1 record(s)  ")) << Status().toStdString();
    EXPECT_TRUE(Status().endsWith(" second(s)"));
    // The DEFINE line stays in the editor.
    EXPECT_TRUE(editor->text().startsWith("DEFINE tab = people"));
}

TEST_P(SqlFormOn, ScriptErrorStopsTheScriptAndShowsWhereTheStatementIs) {
    RunAndWait("insert into people values (3, 'carl');\n  insert into nowhere values (1);\ninsert into people values (4, 'dora')");
    EXPECT_FALSE(ShowsGrid());
    const QString memo = info->toPlainText();
    EXPECT_TRUE(memo.contains("nowhere")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("The failing statement starts at line 2, column 3.")) << memo.toStdString();
    // Once the run has finished, the progress prefix is gone from the memo.
    EXPECT_FALSE(memo.startsWith("Executing..."));
    // The row affected by the statement before the failure is still reported.
    EXPECT_TRUE(memo.contains("1 Affected"));
    EXPECT_TRUE(info->styleSheet().contains("red"));
    // The failing statement is selected in the editor, without its trailing semicolon.
    EXPECT_EQ(editor->selectedText(), "insert into nowhere values (1)");
    // Carl's insert was written before the error; dora's line never ran.
    EXPECT_EQ(host->Count("select count(*) from people where id = 3"), 1);
    EXPECT_EQ(host->Count("select count(*) from people where id = 4"), 0);
    // Another run after the error works on the reopened connection.
    RunAndWait("select count(*) from people");
    EXPECT_TRUE(ShowsGrid());
    // The table now holds alice, bob and carl, so the count is 3.
    EXPECT_EQ(form->ResultModel().CellText(0, 0), "3");
}

TEST_P(SqlFormOn, ClassifiesTheTextAndRunsOnlyTheSelection) {
    // Leading blank lines and a comment line do not stop the text from being classed as a select.
    RunAndWait("  \n -- the names\n SELECT name FROM people ORDER BY id");
    EXPECT_TRUE(ShowsGrid());
    EXPECT_EQ(form->ResultModel().rowCount(), 2);

    // The statement, not its first word, decides: whatever returns rows shows a grid.
    for (const char* query : {"with x as (select 1 as a) select * from x", "values (1), (2)",
                              "explain select * from people", "pragma table_info(people)"}) {
        // Each query's name is attached to any failure inside this loop pass.
        SCOPED_TRACE(query);
        // The SQLite ODBC driver itself runs a bare VALUES as returning no rows.
        if (GetParam() == Backend::Odbc && QString(query).startsWith("values")) continue;
        RunAndWait(query);
        EXPECT_TRUE(ShowsGrid());
        EXPECT_GT(form->ResultModel().rowCount(), 0);
    }
    // Rewriting a name to itself still counts as one affected row.
    RunAndWait("update people set name = name where id = 1");
    EXPECT_FALSE(ShowsGrid());
    EXPECT_TRUE(info->toPlainText().startsWith("1 Affected\n")) << info->toPlainText().toStdString();
    // The memo for a statement without rows ends with the time followed by " seconds. ", including
    // the trailing space.
    EXPECT_TRUE(info->toPlainText().endsWith(" seconds. "));

    // A failing query names where it starts, as a failing script does.
    RunAndWait("\n  select nosuch from people");
    EXPECT_FALSE(ShowsGrid());
    EXPECT_TRUE(info->toPlainText().contains("The failing statement starts at line 2, column 3."))
        << info->toPlainText().toStdString();

    // NULL reads apart from an empty text; both copy as they are.
    RunAndWait("select null, '' ");
    ASSERT_TRUE(ShowsGrid());
    auto& model = form->ResultModel();
    // The display shows NULL as the text "NULL" with a foreground colour, while the empty string
    // gets no colour. CellText, the copy text, of the NULL cell is empty.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "NULL");
    EXPECT_TRUE(model.data(model.index(0, 0), Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "");
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.CellText(0, 0), "");

    form->SetSqlText("delete from people where id = 1;\ndelete from people where id = 2;");
    editor->setSelection(0, 0, 0, 31);
    QSignalSpy done(form.get(), &TSqlForm::runFinished);
    // Key clicks go to the focus widget of the active window; making the form active and focusing
    // the editor lets F8 reach the editor.
    QApplication::setActiveWindow(form.get());
    editor->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    // No row result follows a delete, so the wait is on runFinished alone, with WaitFor's default
    // 20 s.
    ASSERT_TRUE(WaitFor([&] { return done.count() > 0; }));
    EXPECT_EQ(host->Count("select count(*) from people"), 1);
    EXPECT_TRUE(info->toPlainText().startsWith("1 Affected"));
}

// 2500 single-row inserts run as one script. The progress line is refreshed at each 1000 rows, so
// only 1000 and 2000 appear as progress, and the final memo reports 2500.
TEST_P(SqlFormOn, AScriptCountsAffectedRowsOnTheWay) {
    // 2,500 commits without 2,500 journal files and flushes
    host->Exec("pragma journal_mode = memory; pragma synchronous = off");
    QString script;
    for (int i = 0; i < 2500; ++i) script += QString("insert into people (name) values ('n%1');\n").arg(i);
    QStringList seen;
    // Records every distinct first line that starts with "Executing... ", so intermediate progress
    // is caught as it is drawn and not only the final text.
    QObject::connect(info, &QPlainTextEdit::textChanged, [&] {
        QString first = info->toPlainText().section('\n', 0, 0);
        if (first.startsWith("Executing... ") && !seen.contains(first)) seen << first;
    });
    RunAndWait(script);
    EXPECT_EQ(seen, (QStringList{"Executing... 1000 Affected", "Executing... 2000 Affected"}));
    EXPECT_TRUE(info->toPlainText().startsWith("2500 Affected")) << info->toPlainText().toStdString();
}

// CopyResult copies according to the last click. A column header gives that column with its name,
// a row header gives the row's cells separated by tabs with no line ending, a cell gives its own
// text, and the corner button gives everything with the header row. Lines end in "\r\n".
TEST_P(SqlFormOn, CopiesByTheLastClickedPart) {
    RunAndWait("select id, name from people order by id");
    ASSERT_TRUE(ShowsGrid());
    auto* clipboard = QApplication::clipboard();
    // The click lands 5 px inside the section along the header's axis and at mid-depth across it,
    // in viewport coordinates.
    auto click = [&](QHeaderView* header, int section) {
        QPoint at = header->orientation() == Qt::Horizontal
                        ? QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2)
                        : QPoint(header->width() / 2, header->sectionViewportPosition(section) + 5);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    click(grid->horizontalHeader(), 1);
    form->CopyResult();
    EXPECT_EQ(clipboard->text(), "name\r\nalice\r\nbob\r\n");
    click(grid->verticalHeader(), 1);
    form->CopyResult();
    // Row header 1 is the second row, so the copy is id 2 and bob.
    EXPECT_EQ(clipboard->text(), "2\tbob");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    form->CopyResult();
    EXPECT_EQ(clipboard->text(), "alice");
    // findChild returns the first QAbstractButton under the grid, which is taken as the select-all
    // corner button.
    auto* corner = grid->findChild<QAbstractButton*>();
    ASSERT_TRUE(corner);
    corner->click();
    form->CopyResult();
    EXPECT_EQ(clipboard->text(), "id\tname\r\n1\talice\r\n2\tbob\r\n");
}

// The table is filled with n from 1 to 1000000. The first rows must show within 3 s, the model
// holds only one batch when the run ends, and the status still reports the full million.
TEST_P(SqlFormOn, AMillionRowSelectShowsItsFirstRowsAndFetchesAsItScrolls) {
    host->Exec("create table big (n integer, label text);"
               "with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000000) "
               "insert into big select x, 'row ' || x from c");
    QSignalSpy done(form.get(), &TSqlForm::runFinished);
    QElapsedTimer t;
    t.start();
    form->SetTextAndRun("select n, label from big");
    auto& model = form->ResultModel();
    // The wait is on the model's first rows before runFinished, so the time to the first rows is
    // measured on its own.
    ASSERT_TRUE(WaitFor([&] { return model.rowCount() > 0; }));
    const qint64 firstRowsMs = t.elapsed();
    ASSERT_TRUE(WaitFor([&] { return done.count() > 0; }));
    EXPECT_LT(firstRowsMs, 3000);
    EXPECT_EQ(model.rowCount(), TSqlResultModel::kBatch);
    EXPECT_FALSE(model.AtEnd());
    EXPECT_TRUE(Status().startsWith("1000000 record(s)  ")) << Status().toStdString();
    EXPECT_EQ(model.CellText(0, 1), "row 1");

    // Scrolling to the bottom makes the view fetch exactly one more batch. Waiting another 100 ms
    // and finding at most three batches shows that one scroll does not pull in the whole result.
    // With n starting at 1 in insert order, row 2*kBatch-1 holds n = 2*kBatch.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    ASSERT_TRUE(WaitFor([&] { return model.rowCount() == 2 * TSqlResultModel::kBatch; }));
    QTest::qWait(100);
    EXPECT_LE(model.rowCount(), 3 * TSqlResultModel::kBatch);
    EXPECT_EQ(model.CellText(2 * TSqlResultModel::kBatch - 1, 0), QString::number(2 * TSqlResultModel::kBatch));
}

// Each of the 2000 updates scans 200000 rows while matching none, so the script is still running
// when Stop is pressed, and big is left unchanged.
TEST_P(SqlFormOn, StopEndsALongScriptWithinASecond) {
    host->Exec("create table big (n integer);"
               "with recursive c(x) as (select 1 union all select x + 1 from c where x < 200000) insert into big select x from c");
    QString script;
    for (int i = 0; i < 2000; ++i) script += "update big set n = n + 1 where n < 0;\n";
    QSignalSpy done(form.get(), &TSqlForm::runFinished);
    form->SetTextAndRun(script);
    QTest::qWait(300);
    // After 300 ms the run is still going, with Stop enabled and Run disabled.
    ASSERT_TRUE(form->IsRunning());
    EXPECT_TRUE(form->findChild<QAction*>("btnStop")->isEnabled());
    EXPECT_FALSE(form->findChild<QAction*>("btnRun")->isEnabled());
    QElapsedTimer t;
    t.start();
    form->findChild<QAction*>("btnStop")->trigger();
    // The wait allows 5 s so that a slow stop fails the 1 s check below instead of blocking the
    // test.
    ASSERT_TRUE(WaitFor([&] { return done.count() > 0; }, 5000));
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_TRUE(info->toPlainText().contains("Stopped."));
    EXPECT_FALSE(form->findChild<QAction*>("btnStop")->isEnabled());

    // One long statement: SQLite interrupts it; the ODBC driver lets it finish.
    if (GetParam() == Backend::Odbc) return;
    // This recursive count to a billion cannot finish soon, so only an interrupt of the single
    // statement ends it.
    form->SetTextAndRun("with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000000000) "
                        "select count(*) from c");
    QTest::qWait(300);
    ASSERT_TRUE(form->IsRunning());
    t.restart();
    form->Stop();
    // The spy still holds the first run's signal, so the second run's end shows as a count above
    // 1.
    ASSERT_TRUE(WaitFor([&] { return done.count() > 1; }, 5000));
    EXPECT_LT(t.elapsed(), 1000);
    // The user's Stop is no failure: it says so and nothing else.
    EXPECT_TRUE(info->toPlainText().contains("Stopped.")) << info->toPlainText().toStdString();
    EXPECT_FALSE(info->toPlainText().contains("interrupt")) << info->toPlainText().toStdString();
    EXPECT_FALSE(info->toPlainText().contains("failing statement")) << info->toPlainText().toStdString();
    // The connection is usable after the interrupt, and because the updates matched nothing, big
    // still has 200000 rows.
    RunAndWait("select count(*) from big");
    EXPECT_EQ(form->ResultModel().CellText(0, 0), "200000");
}

// The rows of a select of one keyed table are edited in the grid and
// written in one transaction; Rollback drops the changes; Paste is an edit
// too; a commit that cannot find every row writes nothing.
TEST_P(SqlFormOn, EditsRowsOfAKeyedTableAndCommitsThemTogether) {
    // notes declares no primary key, so it is used later for the rowid case.
    host->Exec("create table notes (body text, tag text);"
               "insert into notes values ('first', 'a');insert into notes values ('second', 'b')");
    auto& model = form->ResultModel();
    auto* commit = form->findChild<QAction*>("btnCommit");
    auto* rollback = form->findChild<QAction*>("btnRollback");
    auto* state = form->findChild<QLabel*>("EditState");
    ASSERT_TRUE(commit && rollback && state);
    // The spy exists before the trigger. The first argument of editsWritten is taken as the
    // success flag, and a timeout also yields false.
    auto commitAndWait = [&] {
        QSignalSpy written(form.get(), &TSqlForm::editsWritten);
        commit->trigger();
        EXPECT_TRUE(WaitFor([&] { return written.count() > 0; }, 20000));
        return written.count() > 0 && written.front().front().toBool();
    };
    // Reads the names from the database rather than from the grid model, so the check sees only
    // what Commit actually wrote.
    auto names = [&] {
        TConnectionUse use = host->DestFactory().Use("test");
        TDBQuery q(use.Get());
        q.SetSQL("select name from people order by id");
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) out << QString::fromStdString(q.Field(0).AsString());
        return out;
    };

    RunAndWait("select * from people order by id");
    ASSERT_TRUE(ShowsGrid());
    ASSERT_TRUE(model.IsEditable()) << model.ReadOnlyReason().toStdString();
    EXPECT_TRUE(state->text().startsWith("Editable: people")) << state->text().toStdString();
    // Commit stays disabled until a cell holds an edit.
    EXPECT_FALSE(commit->isEnabled());
    // Typing into a cell, then Rollback: nothing reaches the table.
    ASSERT_TRUE(model.setData(model.index(0, 1), "ann", Qt::EditRole));
    EXPECT_TRUE(commit->isEnabled());
    rollback->trigger();
    // Rollback restores the cell to its fetched value and clears the pending edits.
    EXPECT_EQ(model.index(0, 1).data().toString(), "alice");
    EXPECT_FALSE(model.HasEdits());
    // Two cells of two rows, one of them pasted, written by one Commit.
    model.setData(model.index(0, 1), "ann", Qt::EditRole);
    // The clipboard text pasted into the current cell, row 1 column 1, counts as an edit just like
    // typing.
    QApplication::clipboard()->setText("bert");
    grid->setCurrentIndex(model.index(1, 1));
    form->PasteCell();
    ASSERT_TRUE(commitAndWait()) << Status().toStdString();
    EXPECT_EQ(names(), (QStringList{"ann", "bert"}));
    EXPECT_FALSE(model.HasEdits());
    // After the commit the grid shows the written value, and no edits remain pending.
    EXPECT_EQ(model.index(1, 1).data().toString(), "bert");

    // A row deleted behind the grid's back: the commit fails and the other
    // row's change is not written either.
    model.setData(model.index(0, 1), "anna", Qt::EditRole);
    model.setData(model.index(1, 1), "berta", Qt::EditRole);
    // Row id 2 is removed behind the grid, so the commit cannot find it.
    host->Exec("delete from people where id = 2");
    EXPECT_FALSE(commitAndWait());
    ASSERT_FALSE(prompter.Messages.empty());
    EXPECT_NE(prompter.Messages.back().find("Row 2 was not found in people"), std::string::npos)
        << prompter.Messages.back();
    // Row 1 still reads "ann" and not "anna", so the whole transaction was undone.
    EXPECT_EQ(names(), (QStringList{"ann"}));
    EXPECT_TRUE(model.HasEdits());  // kept, to be corrected or dropped
    // Dropping the kept edits lets the next select start clean.
    rollback->trigger();

    // A table without a primary key is edited by its rowid, kept out of sight.
    RunAndWait("select tag, body from notes where tag = 'b'");
    ASSERT_TRUE(model.IsEditable()) << model.ReadOnlyReason().toStdString();
    // Only the two selected columns are visible, even though the row is located by its rowid.
    EXPECT_EQ(model.columnCount(), 2);
    model.setData(model.index(0, 1), "changed", Qt::EditRole);
    ASSERT_TRUE(commitAndWait()) << Status().toStdString();
    EXPECT_EQ(host->Count("select count(*) from notes where body = 'changed' and tag = 'b'"), 1);
    // Only the row tagged b changed; the row with body 'first' is untouched.
    EXPECT_EQ(host->Count("select count(*) from notes where body = 'first'"), 1);
}

// An aggregate, a join, an expression, a select without the key and a view without a primary key
// each show a grid that cannot be edited. For each case, the EditState label holds the exact
// reason, the cell has no editable flag, and a paste leaves the value unchanged and puts the
// reason in the status.
TEST_P(SqlFormOn, OtherResultsStayReadOnlyAndSayWhy) {
    // The view has no primary key of its own, which gives the last case its reason.
    host->Exec("create view people_view as select * from people");
    struct Case {
        const char* sql;
        const char* reason;
    } cases[] = {
        {"select count(*) from people", "Read-only: only a select of plain columns from one table can be edited."},
        {"select p.name, q.name from people p join people q on p.id = q.id",
         "Read-only: only a select of plain columns from one table can be edited."},
        {"select upper(name) from people", "Read-only: only a select of plain columns from one table can be edited."},
        {"select name from people", "Read-only: the result lacks the key of people (id)."},
        {"select * from people_view", "Read-only: people_view has no primary key."},
    };
    auto& model = form->ResultModel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        RunAndWait(c.sql);
        ASSERT_TRUE(ShowsGrid()) << info->toPlainText().toStdString();
        EXPECT_FALSE(model.IsEditable());
        EXPECT_EQ(form->findChild<QLabel*>("EditState")->text().toStdString(), c.reason);
        // Even the first cell lacks Qt::ItemIsEditable, so the grid offers no in-place editor.
        EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
        // Paste changes nothing and says why.
        const QString before = model.index(0, 0).data().toString();
        QApplication::clipboard()->setText("pasted");
        grid->setCurrentIndex(model.index(0, 0));
        form->PasteCell();
        EXPECT_EQ(model.index(0, 0).data().toString(), before);
        EXPECT_EQ(Status().toStdString(), c.reason);
    }
}

// With two rows, Prior on row 0 and Next on row 1 leave the current row where it is.
TEST_P(SqlFormOn, TheRecordNavigatorMovesTheCurrentRow) {
    RunAndWait("select * from people order by id");
    ASSERT_TRUE(ShowsGrid());
    auto go = [&](const char* name) {
        form->findChild<QAction*>(name)->trigger();
        return grid->currentIndex().row();
    };
    EXPECT_EQ(go("navLast"), 1);
    EXPECT_EQ(go("navPrior"), 0);
    EXPECT_EQ(go("navPrior"), 0);
    EXPECT_EQ(go("navNext"), 1);
    EXPECT_EQ(go("navNext"), 1);
    EXPECT_EQ(go("navFirst"), 0);
}

// Instantiates every SqlFormOn test once for each backend, named by test::BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, SqlFormOn, testing::Values(Backend::Native, Backend::Odbc), test::BackendName);

// This test runs only on the native backend; saving and loading do not depend on the driver.
TEST(SqlForm, SavesLoadsAndRemembersSqlFiles) {
    test::TempHome home;
    TRecordingPrompter prompter;
    TTestHost host(Backend::Native, home.Path("f.db"));
    TSqlForm form(host);
    // An empty editor is not saved (no dialog opens).
    form.findChild<QAction*>("btnSaveSql")->trigger();
    // No message was recorded, so nothing was saved or reported.
    EXPECT_TRUE(prompter.Messages.empty());

    form.SetSqlText("select 1;\n");
    const QString file = QString::fromStdString(home.Path("q.sql"));
    // Saving reports the path through the prompter and puts the file at the front of the recently
    // used list.
    form.SaveFile(file);
    EXPECT_EQ(prompter.Messages, std::vector<std::string>{"Sql File \"" + file.toStdString() + "\" Saved"});
    // A newly built TSqlMruList already lists the saved file first.
    EXPECT_EQ(TSqlMruList().Items().front(), file.toStdString());

    // A second form loads the file, so the text check does not depend on the first form's editor.
    TSqlForm other(host);
    other.LoadFile(file);
    EXPECT_EQ(other.FileName(), file);
    EXPECT_EQ(other.findChild<QsciScintilla*>("SqlEditor")->text(), "select 1;\n");
    // The word-wrap action switches the editor to WrapWord; Clear empties the editor.
    other.findChild<QAction*>("btnWordWrap")->trigger();
    EXPECT_EQ(other.findChild<QsciScintilla*>("SqlEditor")->wrapMode(), QsciScintilla::WrapWord);
    other.findChild<QAction*>("btnClear")->trigger();
    EXPECT_TRUE(other.findChild<QsciScintilla*>("SqlEditor")->text().isEmpty());
}

// Escape and Return each close the message window from its editor. The text stays "select 1", so
// Return does not insert a line break.
TEST(SqlDialogs, EscapeAndEnterCloseThemFromTheirReadOnlyTextAndEachHasAClose) {
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        TSqlMessageForm message;
        message.SetSql("select 1");
        message.show();
        auto* editor = message.findChild<QsciScintilla*>("SqlEditor");
        ASSERT_NE(message.findChild<QPushButton*>("btnClose"), nullptr);
        editor->setFocus();
        QTest::keyClick(editor, key);
        EXPECT_FALSE(message.isVisible()) << key;
        EXPECT_EQ(editor->text(), "select 1");
    }

    test::TempHome home;
    TRecordingPrompter prompter;
    TTestHost host(Backend::Native, home.Path("v.db"));
    host.Exec("create table notes (body text);insert into notes values ('long text')");
    TSqlForm form(host);
    form.show();
    QSignalSpy done(&form, &TSqlForm::runFinished);
    form.SetTextAndRun("select body from notes");
    ASSERT_TRUE(WaitFor([&] { return done.count() > 0; }));
    auto* grid = form.findChild<QTableView*>("ResultGrid");
    // The wait is for the grid's own model to hold the single row before its cell is clicked.
    ASSERT_TRUE(WaitFor([&] { return grid->model()->rowCount() == 1; }));
    // The clicked signal is emitted directly; a cell click opens the TextViewer dialog.
    emit grid->clicked(grid->model()->index(0, 0));
    auto* viewer = form.findChild<QDialog*>("TextViewer");
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->isVisible());
    ASSERT_NE(viewer->findChild<QPushButton*>("btnClose"), nullptr);
    QTest::keyClick(viewer->findChild<QPlainTextEdit*>("TextMemo"), Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());

    // An SQL window inside a dialog (the convert page's View) closes on Escape
    // from its editor too.
    QDialog view;
    // The inner form is owned by view through its parent, and the layout is parented to view.
    auto* inner = new TSqlForm(host, &view);
    (new QVBoxLayout(&view))->addWidget(inner);
    view.show();
    auto* innerEditor = inner->findChild<QsciScintilla*>("SqlEditor");
    innerEditor->setFocus();
    // Escape in the embedded form's editor closes the dialog that contains it.
    QTest::keyClick(innerEditor, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
}

}  // namespace
}  // namespace lw
