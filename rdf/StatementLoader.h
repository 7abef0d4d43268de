// The loaders of N-Triples, N-Quads, Turtle, TriG, N3 and RDF/XML: a reader of
// the format (rdf/N3Reader.h, rdf/RdfXmlReader.h) feeds the row conventions
// (rdf/RowConventions.h), which fill t_spo and the class types.
//
// In whole-file mode Load reads everything. In streaming mode a chunk is
// kChunkLines statements of N-Triples / N-Quads, kChunkStatements statements
// of Turtle / TriG / N3 and of RDF/XML (the XML reader parses a block at a time; the
// statements of a block beyond the chunk wait for the next one); blank nodes
// fold within a chunk. TripleCount is exact after a whole-file load; while streaming it is
// the line count (N-Triples, N-Quads) or an estimate from the first chunk.
// A syntax error in N-Triples, N-Quads, Turtle, TriG or N3 passes the statement
// over and lists it in Skipped (see rdf/N3Reader.h); in RDF/XML and the
// registered formats it raises ParseError naming the file, line and column.
//
// A format read by a parser registered with RegisterRdfFileParser (see
// rdf/RdfParse.h) loads through the same conventions, always whole: a
// loader for it is a subclass that passes its format name.
#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "rdf/N3Reader.h"
#include "rdf/RdfParse.h"
#include "rdf/RdfLoader.h"
#include "rdf/RdfXmlReader.h"
#include "rdf/RowConventions.h"

namespace lw {

class TStatementLoader : public TRdfLoader {
public:
    static constexpr int kChunkLines = 1000;
    static constexpr int kChunkStatements = 200;

    ~TStatementLoader() override;
    void Open() override;
    void Load() override;
    bool HasMore() override;
    void LoadNext() override;
    void Restart() override;

    // The whole file's class types (a full pass when the file streams).
    // progress, when given, gets the statements read so far now and then;
    // an exception it throws ends the pass.
    void ScanClassTypes(const std::function<void(int64_t)>& progress = {});
    // The number of rows a streamed load gives, from a pass that writes no table.
    int64_t CountRows();

protected:
    explicit TStatementLoader(std::string format) : format_(std::move(format)) {}

private:
    void ReadChunk(bool all);
    // Reads one statement (or block); false at the end of the input.
    bool Step(int64_t* statements);

    std::string format_;
    std::unique_ptr<TRowConventions> rows_;
    std::unique_ptr<TN3Reader> text_;
    std::unique_ptr<TRdfXmlReader> xml_;
    TRdfFileParser external_;
    bool externalDone_ = false;
    struct TQueue : TRdfSink {
        std::deque<TRdfQuad> quads;
        TRdfSink* next = nullptr;
        void Statement(const TRdfQuad& quad) override { quads.push_back(quad); }
        void Prefix(std::string_view name, std::string_view iri) override { next->Prefix(name, iri); }
    };
    TQueue queue_;
    bool xmlDone_ = false;
    int64_t blocks_ = 0;
};

class TNtLoader : public TStatementLoader {
    LW_CLASS(TNtLoader)
public:
    TNtLoader() : TStatementLoader("ntriples") {}
};

class TNqLoader : public TStatementLoader {
    LW_CLASS(TNqLoader)
public:
    TNqLoader() : TStatementLoader("nquads") {}
};

// Turtle and N3 (the format follows the file name's extension).
class TTurtleLoader : public TStatementLoader {
    LW_CLASS(TTurtleLoader)
public:
    TTurtleLoader() : TStatementLoader("turtle") {}
};

// TriG: rows as for N-Quads (the graph of a block in graph_name).
class TTrigLoader : public TStatementLoader {
    LW_CLASS(TTrigLoader)
public:
    TTrigLoader() : TStatementLoader("trig") {}
};

class TXmlLoader : public TStatementLoader {
    LW_CLASS(TXmlLoader)
public:
    TXmlLoader() : TStatementLoader("xml") {}
};

}  // namespace lw
