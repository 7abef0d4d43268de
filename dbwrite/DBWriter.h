// The database writers: the row sinks that put converted rows into a table.
// TDBWriter knows the destination table structure and owns the statement
// builder; TUniDBWriter works on a connection of the data-access layer and
// hands the row work to a write executor; one subclass per database type
// (TDB2Writer, TSqliteWriter, TPostgresWriter) is registered as type +
// "Writer" and chooses its executor.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dbwrite/SqlCreator.h"
#include "engine/DataWriter.h"

namespace lw {

class TDBConnection;
class TDBQuery;
class TDBWriteExecutor;

class TDBWriter : public TDataWriter {
    LW_CLASS(TDBWriter)
public:
    TDBWriter();
    ~TDBWriter() override;

    // Binds the structure (not owned) and the builder to it.
    virtual void SetTableStruct(TTableStruct* structure);
    TTableStruct* TableStruct() const { return table_; }
    TSqlCreator& SqlCreator() const { return *creator_; }
    // Puts the writer on the destination connection (not owned).
    virtual void SetConnection(TDBConnection* /*connection*/) {}

    // The structure's selected fields.
    const std::vector<std::string>& FieldNames() const override;
    bool NeedInitBySourceTableStruct() const override { return false; }
    // Some date format is "auto detect".
    bool NeedReadSourceSample() const override;
    // Replaces every "auto detect" date format by the one found in the sample.
    void ReadSourceSample(const TSampleRows& rows) override;

protected:
    TTableStruct* table_ = nullptr;
    std::unique_ptr<TSqlCreator> creator_;
};

class TUniDBWriter : public TDBWriter {
    LW_CLASS(TUniDBWriter)
public:
    TUniDBWriter();
    // Rows written by an executor that was never finished (the item ended
    // with an exception) are committed here, so what was counted as written
    // stays written.
    ~TUniDBWriter() override;

    void SetConnection(TDBConnection* connection) override;
    TDBConnection* Connection() const;

    // Creates and prepares the executor. "Replace" (and every load type when
    // the structure asks for an atomic run) opens one unit of work for the
    // whole run and empties the table inside it, so that the old rows stay
    // until the new ones are complete. "Replace" and "Upsert" first take the
    // table's write lock, which serialises such runs on one table (see
    // TakeWriteLock). Raises "FieldNames is not init." without fields.
    void BeforeWork() override;
    // Finishes the executor (commit; the unit of work's commit for an
    // all-or-nothing run) and releases the write lock.
    void AfterWork() override;
    bool AllOrNothing() const override { return allOrNothing_; }
    // Rolls the unit of work back and releases the write lock.
    void AbandonWork() override;
    bool RolledBack() const override { return rolledBack_; }
    // "Update": the executor's matched and unmatched rows. "Upsert": the rows
    // the table gained since BeforeWork (counted by the database; the write
    // lock keeps other upserting runs out) are inserted, the others updated.
    std::optional<TWriteCounts> WriteCounts() override;
    void SetValue(int index, const std::string& text) override;
    void SetNull(int index) override;
    // Executes the row; the row number counts the rows written successfully.
    void Write() override;
    // Each child column goes into the table <table>_<field> (subject, value,
    // position), created when missing, in the transaction of the rows:
    // "Replace" empties it first (once per run), "Update" and "Upsert"
    // replace the values of each written subject, "Append" adds. SQLite and
    // PostgreSQL only.
    void WriteChildRows(TDataReader& reader) override;
    // "To Table: " + the qualified table name.
    std::string WriterDesc() const override;

    std::vector<TRejectedRow> TakeRejectedRows() override;
    void SetErrorAllowance(int64_t rows) override;
    void FlushRows() override;
    bool Broken() const override;
    // For an all-or-nothing run: 0 until its unit of work is committed.
    int64_t CommittedRows() const override;

    // The number of rows written since BeforeWork.
    int64_t RowNumber() const { return rowNumber_; }
    const std::string& ExecutorName() const { return executorName_; }
    TDBWriteExecutor* Executor() const { return executor_.get(); }

protected:
    // Sets the executor name: "array" on an ODBC connection (unless it is
    // to run one row per execution, see OdbcArrayRows), else "one_by_one".
    virtual void ChooseExecutor();
    void SetExecutorName(std::string name) { executorName_ = std::move(name); }
    // The executor of the chosen name, not yet prepared.
    virtual std::unique_ptr<TDBWriteExecutor> CreateExecutor();
    virtual void BeforeClearTable() {}
    virtual void AfterClearTable() {}
    virtual void AfterFinish() {}
    // Whether a row the database rejects must be undone on its own with a
    // savepoint because the database would otherwise abort the whole
    // transaction. DB2 and SQLite undo only the failed statement.
    virtual bool NeedsRowSavepoint() const { return true; }
    // Whether the driver wraps every statement in a savepoint of its own, so
    // that the array executor must not set its batch savepoint.
    virtual bool DriverSavepoints() const { return false; }

