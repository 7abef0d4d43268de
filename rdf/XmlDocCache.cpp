/*
 * Parses XML files with libxml2 and keeps the parsed documents in one process-wide list keyed by
 * file name and file stamp, so a repeated request for an unchanged file returns the same shared
 * document. GetDocument looks the file up, drops a stale entry, parses, evicts the front entry
 * when the list is full and appends the new one. Parse routes libxml2 errors into a FirstError
 * record and turns any failure into a syntax error with line and column. TXmlDocument frees its
 * xmlDoc on destruction, so a document stays alive while any caller holds its shared_ptr, even
 * after eviction or Clear.
 */
#include "rdf/XmlDocCache.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <vector>

#include "base/Error.h"
#include "base/Paths.h"
#include "base/StrUtil.h"
#include "rdf/RdfSyntax.h"

namespace lw {

TXmlDocument::~TXmlDocument() {
    if (doc_) xmlFreeDoc(doc_);
}

namespace {

struct CacheEntry {
    std::string fileName;
    FileStamp stamp;
    std::shared_ptr<TXmlDocument> document;
};

std::vector<CacheEntry>& Entries() {
    // A function-local static, built on first use; its order is the order of insertion, which
    // decides eviction.
    static std::vector<CacheEntry> entries;
    return entries;
}

struct ParserContext {
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    ~ParserContext() {
        if (ctxt) xmlFreeParserCtxt(ctxt);
    }
};

// Installed as the generic handler so libxml2's unstructured messages are discarded.
void IgnoreError(void*, const char*, ...) {}

// The first error of a parse: it names the place where the XML went wrong
// (later errors are often only consequences of it).
struct FirstError {
    bool set = false;
    std::string message;
    int64_t line = 0;
    int64_t column = 0;
};

void RecordError(void* data, xmlErrorPtr error) {
    auto* first = static_cast<FirstError*>(data);
    // Warnings (below XML_ERR_ERROR) and every error after the first are ignored.
    if (first->set || !error || error->level < XML_ERR_ERROR) return;
    first->set = true;
    first->message = error->message ? Trim(error->message) : "not well-formed XML";
    first->line = error->line;
    // For parser errors libxml2 keeps the column in int2.
    first->column = error->int2;
}

std::shared_ptr<TXmlDocument> Parse(const std::string& fileName) {
    if (!FileExists(fileName)) throw IoError("Cannot open file \"" + fileName + "\": No such file or directory");
    ParserContext parser;
    if (!parser.ctxt) throw Error("Out of memory");
    // libxml2 writes errors to stderr unless told otherwise; they are
    // reported through the exception instead.
    FirstError first;
    xmlSetGenericErrorFunc(nullptr, IgnoreError);
    xmlSetStructuredErrorFunc(&first, RecordError);
    // XML_PARSE_NONET forbids network fetches while parsing; a null encoding lets libxml2 detect
    // it from the file.
    xmlDoc* doc = xmlCtxtReadFile(parser.ctxt, fileName.c_str(), nullptr, XML_PARSE_NONET);
    // Reset at once, because the handler holds a pointer to the local first.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    // A parse can return a document that is still not well-formed; both cases are rejected.
    if (!doc || !parser.ctxt->wellFormed) {
        if (doc) xmlFreeDoc(doc);
        // With no recorded error, line and column stay 0.
        if (!first.set) first.message = "not well-formed XML";
        ThrowRdfSyntaxError(fileName, first.line, first.column, first.message);
    }
    return std::make_shared<TXmlDocument>(doc);
}

}  // namespace

std::shared_ptr<TXmlDocument> TXmlDocCache::GetDocument(const std::string& fileName) {
    FileStamp stamp = GetFileStamp(fileName);
    auto& entries = Entries();
    auto it = std::find_if(entries.begin(), entries.end(), [&](const CacheEntry& e) { return e.fileName == fileName; });
    if (it != entries.end() && it->stamp == stamp) return it->document;
    if (it != entries.end()) entries.erase(it);
    auto document = Parse(fileName);
    // Because a changed file is erased and appended again, the front entry is the one parsed
    // longest ago, not the one used longest ago.
    if (entries.size() >= kMaxEntries) entries.erase(entries.begin());
    entries.push_back({fileName, stamp, document});
    return document;
}

void TXmlDocCache::Clear() { Entries().clear(); }

}  // namespace lw
