// The SSH tunnel against a real sshd on a loopback port, forwarding to a
// loopback echo service.
#include "db/ssh/SSHConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "base/Error.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/Prompter.h"
#include "base/RttiUtil.h"
#include "db/ssh/ClassInit.h"
#include "tests/ssh/TestPostgres.h"
#include "tests/ssh/TestSshd.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

using test::ConnectLoopback;
using test::RecvN;
using test::SendAll;

// A prompter that records every question and answers all of them with `answer`. CanAsk returns
// true, so the tunnel puts its question instead of taking the headless path.
class RecordingPrompter : public TPrompter {
public:
    bool Confirm(const std::string& question) override {
        questions.push_back(question);
        return answer;
    }
    void ShowMessage(const std::string&) override {}
    void ShowError(const std::string&) override {}
    bool CanAsk() const override { return true; }

    bool answer = true;
    std::vector<std::string> questions;
};

// Counts the entries of a /proc listing. It is used for the process's threads and open
// descriptors.
size_t CountEntries(const char* dir) {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

// The count once it reaches `expected`, or after 2 s: a joined thread can
// stay listed for a moment while the kernel finishes its exit.
size_t SettledCount(const char* dir, size_t expected) {
    size_t n = CountEntries(dir);
    // 200 tries of 10 ms each give the 2 s limit. The loop stops as soon as the count equals
    // `expected`.
    for (int i = 0; i < 200 && n != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = CountEntries(dir);
    }
    return n;
}

// Sends text through a new connection to the port and returns the answer.
std::string RoundTrip(int port, const std::string& text) {
    int fd = ConnectLoopback(port);
    if (fd < 0) return "<refused>";
    // RecvN waits for exactly as many bytes as were sent. The echo service returns them unchanged,
    // so any other text means bytes were lost or altered.
    std::string got = SendAll(fd, text) ? RecvN(fd, text.size()) : "<send failed>";
    ::close(fd);
    return got;
}

// Turns Open into one string, either the error text or "<opened>", so that cases can expect
// success and failure the same way.
std::string OpenError(TSSHConnection& tunnel) {
    try {
        tunnel.Open();
    } catch (const Error& e) {
        return e.what();
    }
    return "<opened>";
}

class SSHTunnelTest : public ::testing::Test {
protected:
    void SetUp() override { StartServer("ed25519", 0); }
    void TearDown() override {
        // Removes the fixture's prompter before prompter_ is destroyed, so it does not outlive the
        // test. It also dumps the server log only when the test failed.
        SetPrompter(nullptr);
        if (HasFailure() && sshd_) std::cerr << "sshd log:\n" << test::Slurp(sshd_->Log());
    }

    void StartServer(const std::string& keyType, int bits) {
        // Drops any earlier server before the new one is set up in its own folder for the key
        // type.
        sshd_.reset();
        std::string dir = temp_.File("sshd-" + keyType);
        std::filesystem::create_directories(dir);
        sshd_ = std::make_unique<test::TestSshd>(dir, keyType, bits);
        std::string why;
        // A skip here only returns from the helper, so the prompter is then never installed. The
        // test body is still skipped.
        if (!sshd_->Start(why)) GTEST_SKIP() << "no SSH server for the tunnel tests: " << why;
        SetPrompter(&prompter_);
    }

    std::string HostKeyName() const { return "[127.0.0.1]:" + std::to_string(sshd_->Port()); }
    std::string KnownHosts() const { return AppDataDir("Loamwick") + "ssh/known_hosts"; }

    // Puts the server's key into the user's key store, as a prior "OK" would.
    void TrustServer() {
        std::filesystem::create_directories(AppDataDir("Loamwick") + "ssh");
        test::WriteBytes(KnownHosts(), HostKeyName() + " " + sshd_->HostKeyField() + "\n");
    }

    // A tunnel logging on with the test key pair, forwarding to the echo service.
    std::unique_ptr<TSSHConnection> KeyTunnel() {
        auto t = std::make_unique<TSSHConnection>();
        t->SSHHost = "127.0.0.1";
        t->SSHPort = sshd_->Port();
        t->SSHUser = CurrentUser();
        t->AuthKind = TSSHConnection::kPublicKeyAuth;
        t->KeyFile = sshd_->ClientKey();
        t->Passphrase = test::TestSshd::kPassphrase;
        t->DestPort = echo_.Port();
        return t;
    }

    static std::string CurrentUser() {
        passwd* pw = ::getpwuid(::geteuid());
        // When the user id has no passwd entry, the name falls back to "root".
        return pw ? pw->pw_name : "root";
    }

    test::TempDir temp_;
    test::EchoServer echo_;
    std::unique_ptr<test::TestSshd> sshd_;
    RecordingPrompter prompter_;
    TMemoryLogAppender log_;
    // Both the global and the "cmdline" loggers feed log_. Tests can then search all log text, for
    // example to prove that no password or passphrase was written.
    ScopedAppender attachGlobal_{TLog::Global(), log_};
    ScopedAppender attachCmdline_{TLog::GetLogger("cmdline"), log_};
};

// --- authentication -------------------------------------------------------

TEST_F(SSHTunnelTest, PublicKeyLogonReachesTheEchoService) {
    TrustServer();
    auto tunnel = KeyTunnel();
    tunnel->Open();
    EXPECT_TRUE(tunnel->Connected());
    EXPECT_EQ(RoundTrip(tunnel->ListenPort, "ping through the tunnel"), "ping through the tunnel");
    EXPECT_EQ(log_.GetText().find(test::TestSshd::kPassphrase), std::string::npos) << "a passphrase reached the log";
}

// The logon creates the tunnel by its registered name and sets only what its
// options carry: no key file, so the key store's id_ed25519 is used, unlocked
// with the SSH password.
TEST_F(SSHTunnelTest, CreatedByNameLikeTheLogonItUsesTheKeyStoresKey) {
    TrustServer();
    std::filesystem::copy_file(sshd_->ClientKey(), AppDataDir("Loamwick") + "ssh/id_ed25519");
    RegisterTunnelClasses();
    // The tunnel is built through its registered class name, the way a logon does. Only fields a
    // logon sets are filled, and KeyFile is left empty.
    std::unique_ptr<TSSHTunnel> tunnel = TRttiUtil::CreateInstanceAs<TSSHTunnel>(TRttiUtil::QualifiedName(kSSHTunnelClass));
    tunnel->SSHHost = "127.0.0.1";
    tunnel->SSHPort = sshd_->Port();
    tunnel->SSHUser = CurrentUser();
    // With no key file, SSHPassword is what unlocks the key store's id_ed25519.
    tunnel->SSHPassword = test::TestSshd::kPassphrase;
    tunnel->AuthKind = "PublicKey";
    tunnel->DestPort = echo_.Port();
    tunnel->Open();
    EXPECT_TRUE(tunnel->Connected());
    EXPECT_EQ(RoundTrip(tunnel->ListenPort, "from the key store"), "from the key store");
    tunnel->Close();
    EXPECT_FALSE(tunnel->Connected());
    EXPECT_EQ(log_.GetText().find(test::TestSshd::kPassphrase), std::string::npos) << "a passphrase reached the log";
}

TEST_F(SSHTunnelTest, PasswordLogonReachesTheEchoService) {
    const std::string password = "Pw-for-tunnel-7";
    test::TestAccount account;
    std::string why;
    if (!account.Create(password, why)) GTEST_SKIP() << why;
    // A server that offers "password", and one that offers only
    // "keyboard-interactive" (through PAM), which is answered with the password.
    struct Case {
        const char* what;
        std::string config, accepted;
    } cases[] = {
        {"password", "", "Accepted password for "},
        {"keyboard-interactive", "UsePAM yes\nPasswordAuthentication no\nKbdInteractiveAuthentication yes\n",
         "Accepted keyboard-interactive/pam for "},
    };
    // Each case runs its own server with the extra config, in a folder named after the case. The
    // shared sshd_ is not used.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = temp_.File(std::string("sshd-") + c.what);
        std::filesystem::create_directories(dir);
        test::TestSshd server(dir);
        server.ExtraConfig = c.config;
        ASSERT_TRUE(server.Start(why)) << why;
        TSSHConnection tunnel;
        tunnel.SSHHost = "127.0.0.1";
        tunnel.SSHPort = server.Port();
        tunnel.SSHUser = account.Name();
        tunnel.SSHPassword = password;
        tunnel.DestPort = echo_.Port();
        // A tunnel that is only given a password defaults to password logon. Both server kinds
        // must accept it.
        ASSERT_EQ(tunnel.AuthKind, "Password");
        prompter_.answer = true;
        tunnel.Open();
        EXPECT_EQ(RoundTrip(tunnel.ListenPort, "password logon"), "password logon");
        tunnel.Close();
        EXPECT_NE(test::Slurp(server.Log()).find(c.accepted + account.Name()), std::string::npos);

        // With a wrong password, Open must fail with a message that starts with the user and
        // endpoint. rfind(prefix, 0) == 0 is a starts-with test, so the reason after "failed: "
        // may vary.
        tunnel.SSHPassword = "wrong-" + password;
        EXPECT_EQ(OpenError(tunnel).rfind("SSH authentication of user \"" + account.Name() + "\" at 127.0.0.1:" +
                                              std::to_string(server.Port()) + " failed: ",
                                          0),
                  0u);
        EXPECT_FALSE(tunnel.Connected());
        // TearDown prints only sshd_'s log, so each case's server log is printed here instead.
        if (HasFailure()) std::cerr << "sshd log:\n" << test::Slurp(server.Log());
    }
    EXPECT_EQ(log_.GetText().find(password), std::string::npos) << "a password reached the log";
}

