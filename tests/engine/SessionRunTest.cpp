// Sessions run through the executor over in-memory sources into the text
// writer: rows, bad rows, log lines, the error budget, the record window,
// stopping, batches of items and their summaries.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "EngineTestSupport.h"
#include "base/Log.h"
#include "engine/ConvertSession.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/RunContext.h"
#include "support/TestSupport.h"

namespace lw::test {
namespace {


// Counts non-overlapping occurrences by restarting each search just past the previous match, so
// "aa" in "aaaa" counts 2, not 3.
size_t CountContaining(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + needle.size())) ++n;
    return n;
}

// Row i (counted from 1) holds prefix+i and "n"+i, under the header id,name. Rows(2, "bad") gives
// {bad1,n1},{bad2,n2}, and a count of 0 leaves only the header. The tests below pass the prefix
// "bad" when they want every row refused by the writer.
MemTable Rows(int count, const std::string& prefix = "r") {
    MemTable t{{"id", "name"}, {}};
    for (int i = 1; i <= count; ++i) t.rows.push_back({prefix + std::to_string(i), "n" + std::to_string(i)});
    return t;
}

class SessionRun : public ::testing::Test {
protected:
    // The allowance of 50 errors keeps the ordinary tests clear of the error budget. Tests of the
    // budget overwrite ErrorsToAllow after this call. Every session writes to out.csv in the
    // test's own directory.
    std::unique_ptr<TConvertSession> NewSession(const std::string& kind) {
        auto session = factory.NewSession(TConvertTypeOptions::FromKind(kind));
        session->Misc().ErrorsToAllow = 50;
        Dest(*session).DestFile = dir.File("out.csv");
        return session;
    }
    // These static casts hold only for the MemToTxt and MemSetToTxt sessions built here, whose
    // options are a text destination and a memory source.
    static TTxtDestOptions& Dest(TConvertSession& s) { return static_cast<TTxtDestOptions&>(s.DestSet().DestOptions()); }
    static TMemSourceOptions& Source(TConvertSession& s) {
        return static_cast<TMemSourceOptions&>(s.SourceSet().SourceOptions());
    }
    // The executor and outputer belong to the fixture, so Converter().Status(), FailedItems() and
    // TotalConverted() read after Run describe the latest run. The loop in
    // RecordWindowAndTheSkipRowsCheck reuses them for several sessions.
    bool Run(TConvertSession& session) {
        executor.SetSession(&session);
        outputer.LogFile = log;
        executor.SetConvertOutputer(&outputer);
        return executor.Execute();
    }
    // The pending-events handler is set through a static call, and handlers capture this fixture
    // or test locals. Clearing it here keeps a handler from outliving the test it belongs to.
    void TearDown() override { TRunContext::SetPendingEventsHandler({}); }

    TempDir dir;
    TTestSessionFactory factory;
    TConvertSessionExecutor executor;
    TLogConvertOutputer outputer;
    // The member is initialised from dir, which works only because dir is declared, and so
    // constructed, before it.
    std::string log = dir.File("run.log");
};

TEST_F(SessionRun, OneToOneWritesRowsAndTheLogLines) {
    std::string src = dir.File("a.mem");
    MemTables()[src] = Rows(3);
    auto session = NewSession("MemToTxt");
    Source(*session).Source = src;
    ASSERT_TRUE(Run(*session));
    // Every field is quoted and every line ends in CRLF. Unlike the bad files checked below, the
    // main output starts with no UTF-8 byte-order mark.
    EXPECT_EQ(ReadBytes(dir.File("out.csv")), "\"id\",\"name\"\r\n\"r1\",\"n1\"\r\n\"r2\",\"n2\"\r\n\"r3\",\"n3\"\r\n");
    // Item lines come first: source, destination, record count and row summary. Then come the run
    // totals and "End Convert".
    EXPECT_EQ(LogLines(log), (std::vector<std::string>{"Start Convert", "From Memory: " + src,
                                                       "To File: " + dir.File("out.csv"), "3 records    Elapsed: 00:00:00",
                                                       "Rows: 3 inserted, 0 updated, 0 not matched, 0 refused.",
                                                       "Total Convert Records: 3",
                                                       "Total: 3 rows: 3 inserted, 0 updated, 0 not matched, 0 refused.",
                                                       "End Convert"}));
    // With no refused row, no bad file (the source's stem plus "_bad.txt") is created.
    EXPECT_FALSE(FileExists(dir.File("a_bad.txt")));
}

