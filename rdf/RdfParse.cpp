/*
 * Keeps a mutex-guarded registry of extra parsers by format name. ParseRdfFile dispatches on the
 * name that DetectRdfFormat returns: the Turtle family and the line formats go to TN3Reader with
 * the matching syntax, and "xml" goes to TRdfXmlReader. Any other name goes to a registered
 * parser, or raises an error. TNQuadsWriter formats each quad into a buffer and writes it out once
 * the buffer passes 64 KiB, or when Flush is called.
 */
#include "rdf/RdfParse.h"

#include <map>
#include <mutex>

#include "base/Error.h"
#include "rdf/N3Reader.h"
#include "rdf/RdfText.h"
#include "rdf/RdfXmlReader.h"

namespace lw {

namespace {
std::mutex& ParsersLock() {
    static std::mutex m;
    return m;
}
std::map<std::string, TRdfFileParser>& Parsers() {
    static std::map<std::string, TRdfFileParser> parsers;
    return parsers;
}
}  // namespace

// Registering a name again replaces the earlier parser.
void RegisterRdfFileParser(const std::string& format, TRdfFileParser parser) {
    std::lock_guard<std::mutex> lock(ParsersLock());
    Parsers()[format] = std::move(parser);
}

TRdfFileParser FindRdfFileParser(const std::string& format) {
    std::lock_guard<std::mutex> lock(ParsersLock());
    auto it = Parsers().find(format);
    // Returns a copy, so the parser runs after the lock is released.
    return it == Parsers().end() ? TRdfFileParser() : it->second;
}

void ParseRdfFile(const std::string& fileName, const std::string& base, TRdfSink& sink) {
    std::string format = DetectRdfFormat(fileName);
    TRdfSyntax syntax;
    // Built-in names are checked first, so a parser registered as "turtle" or "xml" is never used
    // here.
    if (format == "turtle") {
        syntax = TRdfSyntax::Turtle;
    } else if (format == "n3") {
        syntax = TRdfSyntax::N3;
    } else if (format == "ntriples") {
        syntax = TRdfSyntax::NTriples;
    } else if (format == "nquads") {
        syntax = TRdfSyntax::NQuads;
    } else if (format == "trig") {
        syntax = TRdfSyntax::TriG;
    } else if (format == "xml") {
        TRdfXmlReader reader(sink);
        // An empty base leaves the reader's own default.
        if (!base.empty()) reader.SetBase(base);
        reader.OpenFile(fileName);
        reader.ReadAll();
        return;
    } else {
        TRdfFileParser parser = FindRdfFileParser(format);
        if (!parser) throw Error("Not supported RDF format");
        parser(fileName, base, sink);
        return;
    }
    TN3Reader reader(syntax, sink);
    if (!base.empty()) reader.SetBase(base);
    reader.OpenFile(fileName);
    reader.ReadAll();
}

TNQuadsWriter::~TNQuadsWriter() = default;

void TNQuadsWriter::Statement(const TRdfQuad& quad) {
    AppendNTriplesTerm(buffer_, quad.subject);
    buffer_ += ' ';
    AppendNTriplesTerm(buffer_, quad.predicate);
    buffer_ += ' ';
    AppendNTriplesTerm(buffer_, quad.object);
    if (quad.graph.kind != TRdfTermKind::None) {
        buffer_ += ' ';
        AppendNTriplesTerm(buffer_, quad.graph);
    }
    buffer_ += " .\n";
    // Writes out only past 64 KiB; the defaulted destructor writes nothing, so the caller calls
    // Flush after the last statement.
    if (buffer_.size() > (1 << 16)) Flush();
}

void TNQuadsWriter::Flush() {
    out_.write(buffer_.data(), std::streamsize(buffer_.size()));
    buffer_.clear();
}

}  // namespace lw
