/*
 * Tests TBlockTextReader, which reads a file line by line in blocks: byte order marks, lines split
 * across block boundaries checked against a reference splitter, a last line without a break,
 * invalid UTF-8 read as ANSI, Restart, a file just over one block, and the error for a missing
 * file. ReadFile opens the file, sets the encoding and, when blockSize is not zero, a test block
 * size, in that order, then ReadAll calls ReadLine until HasMore turns false.
 */
#include "text/BlockTextReader.h"

#include <gtest/gtest.h>

#include <random>

#include "base/Codec.h"
#include "base/Error.h"
#include "tests/support/TestSupport.h"
#include "text/Encoding.h"

namespace lw {
namespace {

std::vector<std::string> ReadAll(TBlockTextReader& r) {
    std::vector<std::string> lines;
    while (r.HasMore()) lines.push_back(r.ReadLine());
    return lines;
}

std::vector<std::string> ReadFile(const std::string& path, const std::string& encoding, int64_t blockSize = 0) {
    TBlockTextReader r;
    r.Open(path);
    r.SetEncoding(encoding);
    if (blockSize) r.SetBlockSizeForTest(blockSize);
    return ReadAll(r);
}

// Reference splitter: CR, LF and CR LF end a line; no empty line after a final break.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            out.push_back(cur);
            cur.clear();
            // A CR directly followed by LF is one break, so "a\r\nb" gives {"a", "b"} with no
            // empty line between.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    // A trailing piece without a break is kept, but an empty one is dropped, so "a\n" gives {"a"}
    // and "" gives nothing.
    if (!cur.empty()) out.push_back(cur);
    return out;
}

TEST(BlockTextReader, ByteOrderMarksAreDetectedAndRemoved) {
    test::TempDir tmp;
    struct Case {
        std::string bytes, encoding, expectedEncoding;
    } cases[] = {
        {"\xEF\xBB\xBF" "abc\ndef\n", "UTF-8", "UTF-8"},
        {"\xEF\xBB\xBF" "abc\ndef\n", "Auto Detect", "UTF-8"},
        {"\xFF\xFE" + Utf8ToUtf16("abc\ndef\n", false), "Auto Detect", "Unicode"},
        {"\xFE\xFF" + Utf8ToUtf16("abc\r\ndef", true), "Auto Detect", "Unicode Big Endian"},
    };
    for (auto& c : cases) {
        test::WriteBytes(tmp.File("f.txt"), c.bytes);
        TBlockTextReader r;
        r.Open(tmp.File("f.txt"));
        r.SetEncoding(c.encoding);
        // Each case checks the encoding name the reader settles on, Auto Detect included, and that
        // the mark bytes do not show up at the start of the first line.
        EXPECT_EQ(r.EncodingName, c.expectedEncoding);
        EXPECT_EQ(ReadAll(r), (std::vector<std::string>{"abc", "def"})) << c.expectedEncoding;
    }
}

TEST(BlockTextReader, LinesCrossingBlockBoundariesComeOutWholeAndOnce) {
    // Random texts of short and long lines with every kind of line break and
    // multi-byte characters, read with tiny blocks in every encoding.
    test::TempDir tmp;
    // The fixed seed makes every round repeatable, so the round and block named in a failure
    // message rebuild the same text.
    std::mt19937 rng(42);
    const char* pieces[] = {"a", "bc", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\n", "\r\n", "\r", "xyz "};
    for (int round = 0; round < 40; ++round) {
        std::string text;
        int n = 5 + int(rng() % 200);
        for (int i = 0; i < n; ++i) text += pieces[rng() % 9];
        auto expected = SplitLines(text);
        // Blocks of 8 and 13 bytes are small enough that most lines and many multi-byte characters
        // straddle a block boundary.
        for (int64_t block : {8, 13, 32, 64}) {
            test::WriteBytes(tmp.File("u8.txt"), text);
            EXPECT_EQ(ReadFile(tmp.File("u8.txt"), "UTF-8", block), expected) << "round " << round << " block " << block;
            // The UTF-16 copy carries a little-endian mark so Auto Detect picks it, and it must
            // yield the same lines as the UTF-8 copy.
            test::WriteBytes(tmp.File("u16.txt"), "\xFF\xFE" + Utf8ToUtf16(text, false));
            EXPECT_EQ(ReadFile(tmp.File("u16.txt"), "Auto Detect", block), expected) << "utf16 round " << round;
        }
    }
}

TEST(BlockTextReader, LastLineWithoutLineFeedEndsTheFile) {
    test::TempDir tmp;
    test::WriteBytes(tmp.File("f.txt"), "one\ntwo");
    TBlockTextReader r;
    r.Open(tmp.File("f.txt"));
    EXPECT_EQ(r.ReadLine(), "one");
    EXPECT_TRUE(r.HasMore());
    EXPECT_EQ(r.ReadLine(), "two");
    EXPECT_FALSE(r.HasMore());
    // Past the end ReadLine gives an empty string, and LinesRead still counts that call, so three
    // calls give 3.
    EXPECT_EQ(r.ReadLine(), "");
    EXPECT_EQ(r.LinesRead, 3);
}

TEST(BlockTextReader, InvalidUtf8BlockIsReadAsAnsi) {
    test::TempDir tmp;
    test::WriteBytes(tmp.File("f.txt"), "caf\xE9\n\x80uro\n");
    // The bytes 0xE9 and 0x80 make the text invalid UTF-8, so it is read as ANSI; the expected
    // lines are that text converted to UTF-8.
    EXPECT_EQ(ReadFile(tmp.File("f.txt"), "UTF-8"), (std::vector<std::string>{"caf\xC3\xA9", "\xE2\x82\xACuro"}));
}

TEST(BlockTextReader, RestartGoesBackToTheFirstLine) {
    test::TempDir tmp;
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
    test::WriteBytes(tmp.File("f.txt"), text);
    TBlockTextReader r;
    r.Open(tmp.File("f.txt"));
    r.SetBlockSizeForTest(64);
    // With 64-byte blocks, 50 lines take the reader several blocks into the file before Restart.
    for (int i = 0; i < 50; ++i) r.ReadLine();
    r.Restart();
    EXPECT_EQ(r.LinesRead, 0);
    EXPECT_EQ(r.ReadLine(), "line 0");
    EXPECT_EQ(ReadAll(r).size(), 99u);
}

TEST(BlockTextReader, FileJustOverOneBlockIsReadWhole) {
    test::TempDir tmp;
    std::string line(1000, 'x');
    std::string text;
    while (text.size() < size_t(TBlockTextReader::kBlockSize)) text += line + "\n";
    text += "end";
    test::WriteBytes(tmp.File("big.txt"), text);
    auto lines = ReadFile(tmp.File("big.txt"), "UTF-8");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "end");
    EXPECT_EQ(lines.size(), SplitLines(text).size());
}

TEST(BlockTextReader, MissingFileRaisesAnErrorNamingIt) {
    TBlockTextReader r;
    try {
        r.Open("/nonexistent/file.ttl");
        // Reached only when Open returns without throwing.
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/file.ttl"), std::string::npos);
    }
}

}  // namespace
}  // namespace lw
