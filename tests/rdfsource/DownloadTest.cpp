// Downloads against a real server on loopback: plain, redirected and
// chunked bodies, failures that must leave the target untouched, stopping,
// and HTTPS with an untrusted and a trusted self-signed certificate.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "ServerFixture.h"
#include "base/Error.h"
#include "base/Paths.h"
#include "engine/ProgressMonitor.h"
#include "engine/RunContext.h"
#include "rdf/source/FileDownloader.h"
#include "support/TestSupport.h"

namespace lw::test {
namespace {

// Names are sorted so comparisons don't depend on directory order. The tests use this to show that
// no temporary or partial file is left in out.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Download : public ::testing::Test {
protected:
    // Each test gets a served folder www and an empty target folder out. The body has 201 lines,
    // several kilobytes, so progress and limits have something to act on.
    void SetUp() override {
        std::filesystem::create_directories(dir.File("www"));
        std::filesystem::create_directories(dir.File("out"));
        body = "<http://a> <http://b> \"c\" .\n";
        for (int i = 0; i < 200; ++i) body += "<http://s" + std::to_string(i) + "> <http://p> \"v\" .\n";
        WriteBytes(dir.File("www/data.nt"), body);
    }
    // Clears the pending events handler, because tests install handlers that capture a downloader
    // living on their stack.
    void TearDown() override { TRunContext::SetPendingEventsHandler({}); }

    // Returns the IoError message of a failed download, or "no failure" if it finished. Any other
    // exception still escapes and fails the test.
    std::string Failure(TFileDownloader& d, const std::string& url, const std::string& file) {
        try {
            d.Download(url, file);
        } catch (const IoError& e) {
            return e.what();
        }
        return "no failure";
    }

