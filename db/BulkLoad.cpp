/*
 * Bulk loading of rows into a database connection: the base session's bulk members all raise a
 * DatabaseError, and the free functions hand each call to the connection's session. HasBulkLoad
 * answers true only for a connected PostgreSQL provider that is not reached over ODBC. CopyIn runs
 * CopyStart, CopySend and CopyFinish in that order, and cancels the copy when the send fails.
 * ServerText and AppendCopyValue turn parameter values into the tab-separated text lines that a
 * COPY stream carries.
 */
#include "db/BulkLoad.h"

#include <charconv>

#include "db/DBBackend.h"
#include "db/DBConnection.h"
#include "db/DBParam.h"
#include "db/SqlParams.h"

namespace lw {

namespace dbi {

namespace {
// Marking this noreturn lets CopyFinish and the ExecuteBatch stub end without a return statement.
[[noreturn]] void NoBulk() { throw DatabaseError("Bulk loading is not available for this database connection."); }
}  // namespace

// Every call to these base bodies throws, so callers should test HasBulkLoad before they use them.
void TSession::CopyStart(const std::string&) { NoBulk(); }
void TSession::CopySend(std::string_view) { NoBulk(); }
int64_t TSession::CopyFinish() { NoBulk(); }

size_t TSession::ExecuteBatch(const std::string&, const std::vector<TRow>&, size_t&, std::optional<DatabaseErrorInfo>&,
                              std::vector<int64_t>*) {
    NoBulk();
}

void TSession::ExecDirect(const std::string&) { NoBulk(); }

}  // namespace dbi

bool HasBulkLoad(TDBConnection& connection) {
    return connection.Connected() && SameText(connection.ProviderName(), "PostgreSQL") && !connection.UsesOdbc();
}

// A throwing CopyStart leaves nothing to cancel. A throwing CopySend is cancelled and then
// rethrown. The result is CopyFinish's count.
int64_t CopyIn(TDBConnection& connection, const std::string& copySql, std::string_view data) {
    CopyStart(connection, copySql);
    try {
        CopySend(connection, data);
    } catch (...) {
        CopyCancel(connection);
        throw;
    }
    return CopyFinish(connection);
}

void CopyStart(TDBConnection& connection, const std::string& copySql) { connection.Session().CopyStart(copySql); }

void CopySend(TDBConnection& connection, std::string_view data) { connection.Session().CopySend(data); }

int64_t CopyFinish(TDBConnection& connection) { return connection.Session().CopyFinish(); }

// Being noexcept and doing nothing on a closed connection, this can run inside a catch block
// without raising a second error.
void CopyCancel(TDBConnection& connection) noexcept {
    if (connection.Connected()) connection.Session().CopyCancel();
}

// The SQL is parsed and its Positional form is sent. The error is cleared first, so it holds a
// value only when this batch reported one.
size_t ExecuteBatch(TDBConnection& connection, const std::string& sql, const std::vector<TTextRow>& rows,
                    size_t& failedRow, std::optional<DatabaseError>& error, std::vector<int64_t>* affected) {
    std::optional<dbi::DatabaseErrorInfo> info;
    size_t done = connection.Session().ExecuteBatch(ParseSqlParams(sql).Positional, rows, failedRow, info, affected);
    error.reset();
    if (info) error.emplace(info->Message, info->SqlState, info->NativeCode);
    return done;
}

void ExecDirect(TDBConnection& connection, const std::string& sql) { connection.Session().ExecDirect(sql); }

bool ConnectionAlive(TDBConnection& connection) { return connection.Connected() && connection.Session().Alive(); }

// A double is written in the shortest form that reads back to the same value, so 0.1 gives "0.1".
// Bytes become \x followed by lowercase hex, so {0x1f, 0xa0} gives "\x1fa0".
std::optional<std::string> ServerText(const TDBParam& p) {
    if (p.IsNull()) return std::nullopt;
    const auto& v = p.GetValue();
    if (auto* d = std::get_if<double>(&v)) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        return ec == std::errc() ? std::string(buf, end) : p.AsString();
    }
    if (auto* b = std::get_if<bool>(&v)) return std::string(*b ? "true" : "false");
    if (auto* bytes = std::get_if<TDBParam::Bytes>(&v)) {
        static const char* hex = "0123456789abcdef";
        std::string out = "\\x";
        out.reserve(2 + bytes->data.size() * 2);
        for (unsigned char c : bytes->data) {
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        return out;
    }
    return p.AsString();
}

// For "a<TAB>b", the run "a" is appended, then the two characters \t, and the final append adds
// "b". run marks where the stretch that has not been copied yet begins.
void AppendCopyText(std::string& line, std::string_view text) {
    // Runs without a character to escape go in whole.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* escaped = c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
        if (!escaped) continue;
        line.append(text.data() + run, i - run);
        line.append(escaped, 2);
        run = i + 1;
    }
    line.append(text.data() + run, text.size() - run);
}

// A missing value becomes \N, which COPY's text format reads as NULL. An empty string stays empty.
void AppendCopyValue(std::string& line, const std::optional<std::string>& value) {
    if (value)
        AppendCopyText(line, *value);
    else
        line += "\\N";
}

}  // namespace lw
