/*
 * Tests the application object that a process holds once. Repeated Instance calls return the first
 * object whatever their arguments, and its fields and factory accessors reflect the arguments.
 * Once the object is deleted, each typed accessor throws Error with a fixed message. Further tests
 * check the line layout of GetSystemInfo, which branch Run takes with and without arguments, and
 * where AppDataDir creates its folder and how it fails.
 */
#include "main/App.h"
#include "main/ClassInit.h"

#include <gtest/gtest.h>

#include "base/Error.h"
#include "base/Paths.h"
#include "engine/RunContext.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

TEST(App, OneObjectPerProcessAndTypedAccessorsAfterItIsGone) {
    test::TempDir tmp;
    RegisterAllClasses();
    EXPECT_FALSE(TApp::Exists());
    // The expected AppName drops both the folder and the ".exe" ending of this path.
    TLoamwick* app = TLoamwick::Instance({"--version"}, "/usr/bin/loamwick.exe");
    ASSERT_NE(app, nullptr);
    // A second call with other arguments returns the first object unchanged.
    EXPECT_EQ(TLoamwick::Instance({}, "other"), app);
    EXPECT_EQ(&TApp::Instance(), app);
    EXPECT_EQ(app->AppName, "loamwick");
    EXPECT_TRUE(app->IsCommandLineMode());
    EXPECT_EQ(app->DestDBType, "DB2");
    EXPECT_EQ(app->SourceDBType, "");
    // No source type was given, so no source factory is expected, while the destination side has a
    // default type.
    EXPECT_EQ(app->SourceFactory(), nullptr);
    EXPECT_NE(app->DestFactory(), nullptr);
    EXPECT_NE(app->DestConvertFactory(), nullptr);
    EXPECT_NE(app->SessionObjectFactory(), nullptr);
    // Deleting the object leaves none, so each accessor in the table below must throw.
    delete app;
    struct {
        void (*call)();
        const char* message;
    } cases[] = {{[] { TApp::Instance(); }, "TApp not create."},
                 {[] { TConvertApp::Instance(); }, "TConvertApp not create."},
                 {[] { TDestDBApp::Instance(); }, "TDBConvertApp not create."}};
    for (auto& c : cases) {
        try {
            c.call();
            // Reached only when the accessor returned instead of throwing.
            ADD_FAILURE() << c.message;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(App, SystemInfoWithoutConnectionsHasThreeLines) {
    test::TempDir tmp;
    RegisterAllClasses();
    TLoamwick* app = TLoamwick::Instance({"x=1"}, "loamwick");
    ASSERT_NE(app, nullptr);
    std::string info = app->GetSystemInfo();
    delete app;
    size_t first = info.find("\r\n"), second = info.find("\r\n", first + 2);
    ASSERT_NE(second, std::string::npos);
    // A third CRLF must not exist, so the third line ends without one.
    EXPECT_EQ(info.find("\r\n", second + 2), std::string::npos);
    EXPECT_EQ(info.substr(first + 2, 17), "System Language: ");
    EXPECT_EQ(info.substr(second + 2, 26), "System Decimal Separator: ");
}

// What each branch sees of the run context (the desktop's runs write the
// "recent." session dump, the command line's do not).
class BranchProbe : public TApp {
public:
    explicit BranchProbe(std::vector<std::string> args) : TApp(std::move(args), "loamwick") {}
    int RunGUI() override { return TRunContext::IsCommandLine() ? 10 : 20; }
    int RunCommandLine() override { return TRunContext::IsCommandLine() ? 10 : 20; }
};

TEST(App, TheDesktopBranchRunsInteractively) {
    test::TempDir tmp;
    // Run changes this process-wide flag, so it is set again before each probe.
    TRunContext::SetCommandLine(true);  // as every process starts
    EXPECT_EQ(BranchProbe({}).Run(), 20);
    TRunContext::SetCommandLine(true);
    EXPECT_EQ(BranchProbe({"session=x.rif"}).Run(), 10);
}

TEST(App, AppDataDirIsCreatedUnderTheDataHome) {
    test::TempDir tmp;
    std::string dir = AppDataDir("Loamwick");
    EXPECT_EQ(dir, tmp.Path() + "/home/.local/share/Loamwick/");
    EXPECT_TRUE(DirectoryExists(dir));
    ::setenv("XDG_DATA_HOME", "/proc/forbidden", 1);
    try {
        AppDataDir("Loamwick");
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Cannot create \"/proc/forbidden/Loamwick/\"");
    }
}

}  // namespace
}  // namespace lw
