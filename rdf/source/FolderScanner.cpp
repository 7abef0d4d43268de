/*
 * Collects the matching file paths of a folder into Files, counting them in FileCount and noting
 * as FirstFile the first non-empty one, or the first at all when AllowEmptyFirstFile is set.
 * Results add up across Scan calls until Reset. Scan derives the filter's extension once and
 * ScanFolder recurses.
 */
#include "rdf/source/FolderScanner.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>

#include "base/Paths.h"

namespace lw {

namespace fs = std::filesystem;

void TFolderScanner::Reset() {
    FileCount = 0;
    FirstFile.clear();
    Files.clear();
}

void TFolderScanner::Scan() {
    size_t dot = Filter.rfind('.');
    // "*.ttl" gives ".ttl", "*.*" gives ".*", and a filter without a dot gives "".
    std::string filterExt = dot == std::string::npos ? std::string() : Filter.substr(dot);
    ScanFolder(Folder, filterExt);
}

void TFolderScanner::ScanFolder(const std::string& folder, const std::string& filterExt) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    std::vector<std::string> files, folders;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code typeEc;
        // An entry whose type cannot be read counts as a file.
        if (it->is_directory(typeEc)) {
            // The files loaders have claimed are theirs (FolderClaims.h).
            if (name != ".claimed") folders.push_back(name);
        } else {
            files.push_back(name);
        }
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const auto& name : files) {
        if (name.find("DS_Store") != std::string::npos) continue;
        // With FNM_PERIOD a leading dot must be matched literally; "*.*" bypasses the mask, so its
        // ".*" extension takes every file.
        if (::fnmatch(Filter.c_str(), name.c_str(), FNM_PERIOD) != 0 && Filter != "*.*") continue;
        if (filterExt != ".*" && filterExt != ExtractFileExt(name)) continue;
        // The folder must end with "/" for this join.
        std::string path = folder + name;
        ++FileCount;
        Files.push_back(path);
        if (FirstFile.empty() && (AllowEmptyFirstFile || GetFileStamp(path).size > 0)) FirstFile = path;
    }
    if (!Recursive) return;
    // Subfolders come after the folder's own files, each wholly before the next.
    for (const auto& name : folders) ScanFolder(folder + name + "/", filterExt);
}

}  // namespace lw
