// How parsed statements become rows of the triple table t_spo: the one
// place where the table conventions live, for every format.
//
// Each format has a style (RowStyleFor):
// - short predicates: the short name of the predicate (LocalName of the
//   prefixed name as written, "a" for the keyword a, else of the IRI) instead
//   of the full IRI (N-Triples, Turtle, N3);
// - language suffix: a literal with a language tag gets "_" + tag on its
//   predicate (N-Triples, Turtle, N3); the tag always goes to object_datatype;
// - prefixed names kept as written in objects and datatypes (Turtle, N3);
// - blank-node folding (N-Triples, Turtle, N3): a blank node that is the
//   object of exactly one statement, and has statements of its own, is
//   folded into the subject that refers to it: its statements become rows of
//   that subject with the predicate "outer_inner" (the referring predicate's
//   short name, "_", the inner one), and the referring row itself goes (it
//   holds only the blank node's name). Nested blank nodes fold the same way,
//   up to kMaxFoldDepth levels. A well-formed list (rdf:first / rdf:rest
//   cells) hanging off one subject gives one row per member, in order, under
//   the referring predicate. Blank nodes referred to more than once, or not
//   at all, or in a cycle, keep rows of their own under their "_:" name.
//   Folding looks at all statements handed over before Flush, whatever their
//   order: the whole file when it is loaded whole (in batches of
//   kMaxHeldBack statements beyond that size), one chunk when it streams.
// - JSON-LD: short predicates, the language suffix and short class names,
//   no folding (nested objects keep rows of their own, linked by name).
// - N-Quads and RDF/XML keep full predicate IRIs and give every statement a
//   row of its own; the graph goes to graph_name ("_:" + label for a blank
//   node, as for N3 formulas).
// Every object of an rdf:type statement (or of a predicate whose short name
// is "type", or "a") is added to the class types, whatever its subject.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "rdf/RdfFormat.h"
#include "rdf/RdfNameLists.h"
#include "rdf/RdfTerm.h"
#include "rdf/TripleTable.h"

namespace lw {

// The style of a format name ("turtle", "n3", "ntriples", "nquads", "xml", "jsonld").
TRowStyle RowStyleFor(const std::string& format);

class TRowConventions : public TRdfSink {
public:
    static constexpr int kMaxFoldDepth = 32;
    // Statements held back for folding at most; more are folded in batches
    // of this size, so memory stays bounded on any file.
    static constexpr size_t kMaxHeldBack = 250000;

    // Any of the pointers may be null (without a table the rows are only
    // counted). Prefixes receives named prefix declarations.
    TRowConventions(TRowStyle style, TTripleTable* table, TClassTypeList* classTypes, TPrefixList* prefixes);

    void Statement(const TRdfQuad& quad) override;
    void Prefix(std::string_view name, std::string_view iri) override;
    // Adds the class of a type statement to the class types; nothing else.
    void NoteClass(const TRdfQuad& quad);
    // Writes the rows of the statements held back for folding.
    void Flush();
    // Statements received and rows written since construction or ResetCounts.
    int64_t Statements() const { return statements_; }
    int64_t RowsWritten() const { return rows_; }
    void ResetCounts() { statements_ = rows_ = 0; }
    // Forgets statements held back (after an error, or on a restart).
    void Discard() { pendingCount_ = 0; }

private:
    struct Row {
        std::string subject, predicate, object, datatype, language, graph;
        bool subjectBlank = false, objectBlank = false;
        bool first = false, rest = false;  // rdf:first / rdf:rest
    };
    struct BlankInfo {
        int refs = 0;
        size_t refRow = 0;
        std::vector<size_t> rows;
        int depth = 0;  // 0 unknown, -1 not folded, -2 being walked, else the fold depth
        bool cell = false;
    };

    const std::string& ShortName(const TRdfTerm& predicate);
    bool IsTypeStatement(const TRdfQuad& quad, const std::string& predicateText);
    void TermText(const TRdfTerm& t, bool asObject, std::string& out) const;
    void Write(const Row& row, const std::string& subject, const std::string& predicatePrefix);
    void Expand(const Row& row, const std::string& subject, const std::string& prefix);
    int FoldDepth(const std::string& label);

    TRowStyle style_;
    TTripleTable* table_;
    TClassTypeList* classTypes_;
    TPrefixList* prefixes_;
    std::unordered_map<std::string, std::string> shortNames_;
    std::vector<Row> pending_;  // the first pendingCount_ are held back
    size_t pendingCount_ = 0;
    Row single_;
    std::unordered_map<std::string, BlankInfo> blanks_;
    std::string predicate_;
    int64_t statements_ = 0;
    int64_t rows_ = 0;
};

}  // namespace lw
