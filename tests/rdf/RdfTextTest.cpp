/*
 * Tests the text helpers of the RDF code: choosing a syntax from a file name, shortening a term
 * into a column name, stripping angle brackets, and resolving a relative IRI. Each table-driven
 * test prints the failing input alongside the mismatch.
 */
#include <gtest/gtest.h>

#include "rdf/ColumnNames.h"
#include "rdf/RdfText.h"

namespace lw {
namespace {

// Only the part after the last dot counts, in any letter case. No dot, an unknown extension, or a
// dot only in a folder name all fall back to xml; a.ttl.nt reads as ntriples.
TEST(RdfText, FormatComesFromTheLastExtensionWithoutRegardToCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"a/data.TTL", "turtle"}, {"x.n3", "n3"},          {"x.nt", "ntriples"}, {"x.ntriples", "ntriples"},
        {"x.nq", "nquads"},       {"x.rdf", "xml"},        {"x.owl", "xml"},     {"x.rdfs", "xml"},
        {"x.jsonld", "jsonld"},   {"x.json", "jsonld"},    {"x.trix", "trix"},   {"x.html", "rdfa"},
        {"x.svg", "rdfa"},        {"x.trig", "trig"},      {"data", "xml"},      {"data.txt", "xml"},
        {"dir.ttl/data", "xml"},  {"a.ttl.nt", "ntriples"},
    };
    for (const auto& [file, format] : cases) EXPECT_EQ(GetRdfFormat(file), format) << file;
}

// A full IRI keeps what follows its last slash or hash, so one ending in a slash gives an empty
// name. A prefix joins its local name with an underscore, and only the first colon is replaced, as
// urn:isbn:1 shows.
TEST(ColumnNames, ShortNameFollowsItsSteps) {
    const std::pair<const char*, const char*> cases[] = {
        {"<http://ex.org/people/name>", "name"},
        {"<http://ex.org/ns#name>", "name"},
        {"foaf:name", "foaf_name"},
        {":name", "name"},
        {"@en", "en"},
        {"<http://ex.org/>", ""},
        {"https://ex.org/a/b", "b"},
        {"plain", "plain"},
        {"urn:isbn:1", "urn_isbn:1"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ColumnNameOf(text), expected) << text;
}

TEST(RdfText, StripAngleBracketsOnlyWhenBothAreThere) {
    EXPECT_EQ(StripAngleBrackets("<http://a>"), "http://a");
    EXPECT_EQ(StripAngleBrackets("<http://a"), "<http://a");
    EXPECT_EQ(StripAngleBrackets("plain"), "plain");
}

// The base carries parameters and a query so each case shows which parts a reference replaces.
// Going up past the root stops at the root, and an absolute reference is returned unchanged.
TEST(RdfText, ResolveIriFollowsRfc3986) {
    const std::string base = "http://a/b/c/d;p?q";
    const std::pair<const char*, const char*> cases[] = {
        {"g", "http://a/b/c/g"},         {"./g", "http://a/b/c/g"},     {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},            {"//g", "http://g"},           {"?y", "http://a/b/c/d;p?y"},
        {"#s", "http://a/b/c/d;p?q#s"},  {"", "http://a/b/c/d;p?q"},    {"../g", "http://a/b/g"},
        {"../../../g", "http://a/g"},    {"g;x=1/../y", "http://a/b/c/y"}, {"urn:x", "urn:x"},
    };
    for (const auto& [ref, expected] : cases) EXPECT_EQ(ResolveIri(base, ref), expected) << ref;
}

}  // namespace
}  // namespace lw
