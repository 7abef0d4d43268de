// The RDF formats and data modes as values, and the one table that says
// everything the program knows of a format: its name (as sessions, logs and
// the registry of parsers spell it), its file-name extensions, the loader
// class that reads it, and the row style its statements become rows in.
// Texts are turned into these values once, where they come in (session
// file, command line, wizard); the code below that compares values, not
// texts. Content sniffing for a file whose extension names no format is
// DetectRdfFormat (rdf/RdfText.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lw {

enum class TRdfFormat { Turtle, N3, NTriples, NQuads, RdfXml, JsonLd, TriX, RDFa, TriG };

struct TRowStyle {
    bool shortPredicates = false;
    bool languageSuffix = false;
    bool keepWritten = false;
    bool foldBlankNodes = false;
    // The object of a type statement becomes its class name (after the last
    // "#" or "/", then after a backslash or colon, without an extension),
    // in the row and in the class types (JSON-LD).
    bool shortClassNames = false;
};

struct TRdfFormatInfo {
    TRdfFormat Format;
    // "turtle", "n3", "ntriples", "nquads", "xml", "jsonld", "trix", "rdfa", "trig".
    const char* Name;
    // The extensions (lower case, space-separated) that name the format.
    const char* Extensions;
    // The loader's class name; nullptr: the format is recognised but not
    // supported ("Not supported RDF format").
    const char* LoaderClass;
    TRowStyle Style;
    // "S-P-O" rows carry the graph column graph_name.
    bool GraphColumn;
    // "Relational" captions are prefixed names ("ex:name") instead of unique short names.
    bool PrefixedCaptions;
};

const TRdfFormatInfo& RdfFormatInfo(TRdfFormat format);
// By name (exact); nullptr for a name no format has.
const TRdfFormatInfo* FindRdfFormat(std::string_view name);
// By the file name's extension (after the last "."); nullptr when the
// extension (or its absence) names no format.
const TRdfFormatInfo* FindRdfFormatByExtension(std::string_view fileName);
inline const char* RdfFormatName(TRdfFormat format) { return RdfFormatInfo(format).Name; }

// The data modes: "S-P-O" (one row per triple) and "Relational" (one row per subject).
enum class TRdfDataMode { SPO, Relational };

inline const std::string kModeSPO = "S-P-O";
inline const std::string kModeRelational = "Relational";

inline const std::string& RdfDataModeName(TRdfDataMode mode) {
    return mode == TRdfDataMode::SPO ? kModeSPO : kModeRelational;
}
// "S-P-O" or "Relational" without regard to case; nothing for any other text.
std::optional<TRdfDataMode> ParseRdfDataMode(std::string_view text);

}  // namespace lw
