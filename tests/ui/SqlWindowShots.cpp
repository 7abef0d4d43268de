// Renders the SQL window, the "Sql Message" window, the object browser and
// the create-table window with sample data into PNG files (not a test).
// Usage: sql_window_shots OUTPUT_FOLDER   (run under Xvfb by scripts/sql-window-shots)
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "db/TableCreator.h"
#include "main/ClassInit.h"
#include "sessions/DesktopHost.h"
#include "tests/ui/SqliteDesktopHost.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBObjectView.h"
#include "ui/SqlForm.h"
#include "ui/SqlResultModel.h"
#include "ui/SqlMessageForm.h"
#include "ui/Geometry.h"
#include "ui/Screenshots.h"

namespace {

using TShotHost = lw::uitest::TSqliteDesktopHost;

// Processes events for ms milliseconds, 300 by default, in slices of up to 20 ms, so pending
// layouts, paints and queued signals finish before a grab. Unlike a wait on a condition, it always
// runs the full time.
void Settle(int ms = 300) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Settles first so the grab shows the final state. A failed write is printed to stderr with the
// path; the exit status is not affected.
void Save(QWidget* w, const QString& file) {
    Settle();
    if (!lw::GrabFramed(w).save(file)) std::fprintf(stderr, "can not write %s\n", qPrintable(file));
    else std::printf("%s\n", qPrintable(file));
}

}  // namespace

