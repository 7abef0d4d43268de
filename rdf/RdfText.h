// The small text helpers every RDF loader and strategy shares: the format
// of a file by its extension or its first statement, bracket stripping, and
// the resolution of a relative IRI against a base.
#pragma once

#include <string>
#include <string_view>

#include "rdf/RdfNameLists.h"

namespace lw {

inline constexpr std::string_view kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// "turtle", "n3", "ntriples", "nquads", "jsonld", "trix", "rdfa", "trig" or
// "xml" (any other extension, or none), from the text after the last "." of
// the name without its compression suffix ("people.nt.gz" is N-Triples).
std::string GetRdfFormat(const std::string& fileName);

// GetRdfFormat, except that a file whose extension is not one of the table
// is recognised by its first statement (XML, JSON-LD, N-Triples, N-Quads,
// Turtle, or TriG when its first 8 KiB hold a graph block) instead of being
// taken for RDF/XML. A compressed file is looked at through its
// decompressed text.
std::string DetectRdfFormat(const std::string& fileName);

// "<x>" -> the text between the first "<" and the first ">" after it.
std::string_view StripAngleBrackets(std::string_view text);

// RFC 3986 reference resolution; an absolute reference comes back unchanged.
std::string ResolveIri(std::string_view base, std::string_view reference);

}  // namespace lw
