// The script runner: a text of SQL statements run one after another on a
// connection. Statements end at a ";" outside quoted literals, quoted
// identifiers and comments (so a ";" or a line break inside a literal belongs
// to the literal); a last statement without ";" runs too, and blank or
// comment-only pieces are skipped. "&&name" macros are found in the text and
// replaced by the values given for them before a statement runs.
#pragma once

#include <atomic>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/StrUtil.h"

namespace lw {

class TDBConnection;
class DatabaseError;

struct TScriptStatement {
    std::string Sql;
    int Line = 1;  // 1-based line of the statement's first character in the script
    // Byte offsets of the statement in the script: Sql is text[Start, End)
    // (leading comments and the blanks around it left out, the ";" after it too).
    size_t Start = 0;
    size_t End = 0;
};

enum class TErrorAction { Fail, Abort, Ignore };

class TDBScript {
public:
    explicit TDBScript(TDBConnection* connection = nullptr) : connection_(connection) {}
    void SetConnection(TDBConnection* connection) { connection_ = connection; }
    void SetSQL(std::string text) { text_ = std::move(text); }
    const std::string& SQL() const { return text_; }

    // Called when a statement fails. The action says what happens next: Fail
    // raises the error (the default without a handler), Abort stops quietly,
    // Ignore goes on with the next statement. The handler may also throw.
    using ErrorHandler = std::function<void(const DatabaseError& error, const TScriptStatement& statement, TErrorAction& action)>;
    void SetOnError(ErrorHandler handler) { onError_ = std::move(handler); }
    // Asks a running Execute to stop before the next statement.
    void BreakExec() { stop_ = true; }
    // Asked before every statement (from the thread that runs Execute): true
    // stops the script there, as BreakExec does. Lets another thread cancel.
    void SetCancelCheck(std::function<bool()> check) { cancelCheck_ = std::move(check); }
    // Told after every statement that ran: its rows affected (0 when unknown)
    // and whether it returned a result set.
    using StatementDone = std::function<void(const TScriptStatement& statement, int64_t rowsAffected, bool hasResult)>;
    void SetOnStatementDone(StatementDone handler) { onDone_ = std::move(handler); }
    // True when the last Execute ended because it was stopped or cancelled.
    bool Stopped() const { return stop_; }

    void SetMacro(const std::string& name, const std::string& value) { macros_[name] = value; }
    // The names of the "&&name" macros used in the text, each once, in order.
    std::vector<std::string> FindMacros() const;

    // Runs every statement. Returns the number of statements run successfully.
    int Execute();

    // The statements of a text.
    static std::vector<TScriptStatement> SplitStatements(const std::string& text);
    // The text from its first character that is neither blank nor part of a
    // comment ("" when there is none).
    static std::string WithoutLeadingComments(const std::string& text);

private:
    std::string ExpandMacros(const std::string& sql) const;

    TDBConnection* connection_ = nullptr;
    std::string text_;
    ErrorHandler onError_;
    std::function<bool()> cancelCheck_;
    StatementDone onDone_;
    std::map<std::string, std::string, TextLess> macros_;
    std::atomic<bool> stop_{false};
};

}  // namespace lw
