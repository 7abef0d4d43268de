// The write executor of PostgreSQL through libpq: rows are converted as
// every executor converts them (BindFieldValue) and sent in batches, each
// batch in a transaction of its own, so that the committed count is always
// the number of rows in the table.
//   "copy"     ("Append", "Replace"): one COPY ... FROM STDIN per batch,
//              its text sent while the batch fills.
//   "pipeline" ("Update", "Upsert"): the prepared statement once per row,
//              all rows of a batch in one round trip.
//   "Upsert" on a key no unique index holds alone: each batch is copied
//              into a temporary table and merged by one MERGE, the last
//              row of a key winning as it would row by row.
// A COPY batch the server refuses for a row's sake (a value it cannot read,
// a constraint) is copied again in slices inside savepoints; the server
// names the line it refused, so the rows before it go in as they are and
// the slices grow again after a refused row. Other refused batches (and a
// refusal that names no line) run again statement by statement inside
// savepoints. The refused rows become rejected rows (the bad-row file) and
// their neighbours are written, until they use up the error budget
// (SetErrorAllowance): the rows after the one that did are not written. Any other failure (the connection is lost, a wait for a lock
// outlasted the lock time-out) breaks the executor: the batch is rolled
// back and the error says how many rows were committed before it.
// "Upsert" runs INSERT ... ON CONFLICT when a unique index holds the key
// alone, MERGE otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/BulkLoad.h"
#include "db/DBHelper.h"
#include "db/DBParam.h"
#include "dbwrite/DBWriteExecutor.h"

namespace lw {

class TDBConnection;

class TPgBatchExecutor : public TDBWriteExecutor {
public:
    // Rows and bytes of text after which a COPY batch is committed.
    static constexpr size_t kCopyRows = 50000;
    static constexpr size_t kCopyBytes = 8 << 20;
    // Bytes of COPY text sent at a time while a COPY batch fills: the server
    // reads them while the next rows are converted.
    static constexpr size_t kCopySendBytes = 128 << 10;
    // Rows of one pipelined batch.
    static constexpr size_t kStatementRows = 1000;

    // Rows of a batch merged from a temporary table.
    static constexpr size_t kStagedRows = 10000;
    // Rows of the first slice when a refused COPY batch is copied again.
    static constexpr size_t kFirstSliceRows = 64;

    explicit TPgBatchExecutor(bool useCopy) : copy_(useCopy) {}

    void Prepare() override;
    void Finish() override;
    void ExecuteRow(int64_t row) override;
    void SetValue(int64_t row, int column, const std::string& text) override;

    std::vector<TRejectedRow> TakeRejectedRows() override;
    bool Broken() const override { return broken_; }
    void SetErrorAllowance(int64_t rows) override { allowance_ = rows; }
    int64_t CommittedRows() const override { return committed_; }

    // The statement run once per row (the INSERT that isolates refused rows
    // of a COPY batch), for tests.
    const std::string& RowSql() const { return rowSql_; }

    // True for the failures that belong to one row: SQLSTATE classes 22
    // (data exception) and 23 (integrity constraint), and 54000 (a value
    // beyond a limit of the server).
    static bool IsRowError(const DatabaseError& e);
    // A field of this type is sent as its source text, unchanged (apart
    // from the texts that mean NULL): the same text BindFieldValue and
    // ServerText would make of it, without their work.
    static bool SendsTextAsIs(TFieldType type);

private:
    // One field of a row of the batch: its source text and the text sent
    // for it, both as places in batchText_ (the same place when the field
    // sends its source text as it is).
    struct TCell {
        size_t SourceAt = 0, SourceSize = 0;
        size_t ValueAt = 0, ValueSize = 0;
        bool Null = false;
    };

    size_t PendingRows() const { return rowNumbers_.size(); }
    std::string_view Text(size_t at, size_t size) const { return std::string_view(batchText_).substr(at, size); }
    std::vector<std::string> SourceTexts(size_t row) const;
    void Flush();
    // Sends the COPY text made so far, opening the batch's COPY first.
    void SendCopyData();
    void ClearBatch();
    // Runs rowSql_ for the pending rows [from, to) not rejected yet, inside
    // the open transaction, isolating the refused ones; the rows written.
    size_t RunIsolating(size_t from, size_t to);
    // Copies the pending rows again inside the open transaction, in slices,
    // isolating the refused ones by the line the server names; the rows
    // written.
    size_t CopyIsolating();
    // The COPY text of the pending rows [start, end) not rejected yet, and
    // the row of each of its lines.
    std::string CopyText(size_t start, size_t end, std::vector<size_t>& lines) const;
    // Sends the pending rows' COPY text and runs the batch's statements
    // after it; raises the server's error.
    void FinishCopy();
    void Reject(size_t index, const DatabaseError& error);
    // Without a unique index on the key: MERGE from a temporary table.
    void PrepareStage();
    // Runs rowSql_ for the rows order[start, end).
    std::optional<DatabaseError> RunSlice(const std::vector<size_t>& order, size_t start, size_t end, size_t& failed);
    [[noreturn]] void Fail(const DatabaseError& e);
    std::string UpsertSql();
    std::string FailureText(const DatabaseError& e) const;

    bool copy_;
    bool staged_ = false;  // "Upsert" through the temporary table
    std::string mergeSql_;  // the MERGE of a staged batch
    int64_t allowance_ = -1;
    bool budgetSpent_ = false;
    TDBConnection* connection_ = nullptr;
    TPostgresDBHelper helper_;
    std::string copySql_;
    std::string rowSql_;
    std::vector<size_t> placeholderColumns_;  // the field of each placeholder of rowSql_
    std::vector<TDBParam> params_;
    std::vector<TFieldType> types_;
    std::vector<char> asIs_;       // per field: SendsTextAsIs
    std::vector<char> hasNullIf_;  // per field: a NULLIF text is set
    // The batch in progress: every text of its rows back to back, the cells
    // of each row (field order), and each row's number (from 1).
    std::string batchText_;
    std::vector<TCell> cells_;
    std::vector<int64_t> rowNumbers_;
    std::vector<TCell> current_;  // the row being set, its texts already in batchText_
    std::string copyData_;        // COPY text not sent yet
    bool copyOpen_ = false;       // the batch's transaction and COPY are open
    std::vector<TRejectedRow> rejected_;
    std::vector<char> rejectedInBatch_;  // per pending row: rejected
    int64_t committed_ = 0;
    bool broken_ = false;
};

}  // namespace lw
