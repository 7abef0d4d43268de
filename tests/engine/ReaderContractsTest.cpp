// The reader wrappers (column selection, row window), the file reader's
// checks and extra column, and the table structure's sample readers.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/FileReader.h"
#include "engine/PartColumnDataReader.h"
#include "engine/PartRowDataReader.h"
#include "engine/TableStruct.h"
#include "support/TestSupport.h"
#include "values/ClassInit.h"

namespace lw::test {
namespace {

// Row i holds a<i>, b<i> and c<i>, so any value shows which row it came from, counting from 1.
MemTable Numbered(int rows) {
    MemTable t{{"a", "b", "c"}, {}};
    for (int i = 1; i <= rows; ++i) t.rows.push_back({"a" + std::to_string(i), "b" + std::to_string(i), "c" + std::to_string(i)});
    return t;
}

TEST(PartRowDataReader, WindowCountsAndNumbersFromItsFirstRow) {
    MemTables()["w100"] = Numbered(100);
    TMemReader inner;
    inner.Name = "w100";
    inner.Open();
    // A window of 20 rows starting at row 11 numbers its own rows from 1: GotoIndex(1) puts the
    // inner reader on row 11.
    TPartRowDataReader window(&inner, 20, 11);
    EXPECT_EQ(window.RecordCount(), 20);
    window.GotoIndex(1);
    EXPECT_EQ(inner.RecNo(), 11);
    EXPECT_EQ(window.RecNo(), 1);
    EXPECT_EQ(window.FieldValue(0), "a11");

    // The count is clipped to the rows that exist. Starting at 101 of 100 gives 0, and starting at
    // 95 gives rows 95 to 100, which is 6.
    TPartRowDataReader beyond(&inner, 20, 101);
    EXPECT_EQ(beyond.RecordCount(), 0);
    TPartRowDataReader tail(&inner, 20, 95);
    EXPECT_EQ(tail.RecordCount(), 6);
}

TEST(PartRowDataReader, KeepsTheWindowOverAForwardOnlyReader) {
    MemTables()["fw"] = Numbered(10);
    TMemReader inner;
    inner.Name = "fw";
    inner.ForwardOnly = true;
    // The inner reader is never opened here; opening the window opens it, then moves forward to
    // row 4 and stops after three rows.
    TPartRowDataReader window(&inner, 3, 4);
    window.Open();
    std::vector<std::string> seen;
    for (; window.HasNext(); window.Next()) seen.push_back(window.FieldValue(0));
    EXPECT_EQ(seen, (std::vector<std::string>{"a4", "a5", "a6"}));
}

TEST(PartColumnDataReader, MapsColumnsInListOrderAndMissingToEmpty) {
    MemTables()["pc"] = Numbered(1);
    TMemReader inner;
    inner.Name = "pc";
    inner.Open();
    TPartColumnDataReaderAdapter adapter;
    // The columns follow the list order: index 2 comes first, then index 0, and -1 becomes a
    // column that reads empty.
    TPartColumnDataReader* r = adapter.GetReader(&inner, {2, 0, -1});
    ASSERT_EQ(r->FieldCount(), 3);
    EXPECT_EQ(r->FieldName(0), "c");
    EXPECT_EQ(r->FieldName(1), "a");
    EXPECT_EQ(r->FieldValue(0), "c1");
    EXPECT_EQ(r->FilteredValue(1), "a1");
    EXPECT_EQ(r->FieldValue(2), "");
    // The description nests the inner reader's class and description under the filter's own,
    // joined by CRLF and a space.
    EXPECT_EQ(r->Description(), "FilterDataReader class TPartColumnDataReader\r\n DataReader class TMemReader\r\n Desc: From Memory: pc");
}

class TOneLineReader : public TFileReader {
    LW_CLASS(TOneLineReader)
public:
    // A minimal file reader with fixed column names. ReadValue returns "v" plus the index, so a
    // test can tell which column answered.
    TOneLineReader() { columnNames_ = {"x", "y"}; }
    void Open() override {}
    void Close() override {}
    void GotoIndex(int64_t) override {}
    bool HasNext() override { return false; }
    void Next() override {}
    int64_t RecordCount() const override { return 0; }

protected:
    std::string ReadValue(int index) const override { return "v" + std::to_string(index); }
};

TEST(FileReader, ChecksTheFileAndAddsTheFileNameColumn) {
    TempDir dir;
    std::string file = dir.File("data.ttl");
    WriteBytes(file, "a\nb\n");
    WriteBytes(dir.File("empty.ttl"), "");
    TOneLineReader r;
    // SetFileName checks the file at once: a missing or empty file throws with its path before any
    // reading.
    try {
        r.SetFileName(dir.File("missing.ttl"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Can not find file: " + dir.File("missing.ttl"));
    }
    try {
        r.SetFileName(dir.File("empty.ttl"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "The file is empty: " + dir.File("empty.ttl"));
    }
    r.SetFileName(file);
    EXPECT_EQ(r.LineCount(), 2);
    EXPECT_EQ(r.FieldCount(), 2);
    // The extra column is added after the real ones as index 2 and holds the file's name, without
    // its extension once stripping is set.
    r.SetAddFileNameColumn(true);
    EXPECT_EQ(r.FieldCount(), 3);
    EXPECT_EQ(r.FieldName(2), "FileName");
    EXPECT_EQ(r.FieldValue(2), "data.ttl");
    EXPECT_EQ(r.FieldValue(1), "v1");
    r.SetStripFileNameExtension(true);
    EXPECT_EQ(r.FieldValue(2), "data");
    EXPECT_EQ(r.SourceDesc(), "From File: " + file);
    // Nothing has been read yet, so the row position shows row 0.
    EXPECT_EQ(r.RowPositionText(), " Row 0");
}

TEST(FileReader, BadFileNameByExactExtension) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* bad;
    } cases[] = {{"a.txt", "a_bad.csv"}, {"a.xlsx", "a_bad.csv"}, {"a.xls", "a_bad.csv"},
                 {"a.TXT", "a_bad.txt"}, {"a.ttl", "a_bad.txt"}, {"a.nt", "a_bad.txt"}};
    for (const auto& c : cases) {
        WriteBytes(dir.File(c.name), "x");
        TOneLineReader r;
        r.SetFileName(dir.File(c.name));
        EXPECT_EQ(r.BadFileName(), dir.File(c.bad)) << c.name;
    }
}

class TableStructTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterValuesClasses(); }
    TTableStruct s;
};

TEST_F(TableStructTest, FieldTypesFromTheSample) {
    s.SetFieldNames({"int", "float", "memo", "date", "text", "blank"});
    std::string longText(256, 'x');
    // Sample rules: "N/A" and empty values are skipped, so "int" stays integer and "blank" falls
    // back to string. A 256-character value makes memo, and "text" mixes "abc" with "12", so it is
    // string.
    TSampleRows rows = {{"12", "12", "a", "2014-01-31", "abc", ""},
                        {"N/A", "1.5", longText, "2015-02-01", "12", "N/A"},
                        {"", "3", "b", "", "", ""}};
    s.ReadSourceSampleForFieldTypes(rows);
    EXPECT_EQ(s.FieldTypeNames(), (std::vector<std::string>{"int=ftInteger", "float=ftFloat", "memo=ftMemo",
                                                             "date=ftDateTime", "text=ftString", "blank=ftString"}));
    s.SetFieldNames({"big"});
    // 99999999999 does not fit a 32-bit integer, so the column becomes float. An empty sample
    // resets it to string.
    s.ReadSourceSampleForFieldTypes({{"99999999999"}});
    EXPECT_EQ(s.FieldType("big"), ftFloat);
    s.ReadSourceSampleForFieldTypes({});
    EXPECT_EQ(s.FieldType("big"), ftString);
}

TEST_F(TableStructTest, SampleReadersNameTheFieldBeyondTheSample) {
    s.SetFieldNames({"a", "b", "c"});
    TSampleRows rows = {{"1", "2"}};
    // Field "c" has index 2 but the sample has only two columns, so the error names the field, its
    // index and the count.
    try {
        s.ReadSourceSampleForFieldTypes(rows);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "TTableStruct.ReadSourceSampleForFieldTypes, FieldName: c FieldIndex: 2 >  Source Column Count: 2 - 1");
    }
    // Once "c" asks for an auto-detected date format, the two other sample readers reject the same
    // short sample as well.
    s.DateFormats.SetValue("c", "Auto Detect");
    EXPECT_TRUE(s.HasAutoDetectDateFormat());
    EXPECT_THROW(s.ReadSourceSample(rows), Error);
    EXPECT_THROW(s.ReadSourceSampleForToFile(rows), Error);
}

