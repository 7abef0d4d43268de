// The native SQLite backend: the embedded default destination.
#include <sqlite3.h>

#include <cstring>

#include "base/Error.h"
#include "base/StrUtil.h"
#include "db/DBBackend.h"

namespace lw::dbi {

namespace {

// Closes with sqlite3_close_v2, which defers the actual close while prepared statements remain
// unfinalized.
struct DbCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
// Finalizes the statement when its owning StmtPtr is destroyed.
struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const noexcept { sqlite3_finalize(s); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Failures of the database file itself rather than of one statement: after
// them no further row can be written, and SQLite may have rolled back the
// open transaction on its own.
bool StopsWriting(int code) {
    // Extended codes, turned on when the session opens, are reduced to their primary code, e.g.
    // SQLITE_IOERR_WRITE to SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return true;
    default:
        return false;
    }
}

// Always throws. The message comes from the connection when there is one, else from the return
// code's generic text; the code is the extended one.
[[noreturn]] void Fail(sqlite3* db, int rc) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int code = db ? sqlite3_extended_errcode(db) : rc;
    DatabaseError error(msg, "", code);
    if (db && StopsWriting(code)) {
        // These say nothing of which file; the user needs to know.
        const char* file = sqlite3_db_filename(db, "main");
        // The error is rebuilt here with the file name, so StopsRun must be set after this line or
        // it would be lost. An in-memory or temporary database has an empty name and gets no
        // suffix.
        if (file && *file) error = DatabaseError(msg + " (database file \"" + file + "\")", "", code);
        error.StopsRun = true;
    }
    throw error;
}

// Maps a declared column type to a field type by its lowercased base name, and the order of the
// tests matters: "bigint" is tested before any name containing "int". For example, "long varchar"
// gives ftMemo, "decimal(10,0)" gives ftLargeint, "decimal(10,2)" and "decimal(10)" give ftFloat,
// no declared type gives ftUnknown, and an unrecognized name gives ftString.
TFieldType TypeFromDeclared(const char* declared) {
    std::string t = LowerCase(declared ? declared : "");
    std::string name;
    int64_t a = 0, b = 0;
    int count = 0;
    ParseDeclaredType(t, name, a, b, count);
    if (name.empty()) return ftUnknown;
    if (name == "boolean" || name == "bool") return ftBoolean;
    if (name == "smallint" || name == "tinyint") return ftSmallint;
    if (name == "bigint") return ftLargeint;
    if (name.find("int") != std::string::npos) return ftInteger;
    if (name == "timestamp") return ftTimeStamp;
    if (name == "datetime") return ftDateTime;
    if (name == "date") return ftDate;
    if (name == "time") return ftTime;
    if (name.find("char") != std::string::npos || name.find("graphic") != std::string::npos)
        return name.find("long") != std::string::npos ? ftMemo : ftString;
    if (name.find("clob") != std::string::npos || name == "text") return ftMemo;
    if (name.find("blob") != std::string::npos || name == "binary" || name == "varbinary") return ftBlob;
    if (name.find("real") != std::string::npos || name.find("floa") != std::string::npos ||
        name.find("doub") != std::string::npos)
        return ftFloat;
    if (name == "decimal" || name == "numeric") return (count == 2 && b == 0) ? ftLargeint : ftFloat;
    return ftString;
}

// Used only for result columns without a declared type; text and NULL values both give ftString.
TFieldType TypeFromValue(int sqliteType) {
    switch (sqliteType) {
    case SQLITE_INTEGER: return ftLargeint;
    case SQLITE_FLOAT: return ftFloat;
    case SQLITE_BLOB: return ftBlob;
    default: return ftString;
    }
}

std::string QuoteIdent(const std::string& name) { return "\"" + ReplaceAll(name, "\"", "\"\"") + "\""; }

// Execute steps once to learn whether a row exists and buffers it in pending_. Fetch hands out
// that row before stepping again, and done_ marks the end.
class SqliteStatement : public TStatement {
public:
    SqliteStatement(sqlite3* db, StmtPtr stmt) : db_(db), stmt_(std::move(stmt)) {}