// Rows written before an item ends with an exception stay written, so the
// total counts them: the log agrees with the destination.
TEST_F(SessionRun, ItemEndingWithAnExceptionCountsTheRowsItWrote) {
    std::string src = dir.File("broken.mem");
    MemTables()[src] = Rows(15);
    MemTables()[src].failAt = 13;  // after the sample of ten rows, while converting
    auto session = NewSession("MemToTxt");
    Source(*session).Source = src;
    Run(*session);
    auto lines = LogLines(log);
    // The failure is logged as an early end of the source, and the item's total still counts the
    // 12 rows that reached the writer before it.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Unexpected end of file before record 13"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Total Convert Records: 12"), lines.end());
    std::string out = ReadBytes(dir.File("out.csv"));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 13) << out;  // the header and the 12 rows
}

// With an allowance of 2, the third refusal exceeds it and is still counted, so ErrorCount is 3.
// The item then stops, so rows 4 to 6 never reach the writer, yet TotalRows reports all 6. The
// item lands in FailedItems.
TEST_F(SessionRun, ErrorBudgetStopsAfterTheFailureBeyondIt) {
    std::string src = dir.File("bad.mem");
    MemTables()[src] = Rows(6, "bad");
    auto session = NewSession("MemToTxt");
    Source(*session).Source = src;
    session->Misc().ErrorsToAllow = 2;
    ASSERT_TRUE(Run(*session));
    TConvertStatus& status = executor.Converter().Status();
    EXPECT_EQ(status.ErrorCount, 3);
    EXPECT_EQ(status.TotalRows, 6);
    EXPECT_EQ(status.ConvertedRows, 0);
    auto lines = LogLines(log);
    // Rows are numbered from 1 and columns from 0, and each value is shown with its length.
    EXPECT_EQ(lines[1], "Write Data Error, at:  Row 1\r\nCol: 0  Value: bad1  Length: 4\r\nCol: 1  Value: n1  Length: 2\r\n\r\nrejected bad1");
    EXPECT_EQ(lines[4], "Maxinum error count (2) exceeded. ");
    EXPECT_EQ(lines[5], "On record index 4, Please see the Bad File: " + dir.File("bad_bad.txt") + ".");
    EXPECT_EQ(lines[8], "0 records    Elapsed: 00:00:00.  3 rows can not convert.");
    // The bad file gets the byte-order mark, the header and exactly the three refused rows. It is
    // named from the source's stem, which gives bad_bad.txt.
    EXPECT_EQ(ReadBytes(dir.File("bad_bad.txt")),
              "\xEF\xBB\xBF\"id\",\"name\"\r\n\"bad1\",\"n1\"\r\n\"bad2\",\"n2\"\r\n\"bad3\",\"n3\"\r\n");
    EXPECT_EQ(executor.FailedItems(), std::vector<std::string>{src});
}

// An allowance of 0 means no limit, so all 25 rows are tried and refused. The memory appender on
// the global log shows the caps: 20 detailed write lines, then one "Error Count>20" line, and 5
// "rejected" error lines.
TEST_F(SessionRun, NoBudgetGoesThroughEveryRecordAndCapsTheLogs) {
    std::string src = dir.File("many.mem");
    MemTables()[src] = Rows(25, "bad");
    auto session = NewSession("MemToTxt");
    Source(*session).Source = src;
    session->Misc().ErrorsToAllow = 0;
    TMemoryLogAppender memory;
    ScopedAppender attach(TLog::Global(), memory);
    ASSERT_TRUE(Run(*session));
    EXPECT_EQ(executor.Converter().Status().ErrorCount, 25);
    std::string text = memory.GetText();
    EXPECT_EQ(CountContaining(text, "TGridDataConverter.ConvertOneRecord DataWriter.Write  Row"), 20u);
    EXPECT_EQ(CountContaining(text, "TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20"), 1u);
    EXPECT_EQ(CountContaining(text, "[error]\trejected bad"), 5u);
}

