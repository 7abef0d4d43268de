// IRI helpers of the JSON-LD processor: reference resolution against a
// base (with dot segments removed) and the shape tests the algorithms use.
#pragma once

#include <string>
#include <string_view>

namespace lw::jsonld {

// True when the text starts with a scheme and ":" (an absolute IRI).
bool IsAbsoluteIri(std::string_view s);
// True for an absolute IRI without characters IRIs never hold (spaces,
// angle brackets, quotes, braces, ...).
bool IsWellFormedIri(std::string_view s);
inline bool IsBlankNodeId(std::string_view s) { return s.size() >= 2 && s[0] == '_' && s[1] == ':'; }
// The reference resolved against the base; an empty base leaves it as it is.
std::string ResolveIri(std::string_view base, std::string_view reference);

}  // namespace lw::jsonld
