// A "Relational" import of a predicate with several values for a subject,
// run by the built program into a SQLite file: joined in one cell (the
// default), or with MultiValues=Table / multivalues=Table into a child table
// <table>_<column> whose rows give the values back one by one, in file order.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/TestSupport.h"

namespace lw {
namespace {

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string Shell(const std::string& line, int* status = nullptr) {
    std::string out;
    FILE* p = ::popen((line + " 2>&1").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = ::pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// Values with a comma, a double quote, a line break and an empty string; a
// subject of another class whose values stay out.
constexpr const char* kPeople = R"(@prefix e: <http://e/> .
e:a a e:P ; e:name "Ann" ; e:n "x,1" , "y" , "" , "say \"hi\"" , """two
lines""" .
e:r a e:R ; e:n "r1" , "r2" .
e:b a e:P ; e:name "Bob" ; e:n "solo" .
e:c a e:P ; e:name "Cy" .
)";

// The child rows as "subject|value|position" lines, a line break as "\n".
constexpr const char* kChildRows = "http://e/a|x,1|1\nhttp://e/a|y|2\nhttp://e/a||3\nhttp://e/a|say \"hi\"|4\n"
                                   "http://e/a|two\\nlines|5\nhttp://e/b|solo|1\n";

class MultiValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteBytes(dir_.File("people.ttl"), kPeople);
        Sql("create table people (subject text, name text, n text)");
    }

    std::string Sql(const std::string& sql) { return Shell("sqlite3 " + Quote(db_) + " " + Quote(sql)); }
    std::string ChildRows() {
        return Sql("select subject, replace(value, char(10), '\\n'), position from people_n order by subject, position");
    }

    int Run(const std::string& load, const std::string& multiValues, const std::string& params = "") {
        test::WriteBytes(dir_.File("run.rif"),
                         "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile=people.ttl\n"
                         "RdfDataMode=Relational\nRdfClassType=e:P\n" + multiValues +
                             "DestTable=people\nSelectedColumnNames=subject|e_name|e_n\n"
                             "DestFields=subject;;;|name;;;|n;;;\n" + load + "\n[TargetDB]\nDBType=SQLite\nDatabase=" +
                             db_ + "\n");
        int status = -1;
        out_ = Shell("cd " + Quote(dir_.Path()) + " && " + LOAMWICK_BINARY + " session=run.rif logfile=run.log" +
                         params,
                     &status);
        return status;
    }
    std::string Log() const { return test::ReadBytes(dir_.File("run.log")); }

    test::TempDir dir_;
    std::string db_ = dir_.File("dest.db");
    std::string out_;
};

TEST_F(MultiValuesTest, TableWritesEachValueIntoTheChildTableAndFollowsTheLoadType) {
    // "Replace": the child table is created, and emptied on the next run.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Run("LoadType=1\n", "MultiValues=Table\n"), 0) << out_ << Log();
        EXPECT_EQ(Sql("select subject, name, quote(n) from people order by subject"),
                  "http://e/a|Ann|NULL\nhttp://e/b|Bob|NULL\nhttp://e/c|Cy|NULL\n");
        EXPECT_EQ(ChildRows(), kChildRows);
    }
    // "Append" adds the values again.
    ASSERT_EQ(Run("LoadType=0\n", "MultiValues=table\n"), 0) << out_ << Log();
    EXPECT_EQ(Sql("select count(*) from people; select count(*) from people_n"), "6\n12\n");
    // "Upsert" replaces the values of each subject it writes.
    Sql("delete from people; create unique index people_subject on people (subject)");
    ASSERT_EQ(Run("LoadType=3\nUpdateKey=subject\n", "MultiValues=Table\n"), 0) << out_ << Log();
    EXPECT_EQ(ChildRows(), kChildRows);
}

TEST_F(MultiValuesTest, JoinIsTheDefaultAndTheParameterOverridesTheSession) {
    const std::string joined = "http://e/a|Ann|\"x,1\",y,,\"say \"\"hi\"\"\",\"two\\nlines\"\nhttp://e/b|Bob|solo\nhttp://e/c|Cy|\n";
    const std::string rows = "select subject, name, replace(n, char(10), '\\n') from people order by subject";
    ASSERT_EQ(Run("LoadType=1\n", ""), 0) << out_ << Log();
    EXPECT_EQ(Sql(rows), joined);
    ASSERT_EQ(Run("LoadType=1\n", "MultiValues=Table\n", " multivalues=Join"), 0) << out_ << Log();
    EXPECT_EQ(Sql(rows), joined);
    EXPECT_NE(Sql("select count(*) from people_n").find("no such table"), std::string::npos);
    ASSERT_EQ(Run("LoadType=1\n", "MultiValues=Join\n", " multivalues=TABLE"), 0) << out_ << Log();
    EXPECT_EQ(ChildRows(), kChildRows);
}

TEST_F(MultiValuesTest, AnUnknownChoiceIsRefusedBeforeAnythingIsWritten) {
    EXPECT_NE(Run("LoadType=1\n", "MultiValues=Tabel\n"), 0);
    EXPECT_NE((out_ + Log()).find("The value \"Tabel\" of MultiValues in [Load] is not Join or Table."),
              std::string::npos)
        << out_ << Log();
    EXPECT_NE(Run("LoadType=1\n", "", " multivalues=rows"), 0);
    EXPECT_NE(out_.find("The value \"rows\" of multivalues= is not Join or Table."), std::string::npos) << out_;
    EXPECT_EQ(Sql("select count(*) from people"), "0\n");
}

}  // namespace
}  // namespace lw
