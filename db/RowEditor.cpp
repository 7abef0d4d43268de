/*
 * Recognizes, with regular expressions over a single statement, a select that reads plain columns
 * from one table, and splits its table text into an unquoted schema and name. It also writes
 * edited rows back as parameterized UPDATEs inside one transaction. ParseSingleTableSelect relies
 * on TDBScript to split statements and drop leading comments. ApplyRowEdits builds each UPDATE
 * text from the table and key expressions it is given, and binds every value through TDBQuery.
 */
#include "db/RowEditor.h"

#include <regex>

#include "base/Error.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"
#include "db/DBQuery.h"
#include "db/DBScript.h"

namespace lw {

namespace {

// A name: a plain identifier or one in double quotes.
const std::string kName = R"((?:"(?:[^"]|"")+"|[A-Za-z_][A-Za-z0-9_$]*))";

// Strips the outer quotes and halves the doubled ones inside, e.g. "a""b" gives a"b; a bare name
// is returned as it is, case kept.
std::string Unquoted(const std::string& name) {
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        return ReplaceAll(name.substr(1, name.size() - 2), "\"\"", "\"");
    return name;
}

// If the alias group caught one of these clause words, the whole parse fails instead of taking the
// word as an alias, e.g. a trailing "where" with nothing after it.
bool IsKeyword(const std::string& word) {
    static const char* const kWords[] = {"where", "order", "limit", "offset", "fetch", "group", "having", "join",
                                         "inner", "left", "right", "full", "cross", "natural", "union",
                                         "intersect", "except", "window", "for"};
    const std::string lower = LowerCase(word);
    for (const char* w : kWords)
        if (lower == w) return true;
    return false;
}

}  // namespace

std::optional<TSingleTableSelect> ParseSingleTableSelect(const std::string& sql) {
    const auto statements = TDBScript::SplitStatements(sql);
    if (statements.size() != 1) return std::nullopt;
    // Leading comments and any run of trailing semicolons are removed, so "select * from t ;;" is
    // matched as "select * from t".
    std::string text = Trim(TDBScript::WithoutLeadingComments(statements.front().Sql));
    while (!text.empty() && text.back() == ';') text = TrimRight(text.substr(0, text.size() - 1));

    // The lazy column group ends at the "from" after which table, optional alias and tail fit the
    // rest of the text. The tail must open with where, order by, limit, offset or fetch, so joins
    // and comma lists of tables do not match.
    static const std::regex shape(
        "^select\\s+([\\s\\S]*?)\\s+from\\s+(" + kName + "(?:\\s*\\.\\s*" + kName + ")?)" +
            "(?:\\s+(?:as\\s+)?([A-Za-z_][A-Za-z0-9_]*))?" +
            "(\\s+(?:where|order\\s+by|limit|offset|fetch)\\b[\\s\\S]*)?$",
        std::regex::icase);
    std::smatch m;
    if (!std::regex_match(text, m, shape)) return std::nullopt;
    const std::string columns = Trim(m[1].str());
    const std::string alias = m[3].str();
    const std::string tail = m[4].str();
    if (!alias.empty() && IsKeyword(alias)) return std::nullopt;
    // Rows that stand for several table rows, or rows of several tables.
    static const std::regex grouped("\\b(group\\s+by|having|union|intersect|except)\\b", std::regex::icase);
    if (std::regex_search(tail, grouped)) return std::nullopt;
    // "*" or a list of plain (optionally qualified) column names.
    static const std::regex columnList("^(\\*|" + kName + "(?:\\s*\\.\\s*" + kName + ")?(?:\\s*,\\s*" + kName +
                                           "(?:\\s*\\.\\s*" + kName + ")?)*)$",
                                       std::regex::icase);
    if (!std::regex_match(columns, columnList)) return std::nullopt;
    static const std::regex distinct("^(distinct|all)$", std::regex::icase);
    // A lone "distinct" or "all" passes the column-list pattern as a plain name, so it is refused
    // here.
    if (std::regex_match(columns, distinct)) return std::nullopt;

    TSingleTableSelect select;
    select.Table = m[2].str();
    static const std::regex parts("^(" + kName + ")\\s*\\.\\s*(" + kName + ")$");
    std::smatch p;
    if (std::regex_match(select.Table, p, parts)) {
        select.Schema = Unquoted(p[1].str());
        select.Name = Unquoted(p[2].str());
    } else {
        select.Name = Unquoted(select.Table);
    }
    // The pattern guarantees the six letters of "select" at the start; the rest keeps its original
    // case and spacing.
    select.AfterSelect = text.substr(6);
    return select;
}

std::string QuotedColumnName(const std::string& name) { return "\"" + ReplaceAll(name, "\"", "\"\"") + "\""; }

void ApplyRowEdits(TDBConnection& connection, const std::string& table, const std::vector<std::string>& keyExpressions,
                   const std::vector<TRowEdit>& edits) {
    // This is checked before the transaction opens, so a table without a key fails with nothing
    // begun.
    if (keyExpressions.empty()) throw Error("The rows of " + table + " have no key to be found again by.");
    TDBTransaction transaction(connection);
    for (const TRowEdit& edit : edits) {
        // An edit without changed columns is skipped before its key is checked.
        if (edit.Values.empty()) continue;
        if (edit.Key.size() != keyExpressions.size())
            throw Error("Row " + std::to_string(edit.Row) + " has no complete key.");
        // The table text goes in as given and column names are quoted. For example, one value for
        // name and key "id" = 5 gives: update t set "name" = :v0 where "id" = :k0.
        std::string sql = "update " + table + " set ";
        for (size_t i = 0; i < edit.Values.size(); ++i)
            sql += (i ? ", " : "") + QuotedColumnName(edit.Values[i].first) + " = :v" + std::to_string(i);
        sql += " where ";
        for (size_t i = 0; i < keyExpressions.size(); ++i) {
            // A key cell that is NULL can only be matched as NULL.
            sql += (i ? " and " : "") + keyExpressions[i] +
                   (edit.Key[i] ? " = :k" + std::to_string(i) : std::string(" is null"));
        }
        TDBQuery update(&connection);
        update.SetSQL(sql);
        for (size_t i = 0; i < edit.Values.size(); ++i) {
            TDBParam& param = update.ParamByName("v" + std::to_string(i));
            if (edit.Values[i].second) param.SetAsString(*edit.Values[i].second);
            else param.SetNull(ftString);
        }
        for (size_t i = 0; i < keyExpressions.size(); ++i)
            if (edit.Key[i]) update.ParamByName("k" + std::to_string(i)).SetAsString(*edit.Key[i]);
        int64_t changed = 0;
        try {
            changed = update.Execute();
        } catch (const DatabaseError& e) {
            throw e.Prefixed("Row " + std::to_string(edit.Row) + ": ");
        }
        // Zero rows means the key no longer matches, and more than one means the key is not
        // unique. Either case throws before Commit, which is reached only when every update
        // changed exactly one row.
        if (changed != 1)
            throw Error("Row " + std::to_string(edit.Row) + " was " +
                        (changed == 0 ? std::string("not found in ") + table + " any more (changed or deleted meanwhile)"
                                      : "found " + std::to_string(changed) + " times in " + table) +
                        "; nothing was written.");
    }
    transaction.Commit();
}

}  // namespace lw
