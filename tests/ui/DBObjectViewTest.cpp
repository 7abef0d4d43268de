// The object browser and the create-table window on real SQLite databases.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <atomic>
#include <thread>

#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBObjectView.h"
#include "ui/SqlMessageForm.h"

namespace lw {
namespace {

using namespace uitest;

// Returns the texts of the item's direct children in tree order; a null item gives an empty list.
QStringList Children(QTreeWidgetItem* item) {
    QStringList names;
    for (int i = 0; item && i < item->childCount(); ++i) names << item->child(i)->text(0);
    return names;
}

// Every test runs once per backend on a file database holding two tables, a unique index on
// people.name and a view. The view is shown, so the isVisible checks reflect the window's real
// state.
class ObjectViewOn : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        host = std::make_unique<TTestHost>(GetParam(), home.Path("o.db"));
        // One Exec call runs the four statements, separated by semicolons.
        host->Exec("create table people (id integer primary key, name varchar(20) not null);"
                   "create unique index ix_name on people (name);"
                   "create table orders (n integer);"
                   "create view v_people as select name from people");
        view = std::make_unique<TDBObjectView>(*host);
        view->resize(300, 500);
        view->show();
        tree = view->findChild<QTreeWidget*>("ObjectTree");
        // The ASSERT stops the test here if the tree's object name changes, before any test uses a
        // null tree.
        ASSERT_TRUE(tree);
    }
    // Searches only the children of the first top-level item, the database node; before Fill there
    // is none and the result is null.
    QTreeWidgetItem* Folder(const QString& name) {
        auto* root = tree->topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->text(0) == name) return root->child(i);
        return nullptr;
    }
    // Null when the folder is missing or holds no child with that text, which lets tests check
    // that a node is gone.
    QTreeWidgetItem* Node(const QString& folder, const QString& name) {
        auto* f = Folder(folder);
        for (int i = 0; f && i < f->childCount(); ++i)
            if (f->child(i)->text(0) == name) return f->child(i);
        return nullptr;
    }
    // Menu actions are found by object name, so a renamed action gives null here.
    QAction* Item(const char* name) { return view->findChild<QAction*>(name); }

    test::TempHome home;
    TRecordingPrompter prompter;
    std::unique_ptr<TTestHost> host;
    std::unique_ptr<TDBObjectView> view;
    QTreeWidget* tree = nullptr;
};

// Before Fill the actions are hidden and the tree is empty. Fill loads in the background, so every
// check on its results follows WaitIdle.
TEST_P(ObjectViewOn, FillsTheTreeAndEnablesByTheSelection) {
    for (const char* name : {"miRefresh", "miCreateTable", "miDropTable", "miViewTableStruct", "miViewTableData"})
        EXPECT_FALSE(Item(name)->isVisible()) << name;
    EXPECT_EQ(tree->topLevelItemCount(), 0);

    view->Fill();
    view->WaitIdle();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "o.db");
    EXPECT_EQ(Children(tree->topLevelItem(0)), (QStringList{"Tables", "Views"}));
    // Tables are listed in creation order (people before orders), not sorted by name.
    EXPECT_EQ(Children(Folder("Tables")), (QStringList{"people", "orders"}));
    EXPECT_EQ(Children(Folder("Views")), (QStringList{"v_people"}));
    EXPECT_TRUE(view->findChild<QLabel*>("lblSchema")->isHidden());  // SQLite has no schemas
    // Separators have no text, so they are skipped to compare only the command order.
    QStringList order;
    for (auto* a : view->PopupMenu()->actions())
        if (!a->isSeparator()) order << a->text();
    EXPECT_EQ(order, (QStringList{"Refresh", "Create Table", "Drop Table", "View Table Struct", "View Table Data"}));
    EXPECT_EQ(Item("miCreateTable")->toolTip(), "Create New Table");

    // A view cannot be dropped or shown as a structure, and SelectedTable stays empty for it; View
    // Table Data still works and sends the view's name as the signal's second argument.
    tree->setCurrentItem(Node("Views", "v_people"));
    EXPECT_FALSE(Item("miDropTable")->isEnabled());
    EXPECT_FALSE(Item("miViewTableStruct")->isEnabled());
    EXPECT_EQ(view->SelectedTable(), "");
    QSignalSpy open(view.get(), &TDBObjectView::openTableRequested);
    Item("miViewTableData")->trigger();
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open[0][1].toString(), "v_people");

    // Selecting a table also sets the dictionary's CurrentTable.
    tree->setCurrentItem(Node("Tables", "people"));
    EXPECT_TRUE(Item("miDropTable")->isEnabled());
    EXPECT_EQ(host->DestFactory().GetDBDictionary()->CurrentTable, "people");

    // A table opens to its columns, key and indexes.
    Node("Tables", "people")->setExpanded(true);
    view->WaitIdle();
    auto* people = Node("Tables", "people");
    EXPECT_EQ(Children(people), (QStringList{"Columns", "Primary Key", "Indexes"}));
    const QStringList columns = Children(people->child(0));
    ASSERT_EQ(columns.size(), 2);
    // Only id's prefix is checked, since the text after the name is not fixed by this test.
    EXPECT_TRUE(columns[0].startsWith("id ")) << columns[0].toStdString();
    EXPECT_EQ(columns[1], "name varchar(20) not null");
    EXPECT_EQ(Children(people->child(1)), (QStringList{"id"}));
    EXPECT_TRUE(Children(people->child(2)).contains("ix_name (name) UNIQUE"));

    // Double-clicking a folder asks for a table or view.
    emit tree->itemDoubleClicked(Folder("Tables"), 0);
    EXPECT_EQ(prompter.Messages, std::vector<std::string>{"Please select a table or view."});

    // Clear empties the tree and disables Refresh again.
    view->Clear();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_FALSE(Item("miRefresh")->isEnabled());
}

