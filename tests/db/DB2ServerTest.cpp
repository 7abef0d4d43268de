// Against a real DB2 server, when one is named: LOAMWICK_DB2_CONNECTION holds
// an ODBC connection text for IBM's CLI driver (for example
// "DRIVER=/opt/clidriver/lib/libdb2o.so;DATABASE=SAMPLE;HOSTNAME=h;PORT=50000;
// PROTOCOL=TCPIP;UID=u;PWD=p;"). Skipped otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "db/ClassInit.h"
#include "db/DBConnection.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBQuery.h"
#include "db/SqlExecutor.h"
#include "db/TableCreator.h"
#include "DbTestUtil.h"

namespace lw {
namespace {

// Connects through the "DB2" provider with the text from the environment. The helper's ping query
// must return a row, and the dictionary must report a default schema and a non-empty schema list.
TEST(DB2Server, PingCatalogueAndTableCreation) {
    const char* text = std::getenv("LOAMWICK_DB2_CONNECTION");
    if (!text || !*text) GTEST_SKIP() << "no DB2 server: set LOAMWICK_DB2_CONNECTION to an ODBC connection text";
    test::TempHome home;
    RegisterDBClasses();
    TDBConnection c;
    c.SetProviderName("DB2");
    c.SetOption("ConnectionString", text);
    c.Connect();

    TDBQuery ping(&c);
    ping.SetSQL(TDB2DBHelper().GetPingSql());
    ping.Open();
    EXPECT_FALSE(ping.Eof());

    TDB2DBDictionary d;
    d.SetConnection(&c);
    std::string schema = d.GetDefaultSchema();
    EXPECT_FALSE(schema.empty());
    EXPECT_FALSE(d.GetSchemas().empty());

    TUniSqlExecutor ex;
    ex.SetConnection(&c);
    TDB2TableCreator creator;
    creator.SetExecutor(&ex);
    TTableInfo t(schema, "LW_TEST_T");
    t.AddColumn("ID", "integer", false, true, true);
    t.AddColumn("AMOUNT", "decimal(10,2)");
    t.AddColumn("CODE", "char(3)");
    t.AddIndex("IX_CODE", "CODE", true);
    creator.SetTableInfo(&t);
    // A table left over from an earlier run that stopped early is dropped first. The DatabaseError
    // raised when the table does not exist is ignored, so that creation does not fail.
    try {
        ex.Execute("drop table \"" + schema + "\".\"LW_TEST_T\"");
    } catch (const DatabaseError&) {
    }
    ASSERT_TRUE(creator.Execute());
    auto info = d.GetTableInfo(schema, "LW_TEST_T");
    EXPECT_EQ(info->ColumnTypes.Value("AMOUNT"), "decimal(10,2)");
    EXPECT_EQ(info->ColumnTypes.Value("CODE"), "char(3)");
    // The key and generated flags of ID read back as the text "-1".
    EXPECT_EQ(info->PrimaryKey.Value("ID"), "-1");
    EXPECT_EQ(info->Generated.Value("ID"), "-1");
    auto unique = d.GetUniqueKeyColumns(schema, "LW_TEST_T");
    EXPECT_NE(std::find(unique.begin(), unique.end(), "CODE"), unique.end());
    // Dropped with the dictionary's own SQL. If the test stops before this line the table stays,
    // and the drop at the start removes it on the next run.
    ex.Execute(d.GetDropTableSql(schema, "LW_TEST_T"));
}

}  // namespace
}  // namespace lw
