// The progress arithmetic the output window shows, and the option models'
// keys, defaults and comparisons as sessions save and load them.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/ConvertOutputer.h"
#include "engine/ConvertSession.h"
#include "engine/ProgressMonitor.h"
#include "support/TestSupport.h"

namespace lw::test {
namespace {

TEST(Progress, ElapsedTextAndUpdateStep) {
    // 1 h + 2 min + 5 s gives 01:02:05. 1499 ms shows as one second, so the value is not
    // truncated.
    EXPECT_EQ(ElapsedText(3600000 + 2 * 60000 + 5000), "01:02:05");
    EXPECT_EQ(ElapsedText(1499), "00:00:01");
    EXPECT_EQ(ElapsedText(0), "00:00:00");
    // The cases fit a step of total/100 rounded up, at least 1 and at most 100: 250 gives 3 and
    // 20000 gives 100. An unknown total (-1) gives 1.
    std::pair<int64_t, int64_t> steps[] = {{50, 1}, {99, 1}, {100, 1}, {250, 3}, {10000, 100}, {20000, 100}, {-1, 1}};
    for (auto [total, step] : steps) EXPECT_EQ(ProgressUpdateStep(total), step) << total;
}

TEST(Progress, MonitorPercentMessageAndUnknownMaximum) {
    TGUIProgressMonitor m;
    m.SetElapsedForTest(10000);
    m.SetMax(200);
    m.SetUpdateStep(2);
    // 50 of 200 is 25 %. Ten seconds for 50 records leaves 150 records at 5 per second, so 30 s
    // remain.
    m.SetPosition(50);
    EXPECT_EQ(m.BarPosition(), 50);
    EXPECT_EQ(m.PercentText(), "25 %");
    EXPECT_EQ(m.Message(), "50 records / 200 records    Elapsed: 00:00:10    Remaining: 00:00:30");
    // Only positions on a multiple of the step move the bar, so 51 leaves it at 50.
    m.SetPosition(51);  // not a multiple of the step
    EXPECT_EQ(m.BarPosition(), 50);

    TGUIProgressMonitor u;
    u.SetElapsedForTest(2000);
    // With an unknown maximum the bar's maximum stays one past the position (7 gives 8), no
    // percent is shown and the total reads "> 7".
    u.SetMax(-1);
    u.SetPosition(7);
    EXPECT_EQ(u.BarMax(), 8);
    EXPECT_EQ(u.PercentText(), "");
    EXPECT_EQ(u.Message(), "7 records / > 7 records    Elapsed: 00:00:02    Remaining: 00:00:00");
    // SetFinished sets the bar's maximum to the final count.
    u.SetFinished(9);
    EXPECT_EQ(u.BarMax(), 9);
    // Appended text joins the message after four spaces.
    u.AppendMessage("done");
    EXPECT_EQ(u.Message(), "7 records / > 7 records    Elapsed: 00:00:02    Remaining: 00:00:00    done");
}

TEST(Progress, ProgressOutputerEndMessageAndErrorText) {
    TGUIProgressMonitor m;
    std::vector<std::string> area;
    TProgressConvertOutputer out(m, [&](const std::string& line) { area.push_back(line); });
    TConvertStatus status;
    // Binding ties the status's Start and End to this outputer: Start takes the step from
    // TotalRows (250 gives 3), and End writes one line to the area.
    out.BindStatus(status);
    status.TotalRows = 250;
    status.Start();
    EXPECT_EQ(m.UpdateStep(), 3);
    status.ConvertedRows = 240;
    status.ErrorCount = 2;
    status.ReaderDesc = "From File: a.ttl";
    status.WriterDesc = "To File: b.csv";
    // LastError appears in neither the line nor the error text; the error text is a fixed phrase
    // followed by StopMessage.
    status.LastError = "x";
    status.StopMessage = "Maxinum error count (1) exceeded. ";
    status.End();
    ASSERT_EQ(area.size(), 1u);
    EXPECT_EQ(area[0], "240 records,    Elapsed: 00:00:00.    From File: a.ttl,    To File: b.csv.    2 rows can not convert.");
    EXPECT_EQ(m.ErrorText(), "Error, please see log.    Maxinum error count (1) exceeded. ");
}

// Saving to s.m1 makes the factory's ".m1" extension apply, which maps to the kind MemToTxt.
class OptionsFile : public ::testing::Test {
protected:
    TempDir dir;
    TTestSessionFactory factory;
    std::string file = dir.File("s.m1");
};

// Keys are saved in a fixed order. Columns are saved counting from 1, so indices 0 and 2 become
// "1|3".
TEST_F(OptionsFile, SessionKeysInOrderAndReadBack) {
    std::string src = dir.File("src.mem");
    MemTables()[src] = MemTable{{"a", "b", "c"}, {{"1", "2", "3"}}};
    auto s = factory.NewSession(TConvertTypeOptions::FromKind("MemToTxt"));
    auto& source = s->SourceSet().SourceOptions();
    static_cast<TMemSourceOptions&>(source).Source = src;
    source.SelectedColumns = {0, 2};
    source.SelectedColumnNames = {"a", "c"};
    s->Misc().ErrorsToAllow = 7;
    s->SaveToFile(file);
    EXPECT_EQ(ReadBytes(file),
              "[Load]\nConvertType=MemToTxt\nSourceType=Mem\nDestType=Txt\nSourceStoreType=\nColumns=1|3\n"
              "SelectedColumnNames=a|c\nMapColumns=0\nSourceFile=" + src + "\nDestFile=\nLoadRowsType=\nLoadRows=0\n"
              "SkipRows=0\nErrorsToAllow=7\nLogFile=\n");
    // The save also puts this file into the recent-files list named by the kind's setting.
    EXPECT_EQ(TMruList("Software\\Kestrova\\Loamwick\\1To1TestList").Items(), std::vector<std::string>{file});

    auto loaded = factory.LoadSession(file);
    EXPECT_TRUE(loaded->IsEqual(*s));
    EXPECT_EQ(loaded->SourceSet().SourceOptions().SelectedColumns, (std::vector<int>{0, 2}));
    // Loading reads sample rows from the source itself, here its single row.
    EXPECT_EQ(loaded->SourceSet().SourceOptions().SampleRows, (TSampleRows{{"1", "2", "3"}}));
    loaded->Misc().ErrorsToAllow = 8;
    EXPECT_FALSE(loaded->IsEqual(*s));

    // A second save keeps the previous file as ".bak", and that backup still has the empty
    // LogFile.
    s->Misc().LogFile = "run.log";
    s->SaveToFile(file);
    EXPECT_NE(ReadBytes(file + ".bak").find("LogFile=\n"), std::string::npos);
    EXPECT_NE(ReadBytes(file).find("LogFile=run.log\n"), std::string::npos);
}

TEST_F(OptionsFile, OldLayoutsTakeDefaultsAndTheKindFromTheExtension) {
    std::string src = dir.File("old.mem");
    MemTables()[src] = MemTable{{"a"}, {{"1"}}};
    std::string old = dir.File("old.mn");
    // An old layout: the section in upper case, an empty SourceType and only Items given.
    WriteBytes(old, "[LOAD]\nSourceType=\nItems=" + src + "\n");
    EXPECT_TRUE(factory.IsSessionFile(old));
    // The extension check is case-sensitive: ".MN" is not a session file.
    EXPECT_FALSE(factory.IsSessionFile(dir.File("old.MN")));
    // The kind comes from ".mn", ErrorsToAllow defaults to 50 and the column names come from the
    // source.
    auto s = factory.LoadSession(old);
    EXPECT_EQ(s->TypeOptions().ConvertType, "MemSetToTxt");
    EXPECT_EQ(s->TypeOptions().SourceType, "MemSet");
    EXPECT_EQ(s->Misc().ErrorsToAllow, 50);
    EXPECT_EQ(s->ItemCount(), 1);
    EXPECT_EQ(s->SourceSet().SourceOptions().ColumnNames, std::vector<std::string>{"a"});

    WriteBytes(old, "[load]\nErrorsToAllow=0\n");
    // The section is found whatever its case and reported as "Load". An explicit 0 is kept instead
    // of the default.
    EXPECT_EQ(FindSessionSection(old), "Load");
    EXPECT_EQ(factory.LoadSession(old)->Misc().ErrorsToAllow, 0);
}

TEST_F(OptionsFile, ValidateSelectionAndMissingNames) {
    std::string src = dir.File("sel.mem");
    MemTables()[src] = MemTable{{"a", "b"}, {{"1", "2"}}};
    auto s = factory.NewSession(TConvertTypeOptions::FromKind("MemToTxt"));
    auto& source = static_cast<TMemSourceOptions&>(s->SourceSet().SourceOptions());
    source.Source = src;
    source.SelectedColumns = {0, 5};
    // The selection {0, 5} names an index beyond the two columns, and after PrepareConvert it
    // reads {0, 1}, both columns.
    source.PrepareConvert();
    EXPECT_EQ(source.SelectedColumns, (std::vector<int>{0, 1}));
    EXPECT_EQ(source.SelectedColumnNames, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(source.DataReader(), source.Reader());

    source.SelectedColumnNames = {"b", "gone"};
    // DataReader works the indices out again from the selected names: "b" gives 1 and the unknown
    // "gone" gives -1, which reads as an empty value.
    TDataReader* r = source.DataReader();
    EXPECT_EQ(source.SelectedColumns, (std::vector<int>{1, -1}));
    r->Open();
    EXPECT_EQ(r->FieldValue(0), "2");
    EXPECT_EQ(r->FieldValue(1), "");
}

TEST_F(OptionsFile, NTo1ItemMapMarksFirstAndLastItems) {
    auto s = factory.NewSession(TConvertTypeOptions::FromKind("MemSetToTxt"));
    auto& mem = static_cast<TMemChoiceOptions&>(static_cast<TNItemSourceSetOptions&>(s->SourceSet()).Choice());
    for (int i = 0; i < 3; ++i) {
        std::string name = dir.File("m" + std::to_string(i));
        MemTables()[name] = MemTable{{"a"}, {{"1"}}};
        mem.Items.push_back(name);
    }
    auto& dest = s->DestSet().DestOptions();
    std::tuple<int, bool, bool> cases[] = {{0, true, false}, {1, false, false}, {2, false, true}};
    // Each selection puts the destination in a batch and marks only index 0 as first and only
    // index 2 as last.
    for (auto [index, first, last] : cases) {
        s->ItemMap().SelectItem(index);
        EXPECT_TRUE(dest.InBatch);
        EXPECT_EQ(dest.FirstItem, first) << index;
        EXPECT_EQ(dest.LastItem, last) << index;
    }
    // The source item name is the file name of the last selected item.
    EXPECT_EQ(s->SourceItemName(), "m2");
}

TEST(SessionFactory, ClassLookupAndItsFailures) {
    TTestSessionFactory f;
    f.RegisterSourceClass("Txt", "SourceOptions", "TxtSourceOptions");
    // "Csv" has no class of its own and resolves to the one registered for "Txt".
    EXPECT_EQ(f.GetSourceTypeClass("Csv", "SourceOptions"), "TxtSourceOptions");
    EXPECT_EQ(f.GetSourceTypeClass("Mem", "SourceOptions"), "MemSourceOptions");
    try {
        f.GetSourceTypeClass("Mem", "NoRole");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: Mem/NoRole");
    }
    // A destination type that is not registered fails with a "Result Empty" message, unlike the
    // "TryGetValue False" message for an unknown role above.
    try {
        f.GetDestTypeClass("Table", "DestOptions");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: Table/DestOptions");
    }
    try {
        // FromKind splits "MemSetToTxtSet" into MemSet and TxtSet. Creating the destination set
        // then fails with a message listing the parsed options.
        f.NewSession(TConvertTypeOptions::FromKind("MemSetToTxtSet"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "TConvertSessionObjectFactory.NewDestSetOptions Error ConvertTypeOptions: ConvertType: MemSetToTxtSet, "
                  "SourceType: MemSet, DestType: TxtSet, SourceStoreType: ");
    }
}

}  // namespace
}  // namespace lw::test
