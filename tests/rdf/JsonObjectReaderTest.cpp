/*
 * Tests how a JSON input file is classified and read. A format detector reports whether a file
 * holds one object per line or several multi-line objects, and CreateJsonObjectReader returns a
 * stream reader in either case and a whole-document reader otherwise. Text repair runs before
 * parsing, and when parsing still fails the reader throws a ParseError with a located message. A
 * node cache returns the same reader for a path until the file is rewritten.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Error.h"
#include "RdfTestUtil.h"
#include "text/JsonFormatDetector.h"
#include "text/JsonNodeCache.h"
#include "text/JsonObjectReader.h"

namespace lw::test {
namespace {

class JsonObjectReaderTest : public RdfTest {
protected:
    void SetUp() override {
        RdfTest::SetUp();
        // The cache is static and test files reuse names such as "layout.json", so a reader from
        // an earlier test could be returned here without this.
        TJsonNodeCache::Clear();
    }
    static std::string Member(const TJsonObjectReader& r, const char* key) {
        return r.Value->HasMember(key) ? (*r.Value)[key].GetString() : "<none>";
    }
};

TEST_F(JsonObjectReaderTest, LayoutDecidesTheReader) {
    struct Case {
        const char* text;
        bool oneLine, multiple;
        const char* firstA;
    };
    // A single object on one line is not a stream; a "# comment" line does not stop one-per-line
    // detection; the "data(...)" padding is removed by repair and the file is read whole.
    const Case cases[] = {
        {"{\"a\":\"1\"}\n{\"a\":\"2\"}\n{\"a\":\"3\"}\n", true, false, "1"},
        {"# comment\n{\"a\":\"1\"}\n{\"a\":\"2\"}\n", true, false, "1"},
        {"{\n  \"a\": \"1\"\n}\n\n{\n  \"a\": \"2\"\n}\n", false, true, "1"},
        {"{\n  \"a\": \"1\",\n  \"b\": [1, 2]\n}\n", false, false, "1"},
        {"{\"a\":\"only\"}\n", false, false, "only"},
        {"data({\"a\": \"padded\"})", false, false, "padded"},
        {"{\"wrapped\": 1, \"a\": \"x\"}", false, false, "x"},
    };
    for (const Case& c : cases) {
        std::string path = Write("layout.json", c.text);
        EXPECT_EQ(TJsonFormatDetector::IsOneObjectPerLine(path), c.oneLine) << c.text;
        EXPECT_EQ(TJsonFormatDetector::IsMultipleObjects(path), c.multiple) << c.text;
        auto reader = CreateJsonObjectReader(path);
        EXPECT_EQ(reader->IsObjectStream(), c.oneLine || c.multiple) << c.text;
        EXPECT_EQ(Member(*reader, "a"), c.firstA) << c.text;
    }
}

TEST_F(JsonObjectReaderTest, MultipleObjectsAreReadOneByOne) {
    // The comma after the first object and the "// note" line are accepted between objects. Each
    // gathered text comes back with CRLF line breaks and keeps its trailing comma.
    std::string path = Write("multi.json", "{\n  \"a\": \"1\"\n},\n// note\n{\n  \"a\": \"2\"\n}\n");
    TMultipleLineJsonObjectReader reader(path);
    std::vector<std::string> texts;
    // Restart comes before the first ReadNext.
    reader.Restart();
    while (reader.ReadNext()) texts.push_back(Trim(reader.CurrentText));
    EXPECT_THAT(texts, ::testing::ElementsAre("{\r\n  \"a\": \"1\"\r\n},", "{\r\n  \"a\": \"2\"\r\n}"));
}

TEST_F(JsonObjectReaderTest, RepairAndItsLimits) {
    // Repair drops braces around a bare array, a call wrapper, leading '#' lines and any text
    // before the first brace. Input that is already valid is returned unchanged.
    EXPECT_EQ(RepairJsonText("{ [1, 2] }"), "[1, 2]");
    EXPECT_EQ(RepairJsonText("data({\"a\":1})"), "{\"a\":1}");
    EXPECT_EQ(RepairJsonText("# a\n# b\n{\"a\":1}"), "{\"a\":1}");
    EXPECT_EQ(RepairJsonText("garbage {\"a\":1}"), "{\"a\":1}");
    EXPECT_EQ(RepairJsonText("[1]"), "[1]");

    std::string oneLine = Write("one.json", "[1, 2");
    try {
        TWholeJsonObjectReader reader(oneLine);
        FAIL();
    } catch (const ParseError& e) {
        // A failure on a one-line file gives only this general message.
        EXPECT_EQ(std::string(e.what()), "File \"" + oneLine + "\" maybe not a valid JSON file.");
    }
    std::string multiLine = Write("multi.json", "{\n  \"a\": 1,\n  \"b\": ]\n}\n");
    try {
        TWholeJsonObjectReader reader(multiLine);
        FAIL();
    } catch (const ParseError& e) {
        // Column 8 is the ']' on the third line: two spaces, "b" in quotes, ':' and a space come
        // before it (1-based).
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Cannot parse \"" + multiLine + "\" at line 3, column 8"));
    }
}

TEST_F(JsonObjectReaderTest, CacheKeepsTheReaderUntilTheFileChanges) {
    std::string path = Write("c.json", "{\"a\": \"1\"}");
    auto first = TJsonNodeCache::GetReader(path);
    EXPECT_EQ(TJsonNodeCache::GetReader(path), first);
    // The new content differs, and the next GetReader returns a fresh reader holding it.
    Write("c.json", "{\"a\": \"22\"}");
    auto second = TJsonNodeCache::GetReader(path);
    EXPECT_NE(second, first);
    EXPECT_EQ(Member(*second, "a"), "22");
}

}  // namespace
}  // namespace lw::test
