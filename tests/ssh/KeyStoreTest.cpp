// The known-hosts file of the tunnel's key store, read the way OpenSSH
// writes it.
#include "db/ssh/SSHKeyStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "tests/ssh/TestSshd.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

class KeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts from two fresh ed25519 key pairs, "a" and "b", in its own temporary
        // folder. If ssh-keygen cannot run, the test is skipped rather than failed, because every
        // case needs real keys.
        for (const char* name : {"a", "b"})
            if (!test::Shell("ssh-keygen -q -t ed25519 -N '' -f '" + temp_.File(name) + "'"))
                GTEST_SKIP() << "ssh-keygen is not installed (scripts/install-deps installs it)";
        // a_ is the key that every Check call presents. b_ is the other key, used to put a
        // mismatching line into the store.
        a_ = Key("a");
        b_ = Key("b");
    }
    THostKey Key(const std::string& name) {
        std::string type, b64, blob;
        // A .pub file holds "type base64 comment". Only the first two fields are read, and the
        // type is dropped because the decoded blob carries it again.
        std::istringstream(test::Slurp(temp_.File(name) + ".pub")) >> type >> b64;
        Base64Decode(b64, blob);
        return THostKey::FromBlob(blob);
    }
    // Lines are built by the store's own formatter, so the cases compare against exactly what Add
    // writes.
    std::string Line(const std::string& names, const THostKey& key) {
        return TSSHKeyStore::KnownHostsLine(names, key) + "\n";
    }

    test::TempDir temp_;
    THostKey a_, b_;
};

TEST_F(KeyStoreTest, HostKeyNamesFollowOpenSSH) {
    EXPECT_EQ(TSSHKeyStore::HostKeyName("DB.Example.com", 22), "db.example.com");
    EXPECT_EQ(TSSHKeyStore::HostKeyName("10.0.0.5", 2222), "[10.0.0.5]:2222");
    EXPECT_EQ(a_.Type, "ssh-ed25519");
    EXPECT_EQ(a_.Bits(), 256);
}

// Each case writes a known-hosts file and checks a_ under one name. The result shows how the lines
// matched: a matching key gives Known, only other keys give Changed, no matching name gives
// Unknown.
TEST_F(KeyStoreTest, LinesMatchByExactNameListWildcardOrNegation) {
    using C = TSSHKeyStore::TCheck;
    struct Case {
        const char* what;
        std::string file;
        std::string name;
        C expected;
    } cases[] = {
        {"exact", Line("db.example.com", a_), "db.example.com", C::Known},
        {"brackets are literal", Line("[10.0.0.5]:2222", a_), "[10.0.0.5]:2222", C::Known},
        {"brackets are not a character class", Line("[10.0.0.5]:2222", a_), "1:2222", C::Unknown},
        {"other port", Line("[10.0.0.5]:2222", a_), "[10.0.0.5]:2223", C::Unknown},
        {"name list", Line("db,db.example.com,10.0.0.5", a_), "db.example.com", C::Known},
        {"wildcard", Line("*.example.com", a_), "db.example.com", C::Known},
        {"negated", Line("*.example.com,!db.example.com", a_), "db.example.com", C::Unknown},
        {"other key", Line("db.example.com", b_), "db.example.com", C::Changed},
        {"one of two keys", Line("db.example.com", b_) + Line("db.example.com", a_), "db.example.com", C::Known},
        {"revoked", "@revoked " + Line("db.example.com", a_) + Line("db.example.com", a_), "db.example.com", C::Revoked},
        {"comments and blank lines", "# db.example.com\n\n  \n" + Line("db.example.com", a_), "db.example.com", C::Known},
        {"no file", "", "db.example.com", C::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a store folder named after the case, so no file from one case is seen by
        // the next.
        TSSHKeyStore store(temp_.File("store-" + std::string(c.what)));
        std::filesystem::create_directories(store.Folder());
        // An empty file text means the file is never written: a missing known-hosts file must read
        // as Unknown.
        if (!c.file.empty()) test::WriteBytes(store.KnownHostsFile(), c.file);
        EXPECT_EQ(store.Check(c.name, a_), c.expected);
    }
}

TEST_F(KeyStoreTest, NamesHashedBySshKeygenAreFound) {
    TSSHKeyStore store(temp_.File("hashed"));
    std::filesystem::create_directories(store.Folder());
    test::WriteBytes(store.KnownHostsFile(), Line("[10.0.0.5]:2222", a_));
    // ssh-keygen -H replaces each name with its hashed form. The next assertion makes sure the
    // file really starts hashed, so the lookups below go through hash matching and not plain
    // names.
    ASSERT_TRUE(test::Shell("ssh-keygen -H -f '" + store.KnownHostsFile() + "'"));
    ASSERT_EQ(test::Slurp(store.KnownHostsFile()).rfind("|1|", 0), 0u);
    EXPECT_EQ(store.Check("[10.0.0.5]:2222", a_), TSSHKeyStore::TCheck::Known);
    EXPECT_EQ(store.Check("[10.0.0.5]:2222", b_), TSSHKeyStore::TCheck::Changed);
    // The hash covers the whole bracketed "[host]:port" text, so the bare address matches nothing.
    EXPECT_EQ(store.Check("10.0.0.5", a_), TSSHKeyStore::TCheck::Unknown);
}

TEST_F(KeyStoreTest, AddAppendsALineAndCreatesThePrivateFolder) {
    // Neither "new" nor "ssh" exists yet. Add must create both levels before it appends.
    TSSHKeyStore store(temp_.File("new/ssh"));
    store.Add("[127.0.0.1]:2200", a_);
    store.Add("db.example.com", b_);
    EXPECT_EQ(test::Slurp(store.KnownHostsFile()), Line("[127.0.0.1]:2200", a_) + Line("db.example.com", b_));
    struct stat st;
    ASSERT_EQ(::stat(store.Folder().c_str(), &st), 0);
    // The folder must be private: owner read, write and search only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(store.KnownTypes("db.example.com"), std::vector<std::string>{"ssh-ed25519"});
}

}  // namespace
}  // namespace lw
