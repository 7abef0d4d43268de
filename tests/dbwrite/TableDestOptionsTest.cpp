// The table destination options: their keys in the session file, the
// "DestFields" format with its fallbacks, the structure prepared from a real
// SQLite table, and the writer chosen for each item.
#include <gtest/gtest.h>

#include <memory>

#include "base/Error.h"
#include "base/IniFile.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/DBQuery.h"
#include "dbwrite/DBConvertObjectFactory.h"
#include "dbwrite/SqlWriter.h"
#include "dbwrite/TableDestOptions.h"
#include "tests/dbwrite/DbWriteTestUtil.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

// Each test gets a fresh SQLite file holding a people table (id, name, born), created over the
// same connection the convert factory uses. PrepareConvert can therefore read real column names
// from it.
class TableDestOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::RegisterWriteTestClasses();
        dbFile_ = dir_.File("dest.db");
        // The "DB2" given here does not decide the writer: after logging on with dbtype=SQLite, a
        // later test expects TSqliteWriter.
        dbObjects_ = std::make_unique<TDBObjectFactory>("DB2");
        dbObjects_->GetDBLogon()->LogonFromParams({"dbtype=SQLite", "database=" + dbFile_});
        convertObjects_ = std::make_unique<TDBConvertObjectFactory>(dbObjects_->UnlockedConnection());
        TDBQuery q(dbObjects_->UnlockedConnection());
        q.SetSQL("create table people (id integer primary key, name varchar(50), born date)");
        q.Execute();
    }

    // Each call returns separate options over the shared factories, so a copy loaded from a file
    // can be compared with the one that saved it.
    std::unique_ptr<TTableDestOptions> NewOptions() {
        return std::make_unique<TTableDestOptions>(dbObjects_.get(), convertObjects_.get());
    }

    // Every call overwrites s.rif with a [Load] section followed by the given body, then returns
    // its path.
    std::string Session(const std::string& body) {
        std::string path = dir_.File("s.rif");
        test::WriteBytes(path, "[Load]\n" + body);
        return path;
    }

    test::TempDir dir_;
    std::string dbFile_;
    std::unique_ptr<TDBObjectFactory> dbObjects_;
    std::unique_ptr<TDBConvertObjectFactory> convertObjects_;
};

TEST_F(TableDestOptionsTest, SavesEveryKeyAndLoadsThemBack) {
    auto o = NewOptions();
    o->TableOptions().Table = "people";
    // Items are saved in the order they were added, each as name;type;format;null-if, and the
    // items are joined with "|". The type stays empty here, which gives "id;;;".
    o->AddItemWithFormat("id", "", "", false);
    o->AddItemWithFormat("born", "yyyy-mm-dd", "none", false);
    TIniFile file(dir_.File("saved.rif"));
    o->SaveToFile(file, "Load");
    // A load type never set is saved as Replace, without an update key.
    EXPECT_EQ(test::ReadBytes(file.FileName()),
              "[Load]\nDestSchema=\nDestTable=people\nLoadType=1\nSaveToSqlFile=\nSqlToSqlEncoding=\n"
              "DestFields=id;;;|born;;yyyy-mm-dd;none\n");
    // A fresh object loads the file, so IsEqual checks that every saved key reads back and not
    // merely what stayed in memory.
    auto loaded = NewOptions();
    loaded->LoadFromFile(file, "Load");
    EXPECT_EQ(loaded->TableOptions().LoadType, "Replace");
    EXPECT_TRUE(loaded->IsEqual(*o));

    // The second save goes into the same file, and the update key now round-trips along with the
    // load type.
    o->TableOptions().LoadType = "Upsert";
    o->TableOptions().UpdateKey = "id";
    o->SaveToFile(file, "Load");
    loaded->LoadFromFile(file, "Load");
    EXPECT_EQ(loaded->TableOptions().UpdateKey, "id");
    EXPECT_TRUE(loaded->IsEqual(*o));
}

// One session layout per case: the section body, the field names it should yield, and the format
// and null-if expected for BORN.
struct FieldsCase {
    const char* what;
    std::string body;
    std::vector<std::string> fields;
    std::string bornFormat;
    std::string bornNullIf;
};