    // Commits what an unfinished executor wrote, logging (not raising) a
    // failure; an all-or-nothing run's rows are rolled back instead.
    void FinishLeftover() noexcept;

private:
    // Empties the table: inside a unit of work with "delete from" (a
    // truncate could not be taken back everywhere), else truncate, falling
    // back to delete.
    void ClearTable();
    // Takes back the unit of work (logging what the table keeps) and
    // releases the write lock; never raises.
    void RollBackRun() noexcept;
    // A lock that only one "Replace" or "Upsert" run of a table holds at a
    // time, held until the run ends: on PostgreSQL a session-level advisory
    // lock keyed on the table (waiting up to the connection's lock time-out),
    // on SQLite the file's write lock that every write transaction takes
    // (BEGIN IMMEDIATE, waiting up to the busy time-out). Raises, naming the
    // lock and who holds it, when the wait ends without it.
    void TakeWriteLock();
    void ReleaseWriteLock() noexcept;
    // The text saying which lock a failed wait was for and who holds it.
    std::string LockHolderText(const std::exception& e);
    // Prepares the row statement once, so that a statement the table cannot
    // take (a column it lacks) fails before "Replace" empties the table.
    void CheckWriteStatement();

    std::unique_ptr<TDBQuery> query_;
    std::unique_ptr<TDBWriteExecutor> executor_;
    std::string executorName_;
    int64_t rowNumber_ = 0;
    bool allOrNothing_ = false;
    bool rolledBack_ = false;
    bool advisoryLock_ = false;  // the PostgreSQL write lock is held
    int64_t rowsBefore_ = -1;    // "Upsert": the table's rows at BeforeWork
    int64_t TableRows();
    std::string lockKey_;        // its two keys, "class, object"
    std::set<std::string> clearedChildTables_;  // "Replace": emptied in this run
};

// Rows per execution of a writer's statement through ODBC: 1000, or the
// environment variable LOAMWICK_ODBC_ARRAY_ROWS (1 runs every row on its
// own, to compare).
size_t OdbcArrayRows();

// DB2 wants a type for a parameter marker in the "Upsert" MERGE's VALUES row:
// a field the session gives no database type takes its column's declared
// type from the catalogue, so the marker still gets its CAST.
class TDB2Writer : public TUniDBWriter {
    LW_CLASS(TDB2Writer)
protected:
    bool NeedsRowSavepoint() const override { return false; }
    void BeforeClearTable() override;
    void FillMissingColumnTypes();
};

// On a database file reached through the native library, the import runs
// with write-ahead logging and synchronous=NORMAL: a commit then appends to
// the log without waiting for the disk, and a program that is killed still
// leaves a consistent file holding every committed row (only a power loss
// may take back the last commits). The file's own journal mode and the
// connection's synchronous setting come back when the import ends.
class TSqliteWriter : public TUniDBWriter {
    LW_CLASS(TSqliteWriter)
public:
    ~TSqliteWriter() override;

protected:
    bool NeedsRowSavepoint() const override { return false; }
    void BeforeClearTable() override;
    void AfterFinish() override;

private:
    void RestoreJournal() noexcept;

    std::string savedJournalMode_;
    std::string savedSynchronous_;
};

// PostgreSQL through libpq: "Append" and "Replace" through COPY, "Update"
// and "Upsert" through pipelined batches (see TPgBatchExecutor). Through
// ODBC "Append" and "Replace" go in batches (multi-row INSERTs, see
// TArrayExecutor) and "Update" and "Upsert" row by row; the driver undoes
// each refused statement alone.
class TPostgresWriter : public TUniDBWriter {
    LW_CLASS(TPostgresWriter)
protected:
    void ChooseExecutor() override;
    std::unique_ptr<TDBWriteExecutor> CreateExecutor() override;
    // Through ODBC the driver undoes a refused statement by itself (its own
    // savepoint around each one); savepoints of the writer would clash with it.
    bool NeedsRowSavepoint() const override;
    bool DriverSavepoints() const override { return !NeedsRowSavepoint(); }
};

}  // namespace lw
