// Session files of the product: the key layout written and read back, the
// backup, the section search, the kinds by extension, the recent lists and
// the "recent." dump, and the session manager's questions and save names.
#include <gtest/gtest.h>

#include "SessionSupport.h"
#include "base/Prompter.h"
#include "base/SettingsStore.h"
#include "engine/RunContext.h"
#include "rdf/source/RdfSourceOptions.h"
#include "sessions/SessionFile.h"
#include "sessions/SessionManager.h"

namespace lw::test {
namespace {

// Records every question and message. Each Confirm returns Answer, and CanAsk is true, so the
// manager really asks.
class RecordingPrompter : public TPrompter {
public:
    bool Answer = false;
    std::vector<std::string> Questions, Messages;
    bool Confirm(const std::string& q) override {
        Questions.push_back(q);
        return Answer;
    }
    void ShowMessage(const std::string& t) override { Messages.push_back(t); }
    void ShowError(const std::string& t) override { Messages.push_back(t); }
    bool CanAsk() const override { return true; }
};

class SessionFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Installs the recorder as the global prompter. TearDown removes it and restores
        // command-line mode.
        SetPrompter(&prompter);
        shop = CopyFixture(dir, "shop.nt");
    }
    void TearDown() override {
        SetPrompter(nullptr);
        TRunContext::SetCommandLine(true);
    }
    // Builds a 1-to-1 session over shop.nt in S-P-O mode that writes out.csv. The casts rely on
    // the factory making those option types for "RdfToTable".
    std::unique_ptr<TConvertSession> NewRif() {
        auto s = factory.NewSession(TConvertTypeOptions::FromKind("RdfToTable"));
        auto& source = static_cast<TRdfSourceOptions&>(s->SourceSet().SourceOptions());
        source.SetSourceFile(shop);
        source.RdfDataMode = "S-P-O";
        static_cast<TTxtDestOptions&>(s->DestSet().DestOptions()).DestFile = dir.File("out.csv");
        s->Misc().ErrorsToAllow = 50;
        return s;
    }
    TempDir dir;
    TTestLoamframeFactory factory;
    RecordingPrompter prompter;
    std::string shop;
};

TEST_F(SessionFiles, KindsExtensionsAndSettings) {
    // Only lowercase "rif" and "rin" mark a session file. ".RIF" and ".ini" do not.
    EXPECT_TRUE(factory.IsSessionFile("/x/a.rif"));
    EXPECT_TRUE(factory.IsSessionFile("/x/a.rin"));
    EXPECT_FALSE(factory.IsSessionFile("/x/a.RIF"));
    EXPECT_FALSE(factory.IsSessionFile("/x/a.ini"));
    TSessionFileSetting n = factory.SessionFileSetting("RdfSetToTable");
    EXPECT_EQ(n.ListKey, "NTo1SessionList");
    EXPECT_EQ(n.Filter, "N To 1 Rdf Import Session (*.rin)|*.rin");
    EXPECT_EQ(n.DefaultExt, "rin");
    EXPECT_EQ(n.Section, "Load");
    // For the Rdf source, a set of files is chosen through the folder options and each file is
    // read through the RDF options.
    EXPECT_EQ(factory.GetSourceTypeClass("Rdf", "SourceSetChoiceOptions"), "FolderChoiceOptions");
    EXPECT_EQ(factory.GetSourceTypeClass("Rdf", "SourceOptions"), "RdfSourceOptions");
}