TEST_F(TableStructTest, AutoDetectFormatsAndFileSamples) {
    s.SetDBType("DB2");
    s.SetFieldNames({"d", "n", "t"});
    // The auto-detect name matches in lower case too. "t" has a fixed format that detection must
    // not replace.
    s.DateFormats.SetValue("d", "auto detect");
    s.DateFormats.SetValue("t", "YYYY-MM-DD");
    TSampleRows rows = {{"2014-01-31", "1.5", "x"}, {"", "N/A", "y"}, {"31/01/2014", "-2", "z"}};
    s.ReadSourceSample(rows);
    // With both an ISO date and a day-first date in the column, the detected format is DD/MM/YYYY;
    // the empty value is skipped.
    EXPECT_EQ(s.DateFormats.Value("d"), "DD/MM/YYYY");
    EXPECT_EQ(s.DateFormats.Value("t"), "YYYY-MM-DD");
    // The SQL file's sample keeps the formats the fields already have: "t"
    // holds no date in the sample but was given one.
    s.ReadSourceSampleForToFile(rows);
    EXPECT_EQ(s.DateFormats.Text(), "d=DD/MM/YYYY\r\nt=YYYY-MM-DD\r\n");
    // "N/A" does not stop "n" from being numeric, while "d" and "t" are not.
    EXPECT_EQ(s.NumericFields, std::vector<std::string>{"n"});
    // Clear resets the load type to Replace and empties the selected fields.
    s.Clear();
    EXPECT_EQ(s.LoadType, "Replace");
    EXPECT_TRUE(s.SelectedFields.empty());
}

}  // namespace
}  // namespace lw::test
