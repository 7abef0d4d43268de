/*
 * Scans the text once from left to right. Quoted runs and comments are copied whole, so a colon
 * inside them is never a placeholder. Each :name outside them becomes ? and its name is appended
 * to Names.
 */
#include "db/SqlParams.h"

#include <cctype>

namespace lw {

namespace {
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
}  // namespace

TParsedSql ParseSqlParams(const std::string& sql) {
    TParsedSql out;
    out.Positional.reserve(sql.size());
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        char c = sql[i];
        // An unclosed quote copies everything to the end. For example, 'it''s :x' is copied whole
        // and yields no parameter.
        if (c == '\'' || c == '"') {  // literal or quoted identifier; a doubled quote stays inside
            size_t j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            size_t end = j < n ? j + 1 : n;
            out.Positional.append(sql, i, end - i);
            i = end;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // The newline itself is left for the next round and copied as a plain character; an
            // unclosed block comment runs to the end of the text.
            size_t j = sql.find('\n', i);
            size_t end = j == std::string::npos ? n : j;
            out.Positional.append(sql, i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t j = sql.find("*/", i + 2);
            size_t end = j == std::string::npos ? n : j + 2;
            out.Positional.append(sql, i, end - i);
            i = end;
        } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            out.Positional.append("::");
            i += 2;
        } else if (c == ':' && i + 1 < n && IsNameStart(sql[i + 1]) && (i == 0 || !IsNameChar(sql[i - 1]))) {
            size_t j = i + 1;
            while (j < n && IsNameChar(sql[j])) ++j;
            out.Names.push_back(sql.substr(i + 1, j - i - 1));
            out.Positional.push_back('?');
            i = j;
        } else {
            out.Positional.push_back(c);
            ++i;
        }
    }
    return out;
}

}  // namespace lw
