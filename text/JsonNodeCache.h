// One JSON object reader per file, kept while the file's last-write time
// (full resolution) and size are unchanged; at most 21 files.
#pragma once

#include <memory>
#include <string>

#include "text/JsonObjectReader.h"

namespace lw {

class TJsonNodeCache {
public:
    static constexpr size_t kMaxEntries = 21;
    // Parse errors pass to the caller and nothing is cached.
    static std::shared_ptr<TJsonObjectReader> GetReader(const std::string& fileName);
    static void Clear();
};

}  // namespace lw
