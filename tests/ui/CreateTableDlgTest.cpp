// The create-table window's own behaviour: proposed fields, field type mode,
// editing rules, the checks' focus, the SQL view, view-only mode, and a
// CREATE TABLE the database refuses.
#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "db/DBDictionary.h"
#include "db/TableCreator.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/CreateTableDlg.h"

namespace lw {
namespace {

using namespace uitest;

// The fixture builds the window on a host whose database factories all throw std::logic_error, so
// any step that reaches a database surfaces as an exception instead of passing silently; column
// types come from the TDB2TableCreator.
class CreateTableDialog : public testing::Test {
protected:
    // Both widgets are looked up by object name; renaming either in the window leaves these
    // pointers null and every test below crashes on its first use.
    void SetUp() override {
        RegisterAllClasses();
        dlg = std::make_unique<TCreateTableDlg>(host);
        dlg->SetTableCreator(creator);
        grid = dlg->findChild<QTableWidget*>("ColumnGrid");
        fieldType = dlg->findChild<QComboBox*>("cbFieldType");
    }
    // Each row's data type lives in a QComboBox set as the cell widget of the kDataType column,
    // not in a table item; the static_cast relies on that.
    QString Type(int row) const {
        return static_cast<QComboBox*>(grid->cellWidget(row, TCreateTableDlg::kDataType))->currentText();
    }
    // HandleException collects messages in Errors instead of showing anything, so a test can check
    // that no exception reached the host.
    class TNoDatabaseHost : public TDesktopHost {
    public:
        TDBObjectFactory& DestFactory() override { throw std::logic_error("no database"); }
        TDBConvertObjectFactory& DestConvertFactory() override { throw std::logic_error("no database"); }
        TConvertSessionObjectFactory& SessionObjectFactory() override { throw std::logic_error("no database"); }
        std::string AppName() const override { return "Loamwick"; }
        std::string SystemInfo() const override { return ""; }
        void HandleException(const std::string& m) override { Errors.push_back(m); }
        std::vector<std::string> Errors;
    } host;
    // Messages keeps every message the window shows, in order; the tests below read the latest one
    // with back().
    TRecordingPrompter prompter;
    TDB2TableCreator creator;
    std::unique_ptr<TCreateTableDlg> dlg;
    QTableWidget* grid = nullptr;
    QComboBox* fieldType = nullptr;
};

// Proposed fields pass through name and type rules: a repeated name gets a numbered suffix, and an
// empty type becomes varchar(255).
TEST_F(CreateTableDialog, ProposedFieldsAndTheFieldTypeMode) {
    dlg->SetProposedFields({{"First Name", "varchar(50)"}, {"First Name", "integer"}, {"note", ""}});
    dlg->ShowProposedFields();
    ASSERT_EQ(grid->rowCount(), 3);
    // Row 1 repeats row 0's name, so it is upper-cased, its blank turned into an underscore, and
    // suffixed with 001.
    EXPECT_EQ(grid->item(1, TCreateTableDlg::kFieldName)->text(), "FIRST_NAME_001");
    EXPECT_EQ(Type(2), "varchar(255)");
    EXPECT_EQ(fieldType->currentText(), "Auto Detect");
    EXPECT_EQ(dlg->findChild<QTabWidget*>("PageControl")->currentIndex(), 0);
    QStringList modes;
    for (int i = 0; i < fieldType->count(); ++i) modes << fieldType->itemText(i);
    EXPECT_EQ(modes, (QStringList{"Auto Detect", "varchar(255)", "clob"}));

    // A fixed mode overrides the type of every row at once.
    dlg->SetFieldTypeMode("clob");
    for (int r = 0; r < 3; ++r) EXPECT_EQ(Type(r), "clob");
    // Going back to Auto Detect restores each row's proposed type, so the window keeps those apart
    // from the types it shows.
    dlg->SetFieldTypeMode("Auto Detect");
    EXPECT_EQ(Type(0), "varchar(50)");
    EXPECT_EQ(Type(1), "integer");
}

TEST_F(CreateTableDialog, EditingRulesAndTheChecksFocus) {
    dlg->SetProposedFields({{"ID", "integer"}, {"BODY", "clob"}});
    dlg->ShowProposedFields();
    // The blank becomes an underscore, the parentheses are dropped and the rest is upper-cased:
    // "my table (2019)" gives MY_TABLE_2019.
    dlg->SetTableName("my table (2019)");
    EXPECT_EQ(dlg->EnteredTableName(), "MY_TABLE_2019");

    // Unticking "Not Null" also unticks the key and the identity.
    grid->item(0, TCreateTableDlg::kNotNull)->setCheckState(Qt::Checked);
    // Key and identity are ticked only after Not Null, so unticking Not Null has both to clear.
    grid->item(0, TCreateTableDlg::kPrimaryKey)->setCheckState(Qt::Checked);
    grid->item(0, TCreateTableDlg::kAutoIncrement)->setCheckState(Qt::Checked);
    grid->item(0, TCreateTableDlg::kNotNull)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(grid->item(0, TCreateTableDlg::kPrimaryKey)->checkState(), Qt::Unchecked);
    EXPECT_EQ(grid->item(0, TCreateTableDlg::kAutoIncrement)->checkState(), Qt::Unchecked);

    // A primary key on a clob column fails the checks run by OK, and focus moves to the offending
    // cell: row 1, key column.
    grid->item(1, TCreateTableDlg::kPrimaryKey)->setCheckState(Qt::Checked);
    dlg->findChild<QPushButton*>("btnOK")->click();
    EXPECT_EQ(prompter.Messages.back(), "can not set primary key to data type clob");
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), static_cast<int>(TCreateTableDlg::kPrimaryKey));

