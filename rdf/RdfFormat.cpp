/*
 * Holds the one table of format facts, indexed by the value of TRdfFormat, and the lookups over
 * it: by value (a direct index), by exact name, and by file extension after any compression suffix
 * is dropped. The extension lookup walks each format's space-separated list in table order, so the
 * first format that lists an extension wins. It also turns a data-mode text into its enum value.
 */
#include "rdf/RdfFormat.h"

#include "text/InputStream.h"

#include <iterator>

#include "base/StrUtil.h"

namespace lw {

namespace {
// Positional, in TRowStyle's field order: short predicates, language suffix, keep written, fold
// blank nodes, short class names; kFullStyle leaves all of them false.
constexpr TRowStyle kTurtleStyle{true, true, true, true, false};
constexpr TRowStyle kNTriplesStyle{true, true, false, true, false};
constexpr TRowStyle kJsonLdStyle{true, true, false, false, true};
constexpr TRowStyle kFullStyle{};

// In the order of TRdfFormat.
constexpr TRdfFormatInfo kFormats[] = {
    {TRdfFormat::Turtle, "turtle", "ttl", "TTurtleLoader", kTurtleStyle, false, true},
    {TRdfFormat::N3, "n3", "n3", "TTurtleLoader", kTurtleStyle, false, true},
    {TRdfFormat::NTriples, "ntriples", "nt ntriples", "TNtLoader", kNTriplesStyle, false, false},
    {TRdfFormat::NQuads, "nquads", "nq", "TNqLoader", kFullStyle, true, false},
    {TRdfFormat::RdfXml, "xml", "rdf rdfs owl", "TXmlLoader", kFullStyle, false, false},
    {TRdfFormat::JsonLd, "jsonld", "jsonld json", "TJsonLdLoader", kJsonLdStyle, false, false},
    {TRdfFormat::TriX, "trix", "trix", nullptr, kFullStyle, false, false},
    {TRdfFormat::RDFa, "rdfa", "xhtml html svg", nullptr, kFullStyle, false, false},
    {TRdfFormat::TriG, "trig", "trig", "TTrigLoader", kFullStyle, true, false},
};
}  // namespace

// The enum's underlying value is the row number, so kFormats must list every format in TRdfFormat
// order, and format must be one of its enumerators.
const TRdfFormatInfo& RdfFormatInfo(TRdfFormat format) { return kFormats[static_cast<size_t>(format)]; }

const TRdfFormatInfo* FindRdfFormat(std::string_view name) {
    for (const auto& f : kFormats)
        if (name == f.Name) return &f;
    return nullptr;
}

const TRdfFormatInfo* FindRdfFormatByExtension(std::string_view compressedName) {
    // "people.nt.gz" is N-Triples.
    const std::string name = WithoutCompressionSuffix(std::string(compressedName));
    const std::string_view fileName = name;
    size_t dot = fileName.find_last_of('.');
    size_t slash = fileName.find_last_of('/');
    // A dot that sits only in a directory name, as in "data.v2/file", gives no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return nullptr;
    // Lowered so "DATA.TTL" matches "ttl"; a trailing dot, as in "people.", leaves an empty
    // extension.
    const std::string ext = LowerCase(fileName.substr(dot + 1));
    if (ext.empty()) return nullptr;
    for (const auto& f : kFormats) {
        std::string_view list = f.Extensions;
        while (!list.empty()) {
            size_t space = list.find(' ');
            if (list.substr(0, space) == ext) return &f;
            // For "rdf rdfs owl" this tries "rdf", then "rdfs", then "owl"; substr(0, npos) takes
            // the last item whole.
            list = space == std::string_view::npos ? std::string_view() : list.substr(space + 1);
        }
    }
    return nullptr;
}

std::optional<TRdfDataMode> ParseRdfDataMode(std::string_view text) {
    if (SameText(text, kModeSPO)) return TRdfDataMode::SPO;
    if (SameText(text, kModeRelational)) return TRdfDataMode::Relational;
    return std::nullopt;
}

}  // namespace lw