// Both a wrong passphrase and an empty key file (and no id key in the store) must fail as
// public-key authentication. After either failure, no connection or listener may stay open.
TEST_F(SSHTunnelTest, FailedKeyLogonSaysWhyAndLeavesNothingOpen) {
    TrustServer();
    struct Case {
        const char* what;
        std::string keyFile, passphrase, expectedStart;
    } cases[] = {
        {"wrong passphrase", sshd_->ClientKey(), "not the passphrase", "SSH public-key authentication of user \""},
        {"no key in the store", "", "", "SSH public-key authentication of user \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto tunnel = KeyTunnel();
        tunnel->KeyFile = c.keyFile;
        tunnel->Passphrase = c.passphrase;
        std::string error = OpenError(*tunnel);
        EXPECT_EQ(error.rfind(c.expectedStart, 0), 0u) << error;
        EXPECT_FALSE(tunnel->Connected());
        // -1 from ConnectLoopback means nothing accepts on the listen port any more.
        EXPECT_EQ(ConnectLoopback(tunnel->ListenPort), -1) << "a listener was left open";
    }
    EXPECT_EQ(log_.GetText().find("not the passphrase"), std::string::npos);
}

// --- host keys --------------------------------------------------------------

struct HostKeyKind {
    const char* type;
    // The bit length is 0 for ed25519, whose size is fixed. For ecdsa it picks the curve (256 or
    // 521).
    int bits;
    // Lets gtest print a parameter as "ecdsa 521" in failure output.
    friend void PrintTo(const HostKeyKind& k, std::ostream* os) { *os << k.type << " " << k.bits; }
};

class SSHUnknownHostKeyTest : public SSHTunnelTest, public ::testing::WithParamInterface<HostKeyKind> {
protected:
    // Replaces the default ed25519 server with one holding the parameter's key type and length.
    void SetUp() override { StartServer(GetParam().type, GetParam().bits); }
};

TEST_P(SSHUnknownHostKeyTest, OkStoresTheKeyShownWithOpenSSHsFingerprintAndLength) {
    int bits = 0;
    std::string fingerprint;
    // The server reports its own key length and fingerprint, which the question must quote word
    // for word.
    ASSERT_TRUE(sshd_->HostKeyFacts(bits, fingerprint));
    auto tunnel = KeyTunnel();
    tunnel->Open();
    // No TrustServer here, so the key is unknown and exactly one question is asked.
    ASSERT_EQ(prompter_.questions.size(), 1u);
    EXPECT_EQ(prompter_.questions[0],
              "The authenticity of server can not be verified.\r\nFingerprint for the key received from server: " +
                  fingerprint + ".\r\nKey length: " + std::to_string(bits) +
                  " bits.\r\nAre you sure you want to continue connecting?");
    // Answering yes appends exactly one line, in the same form TrustServer writes.
    EXPECT_EQ(test::ReadBytes(KnownHosts()), HostKeyName() + " " + sshd_->HostKeyField() + "\n");

    // Known from now on: no second question.
    tunnel->Close();
    tunnel->Open();
    EXPECT_EQ(prompter_.questions.size(), 1u);
    EXPECT_EQ(RoundTrip(tunnel->ListenPort, "known"), "known");
}

INSTANTIATE_TEST_SUITE_P(KeyTypes, SSHUnknownHostKeyTest,
                         ::testing::Values(HostKeyKind{"ed25519", 0}, HostKeyKind{"ecdsa", 256},
                                           HostKeyKind{"ecdsa", 521}),
                         [](const auto& info) {
                             // Gives each instance a readable name such as "ecdsa521".
                             return std::string(info.param.type) + std::to_string(info.param.bits);
                         });

TEST_F(SSHTunnelTest, UnknownHostKeyRefusedByCancelIsNotStored) {
    // The prompter answers "Cancel". The error must name the server, and the store must stay
    // empty.
    prompter_.answer = false;
    auto tunnel = KeyTunnel();
    std::string error = OpenError(*tunnel);
    EXPECT_EQ(prompter_.questions.size(), 1u);
    EXPECT_NE(error.find("was not accepted"), std::string::npos) << error;
    EXPECT_NE(error.find(HostKeyName()), std::string::npos) << error;
    EXPECT_FALSE(test::Slurp(KnownHosts()).size());
    EXPECT_FALSE(tunnel->Connected());
}

TEST_F(SSHTunnelTest, UnknownHostKeyOnTheCommandLineIsRefusedAndTheLogSaysHowToAcceptIt) {
    SetPrompter(nullptr);  // headless: nobody can be asked
    int bits = 0;
    std::string fingerprint;
    ASSERT_TRUE(sshd_->HostKeyFacts(bits, fingerprint));
    auto tunnel = KeyTunnel();
    EXPECT_EQ(OpenError(*tunnel), "The host key of server " + HostKeyName() + " is unknown (fingerprint " +
                                      fingerprint + ") and nobody can confirm it here. The connection is refused.");
    // With nobody to ask, the key is not stored, and not even the store file is created.
    EXPECT_FALSE(std::filesystem::exists(KnownHosts()));

    // The log hands over the line to add; once added, the logon works.
    std::string line = HostKeyName() + " " + sshd_->HostKeyField();
    // The log carries the exact known-hosts line. Writing that line by hand is enough for the next
    // Open to succeed without any question.
    EXPECT_NE(log_.GetText().find("add this line to \"" + KnownHosts() + "\": " + line), std::string::npos)
        << log_.GetText();
    std::filesystem::create_directories(AppDataDir("Loamwick") + "ssh");
    test::WriteBytes(KnownHosts(), line + "\n");
    tunnel->Open();
    EXPECT_TRUE(tunnel->Connected());
}

TEST_F(SSHTunnelTest, ChangedHostKeyIsRefusedWithoutAsking) {
    // The store holds another key of the same type for this server.
    std::string other = temp_.File("other_key");
    // A second ed25519 key gives the store a key of the same type for this server that differs
    // from the server's own. That makes the result "changed" rather than "unknown".
    ASSERT_TRUE(test::Shell("ssh-keygen -q -t ed25519 -N '' -f '" + other + "'"));
    std::string type, b64;
    std::istringstream(test::Slurp(other + ".pub")) >> type >> b64;
    std::filesystem::create_directories(AppDataDir("Loamwick") + "ssh");
    test::WriteBytes(KnownHosts(), HostKeyName() + " " + type + " " + b64 + "\n");

    int bits = 0;
    std::string fingerprint;
    ASSERT_TRUE(sshd_->HostKeyFacts(bits, fingerprint));
    auto tunnel = KeyTunnel();
    EXPECT_EQ(OpenError(*tunnel), "The host key of server " + HostKeyName() +
                                      " has changed (fingerprint of the key received: " + fingerprint +
                                      "). The connection is refused.");
    // A changed key is refused outright: the prompter is never asked, and the store file keeps its
    // bytes.
    EXPECT_TRUE(prompter_.questions.empty());
    EXPECT_EQ(test::Slurp(KnownHosts()), HostKeyName() + " " + type + " " + b64 + "\n") << "the store was altered";
}

// --- the local listen port ---------------------------------------------------

// A listening socket on 127.0.0.1:port, or -1 when the port is taken.
int Occupy(int port) {
    // SOCK_CLOEXEC keeps the socket out of the sshd and ssh-keygen processes that the tests start.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;  // connections of earlier tests may linger in TIME_WAIT on the port
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    // If bind or listen fails, the socket is closed and -1 is returned. The caller treats that
    // port as busy anyway.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Closes every occupied port when it goes out of scope, skipping the -1 entries. This frees the
// ports even when an assertion returns early.
struct Occupied {
    std::vector<int> fds;
    ~Occupied() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
};

TEST_F(SSHTunnelTest, BusyListenPortIsSkippedAndTheFoundPortKept) {
    TrustServer();
    auto tunnel = KeyTunnel();
    // A new tunnel starts its search for a listen port at 4217.
    ASSERT_EQ(tunnel->ListenPort, 4217);
    {
        Occupied busy;
        busy.fds.push_back(Occupy(4217));  // -1 when someone else holds it: busy all the same
        tunnel->Open();
        EXPECT_GT(tunnel->ListenPort, 4217);
        EXPECT_EQ(RoundTrip(tunnel->ListenPort, "skipped"), "skipped");
    }
    // Outside the block, 4217 is free again. A reopen must still reuse the port found, since the
    // tunnel keeps it as its new start.
    int found = tunnel->ListenPort;
    tunnel->Close();
    tunnel->Open();  // 4217 is free again, but the search starts at the port found
    EXPECT_EQ(tunnel->ListenPort, found);
}

// The search tries 20 ports. With 19 busy (4217 to 4235), 4236 is found and Open succeeds. With 20
// busy (4217 to 4236), every try fails, Open throws, and ListenPort stays at 4217.
TEST_F(SSHTunnelTest, TwentyBusyListenPortsFailTheTunnel) {
    TrustServer();
    struct Case {
        int busy;
        std::string expected;
    } cases[] = {
        {19, "<opened>"},
        {20, "Can not use SSH tunneling: bing listen port error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.busy);
        Occupied busy;
        for (int p = 4217; p < 4217 + c.busy; ++p) busy.fds.push_back(Occupy(p));
        auto tunnel = KeyTunnel();
        EXPECT_EQ(OpenError(*tunnel), c.expected);
        EXPECT_EQ(tunnel->Connected(), c.busy < 20);
        if (c.busy < 20) EXPECT_EQ(tunnel->ListenPort, 4236);
        else EXPECT_EQ(tunnel->ListenPort, 4217) << "a failed search must not move the start port";
    }
}

// --- forwarding ------------------------------------------------------------

TEST_F(SSHTunnelTest, TwoConnectionsAtOnceEachGetTheirOwnBytes) {
    TrustServer();
    auto tunnel = KeyTunnel();
    tunnel->Open();
    // Two client connections must become two separate channels. The echo service counts two
    // accepts at the end.
    int big = ConnectLoopback(tunnel->ListenPort);
    int small = ConnectLoopback(tunnel->ListenPort);
    ASSERT_GE(big, 0);
    ASSERT_GE(small, 0);

    // 4 MiB one way while the other connection talks in short turns: larger
    // than the SSH window and the socket buffers, so both must progress.
    std::string payload(4 << 20, '\0');
    // Each byte comes from its index, so lost, duplicated or reordered bytes make the final
    // comparison fail.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = char((i * 7919) >> 5);
    // Sending runs on its own thread while this thread reads. The echo sends the bytes straight
    // back, so a single thread that only writes would stall once the window and buffers fill.
    std::thread sender([&] { SendAll(big, payload); });
    for (int turn = 0; turn < 20; ++turn) {
        std::string msg = "turn " + std::to_string(turn);
        ASSERT_TRUE(SendAll(small, msg));
        ASSERT_EQ(RecvN(small, msg.size()), msg);
    }
    // Reading the big answer starts only after the 20 short turns. Those turns succeed only if the
    // tunnel keeps serving the small connection while the big transfer is blocked.
    std::string back = RecvN(big, payload.size());
    sender.join();
    EXPECT_TRUE(back == payload) << "got " << back.size() << " of " << payload.size() << " bytes, or other bytes";

    // A half-close travels through: the echo service answers EOF with EOF.
    ::shutdown(small, SHUT_WR);
    char c;
    // recv returning 0 is the EOF sent back after the half-close. A closed connection with an
    // error would return -1 instead.
    EXPECT_EQ(::recv(small, &c, 1, 0), 0);
    ::close(small);
    ::close(big);
    EXPECT_TRUE(echo_.WaitIdle());
    EXPECT_EQ(echo_.Accepted(), 2);
}

TEST_F(SSHTunnelTest, RefusedDestinationClosesThatConnectionOnly) {
    TrustServer();
    auto tunnel = KeyTunnel();
    // The tunnel itself opens, but each channel to the destination is refused. The client sees its
    // connection close, while the tunnel stays connected and logs the failed channel.
    tunnel->DestPort = test::FreeLoopbackPort();  // nobody listens there
    tunnel->Open();
    int fd = ConnectLoopback(tunnel->ListenPort);
    ASSERT_GE(fd, 0);
    char c;
    EXPECT_LE(::recv(fd, &c, 1, 0), 0);
    ::close(fd);
    EXPECT_TRUE(tunnel->Connected());
    EXPECT_NE(log_.GetText().find("SSH tunnel: can not open a channel to 127.0.0.1:"), std::string::npos);
}

TEST_F(SSHTunnelTest, CloseLeavesNoThreadSocketOrListenerBehind) {
    TrustServer();
    // These are the thread and descriptor counts before any tunnel exists. After each shut-down,
    // both must return to them.
    size_t threads = CountEntries("/proc/self/task");
    size_t fds = CountEntries("/proc/self/fd");
    auto tunnel = KeyTunnel();
    tunnel->Open();
    int port = tunnel->ListenPort;
    int open = ConnectLoopback(port);  // a connection still open at shut-down
    ASSERT_TRUE(SendAll(open, "still here"));
    ASSERT_EQ(RecvN(open, 10), "still here");

    tunnel->Close();
    EXPECT_FALSE(tunnel->Connected());
    char c;
    // A result of 0 or less means Close also ended the forwarded connection that was still open.
    EXPECT_LE(::recv(open, &c, 1, 0), 0) << "the forwarded connection was not closed";
    ::close(open);
    EXPECT_EQ(ConnectLoopback(port), -1) << "something still listens on " << port;
    EXPECT_TRUE(echo_.WaitIdle());
    // Thread and descriptor counts can lag briefly after Close, so they are compared through
    // SettledCount.
    EXPECT_EQ(SettledCount("/proc/self/task", threads), threads);
    EXPECT_EQ(SettledCount("/proc/self/fd", fds), fds);

    // Destroying an open tunnel with a live connection shuts down the same way.
    tunnel->Open();
    int live = ConnectLoopback(tunnel->ListenPort);
    ASSERT_EQ(RoundTrip(tunnel->ListenPort, "x"), "x");
    // Resetting the unique_ptr destroys the tunnel while it is still open and a connection is
    // live.
    tunnel.reset();
    EXPECT_LE(::recv(live, &c, 1, 0), 0);
    ::close(live);
    EXPECT_TRUE(echo_.WaitIdle());
    EXPECT_EQ(SettledCount("/proc/self/task", threads), threads);
    EXPECT_EQ(SettledCount("/proc/self/fd", fds), fds);
}

TEST_F(SSHTunnelTest, LostServerEndsTheTunnel) {
    TrustServer();
    auto tunnel = KeyTunnel();
    tunnel->Open();
    ASSERT_EQ(RoundTrip(tunnel->ListenPort, "before"), "before");
    int live = ConnectLoopback(tunnel->ListenPort);
    ASSERT_EQ(RoundTrip(tunnel->ListenPort, "a"), "a");
    sshd_->Stop();  // the listener and its forked session process go away
    // Writing after the server is gone pushes traffic into the dead SSH connection, so the tunnel
    // notices the loss.
    ASSERT_TRUE(SendAll(live, "after"));
    bool ended = false;
    // Polls Connected for up to 5 s: 500 tries of 10 ms each.
    for (int i = 0; i < 500 && !ended; ++i) {
        ended = !tunnel->Connected();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended);
    char c;
    EXPECT_LE(::recv(live, &c, 1, 0), 0);
    ::close(live);
    // Besides ending, the tunnel must log the SSH failure and close the live client connection.
    EXPECT_NE(log_.GetText().find("SSH tunnel: the SSH connection failed: "), std::string::npos);
}

// --- a real database service ------------------------------------------------

TEST_F(SSHTunnelTest, PostgreSQLAnswersThroughTheTunnelAsItDoesDirectly) {
    test::TestPostgres pg;
    std::string why;
    if (!pg.Start(why)) GTEST_SKIP() << why;
    TrustServer();
    auto tunnel = KeyTunnel();
    tunnel->DestPort = pg.Port();
    tunnel->Open();
    // Query returns the server's text output for the statement. "42\n" shows that a real protocol
    // exchange succeeded through the tunnel.
    EXPECT_EQ(pg.Query(tunnel->ListenPort, "select 6*7"), "42\n");
    // About 1.3 MB of result rows, compared with the same query sent directly.
    std::string big = "select string_agg(md5(g::text), '') from generate_series(1, 40000) g";
    std::string direct = pg.Query(pg.Port(), big);
    // This guard makes sure the direct answer really is large before comparing it byte for byte
    // with the answer that came through the tunnel.
    ASSERT_GT(direct.size(), 1000000u);
    EXPECT_TRUE(pg.Query(tunnel->ListenPort, big) == direct);
}

}  // namespace
}  // namespace lw
