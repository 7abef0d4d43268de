// What the RDF readers share beyond the grammar: the parse error that names
// the file, line and column, and the decoding of a \u / \U escape.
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

}  // namespace lw
