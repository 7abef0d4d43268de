// The 1 To 1 wizard's download page against a real HTTP server on loopback
// (tests/rdfsource/http_fixture.py), driven by the controls' names: the
// input checks and their messages, a download whose progress shows while it
// runs, Stop in the middle of an endless body, a missing file, and "Next"
// after a download opening the file on the source page.
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <chrono>
#include <filesystem>
#include <set>

#include "tests/rdfsource/ServerFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WizardTestHost.h"
#include "ui/wizard/ImportWizard.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

class WizardDownload : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.File("www"));
        fs::create_directories(dir.File("out"));
        // About 40 KiB: the trickling route sends it in about 0.8 s.
        for (int i = 0; i < 600; ++i)
            body += "<http://example.org/s" + std::to_string(i) + "> <http://example.org/name> \"Name number " +
                    std::to_string(i) + "\" .\n";
        test::WriteBytes(dir.File("www/data.nt"), body);
        server = std::make_unique<test::FixtureServer>(dir.File("www"));
        host = std::make_unique<uitest::TWizardTestHost>(dir.File("target.db"));
        wizard = std::make_unique<TImportWizard>(*host, "RdfToTable", "Url");
        wizard->show();
    }
    template <class T>
    T* Get(const char* name) {
        T* found = wizard->findChild<T*>(name);
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    void Click(const char* name) { Get<QPushButton>(name)->click(); }
    void Enter(const std::string& url, const std::string& saveTo) {
        Get<QLineEdit>("edtUrl")->setText(QString::fromStdString(url));
        Get<QLineEdit>("edtSaveTo")->setText(QString::fromStdString(saveTo));
    }
    // Waits until the download that "Save File" started has ended.
    bool WaitDownloadEnded(int ms = 20000) {
        return uitest::WaitFor([&] { return Get<QPushButton>("btnSaveFile")->isEnabled(); }, ms);
    }
    std::string Text(const char* label) { return Get<QLabel>(label)->text().toStdString(); }

    test::TempDir dir;
    std::string body;
    std::unique_ptr<test::FixtureServer> server;
    std::unique_ptr<uitest::TWizardTestHost> host;
    uitest::TRecordingPrompter prompter;
    std::unique_ptr<TImportWizard> wizard;
};

TEST_F(WizardDownload, TheInputIsCheckedBeforeAnythingIsFetched) {
    EXPECT_EQ(wizard->StepKeys(), (QStringList{"Url", "Source", "Target", "Summary", "Convert"}));
    EXPECT_FALSE(Get<QPushButton>("btnBack")->isVisible());
    std::string missing = dir.File("out/never.nt");
    struct Case {
        std::string url, saveTo;
        const char* button;
        std::string message;
    } cases[] = {
        {"", "", "btnSaveFile", "Please enter URL."},
        {"  ", dir.File("out/x.nt"), "btnNext", "Please enter URL."},
        {server->Url("/files/data.nt"), "  ", "btnSaveFile", "Please enter \"Save To\" filename."},
        {server->Url("/files/data.nt"), "", "btnNext", "Please enter \"Save To\" filename."},
        // "Next" never fetches a file that "Save File" has not brought.
        {server->Url("/files/data.nt"), missing, "btnNext", "File " + missing + " not exists."},
    };
    for (const auto& c : cases) {
        prompter.Messages.clear();
        Enter(c.url, c.saveTo);
        Click(c.button);
        EXPECT_EQ(prompter.Messages, std::vector<std::string>{c.message}) << c.button << " '" << c.url << "'";
        EXPECT_EQ(wizard->CurrentStep(), 0);
        EXPECT_TRUE(Get<QPushButton>("btnSaveFile")->isEnabled());
    }
    EXPECT_EQ(FilesIn(dir.File("out")), std::vector<std::string>{});
}

