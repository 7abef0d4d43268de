// Lists the files of a folder that match a mask, optionally with its
// subfolders (each folder's own files first, then its subfolders, depth
// first). Within a folder, entries come in name order.
#pragma once

#include <string>
#include <vector>

namespace lw {

class TFolderScanner {
public:
    // The folder, ending with "/".
    void SetFolder(const std::string& folder) { Folder = folder; }
    // A mask such as "*.ttl" or "*.*".
    void SetFilter(const std::string& filter) { Filter = filter; }
    void SetRecursive(bool value) { Recursive = value; }
    void Reset();
    // An entry counts when the filter's extension is ".*" or equals the
    // entry's extension exactly; entries named like "DS_Store" are skipped.
    // The first counted non-empty file becomes FirstFile. A folder that does
    // not exist yields nothing.
    void Scan();

    std::string Folder;
    std::string Filter;
    bool Recursive = false;
    bool AllowEmptyFirstFile = false;
    int FileCount = 0;
    std::string FirstFile;
    std::vector<std::string> Files;

private:
    void ScanFolder(const std::string& folder, const std::string& filterExt);
};

}  // namespace lw
