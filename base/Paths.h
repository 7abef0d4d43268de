// Per-user locations on Linux (XDG base directories) and small file helpers.
#pragma once

#include <cstdint>
#include <string>

namespace lw {

std::string HomeDir();
// $XDG_DATA_HOME (default ~/.local/share) joined with name and a trailing
// "/", created when missing; raises IoError "Cannot create \"<folder>\"".
std::string AppDataDir(const std::string& name);
// The same folder name, without creating it: for reading what may be there.
std::string AppDataPath(const std::string& name);
// $XDG_CONFIG_HOME/loamwick (default ~/.config/loamwick), created when missing.
std::string ConfigDir();
// $XDG_DOCUMENTS_DIR, or ~/Documents.
std::string DocumentsDir();

bool FileExists(const std::string& path);
// Raises IoError naming the file when it exists and is not a regular file: a
// pipe or a device (/dev/zero, /dev/null, a FIFO) cannot be read twice or may
// never end. A missing file passes (its reader reports it).
void RequireRegularFile(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the folder and its parents; false on failure.
bool ForceDirectories(const std::string& path);
// The whole file as bytes; raises IoError naming the file.
std::string ReadFileBytes(const std::string& path);
// Writes the file through a temporary file and a rename, so a failure never
// leaves a half-written file in place of the old one. Raises IoError.
void WriteFileAtomic(const std::string& path, const std::string& bytes);

// Last-write time at full resolution and size: the key of every file cache.
struct FileStamp {
    int64_t mtimeNs = 0;
    int64_t size = -1;
    bool operator==(const FileStamp&) const = default;
};
FileStamp GetFileStamp(const std::string& path);  // size -1 when missing

// A relative path named in a file (a session, a workspace): taken from the
// folder of that file when it exists there, otherwise kept when it exists
// from the current folder; when it exists in neither, beside the file with
// missingBeside (a folder that will be created), else unchanged.
std::string ResolveBeside(const std::string& path, const std::string& referenceFile, bool missingBeside = false);

// True when the two texts name the same file: equal texts, or paths that
// resolve to the same file (relative, "./", symbolic links, hard links).
bool SameFilePath(const std::string& a, const std::string& b);

std::string ExtractFileName(const std::string& path);
std::string ExtractFileDir(const std::string& path);
std::string ExtractFileExt(const std::string& path);  // with the dot
std::string ChangeFileExt(const std::string& path, const std::string& ext);

}  // namespace lw
