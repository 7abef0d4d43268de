// The claims of a drop folder that several loaders share: one loader per
// file, a failed file back under its name (never over a newer one), stale
// claims back at the next run, and a claimed file read from its claim while
// its bad-row file and its name stay where it lives.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "base/Paths.h"
#include "rdf/source/ClassInit.h"
#include "rdf/source/FolderChoiceOptions.h"
#include "rdf/source/FolderClaims.h"
#include "rdf/source/RdfReader.h"
#include "rdf/source/RdfSourceOptions.h"
#include "support/TestSupport.h"

namespace lw::test {
namespace {

namespace fs = std::filesystem;

class FolderClaims : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRdfSourceClasses();
        data = dir.File("drop");
        fs::create_directories(data + "/sub");
    }
    void Put(const std::string& name, const std::string& text = "x") { WriteBytes(data + "/" + name, text); }
    // A claim folder as another loader left it.
    void PutClaim(const std::string& owner, const std::string& name, int minutesOld) {
        std::string folder = data + "/.claimed/" + owner;
        fs::create_directories(fs::path(folder + "/" + name).parent_path());
        WriteBytes(folder + "/" + name, name);
        fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::minutes(minutesOld));
    }
    static std::string HostOf(const std::string& owner) { return owner.substr(0, owner.rfind('-')); }
    TempDir dir;
    std::string data;
};

// The process id of a process that has ended.
pid_t DeadPid() {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

TEST_F(FolderClaims, OneLoaderGetsTheFileAndAFailedOneGoesBackBesideANewerNamesake) {
    Put("a.nt", "first a");
    TFolderClaims claims(data);
    const std::string claimed = claims.Claim("a.nt");
    EXPECT_EQ(claimed, data + "/.claimed/" + TFolderClaims::OwnerName() + "/a.nt");
    EXPECT_EQ(ReadBytes(claimed), "first a");
    EXPECT_FALSE(FileExists(data + "/a.nt"));
    EXPECT_EQ(claims.Claim("a.nt"), "") << "taken: nobody else gets it";
    // A new a.nt arrived meanwhile: the failed one comes back beside it.
    Put("a.nt", "second a");
    claims.Return(claimed, "a.nt");
    EXPECT_EQ(ReadBytes(data + "/a.nt"), "second a");
    EXPECT_EQ(ReadBytes(data + "/a.1.nt"), "first a");
    // Subfolders keep their place; the empty claim folder goes at the end.
    Put("sub/b.nt", "b");
    claims.Return(claims.Claim("sub/b.nt"), "sub/b.nt");
    EXPECT_EQ(ReadBytes(data + "/sub/b.nt"), "b");
    claims.RemoveOwnClaimFolderWhenEmpty();
    EXPECT_FALSE(fs::exists(data + "/.claimed/" + TFolderClaims::OwnerName()));
}

TEST_F(FolderClaims, StaleClaimsGoBackAndLiveOnesStay) {
    const std::string me = TFolderClaims::OwnerName();
    const std::string host = HostOf(me);
    const std::string dead = host + "-" + std::to_string(DeadPid());
    const std::string alive = host + "-" + std::to_string(::getppid());
    struct Case {
        std::string owner;
        int minutesOld;
        int staleMinutes;
        bool stale;
    };
    const Case cases[] = {
        {dead, 0, 0, true},                  // its process ended on this machine
        {me, 600, 1, false},                 // this process: never
        {alive, 0, 30, false},               // runs on this machine, recently claimed
        {alive, 45, 30, true},               // ... but older than the limit
        {"far-away-host-77", 600, 0, false}, // another machine, no age limit set
        {"far-away-host-77", 20, 30, false}, // another machine, younger than the limit
        {"far-away-host-77", 45, 30, true},  // another machine, older than the limit
        {"no owner name", 600, 30, true},    // not a loader's name: age alone decides
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFolderClaims::IsStale(c.owner, c.minutesOld, c.staleMinutes), c.stale)
            << c.owner << " " << c.minutesOld << " minutes old, limit " << c.staleMinutes;

    PutClaim(dead, "sub/from-dead.nt", 0);
    PutClaim("far-away-host-77", "from-far.nt", 45);
    PutClaim(alive, "from-alive.nt", 1);
    std::vector<std::string> back = TFolderClaims(data).ReturnStale(30);
    std::sort(back.begin(), back.end());
    EXPECT_EQ(back, (std::vector<std::string>{"from-far.nt", "sub/from-dead.nt"}));
    EXPECT_EQ(ReadBytes(data + "/sub/from-dead.nt"), "sub/from-dead.nt");
    EXPECT_EQ(ReadBytes(data + "/from-far.nt"), "from-far.nt");
    EXPECT_TRUE(FileExists(data + "/.claimed/" + alive + "/from-alive.nt"));
    EXPECT_FALSE(fs::exists(data + "/.claimed/" + dead));
    EXPECT_EQ(TFolderClaims(data).ReturnStale(30), std::vector<std::string>{}) << "returned once";
}

TEST_F(FolderClaims, TheFolderSourceReadsAClaimedFileUnderItsOwnName) {
    Put("a.ttl", "<http://x/a> <http://x/p> \"1\" .\n");
    Put("sub/b.ttl", "<http://x/b> <http://x/p> \"2\" .\n");
    fs::create_directories(data + "/.claimed/someone-1");
    WriteBytes(data + "/.claimed/someone-1/c.ttl", "claimed by someone else");
    TFolderChoiceOptions o;
    o.DataFolder = data;
    o.Filter = "*.ttl";
    o.Recursive = true;
    o.Refresh();
    ASSERT_EQ(o.GetItemNames(), (std::vector<std::string>{"a.ttl", "sub/b.ttl"})) << "claimed files are not listed";
    EXPECT_FALSE(o.ClaimsItems()) << "files that stay in the folder are never claimed";
    EXPECT_TRUE(o.ClaimItem(1));
    EXPECT_TRUE(FileExists(data + "/sub/b.ttl"));

    o.MoveFiles = true;
    o.MoveToFolder = dir.File("done");
    ASSERT_TRUE(o.ClaimsItems());
    ASSERT_TRUE(o.ClaimItem(1));
    ASSERT_TRUE(o.ClaimItem(0));
    TRdfSourceOptions source;
    o.SelectItem(source, 1);
    const std::string claimed = data + "/.claimed/" + TFolderClaims::OwnerName() + "/sub/b.ttl";
    EXPECT_EQ(source.GetSourceFile(), claimed);
    EXPECT_EQ(source.SourceDesc().rfind(data + "/sub/b.ttl DataMode: ", 0), 0u) << source.SourceDesc();
    source.ConfigReader();
    TRdfReader* reader = source.RdfReader();
    EXPECT_EQ(reader->FileName(), claimed);
    EXPECT_EQ(reader->BadFileName(), data + "/sub/b_bad.txt") << "bad rows stay beside the file";
    EXPECT_EQ(reader->SourceDesc(), "From File: " + data + "/sub/b.ttl");
    o.ReleaseItem(1, true);  // committed: on to the done folder
    o.ReleaseItem(0, false); // failed: back into the folder
    EXPECT_TRUE(FileExists(dir.File("done/b.ttl")));
    EXPECT_TRUE(FileExists(data + "/a.ttl"));
    EXPECT_FALSE(FileExists(claimed));
    o.EndClaims();
    EXPECT_FALSE(fs::exists(data + "/.claimed/" + TFolderClaims::OwnerName()));
}

}  // namespace
}  // namespace lw::test
