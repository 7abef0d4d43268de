/*
 * Tests TRdfFileStruct, the table view of a parsed RDF file, and the cache that hands out views.
 * S-P-O mode gives one row per statement. Relational mode gives one row per subject with a column
 * per predicate, optionally only for the subjects of one class type. Files over kWholeFileLimit
 * are streamed chunk by chunk in S-P-O mode and read whole in relational mode. Tables over
 * MemoryTableLimit go to a temporary database file. Several views can share one TRdfParsedFile
 * across threads. Rows are read with Open, HasNext, Next and GetRowValues or GetRowNulls, and
 * Rewind positions at a row index.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "base/Error.h"
#include "RdfTestUtil.h"
#include "rdf/ColumnNames.h"
#include "rdf/StatementLoader.h"

#include <fstream>

namespace lw::test {
namespace {

using ::testing::ElementsAre;

class RdfFileStructTest : public RdfTest {
protected:
    // N-Triples padded with comment lines in front so that the file is
    // larger than the whole-file limit while parsing stays cheap.
    std::string LargeNt(const std::string& name, int statements) {
        std::string text;
        // Each padding line is 1,000 bytes. The loop stops at the first size past the limit, so
        // all statements lie beyond it.
        std::string comment = "#" + std::string(999, 'x') + "\n";
        while (text.size() <= size_t(TRdfFileStruct::kWholeFileLimit)) text += comment;
        for (int i = 0; i < statements; ++i) {
            text += "<http://ex.org/s" + std::to_string(i) + "> <http://ex.org/p> \"" + std::to_string(i) + "\" .\n";
        }
        return Write(name, text);
    }
    // The cache hands each caller a view of its own over a shared parsed file.
    std::shared_ptr<TRdfFileStruct> Load(const std::string& path) { return TRdfFileStructCache::GetFileStruct(path); }
    // The row counts of the chunks a streamed file loads in.
    static std::vector<int64_t> Chunks(const TRdfFileStruct& fs) {
        // A fresh loader fills its own table and lists. The first entry is what opening loads, and
        // each later entry is the table's count after one LoadNext. The expectations show these
        // are per-chunk sizes, not running totals.
        TTripleTable table;
        TPrefixList prefixes;
        TClassTypeList classTypes;
        auto loader = fs.File->OpenLoader(table, prefixes, classTypes, false);
        std::vector<int64_t> chunks{table.Count()};
        while (loader->HasMore()) {
            loader->LoadNext();
            chunks.push_back(table.Count());
        }
        return chunks;
    }
};

// Subject a has five statements and b has six. The nick values are plain, tagged and typed. The
// predicates name, Name and NAME come from different namespaces and differ only in case. "group"
// is an SQL keyword, and "Robot's" holds a quote.
const char* const kPeopleNt =
    "<http://ex.org/a> <http://ex.org/name> \"Ann\" .\n"
    "<http://ex.org/a> <http://ex.org/type> <http://ex.org/Person> .\n"
    "<http://ex.org/a> <http://ex.org/nick> \"an\" .\n"
    "<http://ex.org/a> <http://ex.org/nick> \"annie\"@en .\n"
    "<http://ex.org/a> <http://ex.org/nick> \"42\"^^<http://www.w3.org/2001/XMLSchema#integer> .\n"
    "<http://ex.org/b> <http://ex.org/name> \"Bob\" .\n"
    "<http://ex.org/b> <http://ex.org/type> <http://ex.org/Robot's> .\n"
    "<http://ex.org/b> <http://other.org/Name> \"B\" .\n"
    "<http://ex.org/b> <http://x.org/NAME> \"b\" .\n"
    "<http://ex.org/b> <http://ex.org/group> \"g1\" .\n"
    "<http://ex.org/b> <http://ex.org/first-name.x> \"F\" .\n";

TEST_F(RdfFileStructTest, SpoModeGivesOneRowPerTripleInFileOrder) {
    auto fs = Load(Write("people.nt", kPeopleNt));
    fs->SetDataMode(TRdfDataMode::SPO);
    EXPECT_THAT(fs->Columns, ElementsAre("subject", "predicate", "object"));
    EXPECT_EQ(fs->ColumnCaptions, fs->Columns);
    // 11 rows, one per statement of the fixture.
    EXPECT_EQ(fs->GetRowCount(), 11);
    fs->Preview(2);
    EXPECT_THAT(fs->PreviewRows, ElementsAre(Row{"http://ex.org/a", "name", "Ann"},
                                             Row{"http://ex.org/a", "type", "http://ex.org/Person"}));
    Rows rows = ReadAll(*fs);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[10], (Row{"http://ex.org/b", "first-name.x", "F"}));
    // The index is 0-based, so 9 is the tenth statement, "group".
    fs->Rewind(9);
    std::vector<std::string> row;
    fs->GetRowValues(row);
    EXPECT_EQ(row, (Row{"http://ex.org/b", "group", "g1"}));
}

TEST_F(RdfFileStructTest, RelationalModeGivesOneRowPerSubjectAndOneColumnPerPredicate) {
    auto fs = Load(Write("people.nt", kPeopleNt));
    fs->SetDataMode(TRdfDataMode::Relational);
    // An empty class type means all subjects.
    fs->SetRdfClassType("");
    // nick occurs plain, tagged (nick_en) and typed: the tagged one is its own predicate.
    EXPECT_THAT(fs->Columns,
                ElementsAre("subject", "name", "type", "nick", "nick_en", "Name", "NAME", "group", "first-name.x"));
    // Captions stay unique without regard to case.
    EXPECT_THAT(fs->ColumnCaptions,
                ElementsAre("subject", "name", "type", "nick", "nick_en", "Name_1", "NAME_2", "group", "first-name.x"));
    EXPECT_EQ(fs->GetRowCount(), 2);
    // Plain "an" and typed "42" share the nick column and are joined with a comma, and the
    // datatype is not kept. A predicate that a subject lacks gives an empty cell.
    EXPECT_THAT(ReadAll(*fs),
                ElementsAre(Row{"http://ex.org/a", "Ann", "http://ex.org/Person", "an,42", "annie", "", "", "", ""},
                            Row{"http://ex.org/b", "Bob", "http://ex.org/Robot's", "", "", "B", "b", "g1", "F"}));
    // Names that clash with SQL words get "as_". An IRI in angle brackets gives its local name,
    // with '-' and '.' turned into '_'.
    EXPECT_EQ(ColumnNameOf("http://ex.org/group", TColumnNameUse::SqlColumn), "as_group");
    EXPECT_EQ(ColumnNameOf("INDEX", TColumnNameUse::SqlColumn), "as_INDEX");
    EXPECT_EQ(ColumnNameOf("<http://ex.org/first-name.x>", TColumnNameUse::SqlColumn), "first_name_x");

    // A class type with a quote in it is bound, not pasted into the SQL.
    fs->SetRdfClassType("http://ex.org/Robot's");
    EXPECT_EQ(fs->GetRowCount(), 1);
    fs->Preview(10);
    ASSERT_EQ(fs->PreviewRows.size(), 1u);
    EXPECT_EQ(fs->PreviewRows[0][0], "http://ex.org/b");
    // The columns shrink to the predicates the class's members use, so nick and nick_en are gone.
    EXPECT_THAT(fs->Columns, ElementsAre("subject", "name", "type", "Name", "NAME", "group", "first-name.x"));

    // Switching back and forth between class types gives each its own rows
    // and count again (the columns and class members are kept per class type).
    for (int round = 0; round < 2; ++round) {
        // Two rounds check that state kept for one class type does not leak into the other.
        fs->SetRdfClassType("http://ex.org/Person");
        EXPECT_EQ(fs->GetRowCount(), 1);
        // Person gives five cells: the columns used only by the Robot's subject are gone.
        EXPECT_THAT(ReadAll(*fs), ElementsAre(Row{"http://ex.org/a", "Ann", "http://ex.org/Person", "an,42", "annie"}));
        fs->SetRdfClassType("http://ex.org/Robot's");
        EXPECT_EQ(fs->GetRowCount(), 1);
        EXPECT_EQ(ReadAll(*fs).size(), 1u);
    }
}

TEST_F(RdfFileStructTest, RelationalJoinsValuesOfOnePredicateAcrossGraphs) {
    // In N-Quads the tagged "3" is not split into its own column, unlike nick_en above. All three
    // values join in file order whatever their graph.
    auto fs = Load(Write("g.nq",
                         "<http://ex.org/a> <http://ex.org/p> \"1\" <http://ex.org/g1> .\n"
                         "<http://ex.org/a> <http://ex.org/p> \"2\" <http://ex.org/g2> .\n"
                         "<http://ex.org/a> <http://ex.org/p> \"3\"@en .\n"));
    fs->SetDataMode(TRdfDataMode::Relational);
    fs->SetRdfClassType("");
    EXPECT_THAT(fs->ColumnCaptions, ElementsAre("subject", "p"));
    EXPECT_THAT(ReadAll(*fs), ElementsAre(Row{"http://ex.org/a", "1,2,3"}));
}

TEST_F(RdfFileStructTest, TurtleCaptionsUseTheDeclaredPrefix) {
    auto fs = Load(Write("c.ttl",
                         "@prefix ex: <http://ex.org/> .\n"
                         "ex:a <http://ex.org/name> \"A\" ; ex:age 3 .\n"));
    fs->SetDataMode(TRdfDataMode::Relational);
    fs->SetRdfClassType("");
    // A predicate written as a full IRI gives its local name. A prefixed one keeps its prefix as
    // "ex_".
    EXPECT_THAT(fs->Columns, ElementsAre("subject", "name", "ex_age"));
    EXPECT_THAT(fs->ColumnCaptions, ElementsAre("subject", "name", "ex_age"));
    fs->SetDataMode(TRdfDataMode::SPO);
    EXPECT_THAT(fs->ColumnCaptions, ElementsAre("subject", "predicate", "object"));
}

TEST_F(RdfFileStructTest, CacheReparsesChangedFilesAndKeepsTwentyOne) {
    std::string path = Write("a.nt", "<http://a> <http://p> \"1\" .\n");
    auto first = Load(path);
    EXPECT_EQ(Load(path)->File, first->File);
    EXPECT_NE(Load(path), first) << "every caller gets a view of its own";
    // The content is unchanged and only the modification time moves, yet the next Load parses
    // again.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::milliseconds(3));
    auto second = Load(path);
    EXPECT_NE(second->File, first->File);
    EXPECT_EQ(first->Table->Count(), 1);  // a caller's structure stays usable

    // The cache holds 21 entries. These 21 new files push out path, which was loaded before them.
    for (int i = 1; i <= 21; ++i) Load(Write("f" + std::to_string(i) + ".nt", "<http://a> <http://p> \"1\" .\n"));
    EXPECT_EQ(TRdfFileStructCache::Count(), 21u);
    EXPECT_FALSE(TRdfFileStructCache::Contains(path));
    EXPECT_TRUE(TRdfFileStructCache::Contains(dir_ + "/f1.nt"));

    // A file that fails is not cached.
    EXPECT_THROW(Load(Write("x.trix", "")), Error);
    EXPECT_FALSE(TRdfFileStructCache::Contains(dir_ + "/x.trix"));
}

TEST_F(RdfFileStructTest, WholeFileLimitIsTwentyMebibytes) {
    // The file is one '#' comment padded with spaces, so it holds no statements. At exactly the
    // limit it is read whole, and one byte more makes it streamed.
    std::string exact(size_t(TRdfFileStruct::kWholeFileLimit), ' ');
    exact[0] = '#';
    auto whole = Load(Write("exact.nt", exact));
    EXPECT_TRUE(whole->WholeFile);
    auto streamed = Load(Write("over.nt", exact + " "));
    EXPECT_FALSE(streamed->WholeFile);
    EXPECT_TRUE(streamed->IsStreaming());
    streamed->SetDataMode(TRdfDataMode::Relational);
    // Relational mode turns streaming off because it reads the whole file.
    EXPECT_FALSE(streamed->IsStreaming());
}

TEST_F(RdfFileStructTest, StreamingDeliversEveryTripleOnceInFileOrder) {
    auto fs = Load(LargeNt("large.nt", 2500));
    ASSERT_FALSE(fs->WholeFile);
    // Opening loads only the first 1,000-statement chunk. The count is estimated from lines, and
    // the padding lines push it past 2500.
    EXPECT_EQ(fs->Table->Count(), 1000);
    EXPECT_GT(fs->GetRowCount(), 2500);  // the line count estimate
    fs->SetDataMode(TRdfDataMode::SPO);
    Rows rows = ReadAll(*fs);
    ASSERT_EQ(rows.size(), 2500u);
    for (int i = 0; i < 2500; ++i) ASSERT_EQ(rows[size_t(i)][2], std::to_string(i));
    // Chunks of 1,000, 1,000 and 500 statement lines.
    EXPECT_THAT(Chunks(*fs), ElementsAre(1000, 1000, 500));

    // Row 1999 is the last of the second chunk, and Next moves into the third.
    fs->Rewind(1999);
    std::vector<std::string> row;
    fs->GetRowValues(row);
    EXPECT_EQ(row[2], "1999");
    fs->Next();
    fs->GetRowValues(row);
    EXPECT_EQ(row[2], "2000");

    // Relational mode reads the large file whole.
    fs->SetDataMode(TRdfDataMode::Relational);
    // The count is exact here because the relational table holds every subject.
    fs->SetRdfClassType("");
    EXPECT_EQ(fs->GetRowCount(), 2500);
    fs->SetDataMode(TRdfDataMode::SPO);
    EXPECT_EQ(ReadAll(*fs).size(), 2500u);
}

// Chunks after the first are read from memory: an N-Quads file keeps its
// graph column there too, and the predicate stays the full IRI.
TEST_F(RdfFileStructTest, StreamedQuadsKeepTheirGraphInEveryChunk) {
    std::string text;
    std::string comment = "#" + std::string(999, 'x') + "\n";
    while (text.size() <= size_t(TRdfFileStruct::kWholeFileLimit)) text += comment;
    // 2100 statements give chunks of 1000, 1000 and 100. Rows 999 and 1000 sit on either side of
    // the first cut, and 2099 is the last row.
    for (int i = 0; i < 2100; ++i)
        text += "<http://ex.org/s" + std::to_string(i) + "> <http://ex.org/p> \"" + std::to_string(i) + "\" <http://ex.org/g" +
                std::to_string(i % 3) + "> .\n";
    auto fs = Load(Write("large.nq", text));
    ASSERT_FALSE(fs->WholeFile);
    fs->SetDataMode(TRdfDataMode::SPO);
    Rows rows = ReadAll(*fs);
    ASSERT_EQ(rows.size(), 2100u);
    for (int i : {0, 999, 1000, 2099}) {
        ASSERT_EQ(rows[size_t(i)].size(), 4u);
        EXPECT_EQ(rows[size_t(i)][1], "http://ex.org/p");
        EXPECT_EQ(rows[size_t(i)][2], std::to_string(i));
        EXPECT_EQ(rows[size_t(i)][3], "http://ex.org/g" + std::to_string(i % 3));
    }
}

// A streamed file used to list only its first chunk's classes.
TEST_F(RdfFileStructTest, StreamedFileListsTheClassesOfTheWholeFileAndCountsWithoutTheTable) {
    std::string path = LargeNt("typed.nt", 2500);
    // The only typed statement comes after all 2500 others, well past the first chunk.
    std::ofstream(path, std::ios::app) << "_:late <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://ex.org/Late> .\n";
    auto fs = Load(path);
    ASSERT_FALSE(fs->WholeFile);
    // After loading, ClassTypes covers only the first chunk, which has no types.
    // CompleteClassTypes reads the rest of the file.
    EXPECT_EQ(fs->ClassTypes.Count(), 0u);
    fs->CompleteClassTypes();
    EXPECT_THAT(fs->ClassTypes.Items(), ElementsAre("http://ex.org/Late"));
    fs->SetDataMode(TRdfDataMode::SPO);
    // CountRows gives the exact 2501 and not the line estimate.
    EXPECT_EQ(fs->File->CountRows(), 2501);
    EXPECT_EQ(ReadAll(*fs).size(), 2501u);
}

TEST_F(RdfFileStructTest, TurtleAndXmlStreamInChunksOfStatementsAndDescriptions) {
    // Each Turtle statement spans three lines and gives two triples (p and q). Each XML
    // description gives one triple. Chunks hold 200 statements or descriptions, so 450 give 200,
    // 200 and 50, times the triples per statement. The padding follows the data, and the closing
    // rdf:RDF tag comes after it.
    std::string padding = "#" + std::string(999, 'x') + "\n";
    std::string ttl = "@prefix ex: <http://ex.org/> .\n";
    std::string xmlBody;
    for (int i = 0; i < 450; ++i) {
        ttl += "ex:s" + std::to_string(i) + "\n  ex:p \"" + std::to_string(i) + "\" ;\n  ex:q 1 .\n";
        xmlBody += "<rdf:Description rdf:about=\"http://ex.org/s" + std::to_string(i) +
                   "\"><ex:p xmlns:ex=\"http://ex.org/\">" + std::to_string(i) + "</ex:p></rdf:Description>\n";
    }
    std::string xmlPad = "<!--" + std::string(999, 'x') + "-->\n";
    std::string xml = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n" + xmlBody;
    while (ttl.size() <= size_t(TRdfFileStruct::kWholeFileLimit)) ttl += padding;
    while (xml.size() <= size_t(TRdfFileStruct::kWholeFileLimit)) xml += xmlPad;
    xml += "</rdf:RDF>\n";
    const std::pair<std::string, int64_t> files[] = {{Write("big.ttl", ttl), 2}, {Write("big.rdf", xml), 1}};
    for (const auto& [path, perStatement] : files) {
        auto fs = Load(path);
        EXPECT_THAT(Chunks(*fs), ElementsAre(200 * perStatement, 200 * perStatement, 50 * perStatement)) << path;
        fs->SetDataMode(TRdfDataMode::SPO);
        Rows rows = ReadAll(*fs);
        ASSERT_EQ(rows.size(), size_t(450 * perStatement)) << path;
        EXPECT_EQ(rows.back()[0], "http://ex.org/s449");
    }
}

}  // namespace
}  // namespace lw::test

namespace lw::test {
namespace {

// A file over the memory-table limit keeps its triples in a temporary
// database file in the cache folder, whose name is gone from the folder
// while it is open; every mode and class type gives the same rows as the
// triple table in memory, whose rows are read as it holds them, or from
// t_spo once a query has written them there. The fixture has a subject that comes back after
// another one, several values of one predicate, a class member that is not
// first, and a subject outside the class.
class TemporaryFileTableTest : public RdfTest, public ::testing::WithParamInterface<const char*> {};

// Subject b comes first and comes back later. a's nick values include a comma, quotes, a tag and
// an empty string, and ex:a's age comes last. c is a Robot outside the Person class.
constexpr const char* kScatteredTtl = R"(@prefix ex: <http://ex.org/> .
ex:b ex:name "Bob" ; ex:nick "bobby" .
ex:a a ex:Person ; ex:name "Ann" ; ex:nick "an", "annie"@en, "a,1", "say \"hi\"", "" .
ex:b a ex:Person ; ex:nick "b3" ; ex:age 42 .
ex:c a ex:Robot ; ex:name "C" ; ex:serial "x1" .
ex:a ex:age 30 .
)";

TEST_P(TemporaryFileTableTest, GivesTheRowsOfTheTableInMemory) {
    const std::string classType = GetParam();
    const std::string cache = dir_ + "/cache";
    // The temporary database goes under this folder, where its location can be checked.
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::string path = Write("scattered.ttl", kScatteredTtl);
    // The result is the header row, the values, then one row of null flags per data row, with the
    // exact count added in relational mode. Flush writes the held rows into SQL so that the rows
    // are read back from t_spo.
    auto rowsOf = [&](TRdfFileStruct& fs, bool intoSql = false) {
        fs.LoadFromFile(path);
        if (intoSql) fs.Table->Flush();
        if (classType == "S-P-O") {
            fs.SetDataMode(TRdfDataMode::SPO);
        } else {
            fs.SetDataMode(TRdfDataMode::Relational);
            fs.SetRdfClassType(classType);
        }
        Rows rows = ReadAll(fs);
        rows.insert(rows.begin(), fs.Columns);
        // Which cells hold no value.
        Row nulls;
        std::vector<char> flags;
        for (fs.Open(); fs.HasNext(); fs.Next()) {
            fs.GetRowNulls(flags);
            nulls.emplace_back(flags.begin(), flags.end());
        }
        fs.Close();
        rows.push_back(nulls);
        // (a streamed file's count is an estimate: only the relational one is exact)
        if (fs.RdfDataMode == TRdfDataMode::Relational) rows.push_back({std::to_string(fs.GetRowCount())});
        return rows;
    };
    TRdfFileStruct inMemory;
    const Rows expected = rowsOf(inMemory);
    // Without Flush and within the limits, rows are served as the table holds them.
    EXPECT_FALSE(inMemory.Table->OnFile());
    EXPECT_TRUE(inMemory.Table->OnlyHeldRows()) << "no SQL was needed";

    TRdfFileStruct inSql;
    EXPECT_EQ(rowsOf(inSql, true), expected);
    EXPECT_FALSE(inSql.Table->OnlyHeldRows());

    TRdfFileStruct onFile;
    // Limits this small make the file streamed and push a relational table onto a file.
    onFile.WholeFileLimit = 16;
    onFile.MemoryTableLimit = 32;
    const Rows rows = rowsOf(onFile);
    EXPECT_EQ(rows, expected);
    // "S-P-O" streams the large file chunk by chunk, each small enough for memory.
    if (classType == "S-P-O") return;
    // Past here only relational cases run.
    ASSERT_TRUE(onFile.Table->OnFile());
    const std::string file = onFile.Table->Db().FileName();
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(file.rfind(cache + "/loamwick/", 0), 0u) << file;
    // The file is still open through the table, yet no name is left in the folder.
    EXPECT_FALSE(std::filesystem::exists(file)) << "the name goes as soon as the file is open";
    EXPECT_TRUE(std::filesystem::is_empty(cache + "/loamwick"));
}

// A subject with more predicates than a row search serves, its values
// repeated after other subjects' triples and its class triple last.
TEST_P(TemporaryFileTableTest, SubjectWithManyPredicatesGivesTheRowsOfTheTableInMemory) {
    if (std::string(GetParam()) == "S-P-O") GTEST_SKIP() << "one row per triple: nothing is gathered";
    setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
    std::string ttl = "@prefix ex: <http://ex.org/> .\n";
    for (int round = 0; round < 2; ++round) {
        // a gets 40 predicates twice, with b's triples between the rounds. The class triples come
        // at the very end.
        for (int p = 0; p < 40; ++p) ttl += "ex:a ex:p" + std::to_string(p) + " \"" + std::to_string(round) + "\" .\n";
        ttl += "ex:b ex:p" + std::to_string(round) + " \"b\" ; ex:q 1 .\n";
    }
    ttl += "ex:a a ex:Person .\nex:b a ex:Robot .\n";
    const std::string path = Write("many.ttl", ttl);
    auto rowsOf = [&](TRdfFileStruct& fs) {
        fs.LoadFromFile(path);
        fs.SetDataMode(TRdfDataMode::Relational);
        fs.SetRdfClassType(GetParam());
        Rows rows = ReadAll(fs);
        rows.insert(rows.begin(), fs.Columns);
        return rows;
    };
    TRdfFileStruct inMemory;
    const Rows expected = rowsOf(inMemory);
    ASSERT_FALSE(inMemory.Table->OnFile());
    TRdfFileStruct onFile;
    onFile.WholeFileLimit = 16;
    onFile.MemoryTableLimit = 32;
    EXPECT_EQ(rowsOf(onFile), expected);
    if (std::string(GetParam()) != "ex:Robot") {
        ASSERT_GE(expected.size(), 2u);
        // expected[1] is the first data row (a), and column 1 is its first predicate, whose values
        // from both rounds are joined.
        EXPECT_EQ(expected[1][1], "0,1") << "the values of one predicate joined in file order";
    }
}

// Test names must be identifiers, so "" becomes AllSubjects, "S-P-O" becomes SPO, and the
// three-character "ex:" is cut from the others.
INSTANTIATE_TEST_SUITE_P(Modes, TemporaryFileTableTest, ::testing::Values("S-P-O", "ex:Person", "ex:Robot", ""),
                         [](const auto& info) {
                             std::string name = info.param;
                             if (name.empty()) return std::string("AllSubjects");
                             return name == "S-P-O" ? std::string("SPO") : name.substr(3);
                         });

}  // namespace
}  // namespace lw::test

namespace lw::test {
namespace {

// Views of one parsed file on threads of their own (the wizard's page, the
// conversion, the reader ahead of it) each give the rows one view alone
// gives: a table in memory, a table in a temporary file read through SQL,
// and a file streamed chunk by chunk.
class SharedParsedFileTest : public RdfTest {};

TEST_F(SharedParsedFileTest, ViewsOnThreadsOfTheirOwnGiveTheRowsOfOneView) {
    setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
    std::string ttl = "@prefix ex: <http://ex.org/> .\n";
    // 300 subjects of three statements each give 900 S-P-O rows. The class of each cycles over C0
    // to C2, so each class has 100 subjects.
    for (int i = 0; i < 300; ++i)
        ttl += "ex:s" + std::to_string(i) + " a ex:C" + std::to_string(i % 3) + " ; ex:p" + std::to_string(i % 5) +
               " \"" + std::to_string(i) + "\" ; ex:q " + std::to_string(i) + " .\n";
    const std::string path = Write("shared.ttl", ttl);
    struct Case {
        const char* name;
        TRdfParsedFile::TLimits limits;
    };
    // The case names show the pair order as whole-file limit, then memory-table limit. A tiny
    // memory limit puts the table on file, and a tiny whole-file limit makes the file stream.
    const Case cases[] = {{"in memory", TRdfParsedFile::kLimits},
                          {"in a file", {int64_t(1) << 40, 32}},
                          {"streamed", {64, int64_t(1) << 40}}};
    const std::vector<std::pair<TRdfDataMode, std::string>> modes = {
        {TRdfDataMode::SPO, ""}, {TRdfDataMode::Relational, ""}, {TRdfDataMode::Relational, "ex:C1"},
        {TRdfDataMode::Relational, "ex:C2"}};
    for (const Case& c : cases) {
        // All views in a case share this one parsed file.
        auto file = TRdfParsedFile::Load(path, "", c.limits);
        auto rowsOf = [&](TRdfFileStruct& view, size_t mode) {
            view.SetDataMode(modes[mode].first);
            if (modes[mode].first == TRdfDataMode::Relational) view.SetRdfClassType(modes[mode].second);
            Rows rows = ReadAll(view);
            view.Preview(5);
            // Preview's five rows are appended so that both reading paths are compared, hence the
            // "+ 5" below.
            rows.insert(rows.end(), view.PreviewRows.begin(), view.PreviewRows.end());
            return rows;
        };
        std::vector<Rows> expected;
        // The baseline for each mode comes from a fresh view on this thread alone.
        for (size_t m = 0; m < modes.size(); ++m) {
            TRdfFileStruct view(file);
            expected.push_back(rowsOf(view, m));
        }
        ASSERT_EQ(expected[0].size(), 900u + 5) << c.name;
        ASSERT_EQ(expected[2].size(), 100u + 5) << c.name;
        std::vector<std::string> failures(8);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < failures.size(); ++t) {
            // Each thread has its own view and changes its mode every round, so different modes
            // run at once over the shared file. Each thread writes only its own failures slot.
            threads.emplace_back([&, t] {
                TRdfFileStruct view(file);
                for (size_t round = 0; round < 3; ++round) {
                    const size_t m = (t + round) % modes.size();
                    if (rowsOf(view, m) != expected[m]) failures[t] = "mode " + std::to_string(m);
                }
            });
        }
        // Every thread joins before any result is read.
        for (auto& thread : threads) thread.join();
        for (size_t t = 0; t < failures.size(); ++t) EXPECT_EQ(failures[t], "") << c.name << ", thread " << t;
    }
}

// Threads asking the cache for the same files get one parse each.
TEST_F(SharedParsedFileTest, CacheServesThreadsOneParsedFile) {
    const std::string a = Write("a.nt", "<http://a> <http://p> \"1\" .\n");
    const std::string b = Write("b.nt", "<http://b> <http://p> \"2\" .\n");
    std::vector<std::shared_ptr<const TRdfParsedFile>> got(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] { got[t] = TRdfFileStructCache::GetParsedFile(t % 2 ? a : b); });
    for (auto& thread : threads) thread.join();
    for (size_t t = 0; t < got.size(); ++t) {
        EXPECT_EQ(got[t]->FileName(), t % 2 ? a : b);
        // A later lookup returns the pointer every thread got, so each path was parsed once.
        EXPECT_EQ(TRdfFileStructCache::GetParsedFile(t % 2 ? a : b), got[t]) << "the cache kept one of them";
    }
    EXPECT_EQ(TRdfFileStructCache::Count(), 2u);
}

TEST(RelationalListValueTest, EveryJoinedCellSplitsBackIntoItsValues) {
    const std::vector<std::vector<std::string>> cases = {
        {"x,1", "y"}, {"", ""}, {"say \"hi\"", "two\nlines", ""}, {"\"", ",", "\r\n"}, {"a", "", "b"}, {"\"\""}};
    for (const auto& values : cases) {
        std::string cell;
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) cell += ',';
            TRelationalStrategy::AppendListValue(cell, values[i]);
        }
        EXPECT_EQ(TRelationalStrategy::SplitListValue(cell), values) << cell;
    }
}

// Multi-values "Table": the same rows (multi-valued cells NULL) and the same
// values in order, whether the triples are in memory or in a temporary file,
// only those of the chosen class's subjects.
TEST_F(RdfFileStructTest, MultiValuedPredicatesAreServedValueByValueInFileOrder) {
    setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
    // a has four e:n values, the last one after the other subjects' statements, and one tag. r is
    // class e:R and is left out. b has a single e:n value.
    const std::string path = Write("multi.ttl", "@prefix e: <http://e.org/> .\n"
                                                "e:a a e:P ; e:name \"Ann\" ; e:n \"x,1\" , \"y\" , \"\" .\n"
                                                "e:r a e:R ; e:n \"r1\" , \"r2\" ; e:tag \"t1\" , \"t2\" .\n"
                                                "e:b a e:P ; e:name \"Bob\" ; e:n \"say \\\"hi\\\"\" .\n"
                                                "e:a e:n \"two\\nlines\" ; e:tag \"only\" .\n");
    auto run = [&](TRdfFileStruct& fs) {
        fs.LoadFromFile(path);
        fs.SetDataMode(TRdfDataMode::Relational);
        fs.SetRdfClassType("e:P");
        // With this on, the cells of multi-valued predicates are NULL in the rows, and their
        // values are served through ForEachMultiValue.
        fs.RelationalStrategy->MultiValuesTable = true;
        Rows rows = ReadAll(fs);
        rows.insert(rows.begin(), fs.Columns);
        std::vector<char> flags;
        for (fs.Open(); fs.HasNext(); fs.Next()) {
            fs.GetRowNulls(flags);
            std::string nulls;
            for (char f : flags) nulls += f ? '1' : '0';
            rows.push_back({nulls});
        }
        fs.Close();
        for (size_t column : fs.RelationalStrategy->MultiValuedColumns()) {
            Row values{fs.Columns[column]};
            fs.RelationalStrategy->ForEachMultiValue(column, [&](std::string_view s, std::string_view v, int64_t n) {
                values.push_back(std::string(s) + "|" + std::string(v) + "|" + std::to_string(n));
            });
            rows.push_back(values);
        }
        return rows;
    };
    TRdfFileStruct inMemory;
    const Rows expected = run(inMemory);
    ASSERT_FALSE(inMemory.Table->OnFile());
    // e_n is multi-valued because of a, so b's single value is NULL in its row too. The flags read
    // 00011 because b has no tag. r's two tags do not count, as r is not in e:P. Each value
    // carries its subject and a 1-based position in file order, which gives "two\nlines" position
    // 4.
    EXPECT_EQ(expected,
              (Rows{{"subject", "a", "e_name", "e_n", "e_tag"},
                    {"http://e.org/a", "e:P", "Ann", "", "only"},
                    {"http://e.org/b", "e:P", "Bob", "", ""},
                    {"00010"},
                    {"00011"},
                    {"e_n", "http://e.org/a|x,1|1", "http://e.org/a|y|2", "http://e.org/a||3",
                     "http://e.org/a|two\nlines|4", "http://e.org/b|say \"hi\"|1"}}));
    TRdfFileStruct onFile;
    onFile.WholeFileLimit = 16;
    onFile.MemoryTableLimit = 32;
    // The table on file gives the same rows, flags and values.
    EXPECT_EQ(run(onFile), expected);
    ASSERT_TRUE(onFile.Table->OnFile());
}

}  // namespace
}  // namespace lw::test
