// The JSON-LD processor: reads a JSON-LD document into RDF statements.
// Contexts (local, remote, scoped, protected, propagated, imported) are
// processed, the document is expanded, its nodes are gathered into a node
// map and each node becomes statements (lists become rdf:first/rdf:rest
// chains, named graphs keep their name, JSON literals are stored in
// canonical form). Statements go to a handler one by one; nothing here
// knows about tables.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/Error.h"
#include "rdf/jsonld/DocumentLoader.h"
#include "rdf/jsonld/Json.h"

namespace lw::jsonld {

// An RDF term: an IRI, a blank node ("_:" + label) or a literal with its
// datatype IRI and language tag. A graph term of kind None is the default
// graph.
struct TTerm {
    enum class Kind { None, Iri, Blank, Literal };
    Kind kind = Kind::None;
    std::string value;
    std::string datatype;
    std::string language;
    // A literal made from a JSON number or boolean (not an explicit @type).
    bool native = false;
};

struct TQuad {
    TTerm subject, predicate, object, graph;
};

using TQuadHandler = std::function<void(const TQuad&)>;

// A processing failure: Code is the standard's error code ("invalid @id
// value", "loading remote context failed", ...); the message names the
// file and the line and column of the object being processed.
class TJsonLdError : public ParseError {
public:
    TJsonLdError(std::string code, const std::string& message, std::string file, int64_t line, int64_t column)
        : ParseError(message, std::move(file), line, column), Code(std::move(code)) {}
    std::string Code;
};

struct TJsonLdOptions {
    // The base IRI; empty: the document's own address.
    std::string Base;
    // A context applied before the document's own (an address or a JSON text); empty: none.
    std::string ExpandContext;
    // True processes as a JSON-LD 1.0 processor would ("json-ld-1.0").
    bool Json10 = false;
    // "i18n-datatype", "compound-literal" or empty (base directions are dropped).
    std::string RdfDirection;
    // Keep statements whose predicate is a blank node.
    bool GeneralizedRdf = false;

    // For tables rather than graphs:
    // A vocabulary for keys the document's context does not define, so
    // plain JSON members are kept instead of dropped ("" drops them).
    std::string FallbackVocab;
    // JSON numbers keep the text they were written with.
    bool KeepNumberText = false;
    // A list's items become values of the property (an empty list rdf:nil)
    // instead of an rdf:first/rdf:rest chain.
    bool ListsAsValues = false;
    // The number of the first generated blank node ("_:b<n>").
    int64_t FirstBlankNode = 0;
    // Told the "@context" of each top-level object, as written.
    std::function<void(const Json& context)> OnDocumentContext;
};

// Processes the document (already parsed; documentUrl is its address, used
// as the base and to resolve relative contexts; name is how errors call
// the file) and hands every statement to the handler. Raises TJsonLdError.
// Returns the number of the next blank node, for the next document.
int64_t ToRdf(const Json& document, const std::string& documentUrl, const std::string& name,
           const TJsonLdOptions& options, TDocumentLoader& loader, const TQuadHandler& handler);

// Reads a file of one or more JSON-LD documents, node by node where the
// layout allows (the context first, the nodes in a top-level array or in
// "@graph"), so memory does not grow with the number of nodes. When a
// layout turns out not to allow it after statements were given, restart is
// called and the file is read again whole. Returns the next blank node number.
int64_t StreamFileToRdf(const std::string& path, const std::string& documentUrl, const std::string& name,
                        const TJsonLdOptions& options, TDocumentLoader& loader, const TQuadHandler& handler,
                        const std::function<void()>& restart);

// Reads and processes a file; its address is the file's "file:" IRI.
void FileToRdf(const std::string& path, const TJsonLdOptions& options, TDocumentLoader& loader,
               const TQuadHandler& handler);

// The "file:" IRI of a local path (made absolute).
std::string FileIri(const std::string& path);

}  // namespace lw::jsonld