// Row 2 fails while setting column d. The whole source record, including "tail" after the failing
// column, goes to the bad file, and conversion goes on to row 3, so rows 1 and 3 are written.
TEST_F(SessionRun, SetValueFailureCopiesTheWholeRecordAndGoesOn) {
    std::string src = dir.File("sv.mem");
    MemTables()[src] = MemTable{{"a", "b", "c", "d", "e"},
                                {{"1", "x", "x", "x", "x"}, {"2", "x", "x", "set-fail", "tail"}, {"3", "x", "x", "x", "x"}}};
    auto session = NewSession("MemToTxt");
    Source(*session).Source = src;
    ASSERT_TRUE(Run(*session));
    EXPECT_EQ(Dest(*session).Writer()->Written, 2);
    auto lines = LogLines(log);
    EXPECT_EQ(lines[1], "Set Value Error, at  Row 2, Col: 3 [d], Value: set-fail\r\ncannot set 'set-fail'");
    EXPECT_EQ(ReadBytes(dir.File("sv_bad.txt")),
              "\xEF\xBB\xBF\"a\",\"b\",\"c\",\"d\",\"e\"\r\n\"2\",\"x\",\"x\",\"set-fail\",\"tail\"\r\n");
}

// Even with no rows, the writer's before-work and after-work hooks each run once, and the item
// counts as succeeded.
TEST_F(SessionRun, EmptySourceStillStartsAndFinishesTheWriter) {
    std::string src = dir.File("empty.mem");
    MemTables()[src] = Rows(0);
    auto session = NewSession("MemToTxt");
    Source(*session).Source = src;
    ASSERT_TRUE(Run(*session));
    EXPECT_EQ(Dest(*session).Writer()->BeforeWorkCount, 1);
    EXPECT_EQ(Dest(*session).Writer()->AfterWorkCount, 1);
    EXPECT_EQ(executor.Converter().Status().ConvertedRows, 0);
    EXPECT_EQ(executor.SucceededItems().size(), 1u);
}

// PART skips SkipRows rows and then takes at most LoadRows. The cases work out as: 100 rows, skip
// 0, load 5 gives 5; skip 10, load 3 gives 3; 11 rows with skip 10 leave 1 row for a load of 5.
// With 10 rows and skip 10, skip >= total is an error logged as "Convert Failed", yet Run still
// returns true.
TEST_F(SessionRun, RecordWindowAndTheSkipRowsCheck) {
    struct Case {
        int rows;
        long long skip, load;
        int written;
        std::string error;
    } cases[] = {{100, 0, 5, 5, ""},
                 {100, 10, 3, 3, ""},
                 {11, 10, 5, 1, ""},
                 {10, 10, 5, 0, "Error: Skip rows (10) >= Total rows (10)"}};
    for (const auto& c : cases) {
        std::string src = dir.File("w" + std::to_string(c.rows) + ".mem");
        MemTables()[src] = Rows(c.rows);
        auto session = NewSession("MemToTxt");
        Source(*session).Source = src;
        session->RowsSelect().LoadRowsType = "PART";
        session->RowsSelect().SkipRows = c.skip;
        session->RowsSelect().LoadRows = c.load;
        // Removing the log before each case makes the indexed lines below belong to that case
        // alone.
        std::filesystem::remove(log);
        ASSERT_TRUE(Run(*session));
        auto lines = LogLines(log);
        if (c.error.empty()) {
            EXPECT_EQ(Dest(*session).Writer()->Written, c.written);
            EXPECT_EQ(executor.TotalConverted(), c.written);
        } else {
            EXPECT_EQ(lines[1], "Convert Failed");
            EXPECT_EQ(lines[2], "Converting the rows stopped with an error:");
            EXPECT_EQ(lines[3], c.error);
        }
    }
}

// The handler runs during conversion. Once 10 rows are converted it asks for a stop, and the run
// ends after the current record. TotalRows still reports all 50, and a stopped item counts as
// failed.
TEST_F(SessionRun, StopDuringARecordEndsTheRunAfterIt) {
    std::string src = dir.File("stop.mem");
    MemTables()[src] = Rows(50);
    auto session = NewSession("MemToTxt");
    Source(*session).Source = src;
    TRunContext::SetPendingEventsHandler([this] {
        if (executor.Converter().Status().ConvertedRows == 10) executor.Stop();
    });
    ASSERT_TRUE(Run(*session));
    EXPECT_EQ(Dest(*session).Writer()->Written, 10);
    TConvertStatus& status = executor.Converter().Status();
    EXPECT_EQ(status.TotalRows, 50);
    EXPECT_EQ(executor.FailedItems().size(), 1u);
    auto lines = LogLines(log);
    EXPECT_EQ(lines[1], "Stopped");
    EXPECT_EQ(lines[4], "10 records    Elapsed: 00:00:00");
}

