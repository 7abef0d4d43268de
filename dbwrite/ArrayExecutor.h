// The write executor of ODBC destinations ("array"): each row's values are
// bound as the one-by-one executor binds them, then kept in a parameter
// array, and a batch of rows runs in one execution of the prepared
// statement (column-wise ODBC parameter arrays).
//
// A batch runs inside a savepoint. When the database refuses a row of it,
// the savepoint is rolled back and the batch runs again in slices (cut at the
// row the driver names, else halved) until the refused row runs alone: it
// becomes a rejected row (the bad-row file) with the database's message, and
// its neighbours are written. Failures that stop the run (a lost connection,
// a transaction the database rolled back) undo the open transaction.
//
// A driver that takes parameter arrays but runs them one row at a time (see
// TOdbcRowsForm) gets the rows of an "Append" or "Replace" batch as one
// multi-row INSERT instead, bound from the same arrays. A refused statement
// is undone and its rows run again as an array, which names the refused
// row, as above (without the batch savepoint, see SetBatchSavepoint: in
// halves, as smaller INSERTs, until the refused row runs alone).
//
// Commits keep the one-by-one rhythm: a batch never reaches past the next
// commit point, and the transaction is committed after every
// GetCommitCount()-th written row, so the rows counted as committed are the
// rows the table holds. When the rows refused in a batch use up the error
// budget (SetErrorAllowance), the rows after the last of them are not
// written, as the one-by-one executor would not have reached them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/ParamArray.h"
#include "dbwrite/DBWriteExecutor.h"

namespace lw {

class DatabaseError;

class TArrayExecutor : public TOneByOneExecutor {
public:
    // Rows of one batch when nothing else limits it.
    static constexpr size_t kDefaultArrayRows = 1000;
    // A batch is sent once its rows take this many bytes bound as arrays.
    static constexpr size_t kMaxBatchBytes = 16 << 20;
    // The longest text of a multi-row INSERT (SQLite's own limit is
    // 1,000,000 bytes).
    static constexpr size_t kMaxStatementBytes = 512 << 10;

    explicit TArrayExecutor(size_t arrayRows = kDefaultArrayRows) : arrayRows_(arrayRows < 1 ? 1 : arrayRows) {}

    void Prepare() override;
    void Finish() override;
    void ExecuteRow(int64_t row) override;
    void SetValue(int64_t row, int column, const std::string& text) override;
    void SetNull(int column) override;
    std::vector<TRejectedRow> TakeRejectedRows() override;
    void SetErrorAllowance(int64_t rows) override { allowance_ = rows; }
    void Flush() override;

    // Off for a driver that wraps every statement in a savepoint of its own,
    // which a savepoint of ours would clash with (PostgreSQL's ODBC driver
    // releases ours with its own): the database then undoes a refused
    // statement alone, so multi-row INSERTs need no batch savepoint, and
    // parameter arrays, which may have run rows before the refused one, run
    // one row at a time.
    void SetBatchSavepoint(bool on) { batchSavepoint_ = on; }

    size_t ArrayRows() const { return arrayRows_; }
    // Executions of the row statement since Prepare (one per batch when no
    // row is refused).
    int64_t Executions() const { return executions_; }
    // Rows a multi-row INSERT carries; 0 when batches go as parameter arrays.
    size_t StatementRows() const { return statementRows_; }

private:
    // The rows a batch may still take before the next commit point.
    size_t Room() const;
    // Runs the pending rows, isolating refused ones; returns the rows written.
    size_t RunIsolating();
    // Chooses between parameter arrays and multi-row INSERTs (the
    // environment variable LOAMWICK_ODBC_ROWS_FORM, "arrays" or "insert",
    // overrides the driver's choice, to compare).
    void ChooseRowsForm();
    // The multi-row INSERT of rows rows, prepared once: the full batch's
    // and the last other count's are kept.
    TDBQuery& RowsQuery(size_t rows);
    void Reject(size_t index, const DatabaseError& error, size_t writtenBefore);
    void Control(const std::string& sql);
    void ClearPending();

    size_t arrayRows_;
    TParamArray array_;
    // The source texts of the pending rows, one after another, column by column.
    std::string sourceData_;
    std::vector<size_t> sourceEnds_;
    std::vector<std::string> currentSource_;
    std::vector<int64_t> rowNumbers_;   // 1-based, as Write counted them
    std::vector<std::string> dateLogs_;  // of pending rows while few rows are written
    std::vector<TRejectedRow> rejected_;
    int64_t allowance_ = -1;
    bool budgetSpent_ = false;
    int64_t executions_ = 0;
    std::string savepointSql_;
    std::unique_ptr<TDBQuery> control_;
    bool batchSavepoint_ = true;
    size_t statementRows_ = 0;
    std::unique_ptr<TDBQuery> fullRows_, otherRows_;
    size_t otherCount_ = 0;
};

}  // namespace lw
