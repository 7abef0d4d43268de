/*
 * Turns the converter's rows into table writes through a write executor. BeforeWork does the setup
 * in a fixed order: checks, the optional write lock, an all-or-nothing unit for "Replace" or
 * atomic loads, clearing the table, then choosing, creating and preparing the executor. Write,
 * SetValue and SetNull pass each row to the executor, and AfterWork finishes it and commits the
 * unit. Failures of an all-or-nothing run roll the whole unit back through RollBackRun, and
 * FinishLeftover cleans up an executor whose run never reached AfterWork. The DB2 and PostgreSQL
 * writers adjust column types and the executor choice.
 */
#include "dbwrite/DBWriter.h"

#include <algorithm>
#include <cstdlib>

#include "base/Error.h"
#include "base/Log.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBQuery.h"
#include "db/BulkLoad.h"
#include "db/SqlState.h"
#include "dbwrite/ArrayExecutor.h"
#include "dbwrite/DBWriteExecutor.h"
#include "dbwrite/PgBatchExecutor.h"

namespace lw {

TDBWriter::TDBWriter() : creator_(std::make_unique<TSqlCreator>()) {}
TDBWriter::~TDBWriter() = default;

void TDBWriter::SetTableStruct(TTableStruct* structure) {
    table_ = structure;
    // The creator builds all statement texts from the same structure, so the two must be set
    // together.
    creator_->SetTableStruct(structure);
}

const std::vector<std::string>& TDBWriter::FieldNames() const {
    // A static empty list keeps the returned reference valid when no structure is set.
    static const std::vector<std::string> kNone;
    return table_ ? table_->SelectedFields : kNone;
}

bool TDBWriter::NeedReadSourceSample() const { return table_ && table_->HasAutoDetectDateFormat(); }

void TDBWriter::ReadSourceSample(const TSampleRows& rows) {
    if (table_) table_->ReadSourceSample(rows);
}

TUniDBWriter::TUniDBWriter() : query_(std::make_unique<TDBQuery>()) { creator_->SetTypedMarkers(true); }

// Destruction runs the same cleanup as a new BeforeWork, so rows an executor still holds are
// committed or rolled back rather than left behind.
TUniDBWriter::~TUniDBWriter() { FinishLeftover(); }

void TUniDBWriter::SetConnection(TDBConnection* connection) { query_->SetConnection(connection); }

TDBConnection* TUniDBWriter::Connection() const { return query_->Connection(); }

void TUniDBWriter::FinishLeftover() noexcept {
    if (!executor_) return;
    // An all-or-nothing run is rolled back when it already was rolled back or when its unit is
    // still open, that is, when it never reached a successful AfterWork.
    if (allOrNothing_ && (rolledBack_ || (Connection() && Connection()->InUnit()))) {
        // An all-or-nothing run that did not reach its end keeps nothing.
        RollBackRun();
        executor_.reset();
        return;
    }
    try {
        // An inactive executor has finished already, and a broken one has nothing left to commit.
        if (executor_->Active() && !executor_->Broken()) {
            executor_->Finish();
            // Rows a batch still held that the database refused now: no
            // converter takes them any more, so the log keeps them.
            for (const auto& row : executor_->TakeRejectedRows())
                TLog::Global().Error("Row " + std::to_string(row.Row) + " was refused: " + row.Text());
            TLog::Global().Info("Committed the " + std::to_string(executor_->CommittedRows()) + " rows written to " +
                                creator_->GetTableName() + " before the conversion stopped.");
        }
    } catch (const std::exception& e) {
        TLog::Global().Error("Cannot commit the rows written to the table: " + std::string(e.what()));
    }
    ReleaseWriteLock();
    executor_.reset();
}

namespace {
// The first key of the write lock's advisory lock: "LWWR".
constexpr const char* kWriteLockClass = "1280792402";

bool SqliteBusy(const std::exception& e) {
    auto* db = dynamic_cast<const DatabaseError*>(&e);
    // Only errors without a SQLSTATE are considered. The low byte of the native code is compared,
    // so SQLite's extended busy codes, which keep the primary code in their low 8 bits, match too.
    return db && db->SqlState.empty() && (db->NativeCode & 0xff) == 5;  // SQLITE_BUSY
}
}  // namespace

void TUniDBWriter::ClearTable() {
    TDBQuery clear(Connection());
    // Inside a unit TRUNCATE is never tried and DELETE is used directly; outside one, any TRUNCATE
    // failure falls through to DELETE.
    if (!Connection()->InUnit()) {
        try {
            clear.SetSQL(creator_->GetTruncateSql());
            clear.Execute();
            return;
        } catch (const std::exception&) {
            // Not every database truncates (or lets this user): delete instead.
        }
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
    // A previous run's leftover executor is dealt with first, so its lock and unit do not carry
    // over into this run.
    FinishLeftover();
    rowNumber_ = 0;
    rolledBack_ = false;
    clearedChildTables_.clear();
    allOrNothing_ = false;
    if (FieldNames().empty()) throw Error("FieldNames is not init.");
    if (!Connection()) throw DatabaseError("The writer has no database connection.");
    const std::string loadType = LowerCase(table_->LoadType);
    const bool replace = loadType == "replace";
    try {
        BeforeClearTable();
        // For "Replace" the write statement is prepared once as a check before the lock is taken
        // or the table cleared, so a statement the database refuses stops the run before any row
        // is deleted.
        if (replace) CheckWriteStatement();
        if (replace || loadType == "upsert") TakeWriteLock();
        if (replace || table_->Atomic) Connection()->BeginUnit();
        // allOrNothing_ follows whether a unit actually opened, not whether one was asked for.
        allOrNothing_ = Connection()->InUnit();
        if (replace) ClearTable();
        // "Upsert" counts the table's rows first so that WriteCounts can report the inserted rows;
        // -1 marks that no count was taken.
        rowsBefore_ = loadType == "upsert" ? TableRows() : -1;
        AfterClearTable();
        ChooseExecutor();
        auto executor = CreateExecutor();
        executor->Setup(creator_.get(), FieldNames());
        executor->SetQuery(query_.get());
        executor->Prepare();
        // executor_ is set only after Prepare has succeeded, so a failed start leaves no executor
        // behind.
        executor_ = std::move(executor);
    } catch (const std::exception& e) {
        if (Connection()->InUnit()) {
            try {
                Connection()->RollbackUnit();
            } catch (...) {
                // The failure that stopped the start is the one to report.
            }
        }
        allOrNothing_ = false;
        ReleaseWriteLock();
        // Another program's lock on the file: the message names it.
        if (SqliteBusy(e)) {
            auto* db = dynamic_cast<const DatabaseError*>(&e);
            throw DatabaseError(LockHolderText(e), db->SqlState, db->NativeCode);
        }
        throw;
    }
}

void TUniDBWriter::TakeWriteLock() {
    TDBConnection& connection = *Connection();
    // Only PostgreSQL takes an advisory lock here; every other provider returns at once.
    if (!SameText(connection.ProviderName(), "PostgreSQL")) return;  // SQLite: BEGIN IMMEDIATE
    TDBQuery key(&connection);
    key.SetSQL("select to_regclass(:rel)::oid::bigint");
    key.ParamByName("rel").SetAsString(creator_->GetTableName());
    key.Open();
    // to_regclass gives NULL for an unknown table, which reads as an empty oid and skips the lock.
    const std::string oid = key.Eof() ? std::string() : key.Field(0).AsString();
    key.Close();
    if (Trim(oid).empty()) return;  // no such table: the statement's own error says so
    // The object key is the table's oid as a signed 32-bit number.
    long long object = 0;
    TryStrToInt64(oid, object);
    // Example: oid 3000000000 becomes 3000000000 - 4294967296 = -1294967296, which fits the signed
    // second key of the two-key advisory lock.
    if (object > 2147483647LL) object -= 4294967296LL;
    // lockKey_ holds both keys as "class, object" text, shared by the lock, the unlock and the
    // holder lookup.
    lockKey_ = std::string(kWriteLockClass) + ", " + std::to_string(object);
    try {
        TDBQuery lock(&connection);
        lock.SetSQL("select pg_advisory_lock(" + lockKey_ + ")");
        lock.Open();
        lock.Close();
    } catch (const std::exception& e) {
        const std::string text = LockHolderText(e);
        // lockKey_ is cleared only after LockHolderText has used it to look up the holder.
        lockKey_.clear();
        if (auto* db = dynamic_cast<const DatabaseError*>(&e)) throw DatabaseError(text, db->SqlState, db->NativeCode);
        throw DatabaseError(text);
    }
    // advisoryLock_ is set only once the lock is granted, so ReleaseWriteLock never unlocks a lock
    // this writer does not hold.
    advisoryLock_ = true;
}

std::string TUniDBWriter::LockHolderText(const std::exception& e) {
    TDBConnection& connection = *Connection();
    const std::string table = creator_->GetTableName();
    const std::string seconds = std::to_string(connection.LockTimeoutSeconds());
    if (SqliteBusy(e))
        return "Another program is writing to the SQLite database \"" + connection.Database() +
               "\": it held the file's write lock for longer than the lock time-out of " + seconds +
               " seconds (LockTimeout), so this run of " + table + " did not start and changed nothing. (" + e.what() +
               ")";
    auto* db = dynamic_cast<const DatabaseError*>(&e);
    // Any failure other than a lock time-out on the advisory lock keeps its own message.
    if (!db || SqlErrorKind(db->SqlState) != TSqlErrorKind::LockTimeout || lockKey_.empty()) return e.what();
    std::string holder;
    try {
        TDBQuery who(&connection);
        const size_t comma = lockKey_.find(", ");
        long long object = 0;
        TryStrToInt64(lockKey_.substr(comma + 2), object);
        // Reverses the conversion of TakeWriteLock: -1294967296 goes back to 3000000000, the
        // unsigned form that pg_locks shows in objid.
        if (object < 0) object += 4294967296LL;  // pg_locks shows it as an oid
        // objsubid 2 selects advisory locks taken with two keys; the class and object keys are
        // compared as text against lockKey_.
        who.SetSQL("select l.pid::text || coalesce(' (' || nullif(a.application_name, '') || ')', '') || "
                   "coalesce(', from ' || a.client_addr::text, '') || coalesce(', since ' || "
                   "to_char(a.backend_start, 'YYYY-MM-DD HH24:MI:SS'), '') from pg_catalog.pg_locks l "
                   "left join pg_catalog.pg_stat_activity a on a.pid = l.pid where l.locktype = 'advisory' "
                   "and l.granted and l.objsubid = 2 and l.classid::text = '" + lockKey_.substr(0, comma) +
                   "' and l.objid::text = '" + std::to_string(object) + "'");
        who.Open();
        // Only the first granted holder found is named.
        if (!who.Eof()) holder = who.Field(0).AsString();
        who.Close();
    } catch (const std::exception&) {
        // The holder stays unnamed.
    }
    return "Another run is writing to " + table + ": it holds the table's write lock (PostgreSQL advisory lock " +
           lockKey_ + (holder.empty() ? std::string() : ", server process " + holder) +
           ") for longer than the lock time-out of " + seconds +
           " seconds (LockTimeout), so this run did not start and changed nothing. (" + e.what() + ")";
}

void TUniDBWriter::ReleaseWriteLock() noexcept {
    if (!advisoryLock_) return;
    // The flag is cleared before the unlock, so a failed unlock is never tried twice.
    advisoryLock_ = false;
    try {
        TDBQuery unlock(Connection());
        unlock.SetSQL("select pg_advisory_unlock(" + lockKey_ + ")");
        unlock.Open();
        unlock.Close();
    } catch (const std::exception& e) {
        // A lost connection has released it already.
        TLog::Global().Debug("Cannot release the write lock of " + creator_->GetTableName() + ": " + e.what());
    }
}

void TUniDBWriter::RollBackRun() noexcept {
    TDBConnection* connection = Connection();
    std::string failure;
    try {
        // A COPY still open takes no other command, its ROLLBACK included.
        if (connection && connection->InUnit() && HasBulkLoad(*connection)) CopyCancel(*connection);
        if (connection && connection->InUnit()) connection->RollbackUnit();
    } catch (const std::exception& e) {
        // A server that is gone has rolled it back itself.
        failure = std::string(" (the rollback reported: ") + e.what() + ")";
    }
    // The warning is logged only once per run, even when several paths call RollBackRun.
    if (allOrNothing_ && !rolledBack_) {
        rolledBack_ = true;
        try {
            TLog::GetLogger(kCommitsLogger)
                .Warn("Rolled back: nothing of this run is kept in " + creator_->GetTableName() +
                      ", which holds the rows it had before the run" + failure + ".");
        } catch (...) {
        }
    }
    ReleaseWriteLock();
}

void TUniDBWriter::AbandonWork() {
    // Only all-or-nothing runs are rolled back here; any other run keeps the rows it has
    // committed.
    if (!allOrNothing_) return;
    if (executor_ && executor_->Active()) {
        // Rows a batch still holds are not sent: they would be rolled back.
        executor_->TakeRejectedRows();
    }
    RollBackRun();
    // Rows the executor still holds must never be sent now.
    executor_.reset();
    try {
        AfterFinish();
    } catch (...) {
    }
}

int64_t TUniDBWriter::TableRows() {
    TDBQuery count(Connection());
    count.SetSQL("select count(*) from " + creator_->GetTableName());
    count.Open();
    long long rows = 0;
    // The count is read as text; a value that does not parse gives 0.
    TryStrToInt64(count.Field(0).AsString(), rows);
    count.Close();
    return rows;
}

std::optional<TWriteCounts> TUniDBWriter::WriteCounts() {
    if (!executor_ || !table_) return std::nullopt;
    const std::string loadType = LowerCase(table_->LoadType);
    TWriteCounts counts;
    if (loadType == "update") {
        counts.Updated = executor_->UpdatedRows();
        counts.NotMatched = executor_->NotMatchedRows();
        return counts;
    }
    // Inserted rows are reported only for "Upsert" with a count taken before the run and no
    // rollback since.
    if (loadType != "upsert" || rowsBefore_ < 0 || rolledBack_) return std::nullopt;
    try {
        // Rows a batch still holds are flushed first, so the count includes every written row.
        if (executor_->Active()) executor_->Flush();
        // Example: 100 rows before and 130 now gives 30 inserted; std::max gives 0 when the table
        // holds fewer rows than before.
        counts.Inserted = std::max<int64_t>(0, TableRows() - rowsBefore_);
    } catch (const std::exception& e) {
        TLog::Global().Debug("Cannot count the rows of " + creator_->GetTableName() + ": " + e.what());
        return std::nullopt;
    }
    counts.Updated = -1;  // the written rows that were not inserted
    return counts;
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

// Example: LOAMWICK_ODBC_ARRAY_ROWS " 500 " gives 500, while an unset variable, "0" or "abc" gives
// kDefaultArrayRows, 1000.
size_t OdbcArrayRows() {
    long long rows = static_cast<long long>(TArrayExecutor::kDefaultArrayRows);
    if (const char* text = std::getenv("LOAMWICK_ODBC_ARRAY_ROWS")) {
        long long n = 0;
        if (TryStrToInt64(Trim(text), n) && n >= 1) rows = n;
    }
    return static_cast<size_t>(rows);
}

void TUniDBWriter::ChooseExecutor() {
    // The array executor is used only over ODBC and only when an array carries more than one row.
    const bool array = Connection()->UsesOdbc() && OdbcArrayRows() > 1;
    executorName_ = array ? "array" : "one_by_one";
}

std::unique_ptr<TDBWriteExecutor> TUniDBWriter::CreateExecutor() {
    if (executorName_ == "array") {
        auto executor = std::make_unique<TArrayExecutor>(OdbcArrayRows());
        // Batch savepoints are turned off when the driver wraps statements in savepoints of its
        // own.
        executor->SetBatchSavepoint(!DriverSavepoints());
        return executor;
    }
    auto executor = std::make_unique<TOneByOneExecutor>();
    executor->SetRowSavepoint(NeedsRowSavepoint());
    return executor;
}

void TUniDBWriter::AfterWork() {
    if (!executor_) return;
    // A unit that is no longer open means the run was rolled back already, so there is nothing to
    // finish.
    if (allOrNothing_ && !Connection()->InUnit()) return;  // rolled back already
    // A broken executor keeps its counts for the converter; it has nothing
    // left that could be committed.
    if (executor_->Broken()) {
        if (allOrNothing_) RollBackRun();
        return;
    }
    try {
        executor_->Finish();
        if (allOrNothing_) {
            Connection()->CommitUnit();
            TLog::GetLogger(kCommitsLogger)
                .Info("Committed " + std::to_string(executor_->CommittedRows()) + " rows to " + creator_->GetTableName() +
                      ".");
        }
    } catch (const std::exception& e) {
        // In an all-or-nothing run a failed finish or commit rolls the unit back and is raised as
        // a COMMIT failure that stops the run; other runs rethrow it as it is.
        if (allOrNothing_) {
            RollBackRun();
            ThrowWithStatement("COMMIT", e, true);
        }
        throw;
    }
    ReleaseWriteLock();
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

int64_t TUniDBWriter::CommittedRows() const {
    // An all-or-nothing run reports 0 while its unit is open or after a rollback; -1 means that no
    // executor exists.
    if (allOrNothing_ && (rolledBack_ || (Connection() && Connection()->InUnit()))) return 0;
    if (!executor_) return -1;
    return executor_->CommittedRows();
}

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
    // rowNumber_ advances only when ExecuteRow returns, so after a row that throws the next row
    // gets the same number.
    ++rowNumber_;
}

void TUniDBWriter::WriteChildRows(TDataReader& reader) {
    if (!executor_ || !executor_->Active() || !table_) return;
    const std::vector<int> columns = reader.ChildColumns();
    if (columns.empty()) return;
    TDBConnection& connection = *Connection();
    const bool pg = SameText(connection.ProviderName(), "PostgreSQL");
    if (!pg && !SameText(connection.ProviderName(), "SQLite"))
        throw Error("Child tables for values of several per subject (MultiValues=Table) are written to SQLite and "
                    "PostgreSQL only, not to " + connection.ProviderName() + ": use MultiValues=Join for " +
                    creator_->GetTableName() + ".");
    // The rows before are sent (a COPY in progress ends).
    executor_->Flush();
    const std::string loadType = LowerCase(table_->LoadType);
    const bool byKey = loadType == "update" || loadType == "upsert";
    const TDBHelper& helper = creator_->Helper();
    const std::string subject = helper.QuoteName("subject"), value = helper.QuoteName("value"),
                      position = helper.QuoteName("position");
    // A transaction is started and committed here only when none is open; otherwise the child rows
    // join the open one.
    const bool ownTransaction = !connection.InTransaction();
    if (ownTransaction) connection.StartTransaction();
    std::string sql;
    try {
        for (int column : columns) {
            // Column indexes outside the field names are skipped.
            if (column < 0 || static_cast<size_t>(column) >= FieldNames().size()) continue;
            // Each child table is named after the table and the field, joined by "_", and holds
            // subject, value and position columns.
            const std::string child = helper.GetQualifiedName(table_->Schema, table_->Table + "_" + FieldNames()[column]);
            TDBQuery query(&connection);
            sql = "create table if not exists " + child + " (" + subject + " text, " + value + " text, " + position +
                  " integer)";
            query.SetSQL(sql);
            query.Execute();
            // clearedChildTables_ lives for the whole run, so "Replace" empties each child table
            // only once, however often this is called.
            if (loadType == "replace" && clearedChildTables_.insert(child).second) {
                sql = "delete from " + child;
                query.SetSQL(sql);
                query.Execute();
            }
            TDBQuery remove(&connection);
            if (byKey) {
                remove.SetSQL("delete from " + child + " where " + subject + " = :subject");
                remove.Prepare();
            }
            sql = "insert into " + child + " (" + subject + ", " + value + ", " + position +
                  ") values (:subject, :value, :position)";
            query.SetSQL(sql);
            query.Prepare();
            TDBParam& subjectParam = query.ParamByName("subject");
            TDBParam& valueParam = query.ParamByName("value");
            TDBParam& positionParam = query.ParamByName("position");
            reader.ForEachChildValue(column, [&](std::string_view owner, std::string_view text, int64_t n) {
                // For "Update" and "Upsert", a subject's earlier child rows are deleted when its
                // first value (position 1) arrives, so each subject's values are replaced instead
                // of appended.
                if (byKey && n == 1) {
                    remove.ParamByName("subject").SetAsString(std::string(owner));
                    remove.Execute();
                }
                subjectParam.SetAsString(std::string(owner));
                valueParam.SetAsString(std::string(text));
                positionParam.SetAsInteger(n);
                query.Execute();
            });
        }
        if (ownTransaction) connection.Commit();
    } catch (const DatabaseError& e) {
        if (ownTransaction && connection.InTransaction()) connection.Rollback();
        // sql holds the last statement that was set, the insert while rows are written, and is put
        // before the database's message.
        throw e.Prefixed(sql + "\r\n");
    } catch (...) {
        if (ownTransaction && connection.InTransaction()) connection.Rollback();
        throw;
    }
}

std::string TUniDBWriter::WriterDesc() const { return "To Table: " + (table_ ? creator_->GetTableName() : std::string()); }

void TDB2Writer::BeforeClearTable() {
    TUniDBWriter::BeforeClearTable();
    FillMissingColumnTypes();
}

// Fields with no database type get the type the DB2 dictionary declares for a column of the same
// name (compared without case); if the dictionary cannot be read, a warning is logged and those
// fields stay untyped.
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
    // With bulk load, keyed loads ("Update", "Upsert") use "pipeline" and others "copy"; over ODBC
    // only unkeyed loads use "array"; everything else runs one by one.
    if (Connection() && HasBulkLoad(*Connection()))
        SetExecutorName(byKey ? "pipeline" : "copy");
    else if (Connection() && Connection()->UsesOdbc() && !byKey && OdbcArrayRows() > 1)
        SetExecutorName("array");
    else
        SetExecutorName("one_by_one");
}

// Row savepoints are used unless the connection goes through ODBC.
bool TPostgresWriter::NeedsRowSavepoint() const { return !(Connection() && Connection()->UsesOdbc()); }

std::unique_ptr<TDBWriteExecutor> TPostgresWriter::CreateExecutor() {
    if (ExecutorName() == "one_by_one" || ExecutorName() == "array") return TUniDBWriter::CreateExecutor();
    // The PostgreSQL batch executor is created in COPY form only for "copy", and in pipeline form
    // otherwise.
    return std::make_unique<TPgBatchExecutor>(ExecutorName() == "copy");
}

}  // namespace lw