    void Execute(const std::vector<const TDBParam*>& params) override {
        // Resetting first lets the same prepared statement be executed again.
        sqlite3_reset(stmt_.get());
        columns_.clear();
        pending_ = false;
        done_ = false;
        int expected = sqlite3_bind_parameter_count(stmt_.get());
        // With fewer parameters than placeholders, the old bindings are cleared so the unfilled
        // ones are NULL rather than the last run's values; extra parameters are ignored.
        if (static_cast<int>(params.size()) < expected) sqlite3_clear_bindings(stmt_.get());
        for (int i = 0; i < expected && i < static_cast<int>(params.size()); ++i) Bind(i + 1, params[i]);
        int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_ROW) pending_ = true;
        else if (rc == SQLITE_DONE) done_ = true;
        else {
            // The statement is reset before throwing, so a later Execute starts from a clean
            // statement.
            sqlite3_reset(stmt_.get());
            Fail(db_, rc);
        }
        int n = sqlite3_column_count(stmt_.get());
        for (int i = 0; i < n; ++i) {
            TColumnInfo c;
            const char* name = sqlite3_column_name(stmt_.get(), i);
            c.Name = name ? name : "";
            c.Type = TypeFromDeclared(sqlite3_column_decltype(stmt_.get(), i));
            // Without a declared type, e.g. for an expression, the type of the first row's value
            // is used, or ftString when the result is empty.
            if (c.Type == ftUnknown) c.Type = pending_ ? TypeFromValue(sqlite3_column_type(stmt_.get(), i)) : ftString;
            columns_.push_back(std::move(c));
        }
        // Only a statement without result columns reports changed rows; a query reports 0.
        rows_ = n == 0 ? sqlite3_changes64(db_) : 0;
    }

    int64_t RowsAffected() override { return rows_; }
    const std::vector<TColumnInfo>& Columns() override { return columns_; }

    // Once done_ is set, this returns false without stepping again.
    bool Fetch(TRow& row) override {
        if (!pending_) {
            if (done_) return false;
            int rc = sqlite3_step(stmt_.get());
            if (rc == SQLITE_DONE) {
                done_ = true;
                return false;
            }
            if (rc != SQLITE_ROW) Fail(db_, rc);
        }
        pending_ = false;
        int n = sqlite3_column_count(stmt_.get());
        // Every cell starts as nullopt, so SQL NULL stays nullopt; numbers come back in SQLite's
        // text form.
        row.assign(n, std::nullopt);
        for (int i = 0; i < n; ++i) {
            int type = sqlite3_column_type(stmt_.get(), i);
            if (type == SQLITE_NULL) continue;
            if (type == SQLITE_BLOB) {
                const void* p = sqlite3_column_blob(stmt_.get(), i);
                int len = sqlite3_column_bytes(stmt_.get(), i);
                // Blob and text values are both copied by byte count, so embedded zero bytes are
                // kept.
                row[i] = std::string(static_cast<const char*>(p), static_cast<const char*>(p) + len);
            } else {
                const unsigned char* p = sqlite3_column_text(stmt_.get(), i);
                int len = sqlite3_column_bytes(stmt_.get(), i);
                row[i] = std::string(reinterpret_cast<const char*>(p), len);
            }
        }
        return true;
    }

    // Setting done_ makes Fetch return false until the next Execute.
    void Close() override {
        sqlite3_reset(stmt_.get());
        pending_ = false;
        done_ = true;
    }

private:
    // A statement without a result (INSERT, UPDATE, DELETE) has done its
    // work when Execute returns, so its values are bound without a copy;
    // every Execute binds afresh before it steps. The values of a query are
    // copied: its rows are stepped later, when the caller may have changed them.
    void Bind(int index, const TDBParam* p) {
        int rc = SQLITE_OK;
        sqlite3_stmt* s = stmt_.get();
        const auto lifetime = sqlite3_column_count(s) == 0 ? SQLITE_STATIC : SQLITE_TRANSIENT;
        // A missing parameter pointer binds NULL just as a null value does; a bool is bound as 0
        // or 1.
        if (!p || p->IsNull()) {
            rc = sqlite3_bind_null(s, index);
        } else {
            const auto& v = p->GetValue();
            if (auto* text = std::get_if<std::string>(&v))
                rc = sqlite3_bind_text64(s, index, text->data(), text->size(), lifetime, SQLITE_UTF8);
            else if (auto* i = std::get_if<int64_t>(&v))
                rc = sqlite3_bind_int64(s, index, *i);
            else if (auto* d = std::get_if<double>(&v))
                rc = sqlite3_bind_double(s, index, *d);
            else if (auto* b = std::get_if<bool>(&v))
                rc = sqlite3_bind_int(s, index, *b ? 1 : 0);
            else if (auto* bytes = std::get_if<TDBParam::Bytes>(&v))
                rc = sqlite3_bind_blob64(s, index, bytes->data.data(), bytes->data.size(), lifetime);
        }
        if (rc != SQLITE_OK) Fail(db_, rc);
    }

