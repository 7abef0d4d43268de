// Support for the JSON-LD toRdf suite runner: an N-Quads reader for the
// expected results, an isomorphism check (blank nodes up to renaming) and
// the run of one manifest entry.
#pragma once

#include <string>
#include <vector>

#include "rdf/jsonld/JsonLdProcessor.h"

namespace lw::jsonld::suite {

// Statements of an N-Quads text (the subset the suite's results use).
std::vector<TQuad> ParseNQuads(const std::string& text);
// One statement in N-Quads form.
std::string QuadText(const TQuad& q);
// True when the two graphs are the same up to blank node names.
bool Isomorphic(const std::vector<TQuad>& a, const std::vector<TQuad>& b);

struct TSuiteResult {
    enum class Outcome { Pass, Fail, Skip };
    Outcome outcome = Outcome::Skip;
    std::string detail;
};

// Runs the manifest entry of the toRdf suite at folder (the "tests" folder).
// With streamed, the input file is read node by node where its layout allows.
TSuiteResult RunToRdfTest(const Json& entry, const std::string& folder, const std::string& baseIri,
                          bool streamed = false);

}  // namespace lw::jsonld::suite
