#include "dbwrite/ArrayExecutor.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/Error.h"
#include "base/Log.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"
#include "db/DBHelper.h"
#include "db/DBQuery.h"
#include "dbwrite/RowIsolation.h"
#include "dbwrite/SqlCreator.h"

namespace lw {

namespace {
constexpr const char* kSavepointName = "lw_batch";
constexpr const char* kArrayRelease = "RELEASE SAVEPOINT lw_batch";
constexpr const char* kArrayRollbackTo = "ROLLBACK TO SAVEPOINT lw_batch";
// Rows written before a refused one below which its date values are logged.
constexpr int64_t kDateLogRows = 20;
}  // namespace

void TArrayExecutor::Prepare() {
    TOneByOneExecutor::Prepare();
    if (!useTransaction_) {
        // A refused batch is undone to its savepoint: arrays need a transaction.
        Abandon();
        throw DatabaseError("The row statement cannot run as a parameter array without a transaction: " +
                            query_->SQL());
    }
    if (!prepared_) {
        // Large-object fields: an array binds them as it binds texts, in one
        // prepared statement.
        try {
            query_->Prepare();
        } catch (const std::exception& e) {
            Abandon();
            ThrowWithStatement(query_->SQL(), e);
        }
        prepared_ = true;
    }
    std::vector<const TDBParam*> params(params_.begin(), params_.end());
    array_.Reset(std::move(params));
    currentSource_.assign(fieldNames_.size(), std::string());
    ClearPending();
    rejected_.clear();
    allowance_ = -1;
    budgetSpent_ = false;
    executions_ = 0;
    savepointSql_ = helper_->GetSavepointSql(kSavepointName);
    control_ = std::make_unique<TDBQuery>(query_->Connection());
    ChooseRowsForm();
}

void TArrayExecutor::ChooseRowsForm() {
    statementRows_ = 0;
    fullRows_.reset();
    otherRows_.reset();
    otherCount_ = 0;
    if (!creator_->WritesByInsert() || params_.empty()) return;
    TOdbcRowsForm form = OdbcRowsFormOf(query_->Connection()->OdbcDriverName());
    if (const char* forced = std::getenv("LOAMWICK_ODBC_ROWS_FORM")) {
        const std::string name = LowerCase(Trim(forced));
        if (name == "arrays") form.MultiRowInsert = false;
        if (name == "insert") form.MultiRowInsert = true;
    }
    if (!form.MultiRowInsert) return;
    const size_t maxParams = form.MaxParams ? form.MaxParams : 32766;
    const size_t rowBytes = creator_->GetMultiRowInsertSql(2).size() - creator_->GetMultiRowInsertSql(1).size();
    const size_t rows = std::min({arrayRows_, maxParams / params_.size(), kMaxStatementBytes / std::max<size_t>(rowBytes, 1)});
    if (rows >= 2) statementRows_ = rows;
    TLog::Global().Debug("Rows go to " + creator_->GetTableName() + " " +
                         (statementRows_ ? "as INSERTs of " + std::to_string(statementRows_) + " rows."
                                         : std::string("as parameter arrays.")));
}

void TArrayExecutor::SetValue(int64_t row, int column, const std::string& text) {
    TOneByOneExecutor::SetValue(row, column, text);
    currentSource_[column] = text;
}

void TArrayExecutor::SetNull(int column) {
    TOneByOneExecutor::SetNull(column);
    currentSource_[column].clear();
}

size_t TArrayExecutor::Room() const {
    const auto sinceCommit = static_cast<size_t>(writtenRows_ - committedRows_);
    const size_t toCommit = static_cast<size_t>(commitCount_) > sinceCommit ? commitCount_ - sinceCommit : 1;
    return std::min(statementRows_ ? statementRows_ : arrayRows_, toCommit);
}

void TArrayExecutor::ExecuteRow(int64_t row) {
    currentRow_ = row;
    if (!active_) throw DatabaseError("The table writer can take no more rows: its batch failed.");
    if (budgetSpent_) {
        // The converter stops at the refused row that used up the budget.
        dateLog_.clear();
        return;
    }
    if (!array_.Append()) {
        // A value of another kind than its column holds in this batch (a
        // whole number among fractions): the batch so far runs first.
        Flush();
        if (budgetSpent_ || !array_.Append()) {
            dateLog_.clear();
            return;
        }
    }
    for (const auto& text : currentSource_) {
        sourceData_ += text;
        sourceEnds_.push_back(sourceData_.size());
    }
    rowNumbers_.push_back(row + 1);
    if (writtenRows_ + static_cast<int64_t>(dateLogs_.size()) <= kDateLogRows) dateLogs_.push_back(dateLog_);
    dateLog_.clear();
    if (array_.Rows() >= Room() || array_.BoundBytes() >= kMaxBatchBytes) Flush();
}

void TArrayExecutor::Flush() {
    if (array_.Rows() == 0 || !active_) return;
    size_t written = 0;
    try {
        written = RunIsolating();
    } catch (const std::exception& e) {
        // The batch's rows and those since the last commit are lost: nothing
        // after them may be written.
        ClearPending();
        Abandon();
        ThrowWithStatement(query_->SQL(), e, true);
    }
    ClearPending();
    writtenRows_ += static_cast<int64_t>(written);
    if (writtenRows_ - committedRows_ >= commitCount_) CommitAndBegin();
}

void TArrayExecutor::Finish() {
    if (active_) Flush();
    fullRows_.reset();
    otherRows_.reset();
    TOneByOneExecutor::Finish();
}

std::vector<TRejectedRow> TArrayExecutor::TakeRejectedRows() { return std::exchange(rejected_, {}); }

void TArrayExecutor::Control(const std::string& sql) {
    control_->SetSQL(sql);
    control_->Execute();
}

TDBQuery& TArrayExecutor::RowsQuery(size_t rows) {
    const bool full = rows == statementRows_;
    std::unique_ptr<TDBQuery>& query = full ? fullRows_ : otherRows_;
    if (!query || (!full && otherCount_ != rows)) {
        query = std::make_unique<TDBQuery>(query_->Connection());
        query->SetSQL(creator_->GetMultiRowInsertSql(rows));
        query->Prepare();
        if (!full) otherCount_ = rows;
    }
    return *query;
}

size_t TArrayExecutor::RunIsolating() {
    // Each pass runs its rows behind the savepoint: as one multi-row INSERT
    // when batches go that way, else as a parameter array, which names the
    // row the driver refused. A refused INSERT does not name its row: the
    // same rows run again as an array at once.
    const size_t rows = array_.Rows();
    size_t written = 0;  // by the passes so far
    TRowIsolation isolation;
    // Without the savepoint only a refused statement is undone, and an array
    // may have run some of its rows before the refused one.
    if (!batchSavepoint_ && !statementRows_) isolation.MaxPassRows = 1;
    isolation.RunPass = [&](size_t start, size_t end) -> std::optional<TRefusedPass> {
        const size_t count = end - start;
        bool insert = statementRows_ && count > 1;
        for (;;) {
            if (batchSavepoint_) Control(savepointSql_);
            int64_t failedAt = -1;
            try {
                ++executions_;
                if (insert)
                    RowsQuery(count).ExecuteRowsAsOne(array_, start, count);
                else
                    query_->ExecuteArray(array_, start, count, failedAt);
            } catch (const DatabaseError& e) {
                if (e.StopsRun) throw;
                if (batchSavepoint_) {
                    Control(kArrayRollbackTo);
                    Control(kArrayRelease);
                    if (insert) {
                        insert = false;
                        continue;
                    }
                }
                TRefusedPass refused{e};
                if (failedAt >= 0) refused.At = static_cast<size_t>(failedAt);
                return refused;
            }
            if (batchSavepoint_) Control(kArrayRelease);
            if (countMatches_) {
                // The rows an array changed in all; a key matches one row at most.
                const int64_t changed = std::min<int64_t>(query_->RowsAffected(), static_cast<int64_t>(count));
                updatedRows_ += std::max<int64_t>(0, changed);
                notMatchedRows_ += static_cast<int64_t>(count) - std::max<int64_t>(0, changed);
            }
            written += count;
            return std::nullopt;
        }
    };
    isolation.Refuse = [&](size_t row, const DatabaseError& error) {
        Reject(row, error, static_cast<size_t>(writtenRows_) + written);
        if (budgetSpent_ && row + 1 < rows)
            TLog::Global().Debug("The error budget is used up: " + std::to_string(rows - row - 1) +
                                 " rows after the refused one are not written.");
        return budgetSpent_;
    };
    return IsolateRefusedRows(rows, isolation);
}

void TArrayExecutor::Reject(size_t index, const DatabaseError& error, size_t writtenBefore) {
    const size_t columns = currentSource_.size();
    TRejectedRow row;
    row.Row = rowNumbers_[index];
    row.Values.reserve(columns);
    for (size_t c = 0; c < columns; ++c) {
        const size_t at = index * columns + c;
        const size_t from = at ? sourceEnds_[at - 1] : 0;
        row.Values.push_back(sourceData_.substr(from, sourceEnds_[at] - from));
    }
    row.Statement = query_->SQL();
    row.Message = error.what();
    row.SqlState = error.SqlState;
    if (static_cast<int64_t>(writtenBefore) <= kDateLogRows && index < dateLogs_.size() && !dateLogs_[index].empty())
        TLog::Global().Error("In TUniDBWriter.Write, All Date: " + dateLogs_[index]);
    rejected_.push_back(std::move(row));
    if (allowance_ >= 0 && --allowance_ < 0) budgetSpent_ = true;
}

void TArrayExecutor::ClearPending() {
    array_.Clear();
    sourceData_.clear();
    sourceEnds_.clear();
    rowNumbers_.clear();
    dateLogs_.clear();
}

}  // namespace lw
