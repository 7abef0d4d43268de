#include "dbwrite/PgBatchExecutor.h"

#include <algorithm>
#include <regex>
#include <utility>

#include "base/Error.h"
#include "base/Log.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"
#include "db/DBMetaData.h"
#include "db/DBQuery.h"
#include "db/SqlParams.h"
#include "db/SqlState.h"
#include "dbwrite/RowIsolation.h"
#include "dbwrite/SqlCreator.h"
#include "values/NullText.h"

namespace lw {

namespace {
constexpr const char* kSavepoint = "SAVEPOINT lw_batch";
constexpr const char* kRelease = "RELEASE SAVEPOINT lw_batch";
constexpr const char* kRollbackTo = "ROLLBACK TO SAVEPOINT lw_batch";
constexpr const char* kStageTable = "pg_temp.lw_stage";
constexpr const char* kStageRowColumn = "lw_stage_row";

// The line of its input a refused COPY names ("CONTEXT:  COPY t, line 7"),
// 0 when it names none.
size_t CopyLine(const std::string& message) {
    static const std::regex kLine("COPY [^\n]*?, line ([0-9]+)");
    std::smatch m;
    if (!std::regex_search(message, m, kLine)) return 0;
    long long n = 0;
    return TryStrToInt64(m[1].str(), n) && n > 0 ? static_cast<size_t>(n) : 0;
}

// The reason of a refused row without the context of a COPY (the batch's
// statement and the line of a slice, which mean nothing to the user): the
// same reason the row's own statement gets.
std::string CopyRowMessage(const std::string& message) {
    static const std::regex kContext("\nCONTEXT: +COPY [^\n]*");
    return std::regex_replace(message, kContext, "", std::regex_constants::format_first_only);
}
}  // namespace

bool TPgBatchExecutor::IsRowError(const DatabaseError& e) {
    return RefusesRow(SqlErrorKind(e.SqlState));
}

void TPgBatchExecutor::Prepare() {
    connection_ = query_->Connection();
    if (!connection_ || !HasBulkLoad(*connection_))
        throw DatabaseError("The batch writer needs a PostgreSQL connection through libpq.");
    if (connection_->InTransaction()) connection_->Rollback();
    staged_ = false;
    budgetSpent_ = false;
    TTableStruct& table = *creator_->TableStruct();
    std::string write = creator_->GetWriteSql();  // prepares the creator; raises for a missing update key
    if (copy_) {
        copySql_ = helper_.GetCopySql(table.Schema, table.Table, fieldNames_);
        rowSql_ = creator_->GetInsertSql();
    } else {
        rowSql_ = LowerCase(table.LoadType) == "upsert" ? UpsertSql() : write;
        if (staged_) PrepareStage();
    }
    placeholderColumns_.clear();
    const auto& names = creator_->ParamNames();
    for (const auto& name : ParseSqlParams(rowSql_).Names) {
        size_t column = names.size();
        for (size_t i = 0; i < names.size(); ++i)
            if (SameText(names[i], name)) column = i;
        if (column == names.size()) throw Error("The statement names an unknown parameter: " + name);
        placeholderColumns_.push_back(column);
    }
    params_.clear();
    types_.clear();
    asIs_.clear();
    hasNullIf_.clear();
    for (int i = 0; i < static_cast<int>(fieldNames_.size()); ++i) {
        params_.emplace_back(creator_->GetParamName(i));
        types_.push_back(creator_->GetFieldType(i));
        asIs_.push_back(SendsTextAsIs(types_.back()));
        hasNullIf_.push_back(table.NullIfs.IndexOfName(fieldNames_[i]) >= 0);
    }
    current_.assign(fieldNames_.size(), TCell());
    ClearBatch();
    copyOpen_ = false;
    rejected_.clear();
    committed_ = 0;
    countMatches_ = !copy_ && LowerCase(table.LoadType) == "update";
    updatedRows_ = notMatchedRows_ = 0;
    broken_ = false;
    active_ = true;
}

std::string TPgBatchExecutor::UpsertSql() {
    TTableStruct& table = *creator_->TableStruct();
    TDBMetaData meta(*connection_);
    for (const auto& index : meta.GetIndexes(table.Schema, table.Table))
        if (index.Unique && index.Columns.size() == 1 && SameText(index.Columns[0], table.UpdateKey))
            return creator_->GetUpsertSql();
    // No unique index on the key alone: MERGE, its values cast to the
    // column types because a VALUES list gives them none (the statement of
    // a row; a batch merges from a temporary table).
    staged_ = true;
    std::vector<std::string> types;
    TDBQuery q(connection_);
    q.SetSQL("select pg_catalog.format_type(a.atttypid, a.atttypmod) from pg_catalog.pg_attribute a "
             "where a.attrelid = to_regclass(:rel) and a.attname = :col and not a.attisdropped");
    q.ParamByName("rel").SetAsString(helper_.GetQualifiedName(table.Schema, table.Table));
    for (const auto& field : fieldNames_) {
        q.ParamByName("col").SetAsString(field);
        q.Open();
        types.push_back(q.Eof() ? std::string() : q.Field(0).AsString());
        q.Close();
    }
    return helper_.GetMergeSql(table.Schema, table.Table, creator_->ValueExpressions(), fieldNames_, types,
                               table.UpdateKey);
}

void TPgBatchExecutor::PrepareStage() {
    TTableStruct& table = *creator_->TableStruct();
    const std::string target = helper_.GetQualifiedName(table.Schema, table.Table);
    std::vector<std::string> fields, sources, assignments;
    std::string key;
    for (const auto& field : fieldNames_) {
        fields.push_back(helper_.QuoteName(field));
        sources.push_back("src." + fields.back());
        if (SameText(field, table.UpdateKey))
            key = fields.back();
        else
            assignments.push_back(fields.back() + "=src." + fields.back());
    }
    if (key.empty()) throw Error("The update key " + table.UpdateKey + " is not among the fields written.");
    const std::string list = Join(fields, ",");
    try {
        // The batch's rows in the column types of the table, in their order.
        ExecDirect(*connection_, std::string("DROP TABLE IF EXISTS ") + kStageTable);
        ExecDirect(*connection_, "CREATE TEMPORARY TABLE lw_stage ON COMMIT DELETE ROWS AS SELECT " + list + " FROM " +
                                     target + " WITH NO DATA");
        ExecDirect(*connection_, std::string("ALTER TABLE ") + kStageTable + " ADD COLUMN " + kStageRowColumn +
                                     " bigserial");
    } catch (const DatabaseError& e) {
        throw e.Prefixed("Cannot make the temporary table of the upsert: ");
    }
    copySql_ = helper_.GetCopySql("pg_temp", "lw_stage", fieldNames_);
    // The last row of a key wins, as it does row by row; rows without a key
    // are each inserted.
    const std::string nl = "\r\n";
    mergeSql_ = "MERGE INTO " + target + " AS tab" + nl + "USING (SELECT " + list + " FROM (SELECT *, row_number() OVER " +
                "(PARTITION BY " + key + " ORDER BY " + kStageRowColumn + " DESC) AS lw_rank FROM " + kStageTable +
                ") AS s WHERE " + key + " IS NULL OR lw_rank = 1) AS src" + nl + "ON tab." + key + " = src." + key + nl;
    if (!assignments.empty()) mergeSql_ += "WHEN MATCHED THEN" + nl + "\tUPDATE SET " + Join(assignments, ",") + nl;
    mergeSql_ += "WHEN NOT MATCHED THEN" + nl + "\tINSERT (" + list + ")" + nl + "\tVALUES (" + Join(sources, ",") + ")";
}

bool TPgBatchExecutor::SendsTextAsIs(TFieldType t) {
    if (IsTextLargeObjectType(t) || t == ftVarBytes) return true;
    if (IsBinaryLargeObjectType(t) || IsDateTimeType(t) || t == ftBoolean) return false;
    switch (t) {
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
        case ftFloat: case ftCurrency: case ftBCD: case ftLargeint:
            return false;
        default:
            return true;
    }
}

void TPgBatchExecutor::SetValue(int64_t, int column, const std::string& text) {
    TCell& cell = current_.at(column);
    try {
        RefuseNulInText(types_[column], text);
    } catch (const std::exception& e) {
        cell = TCell();
        throw ConversionError("TPgBatchExecutor.SetValue " + fieldNames_.at(column) + "\r\n" + e.what());
    }
    cell.SourceAt = batchText_.size();
    cell.SourceSize = text.size();
    if (asIs_[column]) {
        cell.Null = IsNullText(text) || (hasNullIf_[column] && creator_->IsNullIfValue(fieldNames_[column], text));
        batchText_ += text;
        cell.ValueAt = cell.SourceAt;
        cell.ValueSize = cell.Null ? 0 : text.size();
        return;
    }
    TDBParam& p = params_[column];
    std::optional<std::string> value;
    try {
        BindFieldValue(*creator_, column, types_[column], text, true, p, nullptr, hasNullIf_[column] != 0);
        value = ServerText(p);
    } catch (const std::exception& e) {
        cell = TCell();
        throw ConversionError("TPgBatchExecutor.SetValue " + fieldNames_.at(column) + "\r\n" + e.what());
    }
    batchText_ += text;
    cell.Null = !value;
    cell.ValueAt = batchText_.size();
    cell.ValueSize = value ? value->size() : 0;
    if (value) batchText_ += *value;
}

void TPgBatchExecutor::ExecuteRow(int64_t row) {
    if (broken_) throw DatabaseError("The destination connection is broken; no more rows can be written.");
    // The converter stops at the refused row that used up the budget.
    if (budgetSpent_) return;
    rowNumbers_.push_back(row + 1);
    cells_.insert(cells_.end(), current_.begin(), current_.end());
    if (copy_ || staged_) {
        for (size_t i = 0; i < current_.size(); ++i) {
            if (i) copyData_ += '\t';
            const TCell& cell = current_[i];
            if (cell.Null)
                copyData_ += "\\N";
            else
                AppendCopyText(copyData_, Text(cell.ValueAt, cell.ValueSize));
        }
        copyData_ += '\n';
        if (PendingRows() >= (staged_ ? kStagedRows : kCopyRows) || batchText_.size() >= kCopyBytes)
            Flush();
        else if (copyData_.size() >= kCopySendBytes)
            SendCopyData();
    } else if (PendingRows() >= kStatementRows) {
        Flush();
    }
}

void TPgBatchExecutor::Finish() {
    if (!active_) return;
    Flush();
    active_ = false;
}

std::vector<TRejectedRow> TPgBatchExecutor::TakeRejectedRows() { return std::exchange(rejected_, {}); }

std::vector<std::string> TPgBatchExecutor::SourceTexts(size_t row) const {
    std::vector<std::string> out;
    const size_t columns = current_.size();
    for (size_t i = row * columns; i < (row + 1) * columns; ++i)
        out.emplace_back(Text(cells_[i].SourceAt, cells_[i].SourceSize));
    return out;
}

void TPgBatchExecutor::SendCopyData() {
    try {
        if (!copyOpen_) {
            connection_->StartTransaction();
            copyOpen_ = true;
            CopyStart(*connection_, copySql_);
        }
        CopySend(*connection_, copyData_);
    } catch (const DatabaseError& e) {
        Fail(e);
    }
    copyData_.clear();
}

void TPgBatchExecutor::ClearBatch() {
    rejectedInBatch_.clear();
    batchText_.clear();
    cells_.clear();
    rowNumbers_.clear();
    copyData_.clear();
    // Nothing may point into the emptied text.
    std::fill(current_.begin(), current_.end(), TCell());
}

void TPgBatchExecutor::Flush() {
    if (PendingRows() == 0) return;
    if (copy_ || staged_) SendCopyData();
    try {
        size_t written = PendingRows();
        if (copy_ || staged_) {
            try {
                FinishCopy();
            } catch (const DatabaseError& e) {
                if (!IsRowError(e)) throw;
                // COPY takes the whole batch or nothing: the refused rows
                // are found again in slices.
                TLog::Global().Debug("A COPY batch was refused, its refused rows are isolated: " + std::string(e.what()));
                connection_->Rollback();
                connection_->StartTransaction();
                const size_t rejectedBefore = rejected_.size();
                const int64_t allowanceBefore = allowance_;
                written = CopyIsolating();
                if (staged_) {
                    try {
                        ExecDirect(*connection_, mergeSql_);
                    } catch (const DatabaseError& merge) {
                        if (!IsRowError(merge)) throw;
                        // A constraint of the table: the rows merge one by one.
                        connection_->Rollback();
                        connection_->StartTransaction();
                        rejected_.resize(rejectedBefore);
                        rejectedInBatch_.clear();
                        allowance_ = allowanceBefore;
                        budgetSpent_ = false;
                        written = RunIsolating(0, PendingRows());
                    }
                }
            }
        } else {
            connection_->StartTransaction();
            written = RunIsolating(0, PendingRows());
        }
        connection_->Commit();
        committed_ += static_cast<int64_t>(written);
        ReportCommitted(committed_);
    } catch (const DatabaseError& e) {
        Fail(e);
    }
    ClearBatch();
}

void TPgBatchExecutor::FinishCopy() {
    copyOpen_ = false;
    CopyFinish(*connection_);
    if (staged_) ExecDirect(*connection_, mergeSql_);
}

void TPgBatchExecutor::Reject(size_t index, const DatabaseError& error) {
    TRejectedRow row;
    row.Row = rowNumbers_[index];
    row.Values = SourceTexts(index);
    row.Statement = rowSql_;
    row.Message = CopyRowMessage(error.what());
    row.SqlState = error.SqlState;
    rejected_.push_back(std::move(row));
    rejectedInBatch_.resize(PendingRows());
    rejectedInBatch_[index] = 1;
    if (allowance_ >= 0 && --allowance_ < 0) budgetSpent_ = true;
}

std::string TPgBatchExecutor::CopyText(size_t start, size_t end, std::vector<size_t>& lines) const {
    std::string text;
    lines.clear();
    const size_t columns = current_.size();
    for (size_t row = start; row < end; ++row) {
        if (row < rejectedInBatch_.size() && rejectedInBatch_[row]) continue;
        lines.push_back(row);
        for (size_t i = 0; i < columns; ++i) {
            if (i) text += '\t';
            const TCell& cell = cells_[row * columns + i];
            if (cell.Null)
                text += "\\N";
            else
                AppendCopyText(text, Text(cell.ValueAt, cell.ValueSize));
        }
        text += '\n';
    }
    return text;
}

size_t TPgBatchExecutor::CopyIsolating() {
    // Each pass copies the rows [start, end) not rejected behind the
    // savepoint. A refused pass names the line the server refused: that row
    // is rejected, the rows before it are known to go in, and the next pass
    // copies them with a new slice after them. Slices double after a pass
    // that went in and halve after one that did not, so that few rows are
    // sent twice. A refusal that names no line (a check at the end of the
    // COPY) leaves the rows after the known ones to run one statement each.
    const size_t rows = PendingRows();
    size_t start = 0, good = 0, written = 0, slice = kFirstSliceRows;
    size_t byStatement = 0;  // when set, the rows [good, byStatement) run one statement each
    std::vector<size_t> lines;
    ExecDirect(*connection_, kSavepoint);
    while (start < rows) {
        // Once the budget is used up, only the rows before the refused row
        // that used it up are still written.
        const size_t last = budgetSpent_ ? good : rows;
        if (start >= last) break;
        const size_t end = byStatement ? good : std::min(last, good + slice);
        if (end > start) {
            const std::string text = CopyText(start, end, lines);
            std::optional<DatabaseError> error;
            if (!lines.empty()) {
                try {
                    CopyIn(*connection_, copySql_, text);
                } catch (const DatabaseError& e) {
                    error = e;
                }
            }
            if (!error) {
                if (!lines.empty()) ExecDirect(*connection_, std::string(kRelease) + ";" + kSavepoint);
                written += lines.size();
                start = good = end;
                slice = std::min(slice * 2, kCopyRows);
                continue;
            }
            if (!IsRowError(*error)) throw *error;
            ExecDirect(*connection_, kRollbackTo);
            const size_t line = CopyLine(error->what());
            if (line >= 1 && line <= lines.size()) {
                const size_t refused = lines[line - 1];
                Reject(refused, *error);
                good = std::max(good, refused + 1);
                slice = std::max<size_t>(slice / 2, 8);
                continue;
            }
            if (byStatement || good == start) {
                // Even the rows known so far are refused as a whole.
                byStatement = std::max(byStatement, end);
                good = start;
            } else {
                byStatement = end;
                continue;  // the rows known to go in first
            }
        }
        ExecDirect(*connection_, kRelease);
        written += RunIsolating(start, byStatement);
        ExecDirect(*connection_, kSavepoint);
        start = good = byStatement;
        byStatement = 0;
    }
    ExecDirect(*connection_, kRelease);
    return written;
}

std::optional<DatabaseError> TPgBatchExecutor::RunSlice(const std::vector<size_t>& order, size_t start, size_t end,
                                                        size_t& failed) {
    std::vector<TTextRow> rows;
    rows.reserve(end - start);
    const size_t columns = current_.size();
    for (size_t k = start; k < end; ++k) {
        const size_t i = order[k];
        TTextRow values;
        values.reserve(placeholderColumns_.size());
        for (size_t column : placeholderColumns_) {
            const TCell& cell = cells_[i * columns + column];
            if (cell.Null)
                values.emplace_back(std::nullopt);
            else
                values.emplace_back(std::string(Text(cell.ValueAt, cell.ValueSize)));
        }
        rows.push_back(std::move(values));
    }
    std::optional<DatabaseError> error;
    std::vector<int64_t> affected;
    ExecuteBatch(*connection_, rowSql_, rows, failed, error, countMatches_ ? &affected : nullptr);
    // A pass that failed is rolled back: only a whole pass counts.
    if (!error)
        for (int64_t n : affected) CountMatch(n);
    return error;
}

size_t TPgBatchExecutor::RunIsolating(size_t from, size_t to) {
    // Each pass runs its rows of the order behind a savepoint, one statement
    // a row: the server names the statement it refused, which is that row.
    if (budgetSpent_) return 0;
    std::vector<size_t> order;
    for (size_t i = from; i < to; ++i)
        if (i >= rejectedInBatch_.size() || !rejectedInBatch_[i]) order.push_back(i);
    TRowIsolation isolation;
    isolation.RunPass = [&](size_t start, size_t end) -> std::optional<TRefusedPass> {
        ExecDirect(*connection_, kSavepoint);
        size_t failed = 0;
        std::optional<DatabaseError> error = RunSlice(order, start, end, failed);
        if (!error) {
            ExecDirect(*connection_, kRelease);
            return std::nullopt;
        }
        if (!IsRowError(*error)) throw *error;
        ExecDirect(*connection_, std::string(kRollbackTo) + ";" + kRelease);
        return TRefusedPass{*error, failed, true};
    };
    isolation.Refuse = [&](size_t row, const DatabaseError& error) {
        Reject(order[row], error);
        return budgetSpent_;
    };
    return IsolateRefusedRows(order.size(), isolation);
}

std::string TPgBatchExecutor::FailureText(const DatabaseError& e) const {
    std::string table = creator_->GetTableName();
    std::string cause = e.what();
    const TSqlErrorKind kind = SqlErrorKind(e.SqlState);
    if (kind == TSqlErrorKind::LockTimeout) {
        cause = LockTimeoutMessage(*connection_, table, cause);
    } else if (kind == TSqlErrorKind::ConnectionLost || !ConnectionAlive(*connection_)) {
        if (!StartsText("The connection to the PostgreSQL server is lost", cause))
            cause = "The connection to the PostgreSQL server is lost: " + cause;
    }
    if (connection_->InUnit())
        return cause + "\r\nNothing of this run is committed to " + table + ": it is all-or-nothing.";
    return cause + "\r\n" + std::to_string(committed_) + " rows were committed to " + table +
           " before the failure; the " + std::to_string(PendingRows()) + " rows of the batch in progress were not.";
}

void TPgBatchExecutor::Fail(const DatabaseError& e) {
    broken_ = true;
    active_ = false;
    // The connection takes no other command while a COPY is open.
    CopyCancel(*connection_);
    copyOpen_ = false;
    std::string text = FailureText(e);
    if (connection_->InTransaction()) {
        try {
            connection_->Rollback();
        } catch (...) {
            // The failure that broke the batch is the one to report.
        }
    }
    ClearBatch();
    TLog::Global().Error(text);
    throw DatabaseError(text, e.SqlState, e.NativeCode);
}

}  // namespace lw