    sqlite3* db_;
    StmtPtr stmt_;
    std::vector<TColumnInfo> columns_;
    bool pending_ = false;
    bool done_ = true;
    int64_t rows_ = 0;
};

// Owns the connection; each statement it prepares keeps a plain pointer to it without owning it.
class SqliteSession : public TSession {
public:
    explicit SqliteSession(DbPtr db) : db_(std::move(db)) {}
    // Can be called while a statement runs elsewhere. The interrupted step then fails through Fail
    // with a code that StopsWriting does not list.
    void Interrupt() noexcept override { sqlite3_interrupt(db_.get()); }

    std::unique_ptr<TStatement> Prepare(const std::string& sql) override {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db_.get(), sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
        StmtPtr stmt(raw);
        if (rc != SQLITE_OK) Fail(db_.get(), rc);
        // A null statement together with SQLITE_OK means the text held only whitespace or
        // comments.
        if (!stmt) throw DatabaseError("The SQL text holds no statement.");
        // Text left after the first statement is allowed only when, after trimming, it is blank or
        // a lone ";".
        if (tail && !Trim(std::string_view(tail)).empty() && Trim(std::string_view(tail)) != ";")
            throw DatabaseError("The SQL text holds more than one statement; run it as a script.");
        return std::make_unique<SqliteStatement>(db_.get(), std::move(stmt));
    }

    // A transaction of this program writes: it takes the file's write lock
    // at once (waiting up to the busy time-out), so that a later statement
    // of it never meets another writer's lock with nothing to wait for.
    void Begin() override { Exec("BEGIN IMMEDIATE"); }
    void Commit() override { Exec("COMMIT"); }
    void Rollback() override { Exec("ROLLBACK"); }

    std::vector<std::string> Schemas() override {
        std::vector<std::string> out;
        for (auto& row : Query("select name from pragma_database_list order by seq", {}))
            out.push_back(row[0].value_or(""));
        return out;
    }

    std::vector<std::string> Tables(const std::string& schema, const std::string& tableType) override {
        // Any table type other than VIEW (case ignored) lists tables.
        std::string type = SameText(tableType, "VIEW") ? "view" : "table";
        // The escape keeps "_" literal, so only names starting with "sqlite_" are hidden; without
        // it a name like "sqliteX" would match too.
        std::string sql = "select name from " + Master(schema) +
                          " where type = ? and name not like 'sqlite\\_%' escape '\\' order by rowid";
        std::vector<std::string> out;
        for (auto& row : Query(sql, {type})) out.push_back(row[0].value_or(""));
        return out;
    }

    std::vector<TColumnMeta> Columns(const std::string& schema, const std::string& table) override {
        RequireTable(schema, table);
        std::vector<TColumnMeta> out;
        for (auto& row : Query("select name, type, \"notnull\", dflt_value from pragma_table_info(?, ?) order by cid",
                               {table, SchemaOrMain(schema)})) {
            TColumnMeta c;
            c.Name = row[0].value_or("");
            std::string declared = row[1].value_or("");
            int64_t a = 0, b = 0;
            int count = 0;
            ParseDeclaredType(declared, c.TypeName, a, b, count);
            // One number fills both Length and Precision; e.g. "numeric(10,2)" gives Length and
            // Precision 10 and Scale 2.
            if (count >= 1) c.Length = c.Precision = a;
            if (count >= 2) c.Scale = b;
            // A notnull value of "0" means nullable, and a NULL dflt_value means no default.
            c.Nullable = row[2].value_or("0") == "0";
            c.HasDefault = row[3].has_value();
            c.Default = row[3].value_or("");
            out.push_back(std::move(c));
        }
        return out;
    }

    std::vector<TIndexMeta> Indexes(const std::string& schema, const std::string& table) override {
        RequireTable(schema, table);
        std::vector<TIndexMeta> out;
        for (auto& row : Query("select name, \"unique\" from pragma_index_list(?, ?) order by seq desc",
                               {table, SchemaOrMain(schema)})) {
            TIndexMeta idx;
            idx.Name = row[0].value_or("");
            idx.Unique = row[1].value_or("0") != "0";
            // The columns of each index come from a second query per index, in key order. An
            // expression column has no name and gives "".
            for (auto& col : Query("select name from pragma_index_info(?, ?) order by seqno", {idx.Name, SchemaOrMain(schema)}))
                idx.Columns.push_back(col[0].value_or(""));
            out.push_back(std::move(idx));
        }
        return out;
    }

