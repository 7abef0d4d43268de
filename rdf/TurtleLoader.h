// Loader of Turtle and N3 files (the Turtle subset of N3; formulas and
// rules are reported as not supported).
//
// A full Turtle reader: statements over any number of lines, ";" and ","
// lists, blank-node property lists, collections, short and long literals
// with escapes, numbers and booleans, @prefix/@base and PREFIX/BASE,
// relative IRIs resolved against the base, comments anywhere. Rows follow
// these conventions:
// - subject: the full IRI (prefixed names expanded), or "_:label";
// - predicate: the short name, "a" for a, prefixed names as prefix_local,
//   IRIs by their local name; a literal with a language tag gets "_" + tag
//   (the tag goes to object_datatype);
// - object: prefixed names as written, IRIs in full, literal values with
//   escapes decoded, numbers and booleans as written; a datatype is stored
//   as written (prefixed or full IRI);
// - a blank-node property list "[ ... ]" is flattened into the enclosing
//   subject, its predicates prefixed with the short name of the predicate
//   that opened it ("address_city"); a collection "( ... )" stores each
//   member as a value of its predicate, in order;
// - a, rdf:type (any prefix bound to the RDF namespace) and predicates
//   whose short name is type are type statements: their objects are
//   listed as class types.
// In streaming mode a chunk is 200 statements. A syntax error raises
// ParseError naming the file, line and column.
#pragma once

#include <memory>

#include "rdf/RdfLoader.h"

namespace lw {

class TTurtleLoader : public TRdfLoader {
    LW_CLASS(TTurtleLoader)
public:
    static constexpr int kChunkStatements = 200;

    TTurtleLoader();
    ~TTurtleLoader() override;

    void Open() override;
    void Load() override;
    bool HasMore() override;
    void LoadNext() override;
    void Restart() override;

private:
    struct Parser;
    void ReadChunk(bool all);
    std::unique_ptr<Parser> parser_;
    int64_t linesRead_ = 0;
    int64_t triplesAdded_ = 0;
};

}  // namespace lw
