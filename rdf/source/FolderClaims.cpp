/*
 * Claims, returns and recovers the files of a shared drop folder by moving them between the folder
 * and per-owner subfolders of its ".claimed" folder. Claim renames a file into the owner folder
 * named from host and pid. Return and ReturnStale move files back through MoveWithoutOverwriting,
 * which never replaces a file already there. ReturnStale first takes each stale owner folder over
 * by renaming it under this process's name, then returns its files and removes the emptied
 * folders. Claim makes its owner folder again if RemoveOwnClaimFolderWhenEmpty took it away
 * meanwhile.
 */
#include "rdf/source/FolderClaims.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "base/Error.h"
#include "base/Log.h"
#include "base/Paths.h"

namespace lw {

namespace fs = std::filesystem;

namespace {

// An empty folder becomes "/", the file system root.
std::string ClaimFolderWithSeparator(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

std::string HostName() {
    char buf[256] = {};
    // Passing one byte less than the buffer keeps it NUL-terminated even when the name fills it; a
    // failed call or an empty name gives "localhost".
    if (::gethostname(buf, sizeof buf - 1) != 0 || !buf[0]) return "localhost";
    std::string host = buf;
    // A slash left in would make the owner name a nested path under ".claimed".
    for (char& c : host)
        if (c == '/' || c == '\\') c = '_';
    return host;
}

std::string UniqueTargetName(const std::string& name, int n) {
    if (n == 0) return name;
    // "people-03.nt" becomes "people-03.1.nt"; a compressed "a.nt.gz" "a.1.nt.gz".
    size_t dot = name.find('.', 1);
    if (dot == std::string::npos) return name + "." + std::to_string(n);
    return name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
}

// "<host>-<pid>" and "<host>-<pid>.<anything>" (a stale folder taken over
// for returning): the host and the pid, false when the name is neither.
bool ParseOwner(const std::string& owner, std::string& host, long long& pid) {
    // Splitting at the last dash lets a host contain dashes: "web-01-3141" gives host "web-01" and
    // pid 3141.
    size_t dash = owner.rfind('-');
    if (dash == std::string::npos || dash == 0) return false;
    host = owner.substr(0, dash);
    size_t i = dash + 1;
    pid = 0;
    size_t digits = 0;
    // At most 12 digits keep pid within long long; a longer number leaves i on a digit, so the
    // final test fails.
    while (i < owner.size() && owner[i] >= '0' && owner[i] <= '9' && digits < 12) {
        pid = pid * 10 + (owner[i] - '0');
        ++i;
        ++digits;
    }
    // "web-01-3141.2" parses, "web-01-31x" does not.
    return digits > 0 && (i == owner.size() || owner[i] == '.');
}

bool ProcessRuns(long long pid) {
    if (pid <= 0) return false;
    // Signal 0 sends nothing and only checks; EPERM means a process with that id exists under
    // another user, so it counts as running.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

long long AgeMinutes(const fs::path& path) {
    std::error_code ec;
    auto written = fs::last_write_time(path, ec);
    // An unreadable time gives age 0, so such a folder is never stale by age.
    if (ec) return 0;
    auto age = fs::file_time_type::clock::now() - written;
    return std::chrono::duration_cast<std::chrono::minutes>(age).count();
}

}  // namespace

std::error_code MoveWithoutOverwriting(const std::string& file, const std::string& folder, const std::string& name,
                                       std::string& moved) {
    std::error_code ec;
    // Tries name, name.1 up to name.9999, then reports file_exists.
    for (int n = 0; n < 10000; ++n) {
        moved = folder + UniqueTargetName(name, n);
        // A hard link is made only where no file is: no other program's
        // file is ever replaced, however the two race.
        if (::link(file.c_str(), moved.c_str()) == 0) {
            // A failed unlink leaves the file under both names and returns the error with moved
            // already set.
            if (::unlink(file.c_str()) != 0) ec = std::error_code(errno, std::generic_category());
            return ec;
        }
        if (errno == EEXIST) continue;
        // Only cross-device or no-link errors fall back to copying; any other link error ends the
        // move.
        if (errno != EXDEV && errno != EPERM && errno != ENOTSUP) return std::error_code(errno, std::generic_category());
        // Another file system (or none with links): a copy that fails where a file is.
        ec.clear();
        // copy_options::none makes the copy fail with file_exists where a file is; after a copy, a
        // failed remove returns its error with the copy in place.
        if (fs::copy_file(file, moved, fs::copy_options::none, ec)) {
            fs::remove(file, ec);
            return ec;
        }
        if (ec == std::errc::file_exists) continue;
        return ec;
    }
    return std::make_error_code(std::errc::file_exists);
}

// folder_ ends with "/", which every later concatenation relies on.
TFolderClaims::TFolderClaims(std::string folder) : folder_(ClaimFolderWithSeparator(std::move(folder))) {}

std::string TFolderClaims::OwnerName() { return HostName() + "-" + std::to_string(::getpid()); }

std::string TFolderClaims::OwnClaimFolder() const { return folder_ + kClaimFolder + "/" + OwnerName() + "/"; }

std::string TFolderClaims::Claim(const std::string& name) const {
    const std::string from = folder_ + name;
    const std::string to = OwnClaimFolder() + name;
    // Ends only by return or throw, after at most four renames.
    for (int attempt = 0;; ++attempt) {
        std::error_code ec;
        // Made on every attempt, with any subfolders of name, because the folder may have been
        // removed since the last one.
        fs::create_directories(fs::path(to).parent_path(), ec);
        if (ec) throw IoError("Cannot make the claim folder for \"" + from + "\": " + ec.message());
        // Both paths lie in the same folder tree, so the rename is atomic and only one loader
        // wins.
        if (::rename(from.c_str(), to.c_str()) == 0) return to;
        // Only ENOENT can mean the file was lost to another loader; any other error raises.
        if (errno != ENOENT) throw IoError("Cannot claim \"" + from + "\": " + std::strerror(errno));
        // Gone: another loader has it. Still there: the claim folder went
        // (an empty one is removed at the end of a run) and is made again.
        if (::access(from.c_str(), F_OK) != 0 || attempt == 3) return {};
    }
}

void TFolderClaims::Return(const std::string& claimedPath, const std::string& name) const {
    // name may contain subfolders, so the target's parent is made first; its error is overwritten,
    // and a real failure surfaces from the move.
    fs::path target = fs::path(folder_ + name);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    std::string moved;
    ec = MoveWithoutOverwriting(claimedPath, ClaimFolderWithSeparator(target.parent_path().string()),
                                target.filename().string(), moved);
    if (ec) throw IoError("Cannot return \"" + claimedPath + "\" to \"" + folder_ + name + "\": " + ec.message());
    // A different path means the name was taken and a numbered name was used.
    if (moved != target.string())
        TLog::GetLogger("cmdline").Warn(claimedPath + " is returned as \"" + moved + "\": \"" + target.string() +
                                        "\" is there already.");
}

bool TFolderClaims::IsStale(const std::string& ownerName, long long ageMinutes, int staleMinutes) {
    std::string host;
    long long pid = 0;
    const bool parsed = ParseOwner(ownerName, host, pid);
    // A name that does not parse is judged by age only.
    const bool here = parsed && host == HostName();
    if (here && pid == ::getpid()) return false;
    // A pid can be checked only on this host; another host's pid says nothing here.
    if (here && !ProcessRuns(pid)) return true;
    // staleMinutes of 0 or less turns the age rule off; age 30 with 20 minutes is stale.
    return staleMinutes > 0 && ageMinutes >= staleMinutes;
}

std::vector<std::string> TFolderClaims::ReturnStale(int staleMinutes) const {
    std::vector<std::string> returned;
    const fs::path claims = fs::path(folder_ + kClaimFolder);
    std::error_code ec;
    if (!fs::is_directory(claims, ec)) return returned;
    // Shared across calls and threads, it keeps each take-over name unique within the process:
    // "host-42.1", "host-42.2".
    static std::atomic<int> takeOvers{0};
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(claims, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_directory(typeEc)) continue;
        const std::string owner = it->path().filename().string();
        // A folder this process already took over ("<own>.N") parses to its own pid and is
        // skipped.
        if (!IsStale(owner, AgeMinutes(it->path()), staleMinutes)) continue;
        // Taken over first, by one atomic rename: two loaders that find the
        // same stale folder never both return its files.
        fs::path mine = claims / (OwnerName() + "." + std::to_string(++takeOvers));
        // A failed rename may mean another loader took the folder first; it is left to that
        // loader.
        if (::rename(it->path().c_str(), mine.c_str()) != 0) continue;
        TLog::GetLogger("cmdline").Info("The claims of " + owner + " are stale: its files go back into " + folder_ + ".");
        stale.push_back(mine);
    }
    for (const fs::path& dir : stale) {
        std::vector<fs::path> files;
        // Files are listed before any is moved, so the walk does not run over entries being
        // removed.
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeEc;
            if (it->is_regular_file(typeEc)) files.push_back(it->path());
        }
        for (const fs::path& file : files) {
            // The relative path keeps subfolders: "<dir>/sub/a.nt" goes back to
            // "<folder>/sub/a.nt".
            const std::string name = fs::relative(file, dir, ec).generic_string();
            if (ec || name.empty()) continue;
            // A failed return raises out of ReturnStale, leaving the rest of the taken-over
            // folders in place.
            Return(file.string(), name);
            returned.push_back(name);
        }
        // Only empty folders go: a file that could not be returned stays claimed.
        std::vector<fs::path> dirs;
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) dirs.push_back(it->path());
        // Deepest entries first; remove with an error code fails quietly on a folder that still
        // has files.
        for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) fs::remove(*it, ec);
        fs::remove(dir, ec);
    }
    return returned;
}

void TFolderClaims::RemoveOwnClaimFolderWhenEmpty() const {
    std::error_code ec;
    // parent_path of the path ending in "/" is the owner folder itself.
    const fs::path own = fs::path(OwnClaimFolder()).parent_path();
    if (!fs::is_directory(own, ec)) return;
    // Empty subfolders first (recursive folders leave them), deepest first.
    std::vector<fs::path> dirs;
    for (fs::recursive_directory_iterator it(own, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_directory(typeEc)) dirs.push_back(it->path());
    }
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) fs::remove(*it, ec);  // fails when not empty
    fs::remove(own, ec);
}

}  // namespace lw
