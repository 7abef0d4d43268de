// Downloads a source file from an HTTP or HTTPS address. Redirects are
// followed; HTTPS uses TLS 1.2 or newer with the server's certificate and
// host name verified. The body goes to a temporary file next to the target,
// which replaces the target only when the whole body has arrived, so a
// failed or stopped download never leaves a half-written file in its place.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/ProgressMonitor.h"

namespace lw {

class TFileDownloader {
public:
    static const char* const kUserAgent;
    // The settings key of the download limits.
    static const char* const kSettingsKey;

    TFileDownloader();
    ~TFileDownloader();
    TFileDownloader(const TFileDownloader&) = delete;
    TFileDownloader& operator=(const TFileDownloader&) = delete;

    // The monitor to report to (not owned); none reports nowhere.
    void SetMonitor(TProgressMonitor* monitor) { monitor_ = monitor ? monitor : &silent_; }
    // Downloads the address into the file. Raises IoError with the failure's
    // text (an untrusted certificate, an HTTP status, a network error); the
    // monitor then shows "Download Failed." ("Download Stopped." after Stop).
    void Download(const std::string& address, const std::string& fileName);
    // Ends the transfer in progress; safe to call from another thread (the
    // desktop's Stop button while the download runs on a worker).
    void Stop() { stopped_ = true; }
    bool IsStopped() const { return stopped_; }

    // Extra certificate authorities to trust (a PEM file); empty: the system's.
    std::string CaFile;
    // The largest body accepted, in bytes: a larger (or never-ending) one
    // fails naming the limit. From the setting "MaxSizeMB" (default 10240).
    int64_t MaxBytes;
    // The setting MaxBytes comes from, named when the limit is hit.
    std::string MaxBytesSetting = "MaxSizeMB";
    // A transfer that receives less than StallBytes in StallSeconds fails
    // (a server that goes quiet or trickles). From the settings
    // "StallSeconds" (default 60) and "StallBytes" (default 1024).
    int StallSeconds;
    int64_t StallBytes;
    // A transfer that takes longer than this many seconds in all fails
    // (0: no limit). From the setting "MaxSeconds" (default 86400, a day).
    int64_t MaxSeconds;

private:
    struct Transfer;
    bool IsStopping();
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, int64_t, int64_t, int64_t, int64_t);
    void WorkBegin(Transfer& t);
    void Work(Transfer& t);

    TProgressMonitor* monitor_;
    TMockProgressMonitor silent_;
    std::atomic<bool> stopped_{false};
    int64_t simulated_ = 0;
};

}  // namespace lw
