// Line counting on raw bytes in the file's encoding, and a per-file cache
// keyed on the full-resolution last-write time and the size.
#pragma once

#include <cstdint>
#include <string>

namespace lw {

class TTxtFileLineCounter {
public:
    explicit TTxtFileLineCounter(std::string fileName) : FileName(std::move(fileName)) {}
    int64_t CountLines() const;
    static int64_t CountLines(const std::string& fileName);
    std::string FileName;
};

class TFileLineCountCache {
public:
    // Counts again when the file changed since it was last counted.
    static int64_t GetLineCount(const std::string& fileName);
    static void Clear();
};

}  // namespace lw