// The desktop's Stop: another thread cancels the token the run was handed;
// the run stops after the record it is on and writes "Stopped" to the log
// itself, once.
TEST_F(SessionRun, StopFromAnotherThreadThroughTheTokenEndsTheRunWhichLogsIt) {
    std::string src = dir.File("token.mem");
    MemTables()[src] = Rows(50);
    auto session = NewSession("MemToTxt");
    Source(*session).Source = src;
    auto token = std::make_shared<TCancelToken>();
    executor.SetCancelToken(token);
    std::promise<void> atTen, cancelled;
    std::future<void> cancelledSeen = cancelled.get_future();
    // The handler runs on the worker thread. At 10 rows it signals the main thread and blocks
    // until the token has been cancelled, so the cancel always lands while 10 rows are converted.
    TRunContext::SetPendingEventsHandler([&] {
        if (executor.Converter().Status().ConvertedRows != 10) return;
        atTen.set_value();
        cancelledSeen.wait();
    });
    bool ok = false;
    std::thread worker([&] { ok = Run(*session); });
    atTen.get_future().wait();
    token->Cancel();
    cancelled.set_value();
    worker.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(Dest(*session).Writer()->Written, 10);
    // Counting in the raw log, rather than over split lines, proves the stop is logged once and
    // not twice.
    EXPECT_EQ(CountContaining(ReadBytes(log), "Stopped\n"), 1u);
    EXPECT_EQ(LogLines(log)[1], "Stopped");
    EXPECT_TRUE(token->Cancelled()) << "a token handed in stays as its owner left it";
}

// The destination has two items but the source three columns. Setting up the item fails with the
// counts in the log, and Run still returns true.
TEST_F(SessionRun, WriterWithFewerColumnsThanTheSelectionFailsTheItem) {
    std::string src = dir.File("cols.mem");
    MemTables()[src] = MemTable{{"a", "b", "c"}, {{"1", "2", "3"}}};
    auto session = NewSession("MemToTxt");
    Source(*session).Source = src;
    Dest(*session).AddItem("a", "", "", false);
    Dest(*session).AddItem("b", "", "", false);
    ASSERT_TRUE(Run(*session));
    EXPECT_EQ(LogLines(log)[3],
              "ReadColumnCount: 3 > WriteColumnCount: 2, SourceOptions.SelectedColumnCount: 3, "
              "SourceOptions.OriginColumnCount: 3. ");
}

TEST_F(SessionRun, LogFileNamingTheSourceFailsTheItemWhateverItsSpelling) {
    std::string src = dir.File("self.mem");
    // A real file at the source path gives the "./" spelling and the symlink something on disk to
    // resolve to. The memory table is what the session would actually read.
    WriteBytes(src, "x");
    MemTables()[src] = Rows(1);
    std::filesystem::create_symlink(src, dir.File("link.log"));
    for (const std::string& logName : {src, dir.Path() + "/./self.mem", dir.File("link.log")}) {
        auto session = NewSession("MemToTxt");
        Source(*session).Source = src;
        session->Misc().LogFile = logName;
        try {
            // ConfigOne must throw for each of the three spellings, and reaching the next line
            // marks that spelling as missed.
            session->ConfigOne(0);
            ADD_FAILURE() << logName;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Log File can not set to Source Data File.");
        }
    }
}

class BatchRun : public SessionRun {
protected:
    // Item i gets two rows prefixed "i<i>r", so the output shows which item each row came from.
    // The item at index `failing` fails to open, and -1 makes none fail. The casts hold only for
    // the MemSetToTxt source set.
    std::unique_ptr<TConvertSession> Batch(int items, int failing) {
        auto session = NewSession("MemSetToTxt");
        auto& choice = static_cast<TNItemSourceSetOptions&>(session->SourceSet()).Choice();
        auto& mem = static_cast<TMemChoiceOptions&>(choice);
        for (int i = 0; i < items; ++i) {
            std::string name = dir.File("item" + std::to_string(i) + ".mem");
            MemTables()[name] = Rows(2, "i" + std::to_string(i) + "r");
            MemTables()[name].failOpen = i == failing;
            mem.Items.push_back(name);
        }
        return session;
    }
};

