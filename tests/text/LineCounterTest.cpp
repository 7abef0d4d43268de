#include "text/LineCounter.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <thread>

#include "base/Codec.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

TEST(LineCounter, CountsLinesInTheFilesEncoding) {
    test::TempDir tmp;
    struct Case {
        const char* name;
        std::string bytes;
        int64_t lines;
    } cases[] = {
        {"empty", "", 0},
        {"final line feed", "a\nb\n", 2},
        {"no final line feed", "a\nb", 2},
        {"one line", "abc", 1},
        {"CR LF", "a\r\nb\r\n", 2},
        {"NUL after final line feed", std::string("a\nb\n\0", 5), 2},
        {"only a NUL", std::string("\0", 1), 0},
        {"UTF-16LE", "\xFF\xFE" + Utf8ToUtf16("a\nb", false), 2},
        {"UTF-16LE final line feed", "\xFF\xFE" + Utf8ToUtf16("a\nb\n", false), 2},
        {"UTF-16BE", "\xFE\xFF" + Utf8ToUtf16("a\nb\nc", true), 3},
        {"UTF-16LE without mark", Utf8ToUtf16("ab\ncd\n", false), 2},
    };
    for (auto& c : cases) {
        test::WriteBytes(tmp.File("f.txt"), c.bytes);
        EXPECT_EQ(TTxtFileLineCounter::CountLines(tmp.File("f.txt")), c.lines) << c.name;
    }
    EXPECT_EQ(TTxtFileLineCounter::CountLines(tmp.File("missing.txt")), 0);
}

// Counting looks at eight bytes at a time and reads the file in pieces:
// bytes close to a line feed's value must not count, and line feeds at
// every offset of a word and across pieces must.
TEST(LineCounter, CountsEveryLineFeedOfALargeFileWithNearbyBytes) {
    test::TempDir tmp;
    const std::string pattern("\x0b\x8a\n\xff\x09\x0a\x8a\x0b\x00\n\x1a\x0a\x0a\xfe", 14);
    std::string bytes;
    while (bytes.size() < (3u << 20) + 5) bytes += pattern;
    bytes += "tail";
    const auto feeds = std::count(bytes.begin(), bytes.end(), '\n');
    test::WriteBytes(tmp.File("big.txt"), bytes);
    EXPECT_EQ(TTxtFileLineCounter::CountLines(tmp.File("big.txt")), feeds + 1);
}

TEST(LineCounter, CacheCountsAgainWhenTheFileChanges) {
    test::TempDir tmp;
    std::string f = tmp.File("f.txt");
    test::WriteBytes(f, "a\nb\n");
    EXPECT_EQ(TFileLineCountCache::GetLineCount(f), 2);
    // Same size, new content within the same second: the full-resolution
    // time stamp still tells the change.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    test::WriteBytes(f, "a\n\nb");
    EXPECT_EQ(TFileLineCountCache::GetLineCount(f), 3);
    test::WriteBytes(f, "a\nb\nc\nd\n");
    EXPECT_EQ(TFileLineCountCache::GetLineCount(f), 4);
}

}  // namespace
}  // namespace lw
