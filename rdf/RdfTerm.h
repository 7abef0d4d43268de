// The RDF term model every reader produces and the statement sink it feeds.
//
// Contract (kept small and stable; readers of every syntax rely on it):
// - TRdfTerm is an IRI (absolute, resolved against the base), a blank node
//   (the label without "_:"; labels are unique within one parse, readers
//   rename generated nodes so they cannot clash with labels of the file), or
//   a literal (value as decoded text, byte-exact; datatype IRI, empty for a
//   plain or language-tagged string; language tag as written; base
//   direction "ltr" or "rtl" of a language-tagged string, else empty: it
//   views a constant text, so it costs nothing to copy), or a
//   triple term: a statement used as a term, `triple` holding its subject,
//   predicate and object (nestable, shared and never changed once made).
// - `written` keeps how a Turtle or N3 file spelled an IRI with a prefixed
//   name ("foaf:name") or the keyword "a"; for a literal it is the datatype
//   as written when that was a prefixed name. Empty otherwise. It never
//   changes the meaning of the term; only the row conventions look at it.
// - TRdfQuad is one statement; graph.kind == None means the default graph.
// - A sink receives the statements in file order, and the prefix and base
//   declarations as they are met. A sink may throw; the reader passes the
//   exception on untouched.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lw {

enum class TRdfTermKind : uint8_t { None, Iri, Blank, Literal, Triple };

struct TRdfTriple;

struct TRdfTerm {
    TRdfTermKind kind = TRdfTermKind::None;
    std::string value;
    std::string datatype;
    std::string language;
    std::string_view direction;
    std::string written;
    std::shared_ptr<const TRdfTriple> triple;

    bool IsIri() const { return kind == TRdfTermKind::Iri; }
    bool IsBlank() const { return kind == TRdfTermKind::Blank; }
    bool IsLiteral() const { return kind == TRdfTermKind::Literal; }
    bool IsTriple() const { return kind == TRdfTermKind::Triple; }
    void Clear() {
        kind = TRdfTermKind::None;
        value.clear();
        datatype.clear();
        language.clear();
        direction = {};
        written.clear();
        triple.reset();
    }
};

struct TRdfTriple {
    TRdfTerm subject, predicate, object;
};

// The constant text of a base direction ("ltr" or "rtl"); empty for any other text.
inline std::string_view BaseDirection(std::string_view text) {
    if (text == "ltr") return "ltr";
    if (text == "rtl") return "rtl";
    return {};
}

// A triple term of the three terms.
TRdfTerm MakeTripleTerm(TRdfTerm subject, TRdfTerm predicate, TRdfTerm object);

struct TRdfQuad {
    TRdfTerm subject, predicate, object, graph;
};

class TRdfSink {
public:
    virtual ~TRdfSink() = default;
    virtual void Statement(const TRdfQuad& quad) = 0;
    // name is "" for the default prefix.
    virtual void Prefix(std::string_view /*name*/, std::string_view /*iri*/) {}
    virtual void Base(std::string_view /*iri*/) {}
};

inline constexpr std::string_view kRdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view kXsdNs = "http://www.w3.org/2001/XMLSchema#";
inline constexpr std::string_view kRdfReifies = "http://www.w3.org/1999/02/22-rdf-syntax-ns#reifies";

// The term as N-Triples writes it: <iri>, _:label, "value" with escapes,
// @lang (lower case), @lang--dir or ^^<datatype> (xsd:string is left
// implicit), <<( s p o )>> for a triple term.
void AppendNTriplesTerm(std::string& out, const TRdfTerm& term);
// One N-Quads line, "\n" included; the graph is left out for the default graph.
std::string NQuadsLine(const TRdfQuad& quad);

}  // namespace lw