TEST_F(SessionFiles, SavedLayoutReadsBackEqualAndKeepsABackup) {
    auto s = NewRif();
    std::string file = dir.File("shop.rif");
    // Saving writes the whole Load section in a fixed key order. It also puts the file into the
    // 1-to-1 recent list.
    s->SaveToFile(file);
    EXPECT_EQ(ReadBytes(file),
              "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceStoreType=\nColumns=\n"
              "SelectedColumnNames=\nMapColumns=0\nSourceFile=" + shop + "\nSourceUrl=\nRdfDataMode=S-P-O\n"
              "RdfClassType=\nMultiValues=Join\nDestFile=" + dir.File("out.csv") + "\nLoadRowsType=\nLoadRows=0\nSkipRows=0\n"
              "ErrorsToAllow=50\nLogFile=\n");
    EXPECT_EQ(TMruList("Software\\Kestrova\\Loamwick\\1To1SessionList").Items(), std::vector<std::string>{file});
    // The loaded session equals the saved one. Loading also reads the column names from the
    // source: S-P-O gives three.
    auto loaded = factory.LoadSession(file);
    EXPECT_TRUE(loaded->IsEqual(*s));
    EXPECT_EQ(loaded->SourceSet().SourceOptions().ColumnNames, (std::vector<std::string>{"subject", "predicate", "object"}));

    // The second save keeps the previous content in ".bak" before writing the new one.
    std::string first = ReadBytes(file);
    s->RowsSelect().LoadRowsType = "Part";
    s->SaveToFile(file);
    EXPECT_EQ(ReadBytes(file + ".bak"), first);
    EXPECT_NE(ReadBytes(file).find("LoadRowsType=Part\n"), std::string::npos);
}

TEST_F(SessionFiles, SectionSearchAndHandWrittenOldLayouts) {
    std::string rif = dir.File("old.rif");
    // The section search passes over the comment line and matches "[LOAD]" whatever its case. The
    // kind comes from the ".rif" extension, and a missing ErrorsToAllow reads as 50.
    WriteBytes(rif, "; written by hand\n[LOAD]\nDataFile=" + shop + "\nFields=a,b\nRdfDataMode=S-P-O\n");
    EXPECT_EQ(FindSessionSection(rif), "Load");
    auto s = factory.LoadSession(rif);
    EXPECT_EQ(s->TypeOptions().ConvertType, "RdfToTable");
    EXPECT_EQ(s->TypeOptions().DestType, "Table");
    EXPECT_EQ(s->SourceSet().SourceOptions().GetSourceFile(), shop);
    EXPECT_EQ(s->Misc().ErrorsToAllow, 50);

    CopyFixture(dir, "a.nt", "folder/a.nt");
    std::string rin = dir.File("old.rin");
    // There is no section header: the ".rin" extension still gives the kind, but nothing is read,
    // so there are no items.
    WriteBytes(rin, "DataFolder=" + dir.File("folder") + "\nExt=nt\n");
    auto n = factory.LoadSession(rin);
    EXPECT_EQ(n->TypeOptions().ConvertType, "RdfSetToTable");
    EXPECT_EQ(n->ItemCount(), 0);  // no "[Load]" section: nothing read from it

    // "[Load]" is found after another section. Ext=nt then finds a.nt, which is 1 item.
    WriteBytes(rin, "[Import]\nSourceType=RdfSet\nDestType=Table\n[Load]\nDataFolder=" + dir.File("folder") + "\nExt=nt\nRdfDataMode=S-P-O\n");
    EXPECT_EQ(FindSessionSection(rin), "Load");
    EXPECT_EQ(factory.LoadSession(rin)->ItemCount(), 1);
}

TEST_F(SessionFiles, RecentDumpOnlyInTheDesktopProgram) {
    auto s = NewRif();
    std::string path = RecentDumpPath(*s);
    // The dump path is "recent." plus the session's extension, in the application data folder.
    EXPECT_EQ(path, AppDataDir("Loamwick") + "recent.rif");
    // In command-line mode the dump writes nothing. In desktop mode, running the session writes
    // it.
    DumpRecentSession(*s);
    EXPECT_FALSE(FileExists(path));
    TRunContext::SetCommandLine(false);
    auto executor = factory.CreateExecutor();
    TLogConvertOutputer outputer;
    executor->SetSession(s.get());
    executor->SetConvertOutputer(&outputer);
    executor->Execute();
    EXPECT_NE(ReadBytes(path).find("\n[Load]\nConvertType=RdfToTable\n"), std::string::npos);
}

