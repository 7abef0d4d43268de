/*
 * Checks TIniFile against files written byte for byte in a temporary folder. Reading covers
 * case-insensitive names, quote stripping and typed defaults. Writing covers lines edited in place
 * or appended, and creation of a missing file. The value length cap and reading a non-UTF-8 file
 * are checked too.
 */
#include "base/IniFile.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace lw {
namespace {

// Mixes a comment line, a CRLF section header, a trailing blank, padded and half-quoted values, an
// equals sign inside a value, and numeric and boolean texts.
const char* kSession =
    "; written by hand\n"
    "[Load]\r\n"
    "SourceType = Rdf \n"
    "Quoted=\"  padded  \"\n"
    "Single='x'\n"
    "Half=\"open\n"
    "Equation=a=b\n"
    "Count=42\n"
    "Bad=4x\n"
    "Flag=-1\n"
    "Off=0\n"
    "\n"
    "[TargetDB]\n"
    "Server=db1\n";

TEST(IniFile, ReadingFollowsTheProfileRules) {
    test::TempDir tmp;
    test::WriteBytes(tmp.File("s.rif"), kSession);
    TIniFile ini(tmp.File("s.rif"));
    // Section and key names match in any case. Blanks around a value are removed, but a matching
    // pair of double or single quotes keeps its inside. A lone opening quote stays, and only the
    // first equals sign splits key from value.
    struct {
        const char *section, *key, *expected;
    } cases[] = {
        {"Load", "SourceType", "Rdf"},   {"LOAD", "sourcetype", "Rdf"},  {"Load", "Quoted", "  padded  "},
        {"Load", "Single", "x"},         {"Load", "Half", "\"open"},     {"Load", "Equation", "a=b"},
        {"Load", "Missing", "default"},  {"Nowhere", "Key", "default"},  {"targetdb", "SERVER", "db1"},
    };
    for (auto& c : cases) EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected) << c.key;
    EXPECT_EQ(ini.ReadInteger("Load", "Count", 7), 42);
    // A text that is not wholly a number, like 4x, gives the default.
    EXPECT_EQ(ini.ReadInteger("Load", "Bad", 7), 7);
    // -1 reads as true and 0 as false.
    EXPECT_TRUE(ini.ReadBool("Load", "Flag", false));
    EXPECT_FALSE(ini.ReadBool("Load", "Off", true));
    EXPECT_TRUE(ini.ReadBool("Load", "Missing", true));
    // Sections and keys come back in file order with their written spelling.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Load", "TargetDB"}));
    EXPECT_EQ(ini.ReadSection("TargetDB"), (std::vector<std::string>{"Server"}));
    EXPECT_TRUE(ini.SectionExists("targetdb"));
    EXPECT_FALSE(ini.ValueExists("Load", "Nope"));
}

TEST(IniFile, WritingReplacesInPlaceAppendsAndNeverRemoves) {
    test::TempDir tmp;
    test::WriteBytes(tmp.File("s.rif"), "[Load]\nA=1\nB=2\n\n[Other]\nC=3\n");
    TIniFile ini(tmp.File("s.rif"));
    ini.WriteString("load", "a", "one");      // in place, under the given spelling
    ini.WriteString("Load", "D", "4");        // appended to the end of its section
    ini.WriteString("New", "E", "5");         // section appended to the file
    ini.WriteBool("Other", "F", true);
    // The expected bytes show that the rewritten key takes the new spelling and that D lands after
    // B, before the blank line. The new section follows without a blank line, and WriteBool stores
    // 1.
    EXPECT_EQ(test::ReadBytes(tmp.File("s.rif")), "[Load]\na=one\nB=2\nD=4\n\n[Other]\nC=3\nF=1\n[New]\nE=5\n");
}

TEST(IniFile, WritingCreatesAMissingFile) {
    test::TempDir tmp;
    TIniFile ini(tmp.File("new.ini"));
    ini.WriteInteger("DBImport", "Count", 3);
    EXPECT_EQ(ini.ReadInteger("DBImport", "Count", 0), 3);
}

TEST(IniFile, LongValuesAreCutAt614401Characters) {
    test::TempDir tmp;
    TIniFile ini(tmp.File("long.ini"));
    ini.WriteString("S", "K", std::string(700000, 'v'));
    // Longer values are cut to exactly 614401 characters, while a value of that length is kept
    // whole.
    EXPECT_EQ(ini.ReadString("S", "K").size(), 614401u);
    ini.WriteString("S", "K", std::string(614401, 'w'));
    EXPECT_EQ(ini.ReadString("S", "K").size(), 614401u);
}

TEST(IniFile, Windows1252FileIsReadAsText) {
    test::TempDir tmp;
    test::WriteBytes(tmp.File("old.rif"), "[Load]\nName=Caf\xE9\n");
    // The lone byte is not valid UTF-8, so the file is read as Windows-1252 and the value returns
    // in its two-byte UTF-8 form.
    EXPECT_EQ(TIniFile(tmp.File("old.rif")).ReadString("Load", "Name"), "Caf\xC3\xA9");
}

}  // namespace
}  // namespace lw
