#include "dbwrite/DBWriter.h"

#include <cstdlib>

#include "base/Error.h"
#include "base/Log.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"
#include "db/DBDictionary.h"
#include "db/DBQuery.h"
#include "db/BulkLoad.h"
#include "dbwrite/ArrayExecutor.h"
#include "dbwrite/DBWriteExecutor.h"
#include "dbwrite/PgBatchExecutor.h"

namespace lw {

TDBWriter::TDBWriter() : creator_(std::make_unique<TSqlCreator>()) {}
TDBWriter::~TDBWriter() = default;

void TDBWriter::SetTableStruct(TTableStruct* structure) {
    table_ = structure;
    creator_->SetTableStruct(structure);
}

const std::vector<std::string>& TDBWriter::FieldNames() const {
    static const std::vector<std::string> kNone;
    return table_ ? table_->SelectedFields : kNone;
}

bool TDBWriter::NeedReadSourceSample() const { return table_ && table_->HasAutoDetectDateFormat(); }

void TDBWriter::ReadSourceSample(const TSampleRows& rows) {
    if (table_) table_->ReadSourceSample(rows);
}

TUniDBWriter::TUniDBWriter() : query_(std::make_unique<TDBQuery>()) { creator_->SetTypedMarkers(true); }

TUniDBWriter::~TUniDBWriter() { FinishLeftover(); }

void TUniDBWriter::SetConnection(TDBConnection* connection) { query_->SetConnection(connection); }

TDBConnection* TUniDBWriter::Connection() const { return query_->Connection(); }

void TUniDBWriter::FinishLeftover() noexcept {
    if (!executor_) return;
    try {
        if (executor_->Active() && !executor_->Broken()) {
            executor_->Finish();
            // Rows a batch still held that the database refused now: no
            // converter takes them any more, so the log keeps them.
            for (const auto& row : executor_->TakeRejectedRows())
                TLog::Global().Error("Row " + std::to_string(row.Row) + " was refused: " + row.Message);
            TLog::Global().Info("Committed the " + std::to_string(executor_->CommittedRows()) + " rows written to " +
                                creator_->GetTableName() + " before the conversion stopped.");
        }
    } catch (const std::exception& e) {
        TLog::Global().Error("Cannot commit the rows written to the table: " + std::string(e.what()));
    }
    executor_.reset();
}

void TUniDBWriter::ClearTable() {
    TDBQuery clear(Connection());
    try {
        clear.SetSQL(creator_->GetTruncateSql());
        clear.Execute();
        return;
    } catch (const std::exception&) {
        // Not every database truncates (or lets this user): delete instead.
    }
    const std::string deleteSql = creator_->GetDeleteSql();
    try {
        clear.SetSQL(deleteSql);
        clear.Execute();
    } catch (const DatabaseError& e) {
        throw e.Prefixed(deleteSql + "\r\n");
    }
}

void TUniDBWriter::BeforeWork() {
    FinishLeftover();
    rowNumber_ = 0;
    if (FieldNames().empty()) throw Error("FieldNames is not init.");
    if (!Connection()) throw DatabaseError("The writer has no database connection.");
    BeforeClearTable();
    if (LowerCase(table_->LoadType) == "replace") {
        CheckWriteStatement();
        ClearTable();
    }
    AfterClearTable();
    ChooseExecutor();
    auto executor = CreateExecutor();
    executor->Setup(creator_.get(), FieldNames());
    executor->SetQuery(query_.get());
    executor->Prepare();
    executor_ = std::move(executor);
}

void TUniDBWriter::CheckWriteStatement() {
    const std::string sql = creator_->GetWriteSql();
    try {
        TDBQuery check(Connection());
        check.SetSQL(sql);
        check.Prepare();
    } catch (const DatabaseError& e) {
        throw e.Prefixed(sql + "\r\n");
    }
}

size_t OdbcArrayRows() {
    long long rows = static_cast<long long>(TArrayExecutor::kDefaultArrayRows);
    if (const char* text = std::getenv("LOAMWICK_ODBC_ARRAY_ROWS")) {
        long long n = 0;
        if (TryStrToInt64(Trim(text), n) && n >= 1) rows = n;
    }
    return static_cast<size_t>(rows);
}

void TUniDBWriter::ChooseExecutor() {
    const bool array = Connection()->UsesOdbc() && OdbcArrayRows() > 1;
    executorName_ = array ? "array" : "one_by_one";
}

std::unique_ptr<TDBWriteExecutor> TUniDBWriter::CreateExecutor() {
    if (executorName_ == "array") {
        auto executor = std::make_unique<TArrayExecutor>(OdbcArrayRows());
        executor->SetBatchSavepoint(!DriverSavepoints());
        return executor;
    }
    auto executor = std::make_unique<TOneByOneExecutor>();
    executor->SetRowSavepoint(NeedsRowSavepoint());
    return executor;
}

void TUniDBWriter::AfterWork() {
    if (!executor_) return;
    // A broken executor keeps its counts for the converter; it has nothing
    // left that could be committed.
    if (executor_->Broken()) return;
    executor_->Finish();
    // The executor stays until the next BeforeWork so that its rejected rows
    // and counts can still be read.
    AfterFinish();
}

std::vector<TRejectedRow> TUniDBWriter::TakeRejectedRows() {
    return executor_ ? executor_->TakeRejectedRows() : std::vector<TRejectedRow>{};
}

void TUniDBWriter::SetErrorAllowance(int64_t rows) {
    if (executor_) executor_->SetErrorAllowance(rows);
}

void TUniDBWriter::FlushRows() {
    if (executor_ && executor_->Active()) executor_->Flush();
}

bool TUniDBWriter::Broken() const { return executor_ && executor_->Broken(); }

int64_t TUniDBWriter::CommittedRows() const { return executor_ ? executor_->CommittedRows() : -1; }

void TUniDBWriter::SetValue(int index, const std::string& text) {
    if (!executor_ || !executor_->Active()) throw Error("The table writer is not prepared: BeforeWork has not run.");
    executor_->SetValue(rowNumber_, index, text);
}

void TUniDBWriter::SetNull(int index) {
    if (!executor_) throw Error("The table writer is not prepared: BeforeWork has not run.");
    executor_->SetNull(index);
}

void TUniDBWriter::Write() {
    if (!executor_ || !executor_->Active()) throw Error("The table writer is not prepared: BeforeWork has not run.");
    executor_->ExecuteRow(rowNumber_);
    ++rowNumber_;
}

std::string TUniDBWriter::BadRowText() const { return executor_ ? executor_->FailedRowsText() : std::string(); }

std::string TUniDBWriter::WriterDesc() const { return "To Table: " + (table_ ? creator_->GetTableName() : std::string()); }

void TDB2Writer::BeforeClearTable() {
    TUniDBWriter::BeforeClearTable();
    FillMissingColumnTypes();
}

void TDB2Writer::FillMissingColumnTypes() {
    TTableStruct& table = *TableStruct();
    std::vector<std::string> missing;
    for (const auto& field : table.SelectedFields)
        if (Trim(table.DBTypes.Value(field)).empty()) missing.push_back(field);
    if (missing.empty()) return;
    try {
        TDB2DBDictionary dictionary;
        dictionary.SetConnection(Connection());
        const TNameValueList declared = dictionary.GetDBFieldTypes(table.Schema, table.Table);
        for (const auto& field : missing)
            for (int i = 0; i < declared.Count(); ++i)
                if (SameText(declared.NameAt(i), field)) table.DBTypes.SetValue(field, declared.ValueAt(i));
    } catch (const std::exception& e) {
        TLog::Global().Warn("Cannot read the column types of " + creator_->GetTableName() + " (" + e.what() +
                            "): the fields without a database type are written through untyped parameter markers.");
    }
}

void TPostgresWriter::ChooseExecutor() {
    const bool byKey = SameText(TableStruct()->LoadType, "Update") || SameText(TableStruct()->LoadType, "Upsert");
    if (Connection() && HasBulkLoad(*Connection()))
        SetExecutorName(byKey ? "pipeline" : "copy");
    else if (Connection() && Connection()->UsesOdbc() && !byKey && OdbcArrayRows() > 1)
        SetExecutorName("array");
    else
        SetExecutorName("one_by_one");
}

bool TPostgresWriter::NeedsRowSavepoint() const { return !(Connection() && Connection()->UsesOdbc()); }

std::unique_ptr<TDBWriteExecutor> TPostgresWriter::CreateExecutor() {
    if (ExecutorName() == "one_by_one" || ExecutorName() == "array") return TUniDBWriter::CreateExecutor();
    return std::make_unique<TPgBatchExecutor>(ExecutorName() == "copy");
}

}  // namespace lw