TEST_F(SessionFiles, ManagerAsksOnlyAboutChangedSessions) {
    TSessionManager manager(factory);
    auto s = NewRif();
    // A session never saved counts as changed. One just loaded does not, and AskSave returns false
    // without a question.
    EXPECT_TRUE(manager.IsChanged(*s));
    std::string file = dir.File("ask.rif");
    s->SaveToFile(file);
    auto loaded = factory.LoadSession(file);
    EXPECT_FALSE(manager.IsChanged(*loaded));
    EXPECT_FALSE(manager.AskSave(*loaded));
    EXPECT_TRUE(prompter.Questions.empty());

    // After a change the question carries the file name after a CRLF. Answering no leaves the file
    // as it was; answering yes makes AskSave return true.
    loaded->Misc().ErrorsToAllow = 3;
    std::string before = ReadBytes(file);
    prompter.Answer = false;
    EXPECT_FALSE(manager.AskSave(*loaded));
    EXPECT_EQ(prompter.Questions, std::vector<std::string>{"Save changed session now?\r\n" + file});
    EXPECT_EQ(ReadBytes(file), before);
    prompter.Answer = true;
    EXPECT_TRUE(manager.AskSave(*loaded));
}

// Each Execute plays the next scripted choice and name and keeps a copy of the request. Once the
// script runs out, it returns Cancel.
class ScriptedDialog : public TSessionSaveDialog {
public:
    std::vector<std::pair<TSaveChoice, std::string>> Script;
    std::vector<TSaveDialogRequest> Seen;
    TSaveChoice Execute(TSaveDialogRequest& request) override {
        Seen.push_back(request);
        if (Seen.size() > Script.size()) return TSaveChoice::Cancel;
        request.FileName = Script[Seen.size() - 1].second;
        return Script[Seen.size() - 1].first;
    }
};

// A blank name brings a message. A path under a plain file brings the system error text. The bare
// name "two words" is put under the documents folder, with its space made an underscore and ".rif"
// added.
TEST_F(SessionFiles, SaveNamesAreCheckedUntilOneIsUsable) {
    TSessionManager manager(factory);
    std::string batchFor;
    manager.OnMakeBatchFile = [&](const std::string& f) { batchFor = f; };
    WriteBytes(dir.File("plain"), "x");
    ScriptedDialog dialog;
    dialog.Script = {{TSaveChoice::Ok, "  "},
                     {TSaveChoice::Ok, dir.File("plain") + "/s.rif"},
                     {TSaveChoice::OkAndMakeBatchFile, "two words"}};
    auto s = NewRif();
    ASSERT_TRUE(manager.SaveAs(*s, dialog));
    std::string expected = DocumentsDir() + "/Loamwick/two_words.rif";
    EXPECT_EQ(s->FileName, expected);
    // OkAndMakeBatchFile makes the batch file callback receive the final saved path.
    EXPECT_EQ(batchFor, expected);
    ASSERT_EQ(prompter.Messages.size(), 2u);
    EXPECT_EQ(prompter.Messages[0], "Please choose/enter Sessoin file.");
    EXPECT_EQ(prompter.Messages[1], "Can not create Session file \"" + dir.File("plain") +
                                        "/s.rif\": Not a directory, please select another file.");
    EXPECT_EQ(dialog.Seen[0].Caption, "Save Session");
    EXPECT_EQ(dialog.Seen[0].Label, "Save Session (From : " + shop + " DataMode: S-P-O  To : " + dir.File("out.csv") + ")");
    EXPECT_EQ(dialog.Seen[0].Filter, "1 To 1 Rdf Import Session (*.rif)|*.rif");
    // The file is new, so there is nothing to back up.
    EXPECT_FALSE(FileExists(expected + ".bak"));
}

}  // namespace
}  // namespace lw::test
