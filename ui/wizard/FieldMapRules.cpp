/*
 * Grid-free rules behind the field map and nearby pages: matching source columns to table fields,
 * checks that return the first problem found, a proposed download file name, and a field type
 * guessed from sample values. Every function works only on the strings and vectors it is given.
 * Two local helpers trim blanks and test list membership.
 */
#include "ui/wizard/FieldMapRules.h"

#include "base/StrUtil.h"
#include "values/BooleanText.h"

#include <algorithm>
#include <regex>

namespace lw {
namespace {

// Strips blanks, tabs, CR and LF from both ends; an all-blank string gives "".
std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool Has(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool IsUpdating(const std::string& loadType) { return loadType == "Update" || loadType == "Upsert"; }

}  // namespace

std::vector<std::string> AutoMapFields(const std::vector<std::string>& columns, const std::vector<std::string>& tableFields) {
    // One entry per column, "" by default, so callers can index by row.
    std::vector<std::string> out(columns.size());
    if (tableFields.empty()) return out;
    for (size_t i = 0; i < columns.size(); ++i) {
        std::string name = Trimmed(columns[i]);
        if (Has(tableFields, name)) {
            out[i] = name;
            continue;
        }
        // For example, "order.id" becomes "order_id" and "a/b:c" becomes "a_b_c".
        std::replace_if(name.begin(), name.end(), [](char c) { return c == '.' || c == ':' || c == '\\' || c == '/'; }, '_');
        if (Has(tableFields, name))
            out[i] = name;
        else if (tableFields.size() == columns.size())
            out[i] = tableFields[i];
    }
    return out;
}

TFieldMapProblem CheckFieldMap(const std::vector<TFieldMapRow>& rows, const std::string& updateKey) {
    std::vector<int> included;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        if (rows[i].Included) included.push_back(i);
    // Checks run in this order: nothing included, an included row without a field, duplicate
    // fields, missing update key. Messages count rows from 1.
    if (included.empty()) return {"please select table fields.", -1};
    for (int i : included)
        if (rows[i].TableField.empty()) return {"please config field #" + std::to_string(i + 1), i};
    // The later row of a pair is reported. If rows 2 and 5 both use "id", the message is "field #5
    // should not same as field #2" and grid row index 4 is selected.
    for (size_t a = 0; a < included.size(); ++a)
        for (size_t b = a + 1; b < included.size(); ++b)
            if (rows[included[a]].TableField == rows[included[b]].TableField)
                return {"field #" + std::to_string(included[b] + 1) + " should not same as field #" +
                            std::to_string(included[a] + 1) + " please change it.",
                        included[b]};
    if (!updateKey.empty()) {
        bool found = std::any_of(included.begin(), included.end(), [&](int i) { return rows[i].TableField == updateKey; });
        if (!found) return {"Please check Update Key: " + updateKey, -1};
    }
    return {};
}

std::string CheckTargetTable(const std::string& table, const std::string& loadType, const std::string& updateKey) {
    // Only the table name is trimmed here; the load type must simply be non-empty.
    if (Trimmed(table).empty()) return "select table name";
    if (loadType.empty()) return "select load type";
    if (IsUpdating(loadType) && Trimmed(updateKey).empty()) return "select update key";
    return {};
}

std::string ProposedDownloadName(const std::string& url, const std::string& folder, const std::string& extension) {
    std::string base = url;
    size_t slash = base.rfind('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    size_t q = base.find('?');
    if (q != std::string::npos) base = base.substr(0, q);
    if (base.empty()) base = "a";
    // A name that already says which syntax it holds keeps it: "people.ttl"
    // saved as "people.ttl.rdf" would be read as RDF/XML.
    size_t dot = base.rfind('.');
    // dot > 0, so a name such as ".ttl" is not treated as one with a known extension. For example,
    // "people.csv" with extension "rdf" falls through and gives "people.csv.rdf".
    if (dot != std::string::npos && dot > 0) {
        std::string own = LowerCase(base.substr(dot + 1));
        for (const char* known : {"ttl", "n3", "nt", "ntriples", "nq", "nquads", "trig", "jsonld", "json", "owl", "rdf", "xml"})
            if (own == known) {
                std::string dir = folder;
                if (!dir.empty() && dir.back() != '/') dir += '/';
                return dir + base;
            }
    }
    std::string dotExt = "." + extension;
    size_t at = base.find(dotExt);
    // Only the first ".ext" found in the name is removed before the extension is added once, so
    // "people.rdf" stays "people.rdf".
    if (at != std::string::npos) base.erase(at, dotExt.size());
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + base + dotExt;
}

std::string ProposeFieldType(const std::vector<std::string>& values) {
    // Built once, since the regexes are static. regex_match must cover the whole value.
    static const std::regex date(R"(\d{4}-\d{2}-\d{2}|\d{2}\.\d{2}\.\d{4})");
    // A date alone fits a timestamp too, when other values have a time.
    static const std::regex stamp(
        R"((\d{4}-\d{2}-\d{2}|\d{2}\.\d{2}\.\d{4})([T ]\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:?\d{2})?)?)");
    static const std::regex integer(R"([+-]?\d{1,18})");
    static const std::regex decimal(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
    // Each "is" flag starts true and is cleared by the first value that fails it. isLarge is set
    // by any whole number outside the 32-bit signed range.
    bool isDate = true, isStamp = true, isInteger = true, isLarge = false, isDecimal = true, isBoolean = true;
    int seen = 0;
    for (const auto& raw : values) {
        const std::string v = Trimmed(raw);
        // Blank values are skipped, so they neither support nor break a type.
        if (v.empty()) continue;
        ++seen;
        isDate = isDate && std::regex_match(v, date);
        isStamp = isStamp && std::regex_match(v, stamp);
        const bool whole = std::regex_match(v, integer);
        isInteger = isInteger && whole;
        if (whole) {
            // The integer pattern allows at most 18 digits, so stoll cannot overflow.
            const long long n = std::stoll(v);
            isLarge = isLarge || n > 2147483647LL || n < -2147483648LL;
        }
        isDecimal = isDecimal && std::regex_match(v, decimal);
        isBoolean = isBoolean && ParseBooleanText(v).has_value();
    }
    // The tests go from narrow to wide, because every date also matches the timestamp pattern and
    // every integer matches the decimal one. For example, {"1", "2.5"} fails integer but passes
    // decimal and gives "ftFloat".
    if (seen == 0) return "ftString";
    if (isDate) return "ftDate";
    if (isStamp) return "ftTimeStamp";
    if (isInteger) return isLarge ? "ftLargeint" : "ftInteger";
    if (isDecimal) return "ftFloat";
    if (isBoolean) return "ftBoolean";
    return "ftString";
}

}  // namespace lw