    std::vector<std::string> PrimaryKey(const std::string& schema, const std::string& table) override {
        RequireTable(schema, table);
        std::vector<std::string> out;
        // Filtering on pk > 0 and ordering by pk gives the key columns in their key positions; a
        // table without a declared primary key gives an empty list.
        for (auto& row : Query("select name from pragma_table_info(?, ?) where pk > 0 order by pk",
                               {table, SchemaOrMain(schema)}))
            out.push_back(row[0].value_or(""));
        return out;
    }

private:
    // A blank schema means "main"; otherwise the given text is returned untrimmed.
    static std::string SchemaOrMain(const std::string& schema) { return Trim(schema).empty() ? "main" : schema; }
    static std::string Master(const std::string& schema) { return QuoteIdent(SchemaOrMain(schema)) + ".sqlite_master"; }

    void RequireTable(const std::string& schema, const std::string& table) {
        auto rows = Query("select 1 from " + Master(schema) + " where type in ('table','view') and name = ?", {table});
        if (rows.empty()) throw DatabaseError("no such table: " + table);
    }

    // sqlite3_exec's own message is freed, and the text comes from the connection through Fail
    // instead.
    void Exec(const char* sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            sqlite3_free(err);
            Fail(db_.get(), rc);
        }
    }

    // Binds every argument as text by position, so the shared name "p" plays no part, and reads
    // all rows into memory.
    std::vector<TRow> Query(const std::string& sql, const std::vector<std::string>& args) {
        auto stmt = Prepare(sql);
        std::vector<TDBParam> params;
        params.reserve(args.size());
        std::vector<const TDBParam*> ptrs;
        for (const auto& a : args) {
            params.emplace_back("p");
            params.back().SetAsString(a);
        }
        // The pointers are taken only after params is filled, so no later growth of the vector can
        // move the objects they point to.
        for (const auto& p : params) ptrs.push_back(&p);
        stmt->Execute(ptrs);
        std::vector<TRow> rows;
        TRow row;
        while (stmt->Fetch(row)) rows.push_back(row);
        return rows;
    }

    DbPtr db_;
};

}  // namespace

// Opens the file read-write, creating it when it is missing.
std::unique_ptr<TSession> OpenSqliteSession(const std::string& fileName, int busyTimeoutMs) {
    sqlite3* raw = nullptr;
    // SQLite's own per-call lock stays: the desktop program may reach one
    // connection from its window and from a worker thread.
    int rc = sqlite3_open_v2(fileName.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK) {
        // A handle may come back even on failure; DbPtr closes it when the throw leaves this
        // function.
        std::string msg = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        throw DatabaseError("Can not open the SQLite database \"" + fileName + "\": " + msg, "", rc);
    }
    // The busy time-out lets lock waits last up to busyTimeoutMs before SQLITE_BUSY. Extended
    // codes give Fail the sub-code that StopsWriting masks.
    sqlite3_busy_timeout(db.get(), busyTimeoutMs);
    sqlite3_extended_result_codes(db.get(), 1);
    return std::make_unique<SqliteSession>(std::move(db));
}

// Splits a declared type into its trimmed base name and up to two numbers in parentheses, with
// count telling how many were read. For example, "varchar(20)" gives varchar, 20, count 1;
// "decimal(10, 2)" gives 10, 2, count 2; "text" gives count 0. A missing ")" reads to the end, and
// case is left unchanged.
void ParseDeclaredType(const std::string& declared, std::string& name, int64_t& first, int64_t& second, int& count) {
    std::string t = Trim(declared);
    size_t open = t.find('(');
    name = Trim(t.substr(0, open));
    first = second = 0;
    count = 0;
    if (open == std::string::npos) return;
    size_t close = t.find(')', open);
    std::string inner = t.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    auto parts = Split(inner, ',');
    long long v = 0;
    if (!parts.empty() && TryStrToInt64(Trim(parts[0]), v)) first = v, count = 1;
    if (parts.size() > 1 && TryStrToInt64(Trim(parts[1]), v)) second = v, count = 2;
}

}  // namespace lw::dbi
