#include "dbwrite/PgBatchExecutor.h"

#include <algorithm>
#include <utility>

#include "base/Error.h"
#include "base/Log.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"
#include "db/DBMetaData.h"
#include "db/DBQuery.h"
#include "db/SqlParams.h"
#include "dbwrite/SqlCreator.h"
#include "values/NullText.h"

namespace lw {

namespace {
constexpr const char* kSavepoint = "SAVEPOINT lw_batch";
constexpr const char* kRelease = "RELEASE SAVEPOINT lw_batch";
constexpr const char* kRollbackTo = "ROLLBACK TO SAVEPOINT lw_batch";
}  // namespace

bool TPgBatchExecutor::IsRowError(const DatabaseError& e) {
    return StartsText("22", e.SqlState) || StartsText("23", e.SqlState) || e.SqlState == "54000";
}

void TPgBatchExecutor::Prepare() {
    connection_ = query_->Connection();
    if (!connection_ || !HasBulkLoad(*connection_))
        throw DatabaseError("The batch writer needs a PostgreSQL connection through libpq.");
    if (connection_->InTransaction()) connection_->Rollback();
    TTableStruct& table = *creator_->TableStruct();
    std::string write = creator_->GetWriteSql();  // prepares the creator; raises for a missing update key
    if (copy_) {
        copySql_ = helper_.GetCopySql(table.Schema, table.Table, fieldNames_);
        rowSql_ = creator_->GetInsertSql();
    } else {
        rowSql_ = LowerCase(table.LoadType) == "upsert" ? UpsertSql() : write;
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
    // column types because a VALUES list gives them none.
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
    rowNumbers_.push_back(row + 1);
    cells_.insert(cells_.end(), current_.begin(), current_.end());
    if (copy_) {
        for (size_t i = 0; i < current_.size(); ++i) {
            if (i) copyData_ += '\t';
            const TCell& cell = current_[i];
            if (cell.Null)
                copyData_ += "\\N";
            else
                AppendCopyText(copyData_, Text(cell.ValueAt, cell.ValueSize));
        }
        copyData_ += '\n';
        if (PendingRows() >= kCopyRows || batchText_.size() >= kCopyBytes)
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
    batchText_.clear();
    cells_.clear();
    rowNumbers_.clear();
    copyData_.clear();
    // Nothing may point into the emptied text.
    std::fill(current_.begin(), current_.end(), TCell());
}

void TPgBatchExecutor::Flush() {
    if (PendingRows() == 0) return;
    if (copy_) SendCopyData();
    try {
        bool isolated = false;
        if (copy_) {
            try {
                copyOpen_ = false;
                CopyFinish(*connection_);
            } catch (const DatabaseError& e) {
                if (!IsRowError(e)) throw;
                // COPY takes the whole batch or nothing: the rows run again
                // one statement each, to find the ones the server refuses.
                TLog::Global().Debug("A COPY batch was refused, its rows run one by one: " + std::string(e.what()));
                connection_->Rollback();
                connection_->StartTransaction();
                RunIsolating();
                isolated = true;
            }
        } else {
            connection_->StartTransaction();
            RunIsolating();
            isolated = true;
        }
        connection_->Commit();
        int64_t refused = 0;
        for (const auto& r : rejected_)
            if (r.Row >= rowNumbers_.front()) ++refused;
        committed_ += static_cast<int64_t>(PendingRows()) - (isolated ? refused : 0);
    } catch (const DatabaseError& e) {
        Fail(e);
    }
    ClearBatch();
}

std::optional<DatabaseError> TPgBatchExecutor::RunSlice(size_t start, size_t end, size_t& failed) {
    std::vector<TTextRow> rows;
    rows.reserve(end - start);
    const size_t columns = current_.size();
    for (size_t i = start; i < end; ++i) {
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

void TPgBatchExecutor::RunIsolating() {
    // Each pass runs rows [start, end) behind a savepoint. A refused row at
    // the start of a pass is rejected; one further on ends the pass, and the
    // rows before it run again alone. Every pass advances start or shrinks
    // end, so the loop ends.
    size_t start = 0, end = PendingRows();
    while (start < PendingRows()) {
        ExecDirect(*connection_, kSavepoint);
        size_t failed = 0;
        std::optional<DatabaseError> error = RunSlice(start, end, failed);
        if (!error) {
            ExecDirect(*connection_, kRelease);
            start = end;
            end = PendingRows();
            continue;
        }
        if (!IsRowError(*error)) throw *error;
        ExecDirect(*connection_, kRollbackTo);
        ExecDirect(*connection_, kRelease);
        if (failed == 0) {
            rejected_.push_back({rowNumbers_[start], SourceTexts(start), error->what()});
            ++start;
            end = PendingRows();
        } else {
            end = start + failed;
        }
    }
}

std::string TPgBatchExecutor::FailureText(const DatabaseError& e) const {
    std::string table = creator_->GetTableName();
    std::string cause = e.what();
    if (e.SqlState == "55P03") {
        cause = "The table " + table + " stayed locked by another session for longer than the lock time-out of " +
                connection_->Option("LockTimeout", "60") + " seconds: " + cause;
    } else if (StartsText("08", e.SqlState) || StartsText("57P", e.SqlState) || !ConnectionAlive(*connection_)) {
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
