// Named parameters in SQL texts: ":name" placeholders are found outside
// quoted literals, quoted identifiers and comments, and rewritten to the
// positional "?" that both backends understand.
#pragma once

#include <string>
#include <vector>

namespace lw {

struct TParsedSql {
    std::string Positional;          // the text with every ":name" replaced by "?"
    std::vector<std::string> Names;  // the name of each "?", in order (a name may repeat)
};

// "::" (a cast) is left alone, and so is a ":" not followed by a letter or "_".
TParsedSql ParseSqlParams(const std::string& sql);

}  // namespace lw
