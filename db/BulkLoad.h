// Bulk loading through a connection of the data-access layer, for the
// backends that have it (the native PostgreSQL backend): COPY ... FROM STDIN
// and statements run once per row in one round trip. Other backends raise
// DatabaseError "Bulk loading is not available for the provider ...".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Error.h"

namespace lw {

class TDBConnection;
class TDBParam;

using TTextRow = std::vector<std::optional<std::string>>;

// True when the connection's backend has COPY and batches.
bool HasBulkLoad(TDBConnection& connection);

// Runs one "COPY ... FROM STDIN" statement and sends data (lines of COPY's
// text format) as its input. Returns the rows the server copied; raises the
// server's error (the whole COPY is then void).
int64_t CopyIn(TDBConnection& connection, const std::string& copySql, std::string_view data);

// The same COPY in steps, so that rows go out while later ones are still
// being made and the server works on them meanwhile. CopyStart runs the
// COPY statement (a lock it waits for, it waits for here); CopySend sends
// more lines (split anywhere), waiting while the server is behind; only
// CopyFinish reports a row the server refused (the whole COPY is then
// void) and returns the rows copied. CopyCancel ends an open COPY without
// raising: the server discards what was sent. A lost connection raises
// from any step.
void CopyStart(TDBConnection& connection, const std::string& copySql);
void CopySend(TDBConnection& connection, std::string_view data);
int64_t CopyFinish(TDBConnection& connection);
void CopyCancel(TDBConnection& connection) noexcept;

// Runs sql (":name" or "?" placeholders, one per value, in order) once per
// row of text values (nullopt is null; the server reads each text by the
// type it infers), all rows in one round trip. Stops at the first row the
// server refuses: returns the number of rows that ran before it, with
// failedRow and error set; the rows after it did not run. Inside a
// transaction the server then needs a rollback (to a savepoint); outside
// one the batch is a transaction of its own, void as a whole.
// A broken connection raises.
// With affected given, it receives the rows each statement that ran changed.
size_t ExecuteBatch(TDBConnection& connection, const std::string& sql, const std::vector<TTextRow>& rows,
                    size_t& failedRow, std::optional<DatabaseError>& error, std::vector<int64_t>* affected = nullptr);

// Runs a statement text as it is, without preparing it (SAVEPOINT, SET ...).
void ExecDirect(TDBConnection& connection, const std::string& sql);

// False when the connection to the server is known to be lost.
bool ConnectionAlive(TDBConnection& connection);

// A parameter's value as the text PostgreSQL reads: numbers in their
// shortest exact form, booleans "true"/"false", bytes as bytea hex ("\x..").
std::optional<std::string> ServerText(const TDBParam& param);

// The text value in COPY's text format: backslash, tab, line feed and
// carriage return escaped; null is "\N".
void AppendCopyValue(std::string& line, const std::optional<std::string>& value);
// The same for a text that is not null.
void AppendCopyText(std::string& line, std::string_view text);

}  // namespace lw