TEST_F(WizardDownload, ProgressShowsWhileItRunsAndNextOpensTheDownloadedFile) {
    // The proposed name keeps the address's own extension, which tells the
    // readers the syntax.
    Get<QLineEdit>("edtUrl")->setText(QString::fromStdString(server->Url("/trickle/data.nt")));
    std::string proposed = Get<QLineEdit>("edtSaveTo")->text().toStdString();
    EXPECT_EQ(fs::path(proposed).filename(), "data.nt") << proposed;

    std::set<int> seen;
    auto* bar = Get<QProgressBar>("pbDownload");
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { seen.insert(v * 100 / std::max(1, bar->maximum())); });
    Click("btnSaveFile");
    EXPECT_FALSE(Get<QPushButton>("btnSaveFile")->isEnabled());
    EXPECT_TRUE(Get<QPushButton>("btnStopSave")->isEnabled());
    ASSERT_TRUE(WaitDownloadEnded());
    EXPECT_FALSE(Get<QPushButton>("btnStopSave")->isEnabled());
    EXPECT_EQ(test::ReadBytes(proposed), body);
    EXPECT_EQ(Text("lblDownloadMessage"), "Download Complete.");
    EXPECT_EQ(Text("lblDownloadPercent"), "100%");
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(Text("lblDownloadNotify"), "");
    // Steps between empty and full reached the page while the body arrived.
    int between = 0;
    for (int p : seen) between += p > 0 && p < 100;
    EXPECT_GE(between, 3) << "percent steps seen: " << seen.size();

    Click("btnNext");
    ASSERT_EQ(wizard->CurrentStep(), 1) << (prompter.Messages.empty() ? "" : prompter.Messages.back());
    EXPECT_EQ(Get<QLineEdit>("edtDataFile")->text().toStdString(), proposed);
    ASSERT_TRUE(uitest::WaitFor([&] { return wizard->SourceLoaded(); }));
    auto* grid = Get<QTableView>("grdData");
    ASSERT_GT(grid->model()->rowCount(), 0);
    EXPECT_EQ(grid->model()->index(0, 2).data().toString(), "Name number 0");
    EXPECT_EQ(prompter.Messages, std::vector<std::string>{});
    // Back on the download page, the finished file passes without a new download.
    auto written = fs::last_write_time(proposed);
    Click("btnBack");
    ASSERT_EQ(wizard->CurrentStep(), 0);
    Click("btnNext");
    EXPECT_EQ(wizard->CurrentStep(), 1);
    EXPECT_EQ(fs::last_write_time(proposed), written);
}

TEST_F(WizardDownload, StopEndsWithinASecondAndLeavesNoPartialFile) {
    std::string target = dir.File("out/endless.nt");
    test::WriteBytes(target, "kept");  // an earlier download stays as it was
    Enter(server->Url("/slow"), target);
    Click("btnSaveFile");
    // The body is arriving: its bytes are in a temporary file beside the target.
    ASSERT_TRUE(uitest::WaitFor([&] {
        for (const auto& name : FilesIn(dir.File("out")))
            if (name != "endless.nt" && fs::file_size(dir.File("out/" + name)) > 4096) return true;
        return false;
    }));
    auto stopped = std::chrono::steady_clock::now();
    Click("btnStopSave");
    ASSERT_TRUE(WaitDownloadEnded(5000));
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped);
    EXPECT_LT(took.count(), 1000);
    EXPECT_EQ(Text("lblDownloadMessage"), "Download Stopped.");
    EXPECT_FALSE(Get<QPushButton>("btnStopSave")->isEnabled());
    EXPECT_EQ(FilesIn(dir.File("out")), std::vector<std::string>{"endless.nt"});
    EXPECT_EQ(test::ReadBytes(target), "kept");
    // Not complete: "Next" fetches it again rather than going on with the old file.
    Enter(server->Url("/files/data.nt"), target);
    Click("btnNext");
    EXPECT_EQ(wizard->CurrentStep(), 1) << (prompter.Messages.empty() ? "" : prompter.Messages.back());
    EXPECT_EQ(test::ReadBytes(target), body);
}

TEST_F(WizardDownload, AMissingFileFailsWithTheServersAnswerAndNoFile) {
    std::string target = dir.File("out/missing.nt");
    Enter(server->Url("/files/missing.nt"), target);
    Click("btnSaveFile");
    ASSERT_TRUE(WaitDownloadEnded());
    EXPECT_EQ(Text("lblDownloadMessage"), "Download Failed.");
    EXPECT_NE(Text("lblDownloadNotify").find("404"), std::string::npos) << Text("lblDownloadNotify");
    EXPECT_GT(Get<QProgressBar>("pbDownload")->maximum(), 0) << "the bar still shows work going on";
    EXPECT_EQ(FilesIn(dir.File("out")), std::vector<std::string>{});
    Click("btnNext");
    EXPECT_EQ(wizard->CurrentStep(), 0);
    EXPECT_EQ(prompter.Messages, std::vector<std::string>{"File " + target + " not exists."});
    // An older file of that name: "Next" fetches again, fails, and keeps it.
    test::WriteBytes(target, "older");
    prompter.Messages.clear();
    Click("btnNext");
    EXPECT_EQ(wizard->CurrentStep(), 0);
    EXPECT_EQ(prompter.Messages, std::vector<std::string>{"Download not complete, please try again."});
    EXPECT_EQ(test::ReadBytes(target), "older");
}

}  // namespace
}  // namespace lw
