/*
 * Checks the logging layer: level tags, per-appender thresholds and the file appender's line
 * format. It also covers empty and unwritable log files, trimming of the memory log and
 * case-insensitive logger names.
 */
#include "base/Log.h"

#include "base/Error.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/support/TestSupport.h"

namespace lw {
namespace {

TEST(Log, LevelTags) {
    struct {
        uint8_t level;
        const char* tag;
    } cases[] = {{0, "[debug]\t"}, {1, "[info]\t"}, {2, "[warn]\t"}, {3, "[error]\t"}, {4, "[fatal]\t"}, {7, "[debug]\t"}};
    // A level beyond fatal, here 7, falls back to the debug tag.
    for (auto& c : cases) EXPECT_EQ(LevelTag(c.level), c.tag) << int(c.level);
}

TEST(Log, AppenderThresholdDropsLowerLevels) {
    TLogger logger;
    TMemoryLogAppender mem;
    // An Info threshold drops only debug messages; warn, error and fatal all pass.
    mem.Threshold = llInfo;
    logger.AddAppender(&mem);
    logger.Debug("d");
    logger.Info("i");
    logger.Log(llWarn, "w");
    logger.Error("e");
    logger.Log(llFatal, "f");
    std::string text = mem.GetText();
    EXPECT_EQ(text.find("[debug]"), std::string::npos);
    for (const char* t : {"[info]\ti", "[warn]\tw", "[error]\te", "[fatal]\tf"}) EXPECT_NE(text.find(t), std::string::npos) << t;
}

TEST(Log, FileAppenderWritesTimestampTagAndMessage) {
    test::TempDir tmp;
    TLogger logger;
    TFileLogAppender file(tmp.File("run.log"));
    logger.AddAppender(&file);
    logger.Info("first");
    logger.Error("second line");
    std::string text = test::ReadBytes(tmp.File("run.log"));
    // Each line is a bracketed timestamp with milliseconds after a colon, then a blank, the tag
    // with its tab, the message and a newline. regex_match needs the whole file to fit, so nothing
    // else is written.
    std::regex line(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}\] \[info\]\tfirst\n)"
                    R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}\] \[error\]\tsecond line\n)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST(Log, FileAppenderWithoutNameWritesNothing) {
    TFileLogAppender file("");
    EXPECT_NO_THROW(file.Append("x"));
    EXPECT_NO_THROW(WriteLogLine("", "x"));
}

TEST(Log, WriteLogLineToUnwritableFileRaises) {
    EXPECT_THROW(WriteLogLine("/nonexistent-dir/x.log", "x"), Error);
}

TEST(Log, MemoryLogIsTrimmedOnEvery1001stAppend) {
    // Capacity is 100. The 1000 appends of 10 characters stay untrimmed, and the 1001st cuts the
    // text to 100 characters, opening with dots and ending with the newest entry.
    TMemoryLogAppender mem(100);
    for (int i = 0; i < 1000; ++i) mem.Append("0123456789");
    EXPECT_GT(mem.GetText().size(), 100u);  // not trimmed yet
    mem.Append("last");
    std::string text = mem.GetText();
    EXPECT_EQ(text.size(), 100u);
    EXPECT_EQ(text.substr(0, 6), "......");
    EXPECT_EQ(text.substr(text.size() - 4), "last");
}

TEST(Log, LoggerNamesIgnoreCase) {
    // Lookup ignores case, and Global is the logger named global.
    EXPECT_EQ(&TLog::GetLogger("cmdline"), &TLog::GetLogger("CMDLINE"));
    EXPECT_EQ(&TLog::Global(), &TLog::GetLogger("global"));
}

}  // namespace
}  // namespace lw
