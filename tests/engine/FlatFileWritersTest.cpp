// The delimited text writer (quoting, encodings, byte-order marks, backups,
// date macros) and the bad-row file's life cycle.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/BadFileCreator.h"
#include "engine/FileWriter.h"
#include "support/TestSupport.h"

namespace lw::test {
namespace {

// Both "#YYYY#" and "#yyyy#" expand, and each occurrence does. tm_mon counts from zero, so 2
// prints as "03". A name without macros is returned unchanged.
TEST(FileWriter, DateMacrosInAnyCaseEveryOccurrence) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    EXPECT_EQ(ExpandDateMacros("/x/out_#YYYY##mm##dd#_#hh##MI##ss#_#yyyy#.csv", t), "/x/out_20260304_070809_2026.csv");
    EXPECT_EQ(ExpandDateMacros("/x/plain.csv", t), "/x/plain.csv");
    // The writer keeps the name as given but expands it with the current time. Only the length is
    // compared, since "#yyyy#" becomes four digits.
    TFileWriter w;
    w.SetFileName("a_#yyyy#.txt");
    EXPECT_EQ(w.GivenFileName(), "a_#yyyy#.txt");
    EXPECT_EQ(w.FileName().size(), std::string("a_2026.txt").size());
    EXPECT_EQ(w.WriterDesc(), "To File: " + w.FileName());
}

// Writes one row under the fixed field names id and text, with a header unless told otherwise, and
// returns the file's bytes.
std::string WriteOneRow(const std::string& file, const std::string& encoding, const std::vector<std::string>& values,
                        bool header = true) {
    TTxtWriter w;
    w.SetFileName(file);
    w.SetEncoding(encoding);
    w.SetHeader(header);
    w.SetFieldNames({"id", "text"});
    w.BeforeWork();
    w.BeginRow();
    for (size_t i = 0; i < values.size(); ++i) w.SetValue(static_cast<int>(i), values[i]);
    w.Write();
    w.AfterWork();
    return ReadBytes(file);
}

TEST(TxtWriter, QuotesEscapesAndReplacesLineBreaks) {
    TempDir dir;
    // Inner quotes are doubled and CRLF becomes a space while a lone LF is dropped: "say
    // \"hi\"\r\nnext\nline" becomes say ""hi"" nextline.
    std::string out = WriteOneRow(dir.File("out.csv"), "UTF-8", {"1", "say \"hi\"\r\nnext\nline"});
    EXPECT_EQ(out, "\"id\",\"text\"\r\n\"1\",\"say \"\"hi\"\" nextline\"\r\n");
}

// No header is asked for, so each file is one quoted value plus CRLF, compared byte for byte. The
// two 16-bit cases are 12 bytes: a 2-byte mark and five 2-byte units.
TEST(TxtWriter, EncodingsWriteTheirMarkAndCodeUnits) {
    TempDir dir;
    struct Case {
        const char* encoding;
        std::string expected;
    } cases[] = {
        {"UTF-8", "\"\xC3\xA9\"\r\n"},
        {"UTF-8 + BOM", "\xEF\xBB\xBF\"\xC3\xA9\"\r\n"},
        {"ANSI", "\"\xE9\"\r\n"},
        {"Unicode", std::string("\xFF\xFE\"\0\xE9\0\"\0\r\0\n\0", 12)},
        {"Unicode Big Endian", std::string("\xFE\xFF\0\"\0\xE9\0\"\0\r\0\n", 12)},
    };
    // Every case writes enc.txt again, so later cases also leave a backup; only the main file is
    // checked.
    for (const auto& c : cases) {
        TTxtWriter w;
        w.SetFileName(dir.File("enc.txt"));
        w.SetEncoding(c.encoding);
        w.SetFieldNames({"v"});
        w.BeforeWork();
        w.BeginRow();
        w.SetValue(0, "\xC3\xA9");
        w.Write();
        w.AfterWork();
        EXPECT_EQ(ReadBytes(dir.File("enc.txt")), c.expected) << c.encoding;
    }
}

TEST(TxtWriter, NumericSourceFieldsStayUnquotedWhenQuoteAllIsOff) {
    TempDir dir;
    TTableStruct s;
    s.SelectedFields = {"n", "t"};
    s.FieldTypes["n"] = ftInteger;
    s.FieldTypes["t"] = ftString;
    TTxtWriter w;
    // The writer takes field types from the source structure, which is how it knows "n" is
    // numeric.
    w.InitBySourceTableStruct(s);
    w.SetFileName(dir.File("n.txt"));
    w.SetEncoding("UTF-8");
    w.SetQuoteAll(false);
    w.SetDelimiter(";");
    w.SetTrailingDelimiter(true);
    w.BeforeWork();
    w.BeginRow();
    w.SetValue(0, "42");
    w.SetValue(1, "x");
    w.Write();
    w.AfterWork();
    // With quote-all off, the integer field stays bare while the string is still quoted. The
    // trailing delimiter adds ";" before CRLF.
    EXPECT_EQ(ReadBytes(dir.File("n.txt")), "42;\"x\";\r\n");
}

// The missing folders deep/er are created. The second write moves the first file to ".bak" before
// writing its own.
TEST(FlatFileWriter, KeepsThePreviousFileAsBackupAndCreatesFolders) {
    TempDir dir;
    std::string file = dir.File("deep/er/out.csv");
    WriteOneRow(file, "UTF-8", {"1", "first"});
    WriteOneRow(file, "UTF-8", {"2", "second"});
    EXPECT_EQ(ReadBytes(file + ".bak"), "\"id\",\"text\"\r\n\"1\",\"first\"\r\n");
    EXPECT_EQ(ReadBytes(file), "\"id\",\"text\"\r\n\"2\",\"second\"\r\n");
}

class BadFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        source = dir.File("src.ttl");
        // Values containing a line feed and a quote test how bad rows are quoted. Open puts the
        // reader on record 1.
        MemTables()[source] = MemTable{{"s", "o"}, {{"a", "x\ny"}, {"b", "q\"r"}}};
        reader.Name = source;
        reader.Open();
    }
    TempDir dir;
    std::string source;
    TMemReader reader;
};

