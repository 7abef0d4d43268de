/*
 * Downloads one URL over HTTP or HTTPS with libcurl into a temporary file beside the target. The
 * file is renamed into place only after a complete, flushed and synced transfer, so fileName is
 * either replaced whole or not touched. Limits on size, stall rate and total time are read from
 * the settings store when the downloader is built. Curl's header, body and progress callbacks
 * share one Transfer record that tracks headers, byte counts and failure flags and drives the
 * progress monitor. Each callback checks IsStopping, so a run stop or a termination signal aborts
 * the transfer.
 */
#include "rdf/source/FileDownloader.h"

#include <curl/curl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "base/Error.h"
#include "base/Paths.h"
#include "base/SettingsStore.h"
#include "base/StrUtil.h"
#include "engine/RunContext.h"

namespace lw {

const char* const TFileDownloader::kUserAgent =
    "\tMozilla/5.0 (Windows NT 10.0; Win64; x64; rv:60.0) Gecko/20100101 Firefox/60.0";

namespace {
struct CurlCleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Global curl setup runs once per process, however many downloaders are built.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

namespace {
// While transfers run, a SIGTERM, SIGINT or SIGHUP that nothing else handles
// (a preview, the desktop) first stops them, so their temporary files are
// removed, and then ends the process as it would have. Where a run already
// turns these signals into a stop request, that handling stays.
constexpr int kTransferSignals[] = {SIGTERM, SIGINT, SIGHUP};
std::atomic<int> gTransferSignal{0};
// Only stores the signal number in an atomic. Transfers notice it through IsStopping.
extern "C" void OnTransferSignal(int signal) { gTransferSignal = signal; }

class TTransferSignals {
public:
    // Nested downloads share one installation: only the outermost takes over the signals, and only
    // those whose current action is the default, so a handler set by the run stays. SA_RESETHAND
    // restores the default after the first delivery, so a second signal ends the process at once.
    TTransferSignals() {
        std::lock_guard<std::mutex> lock(Mutex());
        if (Depth()++ > 0) return;
        for (int i = 0; i < 3; ++i) {
            struct sigaction current {};
            Installed()[i] = false;
            if (::sigaction(kTransferSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
            struct sigaction action {};
            action.sa_handler = OnTransferSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART | SA_RESETHAND;
            Installed()[i] = ::sigaction(kTransferSignals[i], &action, nullptr) == 0;
        }
    }
    // Restores the default actions once the last transfer is over and
    // delivers a signal that came meanwhile.
    ~TTransferSignals() {
        std::lock_guard<std::mutex> lock(Mutex());
        // Inner objects only count down. The outermost restores the defaults only for the signals
        // it installed.
        if (--Depth() > 0) return;
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        for (int i = 0; i < 3; ++i)
            if (Installed()[i]) ::sigaction(kTransferSignals[i], &byDefault, nullptr);
        if (int signal = gTransferSignal.exchange(0)) ::raise(signal);
    }
    TTransferSignals(const TTransferSignals&) = delete;
    TTransferSignals& operator=(const TTransferSignals&) = delete;

private:
    // These function-local statics are shared by every instance, and Depth and Installed are
    // touched only under Mutex.
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static int& Depth() {
        static int depth = 0;
        return depth;
    }
    static bool* Installed() {
        static bool installed[3] = {false, false, false};
        return installed;
    }
};
}  // namespace

// Passed to curl as the user pointer of every callback. contentLength and chunked reflect the
// latest response's headers. begun, known and max fix the progress scale at the first body byte.
// The two failure flags tell Download why a callback returned 0.
struct TFileDownloader::Transfer {
    TFileDownloader* owner = nullptr;
    std::unique_ptr<FILE, FileClose> file;
    int64_t contentLength = 0;
    bool chunked = false;
    bool begun = false;
    bool known = false;
    int64_t bytes = 0;
    int64_t max = 100;
    bool writeFailed = false;
    bool tooLarge = false;
};

const char* const TFileDownloader::kSettingsKey = "Software\\Kestrova\\Loamwick\\Download";

namespace {
// Reads a positive integer setting. A missing, unparsable, zero or negative value gives def.
long long SettingNumber(const char* name, long long def) {
    long long v = 0;
    return TryStrToInt64(Trim(TSettingsStore::ReadValue(TFileDownloader::kSettingsKey, name, "")), v) && v > 0 ? v : def;
}
}  // namespace

// MaxSizeMB is turned into bytes, so the default 10240 is 10 GiB. The stall defaults are 1024
// bytes in 60 seconds, and the overall default is one day.
TFileDownloader::TFileDownloader()
    : MaxBytes(SettingNumber("MaxSizeMB", 10240) * 1024 * 1024),
      StallSeconds(static_cast<int>(SettingNumber("StallSeconds", 60))),
      StallBytes(SettingNumber("StallBytes", 1024)),
      MaxSeconds(SettingNumber("MaxSeconds", 86400)),
      monitor_(&silent_) {
    GlobalInit();
}
TFileDownloader::~TFileDownloader() = default;

// Called for each header line of every response, including those of redirects.
size_t TFileDownloader::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    std::string line(data, size * count);
    std::string lower = LowerCase(Trim(line));
    if (lower.rfind("http/", 0) == 0) {  // a new response (after a redirect): forget the last one's headers
        t.contentLength = 0;
        t.chunked = false;
    } else if (lower.rfind("content-length:", 0) == 0) {
        long long n = 0;
        // substr(15) skips the 15 characters of "content-length:". A value that does not parse
        // leaves the length at 0, as the status line set it.
        if (TryStrToInt64(Trim(lower.substr(15)), n)) t.contentLength = n;
    } else if (lower.rfind("transfer-encoding:", 0) == 0) {
        // Any encoding list that mentions chunked counts. A chunked body is then treated as having
        // unknown size, even if it has a Content-Length.
        t.chunked = lower.find("chunked") != std::string::npos;
    }
    return size * count;
}

// Runs at the first body byte, when the final response's headers are in. With a usable length the
// scale is in bytes; otherwise it is 0 to 100, filled by simulated steps.
void TFileDownloader::WorkBegin(Transfer& t) {
    t.begun = true;
    t.known = !t.chunked && t.contentLength > 0;
    t.max = t.known ? t.contentLength : 100;
    monitor_->SetMax(t.max);
    monitor_->SetPosition(0);
}

void TFileDownloader::Work(Transfer& t) {
    if (t.known) {
        monitor_->SetPosition(t.bytes);
    } else {
        // With unknown size the position climbs by 5 per chunk and wraps from above 90 back to 80:
        // 5, 10 … 85, 90, 80, 85, 90, 80, so the bar never reaches its end.
        simulated_ += 5;
        if (simulated_ > 90) simulated_ = 80;
        monitor_->SetPosition(simulated_);
    }
    TRunContext::ProcessPendingEvents();
}

// Returning fewer bytes than given makes curl abort the transfer, and the flags record which cause
// it was.
size_t TFileDownloader::OnBody(char* data, size_t size, size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    if (!t.begun) t.owner->WorkBegin(t);
    size_t n = size * count;
    // Received bytes are checked too, for bodies whose length curl does not know in advance.
    if (t.owner->MaxBytes > 0 && t.bytes + static_cast<int64_t>(n) > t.owner->MaxBytes) {
        t.tooLarge = true;
        return 0;
    }
    if (std::fwrite(data, 1, n, t.file.get()) != n) {
        t.writeFailed = true;
        return 0;
    }
    t.bytes += static_cast<int64_t>(n);
    t.owner->Work(t);
    return t.owner->IsStopping() ? 0 : n;
}

// curl calls this periodically even when no data arrives, and a nonzero return aborts, so a stop
// is noticed on a stalled connection.
int TFileDownloader::OnProgress(void* self, int64_t, int64_t, int64_t, int64_t) {
    return static_cast<Transfer*>(self)->owner->IsStopping() ? 1 : 0;
}

bool TFileDownloader::IsStopping() {
    // A signal asks the whole run to stop, downloads included.
    if (TRunContext::StopRequested() || gTransferSignal != 0) stopped_ = true;
    return stopped_;
}

void TFileDownloader::Download(const std::string& address, const std::string& fileName) {
    // Declared first: a signal is delivered only after the temporary file is gone.
    TTransferSignals signals;
    // Each call resets the stop flag and progress, so one downloader can be reused.
    stopped_ = false;
    simulated_ = 0;
    monitor_->Reset();

    std::string failure;
    std::string temp;
    try {
        if (fileName.empty()) throw IoError("No file to download to");
        std::string dir = ExtractFileDir(fileName);
        if (!dir.empty() && !DirectoryExists(dir) && !ForceDirectories(dir))
            throw IoError("Cannot create folder \"" + dir + "\"");
        temp = fileName + ".download-XXXXXX";
        // mkstemp replaces the X's in place with a unique suffix. temp is cleared on failure, so
        // cleanup does not remove a file this call never made.
        int fd = ::mkstemp(temp.data());
        if (fd < 0) {
            temp.clear();
            throw IoError("Cannot create \"" + fileName + "\": " + std::strerror(errno));
        }
        // A temporary file is private; the downloaded file gets the usual permissions.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        Transfer t;
        t.owner = this;
        // From here the FILE owns fd. If fdopen fails, fd is closed by hand.
        t.file.reset(::fdopen(fd, "wb"));
        if (!t.file) {
            ::close(fd);
            throw IoError("Cannot create \"" + fileName + "\": " + std::strerror(errno));
        }

        CurlHandle curl(curl_easy_init());
        if (!curl) throw IoError("Cannot start the download");
        char errbuf[CURL_ERROR_SIZE] = {0};
        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, address.c_str());
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 20L);
        // Both the first request and every redirect are limited to HTTP and HTTPS.
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // An HTTP status of 400 or above counts as a failure, so an error page is not kept.
        curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (!CaFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, CaFile.c_str());
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
        // A server that goes quiet or trickles: less than StallBytes in
        // StallSeconds is a rate below StallBytes / StallSeconds over that time.
        if (StallSeconds > 0) {
            // The rate is rounded up and is at least 1. The defaults give ceil(1024 / 60) = 18
            // bytes per second, held for 60 seconds.
            int64_t rate = std::max<int64_t>(1, (StallBytes + StallSeconds - 1) / StallSeconds);
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(rate));
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(StallSeconds));
        }
        if (MaxSeconds > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(MaxSeconds));
        // The start time tells the overall time-out apart from curl's other time-outs below.
        const int64_t started = TickCount();
        if (MaxBytes > 0) curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxBytes));
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &TFileDownloader::OnHeader);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &TFileDownloader::OnBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &TFileDownloader::OnProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
        // curl calls no progress callback unless this is turned off, so OnProgress depends on it.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

        CURLcode rc = curl_easy_perform(c);
        // A stop takes precedence over whatever error the abort produced in curl.
        if (stopped_) throw IoError("Download Stopped.");
        // Either the check in OnBody or curl's own check against a declared size.
        if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            throw IoError("The download from " + address + " is larger than the limit of " +
                          std::to_string(MaxBytes) + " bytes (setting " + MaxBytesSetting + "); nothing was kept.");
        // curl says "Operation too slow" for the low-speed limit; a connect
        // time-out keeps curl's own words below.
        if (rc == CURLE_OPERATION_TIMEDOUT && (std::strncmp(errbuf, "Operation too slow", 18) == 0 ||
                                               (MaxSeconds > 0 && TickCount() - started >= MaxSeconds * 1000))) {
            // Without curl's stall wording, only elapsed time identifies the overall MaxSeconds
            // limit.
            if (std::strncmp(errbuf, "Operation too slow", 18) != 0)
                throw IoError("The download from " + address + " took longer than the limit of " +
                              std::to_string(MaxSeconds) + " seconds (setting MaxSeconds); nothing was kept.");
            throw IoError("The server sent less than " + std::to_string(StallBytes) + " bytes in " +
                          std::to_string(StallSeconds) + " seconds (settings StallBytes and StallSeconds): " + address);
        }
        if (t.writeFailed) throw IoError("Cannot write \"" + fileName + "\": " + std::strerror(errno));
        if (rc != CURLE_OK) {
            // curl's error buffer is more specific than the generic text for the code, so it is
            // preferred when filled.
            std::string detail = errbuf[0] ? errbuf : curl_easy_strerror(rc);
            if (rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE)
                throw IoError("The server's certificate is not trusted: " + detail + " (" + address + ")");
            throw IoError(detail + " (" + address + ")");
        }
        // An empty body never reaches OnBody, so the scale is set here and SetFinished shows a
        // full bar.
        if (!t.begun) WorkBegin(t);
        FILE* f = t.file.release();
        // fsync before the rename puts the new content on disk before it replaces the old file.
        // fclose is attempted even if flushing failed.
        bool written = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
        written = std::fclose(f) == 0 && written;
        if (!written) throw IoError("Cannot write \"" + fileName + "\": " + std::strerror(errno));
        std::error_code ec;
        // temp lies in the target's folder, so the rename replaces fileName in one step.
        std::filesystem::rename(temp, fileName, ec);
        if (ec) throw IoError("Cannot replace \"" + fileName + "\": " + ec.message());
        // Clearing temp marks it as delivered, so the failure path below will not delete it.
        temp.clear();
        monitor_->SetFinished(t.max);
        monitor_->SetMessage("Download Complete.");
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure.empty()) return;
    // On every failure, including a stop, any temporary file that was created is removed, so no
    // partial data is left.
    if (!temp.empty()) std::remove(temp.c_str());
    monitor_->SetPosition(0);
    monitor_->SetMessage(stopped_ ? "Download Stopped." : "Download Failed.");
    // Whatever exception type caused the failure, its message is rethrown as IoError.
    throw IoError(failure);
}

}  // namespace lw
