/*
 * Keeps readers in a process-wide vector searched by file name, reusing one while the file's stamp
 * still matches and building a fresh one through CreateJsonObjectReader otherwise.
 */
#include "text/JsonNodeCache.h"

#include <algorithm>
#include <vector>

#include "base/Paths.h"

namespace lw {

namespace {
struct JsonCacheEntry {
    std::string fileName;
    FileStamp stamp;
    std::shared_ptr<TJsonObjectReader> reader;
};
std::vector<JsonCacheEntry>& Entries() {
    static std::vector<JsonCacheEntry> entries;
    return entries;
}
}  // namespace

std::shared_ptr<TJsonObjectReader> TJsonNodeCache::GetReader(const std::string& fileName) {
    FileStamp stamp = GetFileStamp(fileName);
    auto& entries = Entries();
    auto it = std::find_if(entries.begin(), entries.end(), [&](const JsonCacheEntry& e) { return e.fileName == fileName; });
    if (it != entries.end() && it->stamp == stamp) return it->reader;
    std::shared_ptr<TJsonObjectReader> reader;
    try {
        reader = CreateJsonObjectReader(fileName);
    } catch (...) {
        // A stale entry is dropped before rethrowing, so a file that no longer parses is not
        // served from its old reader.
        if (it != entries.end()) entries.erase(it);
        throw;
    }
    if (it != entries.end()) {
        it->reader = reader;
        it->stamp = stamp;
        return reader;
    }
    // Refreshed entries keep their place, so the entry dropped when full is the one inserted
    // earliest, not the least recently used.
    if (entries.size() >= kMaxEntries) entries.erase(entries.begin());
    entries.push_back({fileName, stamp, reader});
    return reader;
}

void TJsonNodeCache::Clear() { Entries().clear(); }

}  // namespace lw
