/*
 * Tests FileSizeText's size formatting, FileExcerpt's head-and-tail excerpt of a file, and that
 * LogFileInfo writes its debug block to the global log only once for a file.
 */
#include "text/FileFacts.h"

#include <gtest/gtest.h>

#include "base/Log.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

TEST(FileFacts, SizeText) {
    EXPECT_EQ(FileSizeText(int64_t(0)), "0 Bytes");
    EXPECT_EQ(FileSizeText(int64_t(1023)), "1023 Bytes");
    // Below 1024 the size is whole bytes; from 1024 it is KB with three decimals, and from 1048576
    // MB right-aligned to eight characters, with no larger unit even at 1073741824.
    EXPECT_EQ(FileSizeText(int64_t(1024)), "1.000 KB");
    EXPECT_EQ(FileSizeText(int64_t(1536)), "1.500 KB");
    EXPECT_EQ(FileSizeText(int64_t(1048575)), "1023.999 KB");
    EXPECT_EQ(FileSizeText(int64_t(1048576)), "   1.000 MB");
    EXPECT_EQ(FileSizeText(int64_t(1073741824)), "1024.000 MB");
}

std::string Lines(int n) {
    std::string t;
    // Every line ends in two spaces before LF; the expectations show them trimmed in the head of
    // an excerpt but kept in its tail.
    for (int i = 1; i <= n; ++i) t += "line " + std::to_string(i) + "  \n";
    return t;
}

TEST(FileFacts, ExcerptOfShortFileIsTheWholeFile) {
    test::TempDir tmp;
    test::WriteBytes(tmp.File("f.txt"), Lines(50));
    std::string ex = FileExcerpt(tmp.File("f.txt"), 50);
    EXPECT_EQ(ex.substr(0, 14), "line 1\r\nline 2");
    EXPECT_EQ(ex.substr(ex.size() - 9), "line 50\r\n");
    EXPECT_EQ(ex.find("..."), std::string::npos);
}

TEST(FileFacts, ExcerptOfLongFileIsHeadSeparatorAndTail) {
    test::TempDir tmp;
    test::WriteBytes(tmp.File("f.txt"), Lines(500));
    std::string ex = FileExcerpt(tmp.File("f.txt"), 500);
    std::string sep = "\r\n\r\n...\r\n\r\n\r\n";
    size_t at = ex.find(sep);
    ASSERT_NE(at, std::string::npos);
    std::string head = ex.substr(0, at), tail = ex.substr(at + sep.size());
    EXPECT_TRUE(head.starts_with("line 1\r\n"));
    EXPECT_TRUE(head.ends_with("line 80\r\n"));
    EXPECT_TRUE(tail.starts_with("line 481  \r\n"));
    EXPECT_TRUE(tail.ends_with("line 500  \r\n"));
}

TEST(FileFacts, ExcerptOfFileOfVeryLongLinesIsItsStart) {
    test::TempDir tmp;
    test::WriteBytes(tmp.File("f.txt"), std::string(150000, 'x'));
    std::string ex = FileExcerpt(tmp.File("f.txt"), 1);
    // A 150000-byte file with no line break gives only its first 100000 bytes and the separator,
    // with no tail.
    EXPECT_EQ(ex, std::string(100000, 'x') + "\r\n\r\n...\r\n\r\n\r\n");
}

TEST(FileFacts, DiagnosticBlockIsLoggedOncePerFile) {
    test::TempDir tmp;
    test::WriteBytes(tmp.File("f.ttl"), "a\nb\n");
    TMemoryLogAppender mem;
    ScopedAppender attach(TLog::Global(), mem);
    LogFileInfo(tmp.File("f.ttl"));
    LogFileInfo(tmp.File("f.ttl"));
    std::string text = mem.GetText();
    EXPECT_NE(text.find("[debug]\t" + tmp.File("f.ttl")), std::string::npos);
    EXPECT_NE(text.find("[debug]\t4 Bytes"), std::string::npos);
    EXPECT_NE(text.find("[debug]\t2 lines"), std::string::npos);
    // The first and last places of "2 lines" are the same, so the second call for the same file
    // logged nothing.
    EXPECT_EQ(text.find("2 lines"), text.rfind("2 lines"));
}

}  // namespace
}  // namespace lw