    // Inserting after the selected row, deleting it again, and the message without a selection.
    grid->setCurrentCell(0, 0);
    // With row 0 current, the new row is inserted at 1 with an empty name and the default
    // varchar(255).
    dlg->findChild<QPushButton*>("btnInsertColumn")->click();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(1, TCreateTableDlg::kFieldName)->text(), "");
    EXPECT_EQ(Type(1), "varchar(255)");
    dlg->findChild<QPushButton*>("btnDeleteColumn")->click();
    EXPECT_EQ(grid->rowCount(), 2);
    // With no current cell, delete has no row to remove and asks for a selection instead.
    grid->setCurrentCell(-1, -1);
    dlg->findChild<QPushButton*>("btnDeleteColumn")->click();
    EXPECT_EQ(prompter.Messages.back(), "Please select the COLUMN you want to delete.");
}

// ID's three flags show up in the SQL below as not null, identity and primary key. View-only mode
// hides the editing buttons.
TEST_F(CreateTableDialog, SqlViewAndViewOnlyMode) {
    TTableInfo info("", "T");
    info.AddColumn("ID", "integer", true, true, true);
    info.AddColumn("NAME", "varchar(255)");
    info.AddIndex("IX", "name", false);
    dlg->SetViewOnly(true);
    dlg->ShowTableInfo(info);
    EXPECT_TRUE(dlg->findChild<QPushButton*>("btnInsertColumn")->isHidden());
    auto* indexes = dlg->findChild<QTableWidget*>("IndexGrid");
    ASSERT_EQ(indexes->rowCount(), 1);
    // The index was given on "name", but its column is listed as NAME, and a unique flag of false
    // shows as NON_UNIQUE.
    EXPECT_EQ(indexes->item(0, TCreateTableDlg::kIndexColumns)->text(), "NAME");
    EXPECT_EQ(static_cast<QComboBox*>(indexes->cellWidget(0, TCreateTableDlg::kIndexType))->currentText(), "NON_UNIQUE");

    dlg->ViewSql();
    EXPECT_EQ(dlg->findChild<QToolButton*>("btnView")->text(), "View SQL");
    // The SQL is compared byte for byte, CRLF line ends and the double blank before "generated"
    // included.
    EXPECT_EQ(dlg->findChild<QsciScintilla*>("SqlEditor")->text().toStdString(),
              "create table \"T\" (\r\n"
              "\"ID\" integer not null  generated by default as identity (start with 1 increment by 1),\r\n"
              "\"NAME\" varchar(255),\r\n"
              "CONSTRAINT pk_T PRIMARY KEY(\"ID\")\r\n)\r\n"
              "create index IX_T on \"T\" (\"NAME\")\r\n");
    dlg->ViewForm();
    EXPECT_EQ(dlg->findChild<QStackedWidget*>("Panels")->currentWidget()->objectName(), "PageControl");

    // OK in view-only mode closes without a check.
    dlg->SetTableName("");
    dlg->show();
    dlg->findChild<QPushButton*>("btnOK")->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(prompter.Messages.empty());
}

// A CREATE TABLE the database refuses is no defect of the program: the
// database's own words (or, for a database that takes no writes, a plain
// sentence) in an error box, never the error-report window; the window stays
// open for corrections.
TEST(CreateTableDialogOnDatabase, ARefusedCreateKeepsTheWindowOpenAndSaysWhy) {
    // setup prepares the database, table is the name to create, and message is a piece the shown
    // message must contain.
    struct Case {
        const char* setup;
        const char* table;
        const char* message;
    } cases[] = {
        {"create table taken (a integer)", "taken", "already exists"},
        {"pragma query_only = on", "fresh", "The database is read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Each case gets its own home and database file, so the first case's table cannot affect
        // the second.
        test::TempHome home;
        TRecordingPrompter prompter;
        TTestHost host(Backend::Native, home.Path("r.db"));
        host.Exec(c.setup);
        // The creator matches the destination's database type and runs its CREATE through that
        // connection's executor.
        auto creator = TDBObjectFactory::CreateTableCreator(host.DestFactory().GetDBType());
        creator->SetExecutor(host.DestFactory().GetSqlExecutor());
        TCreateTableDlg dlg(host);
        dlg.Setup(*host.DestFactory().GetDBDictionary(), *creator, c.table, {{"a", "INTEGER"}}, "");
        dlg.show();
        dlg.findChild<QPushButton*>("btnOK")->click();
        // The streamed front() is evaluated only when the expectation fails, that is, when Errors
        // is not empty.
        EXPECT_TRUE(host.Errors.empty()) << host.Errors.front();
        ASSERT_EQ(prompter.Messages.size(), 1u);
        EXPECT_NE(prompter.Messages[0].find(c.message), std::string::npos) << prompter.Messages[0];
        EXPECT_TRUE(dlg.isVisible());
        // The refused create leaves the window open and without a result, and the entered name is
        // kept for correction.
        EXPECT_FALSE(dlg.Result());
        EXPECT_EQ(dlg.EnteredTableName(), c.table);
    }
}

}  // namespace
}  // namespace lw
