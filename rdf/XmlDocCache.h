// Parsed XML documents kept per file, so that reloading chunks or a second
// structure for the same file does not parse the XML again. Keyed by file
// name, last-write time (full resolution) and size; at most 21 documents,
// the oldest goes first. External entities and network access are off.
#pragma once

#include <memory>
#include <string>

typedef struct _xmlDoc xmlDoc;

namespace lw {

class TXmlDocument {
public:
    explicit TXmlDocument(xmlDoc* doc) : doc_(doc) {}
    ~TXmlDocument();
    TXmlDocument(const TXmlDocument&) = delete;
    TXmlDocument& operator=(const TXmlDocument&) = delete;
    xmlDoc* Get() const { return doc_; }

private:
    xmlDoc* doc_;
};

class TXmlDocCache {
public:
    static constexpr size_t kMaxEntries = 21;
    // Raises ParseError "Cannot parse \"<file>\" at line L, column C: <reason>"
    // for XML that does not parse, IoError for a missing file.
    static std::shared_ptr<TXmlDocument> GetDocument(const std::string& fileName);
    static void Clear();
};

}  // namespace lw
