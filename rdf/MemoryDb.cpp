/*
 * Wraps SQLite connections and prepared statements in move-only owners that turn every failing
 * result code into a DatabaseError. TMemoryDatabase opens either a private in-memory database or a
 * temporary file whose name is removed at once, and hands out TMemoryStatement objects through
 * Prepare. Each statement keeps the raw connection pointer only to fetch error messages. The
 * database closes with sqlite3_close_v2, which defers the real close until every statement still
 * open is finalized. TMemoryTransaction issues BEGIN only when no transaction is open, so nested
 * scopes share the outer transaction and only the scope that began it commits or rolls back.
 */
#include "rdf/MemoryDb.h"

#include <sqlite3.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "base/Error.h"

namespace lw {

namespace {
// Prefers the connection's own message over the generic text for the result code. Without a
// connection handle, only the code's text is available.
[[noreturn]] void Fail(sqlite3* db, int rc) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw DatabaseError(message, "", rc);
}
}  // namespace

TMemoryStatement::~TMemoryStatement() { Finalize(); }

TMemoryStatement::TMemoryStatement(TMemoryStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

// The statement held so far is finalized before the other's is taken over. Self-move is skipped,
// because Finalize would free the very statement being kept.
TMemoryStatement& TMemoryStatement::operator=(TMemoryStatement&& other) noexcept {
    if (this != &other) {
        Finalize();
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

void TMemoryStatement::Check(int rc) const {
    if (rc != SQLITE_OK) Fail(db_, rc);
}

void TMemoryStatement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end right after this call.
    Check(sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT));
}

void TMemoryStatement::BindStatic(int index, std::string_view text) {
    // SQLITE_STATIC keeps only the pointer. An empty view may carry a null data pointer, which
    // SQLite binds as NULL. A literal empty string is substituted so that an empty text is bound
    // instead.
    Check(sqlite3_bind_text(stmt_, index, text.data() ? text.data() : "", int(text.size()), SQLITE_STATIC));
}

void TMemoryStatement::BindInt(int index, int64_t value) { Check(sqlite3_bind_int64(stmt_, index, value)); }

void TMemoryStatement::BindNull(int index) { Check(sqlite3_bind_null(stmt_, index)); }

// SQLITE_ROW and SQLITE_DONE are the only results that are not errors. Any other code resets the
// statement and throws.
bool TMemoryStatement::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // sqlite3_reset returns the error again and leaves the message in place.
    sqlite3_reset(stmt_);
    // Fail never returns, so control cannot fall off the end of this bool function.
    Fail(db_, rc);
}

// Discards any rows the statement yields, then resets it so it can run again without an explicit
// Reset. Bindings stay in place.
void TMemoryStatement::Execute() {
    while (Step()) {
    }
    sqlite3_reset(stmt_);
}

// The null checks here and in ClearBindings and Finalize make these calls do nothing on a
// default-constructed, moved-from or finalized statement.
void TMemoryStatement::Reset() {
    if (stmt_) sqlite3_reset(stmt_);
}

void TMemoryStatement::ClearBindings() {
    if (stmt_) sqlite3_clear_bindings(stmt_);
}

void TMemoryStatement::Finalize() {
    if (stmt_) sqlite3_finalize(stmt_);
    // Nulling the pointer keeps a later Finalize, the destructor or a move-assignment from freeing
    // the statement twice.
    stmt_ = nullptr;
}

int TMemoryStatement::ColumnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

std::string TMemoryStatement::ColumnName(int index) const {
    const char* name = sqlite3_column_name(stmt_, index);
    return name ? name : "";
}

// A NULL column gives a null pointer and so an empty view. The length is asked for after the text,
// because sqlite3_column_bytes then reports the size of the UTF-8 form just produced. The view
// points into SQLite's buffer.
std::string_view TMemoryStatement::ColumnText(int index) const {
    const unsigned char* text = sqlite3_column_text(stmt_, index);
    if (!text) return {};
    return {reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(stmt_, index))};
}

bool TMemoryStatement::ColumnIsNull(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }

int64_t TMemoryStatement::ColumnInt(int index) const { return sqlite3_column_int64(stmt_, index); }

TMemoryDatabase::TMemoryDatabase() {
    // PRIVATECACHE keeps the connection from sharing a cache. NOMUTEX drops SQLite's
    // per-connection locking, so one connection must be used by one thread at a time.
    int rc = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        // SQLite may allocate a handle even when the open fails. The destructor does not run for a
        // constructor that throws, so the handle is closed here.
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError(message, "", rc);
    }
    // A private in-memory database has nothing to recover after a crash. Dropping the journal and
    // syncing, and keeping temporaries in memory, only saves work.
    Exec("pragma journal_mode=off; pragma synchronous=off; pragma temp_store=memory");
}

