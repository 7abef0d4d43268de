// Loader of JSON-LD files (extensions jsonld and json). The document is
// read as JSON-LD: its contexts (local, remote, scoped) are processed, it is
// expanded, and every statement becomes a row of t_spo through the row
// conventions of JSON-LD (rdf/RowConventions.h): the subject is the node's
// IRI or blank node name ("_:b<n>"), the predicate the short name of the
// property IRI (with "_<language>" for language-tagged values, whose tag
// goes into the datatype column), the object the value with JSON numbers as
// written; a list gives one row per member. Type statements (and predicates
// whose short name is "type") give the short class name, also listed in the
// class types. Keys the context does not define are kept under their own
// name, so plain JSON loads too; keys that look like keywords never are.
// A file holding several JSON values (one object per line, or objects one
// after another) is read as one document per value. A document whose
// context comes first and whose nodes stand in a top-level array or in
// "@graph" is read node by node; in streaming mode a reader thread hands
// the statements over in chunks, so memory does not grow with the file.
// Contexts named by relative IRIs resolve against the file's location (or
// the configured base); remote ones come through the JSON-LD document loader.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/RdfLoader.h"
#include "rdf/RowConventions.h"
#include "rdf/jsonld/JsonLdProcessor.h"

namespace lw {

// Repairs a JSON text that did not parse: an object that merely wraps an
// array loses the wrapping, "data(...)" loses the padding, leading "#"
// lines are dropped, text before the first "{" is dropped.
std::string RepairJsonText(std::string_view text);

class TJsonLdLoader : public TRdfLoader {
    LW_CLASS(TJsonLdLoader)
public:
    TJsonLdLoader();
    ~TJsonLdLoader() override;

    void Open() override;
    void Load() override;
    bool HasMore() override;
    void LoadNext() override;
    void Restart() override;

    int64_t BlankNodeCounter = 0;
    // Statements per chunk in streaming mode.
    static constexpr size_t kChunkStatements = 10000;

private:
    struct Producer;
    jsonld::TJsonLdOptions Options();
    void LoadWhole();
    void LoadChunk();
    void AddStatement(const jsonld::TQuad& q);

    bool decoded_ = false;
    std::unique_ptr<Producer> producer_;
    std::unique_ptr<TRowConventions> rows_;
    TRdfQuad quad_;
};

// Registers the JSON-LD reader for ParseRdfFile (safe to call twice).
void RegisterJsonLdParser();

}  // namespace lw
