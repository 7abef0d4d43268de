#include "rdf/XmlDocCache.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <vector>

#include "app/Error.h"
#include "app/Paths.h"
#include "app/StrUtil.h"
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
    static std::vector<CacheEntry> entries;
    return entries;
}

struct ParserContext {
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    ~ParserContext() {
        if (ctxt) xmlFreeParserCtxt(ctxt);
    }
};

void IgnoreError(void*, const char*, ...) {}

std::shared_ptr<TXmlDocument> Parse(const std::string& fileName) {
    if (!FileExists(fileName)) throw IoError("Cannot open file \"" + fileName + "\": No such file or directory");
    ParserContext parser;
    if (!parser.ctxt) throw Error("Out of memory");
    // libxml2 writes errors to stderr unless told otherwise; they are
    // reported through the exception instead.
    xmlSetGenericErrorFunc(nullptr, IgnoreError);
    xmlDoc* doc = xmlCtxtReadFile(parser.ctxt, fileName.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!doc || !parser.ctxt->wellFormed) {
        if (doc) xmlFreeDoc(doc);
        const xmlError* err = xmlCtxtGetLastError(parser.ctxt);
        std::string reason = err && err->message ? Trim(err->message) : "not well-formed XML";
        int64_t line = err ? err->line : 0;
        int64_t column = err ? err->int2 : 0;
        ThrowRdfSyntaxError(fileName, line, column, reason);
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
    if (entries.size() >= kMaxEntries) entries.erase(entries.begin());
    entries.push_back({fileName, stamp, document});
    return document;
}

void TXmlDocCache::Clear() { Entries().clear(); }

}  // namespace lw