TEST_F(BatchRun, AFailingItemIsReportedAndTheOthersShareOneWriter) {
    auto session = Batch(3, 1);
    ASSERT_TRUE(Run(*session));
    auto lines = LogLines(log);
    // A failed item is reported in the log, numbered from 1 ("item 2"), while the closing list
    // gives its index from 0. "Converted 3 files" counts the failed item too.
    std::vector<std::string> expected = {
        "Start Convert",
        "From Memory: " + dir.File("item0.mem"), "To File: " + dir.File("out.csv"), "2 records    Elapsed: 00:00:00",
        "Rows: 2 inserted, 0 updated, 0 not matched, 0 refused.",
        "Convert Failed", "Setting up item 2 failed:",
        "Can not find file: " + dir.File("item1.mem"),
        "From Memory: " + dir.File("item2.mem"), "To File: " + dir.File("out.csv"), "2 records    Elapsed: 00:00:00",
        "Rows: 2 inserted, 0 updated, 0 not matched, 0 refused.",
        "Total Convert Records: 4", "Total: 4 rows: 4 inserted, 0 updated, 0 not matched, 0 refused.", "End Convert", "Total 3 files", "Converted 3 files", "Succeeded 2 files",
        "Failed (partly) 1 files", "Failed (partly) files:", "Item on index: 1"};
    EXPECT_EQ(lines, expected);
    auto* writer = Dest(*session).Writer();
    EXPECT_EQ(writer->BeforeWorkCount, 1);
    EXPECT_EQ(writer->AfterWorkCount, 1);
    // Rows of items 0 and 2 share one file under a single header. Only those two items appear in
    // Moved.
    EXPECT_EQ(ReadBytes(dir.File("out.csv")),
              "\"id\",\"name\"\r\n\"i0r1\",\"n1\"\r\n\"i0r2\",\"n2\"\r\n\"i2r1\",\"n1\"\r\n\"i2r2\",\"n2\"\r\n");
    auto& mem = static_cast<TMemChoiceOptions&>(static_cast<TNItemSourceSetOptions&>(session->SourceSet()).Choice());
    EXPECT_EQ(mem.Moved, (std::vector<std::string>{dir.File("item0.mem"), dir.File("item2.mem")}));
}

// Even when the first and last items fail, the writer is started and finished exactly once, and
// only item 1's rows are written.
TEST_F(BatchRun, FailedFirstAndLastItemsStillStartAndFinishTheWriter) {
    auto session = Batch(3, 0);
    MemTables()[dir.File("item2.mem")].failOpen = true;
    ASSERT_TRUE(Run(*session));
    auto* writer = Dest(*session).Writer();
    EXPECT_EQ(writer->BeforeWorkCount, 1);
    EXPECT_EQ(writer->AfterWorkCount, 1);
    EXPECT_EQ(ReadBytes(dir.File("out.csv")), "\"id\",\"name\"\r\n\"i1r1\",\"n1\"\r\n\"i1r2\",\"n2\"\r\n");
}

TEST_F(BatchRun, BatchOutputerCountsTheItemsThatDidNotFail) {
    auto session = Batch(3, 1);
    TGUIProgressMonitor monitor;
    TProgressBatchOutputer batch(monitor);
    executor.SetBatchOutputer(&batch);
    ASSERT_TRUE(Run(*session));
    // ItemCount counts every item, while DoneCount and the bar leave out the failed one. The
    // record total is 2 rows from each of the 2 good items.
    EXPECT_EQ(batch.ItemCount(), 3);
    EXPECT_EQ(batch.DoneCount(), 2);
    EXPECT_EQ(monitor.Max(), 3);
    EXPECT_EQ(monitor.BarPosition(), 2);
    EXPECT_NE(monitor.Message().find("Total Records: 4"), std::string::npos);
    // The batch's clock starts with the batch, not with the machine.
    EXPECT_NE(monitor.Message().find("Elapsed: 00:00:00"), std::string::npos) << monitor.Message();
}

// The stop lands while item 1 is the source. Items 0 and 1 count as attempted, item 1 as failed,
// and items 2 to 4 are never tried, while the writer is still finished once.
TEST_F(BatchRun, StopDuringTheSecondItemCountsTwoAttempted) {
    auto session = Batch(5, -1);
    TRunContext::SetPendingEventsHandler([&] {
        if (Source(*session).Source == dir.File("item1.mem")) executor.Stop();
    });
    ASSERT_TRUE(Run(*session));
    auto lines = LogLines(log);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Stopped"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Converted 2 files"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed (partly) 1 files"), lines.end());
    EXPECT_EQ(executor.FailedItems(), std::vector<std::string>{dir.File("item1.mem")});
    EXPECT_EQ(Dest(*session).Writer()->AfterWorkCount, 1);
}

}  // namespace
}  // namespace lw::test
