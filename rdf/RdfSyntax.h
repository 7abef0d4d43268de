// Grammar rules shared by the N-Triples, N-Quads and Turtle readers: escape
// decoding of literals and IRIs, the terms of one N-Triples/N-Quads line,
// and the parse error that names the file, line and column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lw {

// Raises ParseError "Cannot parse \"<file>\" at line L, column C: <reason>".
[[noreturn]] void ThrowRdfSyntaxError(const std::string& fileName, int64_t line, int64_t column,
                                      const std::string& reason);

// Appends the UTF-8 form of \uXXXX / \UXXXXXXXX (hex at text[0..]); false
// when the digits are missing or the code point is not a character.
bool AppendCodePointEscape(std::string& out, std::string_view hex);

// Decodes the string escapes \t \b \n \r \f \" \' \\ \uXXXX \UXXXXXXXX.
// Returns false and sets *badAt (offset of the backslash) on a bad escape.
bool DecodeStringEscapes(std::string_view in, std::string& out, size_t* badAt);
// Decodes \uXXXX and \UXXXXXXXX inside an IRI.
bool DecodeIriEscapes(std::string_view in, std::string& out, size_t* badAt);

// One term of an N-Triples or N-Quads line. Views point into the line or
// into the scanner's own buffers and stay valid until the next ScanLine.
struct TNtTerm {
    enum Kind { None, Iri, Blank, Literal };
    Kind kind = None;
    std::string_view text;      // IRI without brackets, "_:label", or the literal's value
    std::string_view language;  // literal language tag
    std::string_view datatype;  // literal datatype IRI without brackets
};

class TNtLineScanner {
public:
    // Splits a statement line into up to four terms. Returns false and sets
    // Error/ErrorColumn (1-based) when the line is not a valid statement.
    // `quads` allows the fourth (graph) term.
    bool ScanLine(std::string_view line, bool quads);

    TNtTerm Terms[4];
    int TermCount = 0;
    std::string Error;
    int64_t ErrorColumn = 0;

private:
    bool ScanTerm(std::string_view line, size_t& pos, TNtTerm& term, int slot);
    bool Fail(size_t pos, std::string reason);
    std::string scratch_[4];
    std::string datatypeScratch_[4];
};

}  // namespace lw
