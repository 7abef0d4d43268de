/*
 * Finds the user's folders from XDG variables with home-relative fallbacks, tests and reads files,
 * writes them through a temporary file and a rename, and takes paths apart at their last '/'.
 * HomeDir feeds the folder functions. ReadFileBytes and WriteFileAtomic raise IoError with the
 * system's message, while the existence tests and SameFilePath report problems by returning false.
 * The name and extension helpers work on the text alone and never touch the disk.
 */
#include "base/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/Error.h"

namespace lw {

namespace fs = std::filesystem;

namespace {
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
std::string WithSlash(std::string p) {
    if (p.empty() || p.back() != '/') p += '/';
    return p;
}
}  // namespace

// HOME wins when set and non-empty; the password database and then "/tmp" are fallbacks, so some
// path is always returned.
std::string HomeDir() {
    std::string h = Env("HOME");
    if (!h.empty()) return h;
    if (passwd* pw = getpwuid(getuid())) return pw->pw_dir;
    return "/tmp";
}

bool ForceDirectories(const std::string& path) {
    std::error_code ec;
    // A creation error is ignored; the result is whether the folder exists afterwards, so an
    // existing folder gives true and a file in its place gives false.
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

void RequireRegularFile(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // status follows symbolic links, so a link to a regular file passes.
    if (ec || !fs::exists(status)) return;  // the reader says it is missing, as it does today
    if (fs::is_directory(status)) throw IoError("\"" + path + "\" is a folder, not a file");
    if (!fs::is_regular_file(status))
        throw IoError("\"" + path + "\" is not a regular file (a pipe or a device): give the name of a file");
}

std::string AppDataPath(const std::string& name) {
    std::string base = Env("XDG_DATA_HOME");
    if (base.empty()) base = HomeDir() + "/.local/share";
    // Always ends with '/'; the folder is not created here.
    return WithSlash(WithSlash(base) + name);
}

std::string AppDataDir(const std::string& name) {
    std::string folder = AppDataPath(name);
    // Unlike ConfigDir, a folder that cannot be created raises IoError.
    if (!ForceDirectories(folder)) throw IoError("Cannot create \"" + folder + "\"");
    return folder;
}

std::string ConfigDir() {
    std::string base = Env("XDG_CONFIG_HOME");
    if (base.empty()) base = HomeDir() + "/.config";
    std::string folder = WithSlash(WithSlash(base) + "loamwick");
    // A creation failure is ignored; the path is returned either way.
    ForceDirectories(folder);
    return folder;
}

std::string DocumentsDir() {
    // The variable is used as given; only its absence falls back to ~/Documents, which is not
    // created.
    std::string d = Env("XDG_DOCUMENTS_DIR");
    if (d.empty()) d = HomeDir() + "/Documents";
    return WithSlash(d);
}

bool FileExists(const std::string& path) {
    struct stat st;
    // stat follows links; a folder, device or missing path gives false.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ReadFileBytes(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw IoError("Cannot open file \"" + path + "\": " + std::strerror(errno));
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) throw IoError("Cannot read file \"" + path + "\"");
    return data;
}

void WriteFileAtomic(const std::string& path, const std::string& bytes) {
    // Write through to the target of a symbolic link, keeping the link.
    std::string target = path;
    std::error_code ec;
    // canonical resolves the whole chain of links; when that fails the path itself is used, and
    // the rename then puts a file where the link was.
    if (fs::is_symlink(path, ec)) target = fs::canonical(path, ec).string();
    if (ec) target = path;
    // The temporary file sits beside the target so rename stays within one file system and
    // replaces the file in one step; the process id keeps two processes writing the same file
    // apart.
    std::string tmp = target + ".tmp~" + std::to_string(::getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw IoError("Cannot create file \"" + path + "\": " + std::strerror(errno));
    size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
    // fflush brings write errors out here, before the rename can put a partial file in place.
    bool ok = written == bytes.size() && std::fflush(f) == 0;
    ok = (std::fclose(f) == 0) && ok;
    if (ok) {
        struct stat st;
        // Copies the permission bits of an existing target, so rewriting does not reset them to
        // the default mode.
        if (::stat(target.c_str(), &st) == 0) ::chmod(tmp.c_str(), st.st_mode & 07777);
        ok = std::rename(tmp.c_str(), target.c_str()) == 0;
    }
    if (!ok) {
        // errno is saved first because remove may change it.
        int err = errno;
        std::remove(tmp.c_str());
        throw IoError("Cannot write file \"" + path + "\": " + std::strerror(err));
    }
}

FileStamp GetFileStamp(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    // Modification time in nanoseconds plus size: an mtime of 12 s and 5 ns gives 12000000005. A
    // path that cannot be stat'ed gives a value-initialized stamp.
    return {int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, int64_t(st.st_size)};
}

std::string ResolveBeside(const std::string& path, const std::string& referenceFile, bool missingBeside) {
    // An empty or absolute path is returned unchanged, and so is any path when the reference file
    // has no folder part.
    if (path.empty() || path[0] == '/') return path;
    std::string dir = ExtractFileDir(referenceFile);
    if (dir.empty()) return path;
    // Beside the file first: under cron the current folder is $HOME, and a
    // same-named file there is not the one the session means.
    std::string beside = dir + "/" + path;
    std::error_code ec;
    if (fs::exists(beside, ec)) return beside;
    if (fs::exists(path, ec)) return path;
    // For "data.csv" and "/jobs/a.ini": "/jobs/data.csv" if it exists, else "data.csv" if the
    // current folder has one, else missingBeside chooses which of the two to return.
    return missingBeside ? beside : path;
}

std::string ExtractFileName(const std::string& path) {
    size_t p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileDir(const std::string& path) {
    size_t p = path.find_last_of('/');
    if (p == std::string::npos) return "";
    // A file at the root gives "/" rather than an empty string, which would mean no folder at all.
    if (p == 0) return "/";
    return path.substr(0, p);
}

std::string ExtractFileExt(const std::string& path) {
    std::string name = ExtractFileName(path);
    // Searches the name only, so "v1.2/file" has no extension; the dot is included, and ".bashrc"
    // gives ".bashrc".
    size_t p = name.find_last_of('.');
    return p == std::string::npos ? "" : name.substr(p);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    std::string name = ExtractFileName(path);
    size_t p = name.find_last_of('.');
    // Cuts at the last dot of the name part only: "a/b.txt" with ".csv" gives "a/b.csv", and
    // "v1.2/file" gives "v1.2/file.csv". ext is appended as given, with no dot added.
    std::string stem = p == std::string::npos ? path : path.substr(0, path.size() - (name.size() - p));
    return stem + ext;
}

bool SameFilePath(const std::string& a, const std::string& b) {
    if (a == b) return true;
    if (a.empty() || b.empty()) return false;
    std::error_code ec1, ec2;
    // When both exist, equivalent compares the files themselves, so hard links and symbolic links
    // to one file count as the same.
    if (fs::exists(a, ec1) && fs::exists(b, ec2)) {
        std::error_code ec;
        bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    std::error_code ec;
    // Otherwise the absolute, normalized paths are compared as text, which also covers a path not
    // yet created; any error means not the same.
    fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
    if (ec) return false;
    fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    if (ec) return false;
    return pa == pb;
}

}  // namespace lw