    TempDir dir;
    std::string body;
};

TEST_F(Download, SavesTheWholeBodyDirectRedirectedAndChunked) {
    FixtureServer server(dir.File("www"));
    TGUIProgressMonitor monitor;
    TFileDownloader d;
    d.SetMonitor(&monitor);
    std::string target = dir.File("out/data.nt");
    // The target already exists, so the checks below show that a download replaces it.
    WriteBytes(target, "old content");

    d.Download(server.Url("/files/data.nt"), target);
    EXPECT_EQ(ReadBytes(target), body);
    // With a known length, the monitor's maximum is the body size in bytes.
    EXPECT_EQ(monitor.Max(), static_cast<int64_t>(body.size()));
    EXPECT_EQ(monitor.Message(), "Download Complete.");

    std::filesystem::remove(target);
    d.Download(server.Url("/redirect/data.nt"), target);
    EXPECT_EQ(ReadBytes(target), body);

    std::filesystem::remove(target);
    d.Download(server.Url("/chunked/data.nt"), target);
    EXPECT_EQ(ReadBytes(target), body);
    // A chunked body announces no length, and then the maximum is 100.
    EXPECT_EQ(monitor.Max(), 100);
    // Only the target is left: none of the three downloads leaves a temporary file.
    EXPECT_EQ(FilesIn(dir.File("out")), std::vector<std::string>{"data.nt"});

    // /ua answers with the User-Agent header it received.
    d.Download(server.Url("/ua"), dir.File("out/ua.txt"));
    // The leading tab is optional white space of the header line: servers read the value without it.
    EXPECT_EQ(ReadBytes(dir.File("out/ua.txt")), std::string(TFileDownloader::kUserAgent + 1));
}

TEST_F(Download, FailuresLeaveTheTargetUntouched) {
    FixtureServer server(dir.File("www"));
    TGUIProgressMonitor monitor;
    TFileDownloader d;
    d.SetMonitor(&monitor);
    std::string target = dir.File("out/data.nt");
    // The old content shows that a failure neither truncates nor replaces the target.
    WriteBytes(target, "old content");

    std::string notFound = Failure(d, server.Url("/files/nothing.nt"), target);
    // The 404 status appears in the message, the monitor reports failure, and its bar stays at 0.
    EXPECT_NE(notFound.find("404"), std::string::npos) << notFound;
    EXPECT_EQ(monitor.Message(), "Download Failed.");
    EXPECT_EQ(monitor.BarPosition(), 0);

    // /dies breaks off mid-body. Its message text isn't fixed; the test checks only that the
    // download fails.
    std::string broken = Failure(d, server.Url("/dies/data.nt"), target);
    EXPECT_NE(broken, "no failure");
    EXPECT_EQ(ReadBytes(target), "old content");
    EXPECT_EQ(FilesIn(dir.File("out")), std::vector<std::string>{"data.nt"});
}

TEST_F(Download, StopEndsTheTransferWithoutAFile) {
    FixtureServer server(dir.File("www"));
    TGUIProgressMonitor monitor;
    TFileDownloader d;
    d.SetMonitor(&monitor);
    int events = 0;
    // The downloader calls this handler while it transfers. On the fifth call, Stop is asked from
    // inside it, and the transfer then ends in an IoError.
    TRunContext::SetPendingEventsHandler([&] {
        if (++events == 5) d.Stop();
    });
    std::string message = Failure(d, server.Url("/slow"), dir.File("out/slow.bin"));
    EXPECT_EQ(message, "Download Stopped.");
    EXPECT_EQ(monitor.Message(), "Download Stopped.");
    EXPECT_TRUE(FilesIn(dir.File("out")).empty());
}

// A body over the size limit (announced, or never ending) and a server that
// goes quiet fail with a message naming the limit, and leave no file behind.
TEST_F(Download, SizeLimitAndStallTimeOutLeaveNoFile) {
    FixtureServer server(dir.File("www"));
    TFileDownloader d;
    // 64 * 1024 is 65536, the number the message names.
    d.MaxBytes = 64 * 1024;
    d.StallSeconds = 1;
    // Both paths fail with the same wording, whether the size was announced up front or counted
    // while reading.
    for (const char* path : {"/slow", "/endless"}) {
        std::string message = Failure(d, server.Url(path), dir.File("out/big.bin"));
        EXPECT_NE(message.find("is larger than the limit of 65536 bytes (setting MaxSizeMB)"), std::string::npos)
            << path << ": " << message;
    }
    auto start = std::chrono::steady_clock::now();
    // /quiet goes silent. StallBytes is left at its default, so the message names 1024 bytes.
    std::string message = Failure(d, server.Url("/quiet"), dir.File("out/quiet.bin"));
    EXPECT_NE(message.find("The server sent less than 1024 bytes in 1 seconds (settings StallBytes and StallSeconds)"),
              std::string::npos)
        << message;
    // The bound shows that the one-second stall limit ended the transfer, not some longer timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_TRUE(FilesIn(dir.File("out")).empty());
    // The whole file within the limit still arrives.
    d.Download(server.Url("/files/data.nt"), dir.File("out/data.nt"));
    // The same downloader still accepts data.nt, which is several kilobytes, well under 65536.
    EXPECT_EQ(ReadBytes(dir.File("out/data.nt")), body);
}

// A server that trickles 2 bytes a second is not a live one: it trips the
// stall limit (less than StallBytes in StallSeconds), and where that limit
// lets it through, the overall time limit ends it.
TEST_F(Download, TricklingServerTripsTheStallLimitAndTheTimeLimit) {
    FixtureServer server(dir.File("www"));
    TFileDownloader d;
    d.StallSeconds = 1;
    auto start = std::chrono::steady_clock::now();
    // The message ends with the URL that stalled.
    std::string stalled = Failure(d, server.Url("/drip/data.nt"), dir.File("out/data.nt"));
    EXPECT_NE(stalled.find("The server sent less than 1024 bytes in 1 seconds (settings StallBytes and StallSeconds): " +
                           server.Url("/drip/data.nt")),
              std::string::npos)
        << stalled;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // One byte a second is now enough, so the 2-byte trickle passes the stall check and only the
    // 2-second MaxSeconds can end it.
    d.StallBytes = 1;
    d.MaxSeconds = 2;
    start = std::chrono::steady_clock::now();
    std::string slow = Failure(d, server.Url("/drip/data.nt"), dir.File("out/data.nt"));
    EXPECT_NE(slow.find("took longer than the limit of 2 seconds (setting MaxSeconds); nothing was kept."),
              std::string::npos)
        << slow;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Neither failure leaves data.nt or a temporary file.
    EXPECT_TRUE(FilesIn(dir.File("out")).empty());
}

// A signal asks the run to stop: the transfer ends and its temporary file goes.
TEST_F(Download, StopRequestEndsTheTransferWithoutAFile) {
    FixtureServer server(dir.File("www"));
    TFileDownloader d;
    int events = 0;
    // Unlike the Stop test, this asks the whole run to stop through TRunContext rather than
    // calling the downloader.
    TRunContext::SetPendingEventsHandler([&] {
        if (++events == 5) TRunContext::RequestStop();
    });
    std::string message = Failure(d, server.Url("/slow"), dir.File("out/slow.bin"));
    // The stop flag is reset right after the download so the request cannot reach later tests.
    TRunContext::ResetStop();
    EXPECT_EQ(message, "Download Stopped.");
    EXPECT_TRUE(FilesIn(dir.File("out")).empty());
}

class HttpsDownload : public Download {
protected:
    // Makes a one-day self-signed certificate for localhost with a matching subjectAltName, so
    // only trust, not the host name, decides whether it is accepted. The paths are single-quoted
    // for the shell.
    void SetUp() override {
        Download::SetUp();
        cert = dir.File("cert.pem");
        key = dir.File("key.pem");
        std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -addext "
                          "subjectAltName=DNS:localhost -keyout '" + key + "' -out '" + cert + "' >/dev/null 2>&1";
        // If openssl is missing or fails, ASSERT in SetUp ends the test here.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "openssl could not make a certificate";
    }
    std::string cert, key;
};

TEST_F(HttpsDownload, RefusesAnUntrustedCertificateAndAcceptsATrustedOne) {
    FixtureServer server(dir.File("www"), cert, key);
    server.SetScheme("https");
    TFileDownloader d;
    std::string target = dir.File("out/data.nt");
    // The URL uses localhost so the name matches the certificate. Without CaFile the certificate
    // is untrusted, and the refusal creates no target.
    std::string refused = Failure(d, server.Url("/files/data.nt", "localhost"), target);
    EXPECT_EQ(refused.rfind("The server's certificate is not trusted: ", 0), 0u) << refused;
    EXPECT_FALSE(FileExists(target));

    // Setting CaFile to the certificate itself makes it trusted, so the same download now
    // succeeds.
    d.CaFile = cert;
    d.Download(server.Url("/files/data.nt", "localhost"), target);
    EXPECT_EQ(ReadBytes(target), body);
}

}  // namespace
}  // namespace lw::test