TEST_F(BadFileTest, FirstBadRecordOpensTheFileWithMarkAndHeader) {
    TBadFileCreator bad;
    bad.Setup(&reader);
    // StartCreate does not create the file; the first WriteCurrentRecord does, writing the mark
    // and a header of column names first.
    bad.StartCreate();
    EXPECT_FALSE(FileExists(dir.File("src_bad.txt")));
    bad.WriteCurrentRecord();
    reader.Next();
    bad.WriteCurrentRecord();
    // WriteText adds a raw line plus CRLF, without quoting.
    bad.WriteText("raw line");
    bad.Finish();
    EXPECT_TRUE(bad.Written());
    // A line break stays inside its quoted value, so the row reads back whole.
    EXPECT_EQ(ReadBytes(dir.File("src_bad.txt")),
              "\xEF\xBB\xBF\"s\",\"o\"\r\n\"a\",\"x\ny\"\r\n\"b\",\"q\"\"r\"\r\nraw line\r\n");
}

// Finishing with nothing written deletes a bad file left by an earlier run, and leaves no backup
// of it.
TEST_F(BadFileTest, NothingWrittenRemovesAnEarlierBadFile) {
    WriteBytes(dir.File("src_bad.txt"), "old");
    TBadFileCreator bad;
    bad.Setup(&reader);
    bad.StartCreate();
    bad.Finish();
    EXPECT_FALSE(FileExists(dir.File("src_bad.txt")));
    EXPECT_FALSE(FileExists(dir.File("src_bad.txt.bak")));
}

TEST_F(BadFileTest, UnwritableSourceFolderFallsBackToTheDocumentsFolder) {
    // The source's "folder" is a plain file: nobody can create a file in it.
    WriteBytes(dir.File("plain"), "x");
    std::string name = dir.File("plain") + "/src.ttl";
    // The same rows are copied under a path whose parent is a plain file, so the bad file cannot
    // go beside the source.
    MemTables()[name] = MemTables()[source];
    TMemReader r;
    r.Name = name;
    r.Open();
    TBadFileCreator bad;
    bad.Setup(&r);
    bad.StartCreate();
    bad.WriteCurrentRecord();
    bad.Finish();
    // The fallback is a fixed subfolder of DocumentsDir(), keeping the source-derived file name.
    EXPECT_EQ(bad.FileName(), DocumentsDir() + "/Loamwick/src_bad.txt");
    EXPECT_EQ(ReadBytes(bad.FileName()), "\xEF\xBB\xBF\"s\",\"o\"\r\n\"a\",\"x\ny\"\r\n");
}

}  // namespace
}  // namespace lw::test
