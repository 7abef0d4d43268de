// A streaming RDF/XML reader: libxml2's SAX2 push parser fed in blocks, the
// RDF/XML grammar on a stack of open elements, statements to a sink as full
// terms (see rdf/RdfTerm.h). Memory does not grow with the file (only the
// set of rdf:ID values, which must be unique, is kept).
//
// Handles typed node elements (an rdf:type statement), rdf:about / rdf:ID /
// rdf:nodeID, xml:base and xml:lang, property attributes, rdf:li numbering,
// rdf:resource, rdf:datatype, empty property elements, rdf:parseType
// Resource, Collection and Literal (canonical XML text), and reification by
// rdf:ID on a property element.
//
// Safe defaults: nothing is fetched from the network or read from disk
// besides the file itself. An external entity raises "external entity
// "&name;" is not read", an undefined one "undefined entity "&name;"";
// internal entities may expand to at most 16 MiB plus 20 times the input
// read, beyond which the parse fails ("entity expansion exceeds the limit").
// Errors raise ParseError "Cannot parse "<file>" at line L, column C: <reason>".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rdf/RdfTerm.h"

namespace lw {

class TRdfXmlReader {
public:
    explicit TRdfXmlReader(TRdfSink& sink);
    ~TRdfXmlReader();
    TRdfXmlReader(const TRdfXmlReader&) = delete;
    TRdfXmlReader& operator=(const TRdfXmlReader&) = delete;

    // Raises IoError naming the file when it cannot be opened. The base is
    // the file's file:// IRI unless SetBase was called.
    void OpenFile(const std::string& fileName);
    void OpenText(std::string text, const std::string& name);
    void SetBase(const std::string& iri);

    // Parses the next block of input; false once the whole input is parsed.
    bool ReadBlock();
    void ReadAll();
    // Back to the start of the input.
    void Restart();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lw