TEST_F(TableDestOptionsTest, LoadsOldAndNewFieldLayouts) {
    // The cases cover new keys (DestTable, DestFields), old keys (Table, Fields) and a comma
    // separator. In the last case BORN has three parts, and the expected empty format with null-if
    // "x" shows that the third part is taken as the null-if.
    const FieldsCase cases[] = {
        {"new keys", "DestTable=people\nLoadType=2\nUpdateKey=ID\nDestFields=ID;integer;;|BORN;date;yyyy-mm-dd;x\n",
         {"ID", "BORN"}, "yyyy-mm-dd", "x"},
        {"old keys", "Table=people\nFields=ID;integer;;|BORN;date;yyyy-mm-dd;x\n", {"ID", "BORN"}, "yyyy-mm-dd", "x"},
        {"comma separator", "DestTable=people\nDestFields=ID,integer,, |BORN,date,x\n", {"ID", "BORN"}, "", "x"},
    };
    for (const auto& c : cases) {
        auto o = NewOptions();
        o->LoadFromFile(TIniFile(Session(c.body)), "Load");
        EXPECT_EQ(o->TableOptions().Table, "people") << c.what;
        EXPECT_EQ(o->FieldNames, c.fields) << c.what;
        EXPECT_EQ(o->DateFormats.Value("BORN"), c.bornFormat) << c.what;
        EXPECT_EQ(o->NullIfs.Value("BORN"), c.bornNullIf) << c.what;
    }
    auto o = NewOptions();
    // A body with no table still sets the load type. The numbers seen here are 0 for Append, 1 for
    // Replace and 2 for Update.
    o->LoadFromFile(TIniFile(Session("LoadType=2\nUpdateKey=ID\n")), "Load");
    EXPECT_EQ(o->TableOptions().LoadType, "Update");
    EXPECT_EQ(o->TableOptions().UpdateKey, "ID");
    // An unknown load type is refused rather than run as another one.
    EXPECT_THROW(o->LoadFromFile(TIniFile(Session("LoadType=7\n")), "Load"), Error);
}

// An item needs at least three parts. "ID;integer" has only two, so loading stops with a fixed
// message.
TEST_F(TableDestOptionsTest, ItemOfTwoPartsIsAParseError) {
    auto o = NewOptions();
    try {
        o->LoadFromFile(TIniFile(Session("DestFields=ID;integer\n")), "Load");
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "TTableDestOptions.LoadFromFile, Parse Fields Error.");
    }
}

// With LoadType=0 and no DestFields, the selected fields come from the table in its own column
// order. The writer is then the one for the logged-on database.
TEST_F(TableDestOptionsTest, AfterLoadReadsTheTableAndChoosesTheWriter) {
    auto o = NewOptions();
    o->LoadFromFile(TIniFile(Session("DestTable=people\nLoadType=0\n")), "Load");
    o->PrepareConvert();
    EXPECT_EQ(o->TableStruct().SelectedFields, (std::vector<std::string>{"id", "name", "born"}));
    EXPECT_EQ(o->TableStruct().LoadType, "Append");
    ASSERT_NE(o->DataWriter(), nullptr);
    EXPECT_STREQ(o->DataWriter()->ClassName(), "TSqliteWriter");
    EXPECT_EQ(o->DestDesc(), "DB: " + dbObjects_->GetDBLogon()->ConnectionDesc() + ", Table: people");

    // Loading again into the same options is enough to switch. DestFields sets the field order
    // (name before id), and SaveToSqlFile replaces the database writer with the SQL file writer on
    // the next PrepareConvert.
    o->LoadFromFile(TIniFile(Session("DestTable=people\nDestFields=name;;;|id;;;\nSaveToSqlFile=" +
                                     dir_.File("out.sql") + "\n")),
                    "Load");
    o->PrepareConvert();
    EXPECT_EQ(o->TableStruct().SelectedFields, (std::vector<std::string>{"name", "id"}));
    EXPECT_STREQ(o->DataWriter()->ClassName(), "TSqlWriter");
    EXPECT_EQ(o->DataWriter()->WriterDesc(), "To File: " + dir_.File("out.sql"));
}

// The exception is caught as std::exception, so any type passes as long as its message names the
// missing table.
TEST_F(TableDestOptionsTest, MissingTableStopsTheItemWithTheDatabasesMessage) {
    auto o = NewOptions();
    o->LoadFromFile(TIniFile(Session("DestTable=nosuchtable\n")), "Load");
    try {
        o->PrepareConvert();
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("nosuchtable"), std::string::npos) << e.what();
    }
}

// With nothing loaded, PrepareConvert still succeeds and creates a writer with no fields. The
// failure only shows when that writer's BeforeWork runs.
TEST_F(TableDestOptionsTest, EmptyTableNameWritesWithNoFields) {
    auto o = NewOptions();
    o->PrepareConvert();
    EXPECT_TRUE(o->TableStruct().SelectedFields.empty());
    try {
        o->DataWriter()->BeforeWork();
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "FieldNames is not init.");
    }
}

}  // namespace
}  // namespace lw
