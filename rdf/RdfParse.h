// Parsing an RDF file of any supported format into statements, and the
// N-Quads writer sink. The format comes from the file's extension, or from
// its content when the extension does not name one (see DetectRdfFormat).
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "rdf/RdfTerm.h"

namespace lw {

// Feeds every statement of the file to the sink. base "" means the file's
// own file:// IRI. Raises ParseError (file, line, column) on a syntax error,
// IoError when the file cannot be read, and "Not supported RDF format".
void ParseRdfFile(const std::string& fileName, const std::string& base, TRdfSink& sink);

// A parser for one format, for formats whose reader lives elsewhere
// (JSON-LD): registered by format name, used by ParseRdfFile.
using TRdfFileParser = std::function<void(const std::string& fileName, const std::string& base, TRdfSink& sink)>;
void RegisterRdfFileParser(const std::string& format, TRdfFileParser parser);
// The registered parser of a format; empty when there is none.
TRdfFileParser FindRdfFileParser(const std::string& format);

// Writes each statement as one N-Quads line (default-graph statements as
// N-Triples lines), buffered.
class TNQuadsWriter : public TRdfSink {
public:
    explicit TNQuadsWriter(std::ostream& out) : out_(out) {}
    ~TNQuadsWriter() override;
    void Statement(const TRdfQuad& quad) override;
    void Flush();

private:
    std::ostream& out_;
    std::string buffer_;
};

}  // namespace lw
