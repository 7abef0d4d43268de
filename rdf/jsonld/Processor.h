// The JSON-LD algorithms that lead to RDF: context processing, IRI and
// value expansion, document expansion, node-map generation and the
// conversion of the node map to statements. One processor serves one
// document; errors name the object being processed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "rdf/jsonld/Context.h"
#include "rdf/jsonld/JsonLdProcessor.h"

namespace lw::jsonld {

class TProcessor {
public:
    TProcessor(const TJsonLdOptions& options, TDocumentLoader& loader, std::string name)
        : options_(options), loader_(loader), file_(std::move(name)), blankCounter_(options.FirstBlankNode) {}
    int64_t NextBlankNode() const { return blankCounter_; }
    const TJsonLdOptions& Options() const { return options_; }

    // The expanded form of the document (an array of node objects).
    Json Expand(const Json& document, const std::string& documentUrl);
    // The context a document starts with: its base, the fallback vocabulary
    // and the expand context of the options.
    TContextPtr InitialContext(const std::string& documentUrl);
    // One element expanded (for documents read item by item).
    Json ExpandItem(const TContextPtr& active, const std::string* activeProperty, const Json& element,
                    const std::string& baseUrl) {
        return ExpandElement(active, activeProperty, element, baseUrl);
    }
    // A key's expansion as a property.
    std::optional<std::string> ExpandKey(const TContextPtr& active, const std::string& key) {
        return ExpandIri(*active, key, false, true);
    }
    // The statements of an expanded document.
    void ToRdf(const Json& expanded, const TQuadHandler& handler);

    // Context processing.
    TContextPtr ProcessContext(const TContextPtr& active, const Json& local, const std::string& baseUrl,
                               std::vector<std::string> remote = {}, bool overrideProtected = false,
                               bool propagate = true, bool validateScoped = true);

    [[noreturn]] void Fail(const std::string& code, const std::string& detail = {}) const;

private:
    using Defined = std::map<std::string, bool, std::less<>>;

    void CreateTerm(TContext& active, const Json& local, const std::string& term, Defined& defined,
                    const std::string& baseUrl, bool isProtected, bool overrideProtected,
                    const std::vector<std::string>& remote, bool validateScoped);
    // IRI expansion; nullopt is a null result. With local and defined set,
    // terms of the context being processed are defined on the way.
    std::optional<std::string> ExpandIri(const TContext& active, const std::string& value, bool documentRelative,
                                         bool vocab, const Json* local = nullptr, Defined* defined = nullptr,
                                         const std::string* baseUrl = nullptr);
    std::optional<std::string> ExpandIri(const TContextPtr& active, const std::string& value, bool documentRelative,
                                         bool vocab) {
        return ExpandIri(*active, value, documentRelative, vocab);
    }
    TContextPtr RemoteContext(const TContextPtr& result, const std::string& url, const std::string& baseUrl,
                              std::vector<std::string>& remote, bool validateScoped);

    Json ExpandElement(TContextPtr active, const std::string* activeProperty, const Json& element,
                       const std::string& baseUrl, bool fromMap = false);
    void ExpandMembers(const TContextPtr& active, const TContextPtr& typeScoped, const std::string* activeProperty,
                       const Json& element, Json& result, const std::string& baseUrl, const std::string& inputType);
    Json ExpandValue(const TContext& active, const std::string& activeProperty, const Json& value);
    bool IsProcessing10() const { return options_.Json10; }

    // Node map generation.
    std::string BlankId(const std::string& old);
    void NodeMap(const Json& element, Json& nodeMap, const std::string& activeGraph, const Json* activeSubject,
                 const std::string* activeProperty, Json* list);
    bool ObjectToRdf(const Json& item, TTerm& out, std::vector<TQuad>& listTriples);
    TTerm ListToRdf(const Json& list, std::vector<TQuad>& listTriples);
    bool FlatToRdf(const Json& expanded, const TQuadHandler& handler);
    void ListAsValues(const TTerm& subject, const TTerm& predicate, const Json& list, const TTerm& graph,
                      const TQuadHandler& handler);
    std::string NewBlank() { return "_:b" + std::to_string(blankCounter_++); }

    const TJsonLdOptions& options_;
    TDocumentLoader& loader_;
    std::string file_;
    const Json* where_ = nullptr;
    std::string whereFile_;
    int64_t blankCounter_;
    std::unordered_map<std::string, std::string> blankIds_;
    int contextDepth_ = 0;
    // Term definitions under way, one inside another.
    int termDepth_ = 0;
    // How terms met during IRI expansion of the context being processed are defined.
    bool termProtected_ = false;
    bool termOverride_ = false;
    bool termValidate_ = true;
    std::vector<std::string> termRemote_;

    friend struct TWhere;
};

// Points errors at an object (and the file it came from) while in scope.
struct TWhere {
    TWhere(TProcessor& p, const Json* where, const std::string* file = nullptr)
        : p_(p), oldWhere_(p.where_), oldFile_(p.whereFile_) {
        if (where && where->line) p.where_ = where;
        if (file) p.whereFile_ = *file;
    }
    ~TWhere() {
        p_.where_ = oldWhere_;
        p_.whereFile_ = oldFile_;
    }
    TProcessor& p_;
    const Json* oldWhere_;
    std::string oldFile_;
};

bool IsKeyword(std::string_view s);
bool HasKeywordForm(std::string_view s);

}  // namespace lw::jsonld