namespace {

// The folders a temporary database file may go to, in order of preference:
// the per-user cache (usually on a disk with room) before the temporary
// folder (often memory-backed).
std::vector<std::string> TemporaryFolders() {
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        // An unset variable and an empty one both give "", so the checks below treat them alike.
        return std::string(v ? v : "");
    };
    std::vector<std::string> folders;
    std::string cache = env("XDG_CACHE_HOME");
    if (cache.empty() && !env("HOME").empty()) cache = env("HOME") + "/.cache";
    if (!cache.empty()) folders.push_back(cache + "/loamwick");
    std::string tmp = env("TMPDIR");
    // The temporary folder is always appended, so the list holds one or two folders and the loop
    // in OpenTemporaryFile runs at least once.
    folders.push_back(tmp.empty() ? "/tmp" : tmp);
    return folders;
}

}  // namespace

// A folder fails when mkstemp cannot create a file in it. Its name is then added to `tried` and
// the next folder is used. Once a file exists, a failure to open it is not retried elsewhere: the
// file is removed and the exception propagates.
TMemoryDatabase TMemoryDatabase::OpenTemporaryFile() {
    std::string tried;
    for (const std::string& folder : TemporaryFolders()) {
        std::error_code ec;
        // Errors are ignored here. mkstemp below reports any folder that cannot be used.
        std::filesystem::create_directories(folder, ec);
        std::string name = folder + "/triples-XXXXXX";
        // mkstemp replaces the six X's in place, which is why it gets the string's writable
        // buffer.
        int fd = ::mkstemp(name.data());
        if (fd < 0) {
            tried += (tried.empty() ? "" : ", ") + folder;
            continue;
        }
        ::close(fd);
        try {
            return TMemoryDatabase(FileTag{}, name);
        } catch (...) {
            ::unlink(name.c_str());
            throw;
        }
    }
    // The list is never empty, so `tried` names at least one folder, for example
    // "/home/u/.cache/x, /tmp".
    throw IoError("Cannot create a temporary database file in " + tried);
}

TMemoryDatabase::TMemoryDatabase(FileTag, const std::string& fileName) : fileName_(fileName) {
    // The empty file mkstemp made is an empty database.
    int rc = sqlite3_open_v2(fileName.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError(message, "", rc);
    }
    // No journal and no other connection: the name is not needed again once
    // the exclusive lock is held, so the file goes from its folder now.
    Exec("pragma locking_mode=exclusive; pragma journal_mode=off; pragma synchronous=off; "
         "pragma cache_size=-65536; pragma temp_store=file; begin exclusive; commit");
    ::unlink(fileName.c_str());
}

TMemoryDatabase::~TMemoryDatabase() {
    if (db_) sqlite3_close_v2(db_);
}

TMemoryDatabase::TMemoryDatabase(TMemoryDatabase&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), fileName_(std::move(other.fileName_)) {}

TMemoryDatabase& TMemoryDatabase::operator=(TMemoryDatabase&& other) noexcept {
    if (this != &other) {
        if (db_) sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
        fileName_ = std::move(other.fileName_);
    }
    return *this;
}

// Runs every ;-separated statement in `sql` with no row callback. SQLite allocates the error text,
// which is copied before sqlite3_free releases it.
void TMemoryDatabase::Exec(const std::string& sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string message = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw DatabaseError(message, "", rc);
    }
}

TMemoryStatement TMemoryDatabase::Prepare(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    // No tail pointer is requested, so only the first statement in `sql` is compiled and any
    // further text is ignored. Text with no statement gives SQLITE_OK and a null handle, so
    // IsPrepared is false.
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) Fail(db_, rc);
    return TMemoryStatement(db_, stmt);
}

int64_t TMemoryDatabase::QueryInt(const std::string& sql) {
    TMemoryStatement stmt = Prepare(sql);
    // sqlite3_column_int64 turns a NULL into 0. The statement is finalized when `stmt` leaves
    // scope, without stepping past the first row.
    return stmt.Step() ? stmt.ColumnInt(0) : 0;
}

// The autocommit flag is 0 only between a BEGIN and its COMMIT or ROLLBACK.
bool TMemoryDatabase::InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

TMemoryTransaction::TMemoryTransaction(TMemoryDatabase& db) : db_(db) {
    // When a transaction is already open, nothing is issued and owns_ stays false. This scope then
    // neither commits nor rolls back.
    if (!db_.InTransaction()) {
        db_.Exec("begin");
        owns_ = true;
    }
}

TMemoryTransaction::~TMemoryTransaction() {
    // InTransaction is checked because SQLite may already have rolled back on an error. Exceptions
    // are swallowed so that a destructor running during unwinding never throws.
    if (owns_ && db_.InTransaction()) {
        try {
            db_.Exec("rollback");
        } catch (...) {
        }
    }
}

void TMemoryTransaction::Commit() {
    // owns_ is cleared so the destructor does not roll back afterwards. If the commit throws,
    // owns_ stays set and the destructor rolls back.
    if (owns_ && db_.InTransaction()) db_.Exec("commit");
    owns_ = false;
}

}  // namespace lw
