/*
 * Splits a script into statements and runs them on one query. SplitStatements walks the text once,
 * skipping quoted text and comments, and cuts at each ";". Execute expands macros in each piece,
 * runs it and reports it through the done handler; on a DatabaseError the error handler chooses
 * whether to raise, stop or go on. stop_ is reset at the start of each Execute and checked before
 * every statement.
 */
#include "db/DBScript.h"

#include <cctype>

#include "base/Error.h"
#include "db/DBConnection.h"
#include "db/DBQuery.h"

namespace lw {

namespace {
bool IsMacroChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The position of the first character that is neither blank nor part of a
// comment; npos when there is none.
size_t CodeStart(const std::string& sql) {
    size_t i = 0;
    while (i < sql.size()) {
        if (sql.compare(i, 2, "--") == 0) {
            size_t j = sql.find('\n', i);
            i = j == std::string::npos ? sql.size() : j;
        } else if (sql.compare(i, 2, "/*") == 0) {
            size_t j = sql.find("*/", i + 2);
            i = j == std::string::npos ? sql.size() : j + 2;
        } else if (std::isspace(static_cast<unsigned char>(sql[i]))) {
            ++i;
        } else {
            return i;
        }
    }
    return std::string::npos;
}
}  // namespace

std::vector<TScriptStatement> TDBScript::SplitStatements(const std::string& text) {
    std::vector<TScriptStatement> out;
    size_t start = 0;
    int line = 1, startLine = 1;
    auto flush = [&](size_t end) {
        std::string piece = text.substr(start, end - start);
        // Leading comments are left out: some drivers refuse a ";" in them.
        size_t code = CodeStart(piece);
        if (code == std::string::npos) return;
        int l = startLine;
        for (size_t k = 0; k < code; ++k)
            if (piece[k] == '\n') ++l;
        std::string sql = Trim(piece.substr(code));
        out.push_back({sql, l, start + code, start + code + sql.size()});
    };
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < n) {
                if (text[j] == '\n') ++line;
                if (text[j] == c) {
                    // A doubled quote inside a literal, as in 'it''s', is an escaped quote and
                    // does not end it.
                    if (j + 1 < n && text[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // An unclosed literal runs to the end of the text, so no later ";" splits it.
            i = j < n ? j + 1 : n;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            size_t j = text.find('\n', i);
            i = j == std::string::npos ? n : j;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t j = text.find("*/", i + 2);
            size_t end = j == std::string::npos ? n : j + 2;
            for (size_t k = i; k < end; ++k)
                if (text[k] == '\n') ++line;
            i = end;
        } else if (c == ';') {
            flush(i);
            start = i + 1;
            // The next piece counts lines from the ";"; blanks and comments before its code are
            // skipped by CodeStart in flush.
            startLine = line;
            ++i;
        } else {
            if (c == '\n') ++line;
            ++i;
        }
    }
    flush(n);
    return out;
}

std::string TDBScript::WithoutLeadingComments(const std::string& text) {
    size_t code = CodeStart(text);
    return code == std::string::npos ? std::string() : text.substr(code);
}

std::vector<std::string> TDBScript::FindMacros() const {
    std::vector<std::string> names;
    for (size_t i = 0; i + 2 < text_.size(); ++i) {
        if (text_[i] != '&' || text_[i + 1] != '&' || !IsMacroChar(text_[i + 2])) continue;
        size_t j = i + 2;
        while (j < text_.size() && IsMacroChar(text_[j])) ++j;
        std::string name = text_.substr(i + 2, j - i - 2);
        bool seen = false;
        // Names compare without case, so "&&Tab" and "&&TAB" are listed once, under the first
        // spelling.
        for (const auto& n : names) seen = seen || SameText(n, name);
        if (!seen) names.push_back(name);
        i = j - 1;
    }
    return names;
}

std::string TDBScript::ExpandMacros(const std::string& sql) const {
    if (macros_.empty() || sql.find("&&") == std::string::npos) return sql;
    std::string out;
    for (size_t i = 0; i < sql.size();) {
        if (sql.compare(i, 2, "&&") == 0 && i + 2 < sql.size() && IsMacroChar(sql[i + 2])) {
            size_t j = i + 2;
            while (j < sql.size() && IsMacroChar(sql[j])) ++j;
            auto it = macros_.find(sql.substr(i + 2, j - i - 2));
            // A macro with no value given is left as written, e.g. "&&x" stays when only y is set.
            if (it != macros_.end()) {
                out += it->second;
                i = j;
                continue;
            }
        }
        out += sql[i++];
    }
    return out;
}

int TDBScript::Execute() {
    if (!connection_) throw DatabaseError("The script has no connection.");
    stop_ = false;
    int done = 0;
    TDBQuery query(connection_);
    for (const auto& statement : SplitStatements(text_)) {
        // The cancel check is asked before each statement; once stopped, Stopped() stays true
        // after the return.
        if (!stop_ && cancelCheck_ && cancelCheck_()) stop_ = true;
        if (stop_) break;
        try {
            query.SetSQL(ExpandMacros(statement.Sql));
            int64_t affected = query.Execute();
            bool hasResult = query.FieldCount() > 0;
            // The result set is closed before the handler runs and is not read; only whether it
            // had columns is reported.
            query.Close();
            ++done;
            if (onDone_) onDone_(statement, affected, hasResult);
        } catch (const DatabaseError& e) {
            TErrorAction action = TErrorAction::Fail;
            if (onError_) onError_(e, statement, action);
            // Fail rethrows the original error; Ignore falls through to the next statement, and a
            // failed statement is not counted in done.
            if (action == TErrorAction::Fail) throw;
            if (action == TErrorAction::Abort) break;
        }
    }
    return done;
}

}  // namespace lw