// Exits with code 2 when no output folder is given.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sql_window_shots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // mkdtemp replaces the Xs in place, so the template must be a writable array. HOME and the XDG
    // folders are pointed inside the new folder so that settings written by the windows stay
    // there.
    char tmpl[] = "/tmp/lw-shots-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    // The environment is set before QApplication and any window exist, so their settings paths
    // resolve inside the temporary folder.
    QApplication app(argc, argv);
    lw::KeepWindowsOnScreen();
    lw::RegisterAllClasses();
    TShotHost host(dir + "/library.db");
    // Sets up books with a unique index on title, authors keyed by name, and a view of books over
    // 400 pages; the unique index is what the error shot relies on.
    host.DestFactory().GetSqlExecutor()->Execute(
        "create table books (id integer primary key, title varchar(200) not null, author varchar(120), "
        "published date, pages integer, price decimal(10,2));"
        "create unique index ix_books_title on books (title);"
        "create table authors (name varchar(120) primary key, born integer, country varchar(60));"
        "create view v_long_books as select title, pages from books where pages > 400;"
        "insert into books values (1, 'The Name of the Rose', 'Umberto Eco', '1980-09-01', 512, 14.90);"
        "insert into books values (2, 'Invisible Cities', 'Italo Calvino', '1972-11-01', 165, 11.50);"
        "insert into books values (3, 'The Master and Margarita', 'Mikhail Bulgakov', '1967-01-01', 412, 12.00);"
        "insert into books values (4, 'Pedro Paramo', 'Juan Rulfo', '1955-03-19', 124, 9.80);"
        "insert into books values (5, 'Things Fall Apart', 'Chinua Achebe', '1958-06-17', 209, 10.40);"
        "insert into books values (6, 'Hopscotch', 'Julio Cortazar', '1963-06-28', 576, 16.20);"
        "insert into books values (7, 'The Tale of Genji', 'Murasaki Shikibu', '1021-01-01', 1360, 24.00);"
        "insert into books values (8, 'Season of Migration to the North', 'Tayeb Salih', '1966-01-01', 169, 11.00);"
        "insert into authors values ('Umberto Eco', 1932, 'Italy');"
        "insert into authors values ('Italo Calvino', 1923, 'Italy')");

    // The SQL window with a result.
    lw::TSqlForm sql(host);
    sql.resize(1280, 800);
    sql.show();
    bool done = false;
    // runFinished sets done. The loop below settles in 50 ms steps until it is set, with no time
    // limit.
    QObject::connect(&sql, &lw::TSqlForm::runFinished, [&] { done = true; });
    sql.SetTextAndRun("-- Books with more than 150 pages, longest first\n"
                      "select id, title, author, published, pages, price\n  from books\n where pages > 150\n"
                      " order by pages desc");
    while (!done) Settle(50);
    Save(&sql, out + "/sql-window.png");
    // A changed cell, marked until Commit writes it.
    sql.ResultModel().setData(sql.ResultModel().index(0, 5), "19.5", Qt::EditRole);
    Settle(50);
    Save(&sql, out + "/sql-window-edit.png");
    sql.RollbackEdits();

    // A script with an error: the failing statement is selected and its position shown.
    done = false;
    // The update runs first. The insert reuses the title 'Hopscotch', which row 6 already has, so
    // it fails on ix_books_title and the delete never runs.
    sql.SetTextAndRun("DEFINE tab = books\nupdate &&tab set price = price * 1.1 where pages > 400;\n"
                      "insert into &&tab (id, title) values (9, 'Hopscotch');\n"
                      "delete from &&tab where id = 9;");
    while (!done) Settle(50);
    Save(&sql, out + "/sql-window-error.png");

    // The object browser beside an SQL window, as the main window shows them.
    QWidget frame;
    // The splitter gives 330 px to the object browser and 950 px to the SQL window.
    frame.resize(1280, 800);
    auto* layout = new QHBoxLayout(&frame);
    auto* split = new QSplitter(&frame);
    auto* view = new lw::TDBObjectView(host, split);
    auto* data = new lw::TSqlForm(host, split);
    split->addWidget(view);
    split->addWidget(data);
    split->setSizes({330, 950});
    layout->addWidget(split);
    frame.show();
    // Fill is followed by WaitIdle before the tree is read. The first child of the first top-level
    // item is used as tables, and after its first child is expanded, WaitIdle runs again so that
    // child's children exist before they are expanded.
    view->Fill();
    view->WaitIdle();
    auto* tree = view->findChild<QTreeWidget*>("ObjectTree");
    auto* tables = tree->topLevelItem(0)->child(0);
    tables->child(0)->setExpanded(true);
    view->WaitIdle();
    for (int i = 0; i < tables->child(0)->childCount(); ++i) tables->child(0)->child(i)->setExpanded(true);
    tree->setCurrentItem(tables->child(0));
    done = false;
    // The second form gets its own connection to the same done flag.
    QObject::connect(data, &lw::TSqlForm::runFinished, [&] { done = true; });
    data->SetTextAndRun("select * from \"books\"");
    while (!done) Settle(50);
    Save(&frame, out + "/object-browser.png");

    // The create-table window with a designed table.
    auto creator = lw::TDBObjectFactory::CreateTableCreator(host.DestFactory().GetDBType());
    lw::TCreateTableDlg dlg(host);
    // The table loans is designed with six columns. Row 0 is then marked not null and primary key,
    // row 1 not null, and row 3 is given a default.
    dlg.Setup(*host.DestFactory().GetDBDictionary(), *creator, "loans",
              {{"id", "INTEGER"}, {"book id", "INTEGER"}, {"borrower", "varchar(255)"}, {"lent on", "DATE"},
               {"returned on", "DATE"}, {"note", "TEXT"}},
              "");
    auto* grid = dlg.findChild<QTableWidget*>("ColumnGrid");
    grid->item(0, lw::TCreateTableDlg::kNotNull)->setCheckState(Qt::Checked);
    grid->item(0, lw::TCreateTableDlg::kPrimaryKey)->setCheckState(Qt::Checked);
    grid->item(1, lw::TCreateTableDlg::kNotNull)->setCheckState(Qt::Checked);
    grid->item(3, lw::TCreateTableDlg::kDefault)->setText("2026-01-01");
    dlg.show();
    Save(&dlg, out + "/create-table.png");
    // ViewSql puts the generated statement in view for the second shot.
    dlg.ViewSql();
    Save(&dlg, out + "/create-table-sql.png");

    // The "Sql Message" window after a table was created.
    lw::TSqlMessageForm message;
    message.SetResultText("Table created.");
    // The message window shows the SQL text taken from the create-table dialog's editor.
    message.SetSql(dlg.findChild<QsciScintilla*>("SqlEditor")->text());
    message.show();
    Save(&message, out + "/sql-message.png");

    // The overload that takes an error code keeps a failed removal from throwing, and main returns
    // 0 either way.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
