// The SQL file writer: whole files of DB2 statements compared verbatim.
#include <gtest/gtest.h>

#include "base/Codec.h"
#include "dbwrite/SqlWriter.h"
#include "tests/dbwrite/DbWriteTestUtil.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

// Every test calls Run several times on this one fixture, so each run writes over the same output
// file and only its backup keeps the run before.
class SqlWriterTest : public ::testing::Test {
protected:
    void SetUp() override { test::RegisterWriteTestClasses(); }

    // Builds a two-column DB2 table (ID integer, NAME string), then drives the writer in its
    // life-cycle order: BeforeWork, then BeginRow, SetValue and Write for each row, then
    // AfterWork. It returns the file's raw bytes so whole statements, line breaks and encoding can
    // be compared exactly.
    std::string Run(const std::string& loadType, const std::string& key,
                    const std::vector<std::vector<std::string>>& rows, const std::string& encoding = "UTF-8") {
        // The structure is filled again on each run, so a load type or key from an earlier call
        // cannot leak into the next.
        test::FillStruct(table_, "DB2", "APP", "PEOPLE", {{"ID", ftInteger}, {"NAME", ftString}}, loadType, key);
        TSqlWriter w;
        w.SetFileName(file_);
        w.SetEncoding(encoding);
        w.SetTableStruct(&table_);
        w.BeforeWork();
        for (const auto& row : rows) {
            w.BeginRow();
            // Values are set by column position: index 0 is ID and index 1 is NAME.
            for (int i = 0; i < static_cast<int>(row.size()); ++i) w.SetValue(i, row[i]);
            w.Write();
        }
        w.AfterWork();
        return test::ReadBytes(file_);
    }

    test::TempDir dir_;
    std::string file_ = dir_.File("out/people.sql");
    TTableStruct table_;
};

TEST_F(SqlWriterTest, ReplaceWritesOneDeleteThenOneInsertPerRow) {
    // Integers are written bare and strings in single quotes with an inner quote doubled
    // ("O'Brien" becomes 'O''Brien'). A CRLF inside a value passes through unchanged.
    EXPECT_EQ(Run("Replace", "", {{"1", "O'Brien"}, {"2", "two\r\nlines"}}),
              "delete from \"APP\".\"PEOPLE\";\r\n"
              "insert into \"APP\".\"PEOPLE\" (\"ID\",\"NAME\") \r\n  values (1,'O''Brien') ;\r\n"
              "insert into \"APP\".\"PEOPLE\" (\"ID\",\"NAME\") \r\n  values (2,'two\r\nlines') ;\r\n");
    // Replace writes its delete statement even when no row arrives, so the table is emptied either
    // way.
    EXPECT_EQ(Run("Replace", "", {}), "delete from \"APP\".\"PEOPLE\";\r\n") << "even for an empty source";
    EXPECT_EQ(Run("Append", "", {{"3", "c"}}),
              "insert into \"APP\".\"PEOPLE\" (\"ID\",\"NAME\") \r\n  values (3,'c') ;\r\n");
}

TEST_F(SqlWriterTest, UpdateAndUpsertStatementsPerRow) {
    // Update sets each non-key column and moves the key column into the where clause; Upsert names
    // the key in the ON clause.
    EXPECT_EQ(Run("Update", "ID", {{"1", "a"}}), "update \"APP\".\"PEOPLE\" set \"NAME\"='a'\r\nwhere \"ID\"=1 ;\r\n");
    EXPECT_EQ(Run("Upsert", "ID", {{"1", "a"}}),
              "MERGE INTO \"APP\".\"PEOPLE\" AS tab\r\n"
              "USING (VALUES\r\n"
              "\t(1,'a')\r\n"
              ") AS merge (\"ID\",\"NAME\")\r\n"
              "ON tab.\"ID\" = merge.\"ID\"\r\n"
              "WHEN MATCHED THEN\r\n"
              "\tUPDATE SET tab.\"ID\"=merge.\"ID\",tab.\"NAME\"=merge.\"NAME\"\r\n"
              "WHEN NOT MATCHED THEN\r\n"
              "\tINSERT (\"ID\",\"NAME\")\r\n"
              "\tVALUES (merge.\"ID\",merge.\"NAME\");\r\n");
}

TEST_F(SqlWriterTest, KeepsTheEarlierFileAsBackupAndDefaultsToUtf16) {
    Run("Append", "", {{"1", "first"}});
    Run("Append", "", {{"2", "second"}});
    // An empty encoding is passed here, and the expected output below shows it produces UTF-16
    // rather than the UTF-8 of the earlier runs.
    std::string text = Run("Append", "", {{"3", "third"}}, "");
    // UTF-16 with its byte-order mark, so that it reads back.
    EXPECT_EQ(text, "\xFF\xFE" + Utf8ToUtf16("insert into \"APP\".\"PEOPLE\" (\"ID\",\"NAME\") \r\n  values (3,'third') ;\r\n", false));
    // After three runs the backup holds the second run's file, which is the one the third run
    // replaced.
    EXPECT_NE(test::ReadBytes(file_ + ".bak").find("'second'"), std::string::npos);
}

}  // namespace
}  // namespace lw