TEST_P(ObjectViewOn, DropsATableOnlyAfterConfirmation) {
    view->Fill();
    view->WaitIdle();
    EXPECT_FALSE(Item("miDropTable")->isEnabled());
    // With no table selected, both commands show a message instead of acting, one message each.
    view->DropTable();
    view->ViewTableStruct();
    EXPECT_EQ(prompter.Messages, (std::vector<std::string>{"Please select a table.", "Please select a table."}));

    tree->setCurrentItem(Node("Tables", "orders"));
    // Answer false rejects the confirmation: the question names the table, and the table stays.
    prompter.Answer = false;
    Item("miDropTable")->trigger();
    EXPECT_EQ(prompter.Questions, std::vector<std::string>{"Drop table orders?"});
    EXPECT_TRUE(Node("Tables", "orders"));

    prompter.Answer = true;
    tree->setCurrentItem(Node("Tables", "orders"));
    // The drop runs in the background; only after WaitIdle is the node gone and the catalogue row
    // removed.
    Item("miDropTable")->trigger();
    view->WaitIdle();
    EXPECT_FALSE(Node("Tables", "orders"));
    EXPECT_EQ(host->Count("select count(*) from sqlite_master where name = 'orders'"), 0);
    EXPECT_TRUE(host->Errors.empty());
}

TEST_P(ObjectViewOn, CreatesATableThroughTheDialog) {
    view->Fill();
    view->WaitIdle();
    // Expect registers handlers for modal windows by object name. The create window is handled
    // first, then the confirmation, and Done reports that both handlers ran.
    TModalDriver driver;
    QString created;
    driver.Expect("CreateTableDlg", [&](QWidget* w) {
        auto* dlg = static_cast<TCreateTableDlg*>(w);
        dlg->findChild<QLineEdit*>("edTableName")->setText("new things");
        // A name with a blank is refused first.
        dlg->findChild<QPushButton*>("btnOK")->click();
        dlg->findChild<QLineEdit*>("edTableName")->setText("things");
        for (int i = 0; i < 2; ++i) dlg->findChild<QPushButton*>("btnInsertColumn")->click();
        auto* grid = dlg->findChild<QTableWidget*>("ColumnGrid");
        grid->item(0, TCreateTableDlg::kFieldName)->setText("id");
        static_cast<QComboBox*>(grid->cellWidget(0, TCreateTableDlg::kDataType))->setCurrentText("INTEGER");
        grid->item(0, TCreateTableDlg::kPrimaryKey)->setCheckState(Qt::Checked);
        grid->item(1, TCreateTableDlg::kFieldName)->setText("label");
        // Only row 0 is keyed; row 1 keeps its default type.
        dlg->findChild<QPushButton*>("btnOK")->click();
    });
    driver.Expect("SqlMessageForm", [&](QWidget* w) {
        created = w->findChild<QLabel*>("lblMessage")->text();
        static_cast<QDialog*>(w)->accept();
    });
    Item("miCreateTable")->trigger();
    view->WaitIdle();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(created, "Table created.");
    EXPECT_EQ(prompter.Messages, std::vector<std::string>{"Table Name can not contain char \"    \"."});
    EXPECT_TRUE(Node("Tables", "things"));
    // The insert gives no id, so an id of 1 shows that the key column was created and gets a value
    // of its own.
    host->Exec("insert into things (label) values ('x')");
    EXPECT_EQ(host->Count("select id from things"), 1);
}

// While another party (an import) holds the connection, Fill returns at
// once: the window shows its folders and keeps answering, and the lists
// arrive when the connection is free again.
TEST_P(ObjectViewOn, KeepsAnsweringWhileTheConnectionIsHeld) {
    // held and release form a handshake: the worker takes the connection under the name "import"
    // and keeps it until release; the main thread waits for held, so Fill surely finds the
    // connection taken.
    std::atomic<bool> held{false}, release{false};
    std::thread import([&] {
        TConnectionUse use = host->DestFactory().Use("import");
        held = true;
        while (!release) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    // Fill returns at once with the folders but no lists, because it cannot use the connection
    // yet.
    view->Fill();
    EXPECT_EQ(Children(tree->topLevelItem(0)), (QStringList{"Tables", "Views"}));
    EXPECT_TRUE(Children(Folder("Tables")).isEmpty());
    // The GUI thread still handles events: a queued call runs.
    bool answered = false;
    // answered turns true only when the event loop dispatches the queued call, which shows the GUI
    // thread is not blocked.
    QMetaObject::invokeMethod(view.get(), [&] { answered = true; }, Qt::QueuedConnection);
    test::WaitUntil([&] { return answered; });
    EXPECT_TRUE(answered);
    // The lock still names "import" as holder, so the empty lists come from the held connection
    // and not from a finished load.
    EXPECT_EQ(TConnectionLock::Holder(&host->DestFactory().Settings()), "import");
    // The worker must let go and be joined before WaitIdle, or the lists would never arrive.
    release = true;
    import.join();
    view->WaitIdle();
    EXPECT_EQ(Children(Folder("Tables")), (QStringList{"people", "orders"}));
    EXPECT_EQ(Children(Folder("Views")), (QStringList{"v_people"}));
}

// One suite per backend; test::BackendName gives each instance its name.
INSTANTIATE_TEST_SUITE_P(Backends, ObjectViewOn, testing::Values(Backend::Native, Backend::Odbc), test::BackendName);

}  // namespace
}  // namespace lw
