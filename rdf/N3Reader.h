// One reader for the line and Turtle families of RDF text: N-Triples,
// N-Quads, Turtle, TriG and N3. The lexical rules (IRI references, prefixed names,
// string escapes, language tags, blank-node labels, numbers) are written
// once and shared; each syntax only chooses which statements it accepts.
//
// Contract:
// - Statements go to the sink as full terms (see rdf/RdfTerm.h): IRIs
//   resolved against the base (the file's own file:// IRI unless SetBase or
//   @base/BASE says otherwise), prefixed names expanded, literals byte-exact.
// - N-Triples and N-Quads are strict: absolute IRIs only, one statement a
//   line. Turtle follows the W3C grammar. N3 adds formulas { ... } (their
//   statements carry the formula's blank node as graph), "=>" (log:implies),
//   "<=" (reversed), "=" (owl:sameAs), "has", "is ... of", paths "!" and "^",
//   ?variables (blank nodes named after the variable) and @forAll/@forSome
//   (read and ignored); its default prefix ":" is <#> until declared.
// - TriG is Turtle with graph blocks: "GRAPH g { ... }", "g { ... }" (g an
//   IRI, a prefixed name, a blank node label or "[]") and "{ ... }" for the
//   default graph; a block's statements carry g as graph (the last "." in
//   a block may be left out; blocks do not nest and hold no directives).
// - Input is read in blocks, never whole; the text must be UTF-8 (a UTF-16
//   file with a byte-order mark is decoded; N-Quads reads a byte that is not
//   UTF-8 as Windows-1252). Nesting of [ ], ( ), { } and paths is limited to
//   kMaxNesting levels.
// - Every error raises ParseError "Cannot parse "<file>" at line L, column C:
//   <reason>" (columns count characters from 1), unless a skip handler is
//   set: then the bad statement goes to the handler and reading goes on
//   after it (N-Triples and N-Quads: after its line; Turtle and N3: after
//   the next "." outside IRIs, literals and comments that ends a statement;
//   TriG likewise, within the graph block being read: a bad graph name
//   passes its whole block over, and the block's "}" ends a statement too).
//   Triples of a Turtle statement read before its fault are kept.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "rdf/RdfTerm.h"

namespace lw {

enum class TRdfSyntax { NTriples, NQuads, Turtle, N3, TriG };

// A statement passed over for a syntax error: where the error is, the
// parser's message (naming the file, line and column) and the statement's
// text (its first 64 KiB).
struct TRdfSkippedStatement {
    int64_t Line = 0;
    int64_t Column = 0;
    std::string Message;
    std::string Text;
};
using TRdfSkipHandler = std::function<void(const TRdfSkippedStatement&)>;

class TN3Reader {
public:
    static constexpr int kMaxNesting = 1000;

    TN3Reader(TRdfSyntax syntax, TRdfSink& sink);
    ~TN3Reader();
    TN3Reader(const TN3Reader&) = delete;
    TN3Reader& operator=(const TN3Reader&) = delete;

    // Raises IoError naming the file when it cannot be opened. The base
    // becomes the file's file:// IRI unless SetBase was called.
    void OpenFile(const std::string& fileName);
    // Reads text from memory; name is used in messages.
    void OpenText(std::string text, const std::string& name);
    // Reads a piece of the file `name` that begins at line firstLine (lines
    // in messages count from there).
    void OpenText(std::string text, const std::string& name, int64_t firstLine);
    void SetBase(const std::string& iri);
    // Bad statements go to the handler instead of ending the read (see above).
    void SetSkipHandler(TRdfSkipHandler handler);

    // Reads the next statement or directive; false at the end of the input.
    // isTriples (when given) tells a statement from a directive.
    bool ReadStatement(bool* isTriples = nullptr);
    void ReadAll();
    // True while something other than blanks and comments remains.
    bool HasMore();
    // Back to the start of the input, with the prefixes and base reset.
    void Restart();
    // The line being read (1 for the first).
    int64_t Line() const;
    // Bytes of text read so far, and the text's whole size: a compressed
    // file's is extrapolated from the share of the file decoded so far.
    int64_t TextPosition() const;
    int64_t EstimatedTextSize() const;
    // True when the file read is compressed.
    bool Compressed() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// file:// IRI of a local file name (made absolute, unsafe bytes %-escaped).
std::string FileIri(const std::string& fileName);

}  // namespace lw
