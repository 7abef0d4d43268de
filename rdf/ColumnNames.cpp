/*
 * Turns predicate or class IRIs into column or table names and builds the captions of relational
 * columns. ShortName cuts an IRI or prefixed name down to its local part. ColumnNameOf adds the
 * variant fit for SQL columns on top of it. ColumnCaptionsOf either shows each column as a
 * prefixed name or makes short names unique.
 */
#include "rdf/ColumnNames.h"

#include <algorithm>

#include "base/StrUtil.h"
#include "rdf/RdfText.h"

namespace lw {

namespace {

std::string ShortName(std::string_view text) {
    std::string_view s = StripAngleBrackets(text);
    size_t p = s.find("http://");
    if (p != std::string_view::npos) {
        s = s.substr(p + 7);
    } else if ((p = s.find("https://")) != std::string_view::npos) {
        s = s.substr(p + 8);
    }
    if ((p = s.rfind('#')) != std::string_view::npos) return std::string(s.substr(p + 1));
    if (!s.empty() && s.front() == ':') return std::string(s.substr(1));
    if (!s.empty() && s.front() == '@') return std::string(s.substr(1));
    if ((p = s.find(':')) != std::string_view::npos) {
        std::string out(s);
        out[p] = '_';
        return out;
    }
    if ((p = s.rfind('/')) != std::string_view::npos) return std::string(s.substr(p + 1));
    return std::string(s);
}

}  // namespace

std::string ColumnNameOf(std::string_view predicate, TColumnNameUse use) {
    std::string name = ShortName(predicate);
    if (use == TColumnNameUse::Short) return name;
    name = ReplaceAll(ReplaceAll(name, "-", "_"), ".", "_");
    const std::string lower = LowerCase(name);
    // The check ignores case, so "Group" becomes "as_Group".
    if (lower == "group" || lower == "index" || lower == "from") name = "as_" + name;
    return name;
}

std::vector<std::string> ColumnCaptionsOf(const std::vector<std::string>& columns, const TPrefixList* prefixes) {
    std::vector<std::string> captions;
    captions.reserve(columns.size());
    if (prefixes) {
        for (const std::string& column : columns) {
            std::string caption = column;
            for (const auto& [name, iri] : prefixes->Items()) {
                // An empty prefix IRI is skipped because find would match it at position 0 in
                // every column. The first prefix whose IRI occurs in the column wins, and a column
                // that matches no prefix keeps its full text.
                size_t p = iri.empty() ? std::string::npos : column.find(iri);
                if (p != std::string::npos) {
                    caption = name + ":" + column.substr(p + iri.size());
                    break;
                }
            }
            captions.push_back(caption);
        }
        return captions;
    }
    // The second equal short name gets "_1", the third "_2", ...
    for (const std::string& column : columns) {
        const std::string base = ColumnNameOf(column);
        std::string caption = base;
        // Counts up until the caption clashes with no earlier one: the short names a, b, a, a give
        // a, b, a_1, a_2.
        for (int n = 1; std::any_of(captions.begin(), captions.end(),
                                    [&](const std::string& c) { return SameText(c, caption); });
             ++n) {
            caption = base + "_" + std::to_string(n);
        }
        captions.push_back(caption);
    }
    return captions;
}

}  // namespace lw
