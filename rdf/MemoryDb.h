// A move-only wrapper of one in-memory SQLite database and of its prepared
// statements. Every failure raises DatabaseError with SQLite's own message
// (native code = SQLite's result code). Texts bound with Bind are copied
// unless BindStatic is used, whose text must outlive the next Step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace lw {

class TMemoryStatement {
public:
    TMemoryStatement() = default;
    TMemoryStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~TMemoryStatement();
    TMemoryStatement(TMemoryStatement&& other) noexcept;
    TMemoryStatement& operator=(TMemoryStatement&& other) noexcept;
    TMemoryStatement(const TMemoryStatement&) = delete;
    TMemoryStatement& operator=(const TMemoryStatement&) = delete;

    bool IsPrepared() const { return stmt_ != nullptr; }
    // Parameters count from 1.
    void Bind(int index, std::string_view text);
    void BindStatic(int index, std::string_view text);
    void BindInt(int index, int64_t value);
    void BindNull(int index);
    // Runs one step: true when a row is current afterwards.
    bool Step();
    // Steps until done (for statements without rows).
    void Execute();
    // Makes the statement ready to run again; bindings stay.
    void Reset();
    void ClearBindings();
    // Frees the statement.
    void Finalize();

    int ColumnCount() const;
    std::string ColumnName(int index) const;
    // The text of a column of the current row ("" for NULL); valid until the next Step.
    std::string_view ColumnText(int index) const;
    bool ColumnIsNull(int index) const;
    int64_t ColumnInt(int index) const;

private:
    void Check(int rc) const;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

class TMemoryDatabase {
public:
    // Opens a private in-memory database tuned for bulk loads.
    TMemoryDatabase();
    // Opens a private database in a new temporary file instead, for data too
    // large for memory: in $XDG_CACHE_HOME/loamwick (default
    // ~/.cache/loamwick), else in $TMPDIR (default /tmp). The file's name is
    // removed as soon as it is open, so nothing stays behind, even after a
    // crash; its space returns when the database closes. A bounded page
    // cache keeps the memory small. Raises IoError when no folder takes it.
    static TMemoryDatabase OpenTemporaryFile();
    ~TMemoryDatabase();
    TMemoryDatabase(TMemoryDatabase&& other) noexcept;
    TMemoryDatabase& operator=(TMemoryDatabase&& other) noexcept;
    TMemoryDatabase(const TMemoryDatabase&) = delete;
    TMemoryDatabase& operator=(const TMemoryDatabase&) = delete;

    void Exec(const std::string& sql);
    TMemoryStatement Prepare(const std::string& sql);
    // The first column of the first row as an integer (0 without a row).
    int64_t QueryInt(const std::string& sql);
    bool InTransaction() const;
    sqlite3* Handle() const { return db_; }
    // The temporary file the database lives in (already removed from its
    // folder); empty for a database in memory.
    const std::string& FileName() const { return fileName_; }

private:
    struct FileTag {};
    TMemoryDatabase(FileTag, const std::string& fileName);

    sqlite3* db_ = nullptr;
    std::string fileName_;
};

// Begins a transaction unless one is open; commits on Commit, rolls back
// when destroyed uncommitted.
class TMemoryTransaction {
public:
    explicit TMemoryTransaction(TMemoryDatabase& db);
    ~TMemoryTransaction();
    TMemoryTransaction(const TMemoryTransaction&) = delete;
    TMemoryTransaction& operator=(const TMemoryTransaction&) = delete;
    void Commit();

private:
    TMemoryDatabase& db_;
    bool owns_ = false;
};

}  // namespace lw
