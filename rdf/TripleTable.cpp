#include "rdf/TripleTable.h"

namespace lw {

namespace {
std::string InsertSql(int rows) {
    std::string sql = "insert into t_spo(subject,predicate,object,graph_name,object_datatype) values ";
    for (int i = 0; i < rows; ++i) sql += i ? ",(?,?,?,?,?)" : "(?,?,?,?,?)";
    return sql;
}
}  // namespace

TTripleTable::TTripleTable() {
    CreateTable();
    values_.reserve(kBatchRows * 5);
    arena_.reserve(64 * 1024);
}

void TTripleTable::CreateTable() {
    db_.Exec(
        "create table t_spo(subject text, predicate text, object text, graph_name text, object_datatype text)");
    insertBatch_ = db_.Prepare(InsertSql(kBatchRows));
    insertOne_ = db_.Prepare(InsertSql(1));
}

void TTripleTable::SetOnFile(bool onFile) {
    if (onFile == OnFile()) return;
    insertBatch_.Finalize();
    insertOne_.Finalize();
    values_.clear();
    arena_.clear();
    pending_ = 0;
    loading_ = false;
    written_ = false;
    ++version_;
    db_ = onFile ? TMemoryDatabase::OpenTemporaryFile() : TMemoryDatabase();
    CreateTable();
}

void TTripleTable::Add(std::string_view subject, std::string_view predicate, std::string_view datatype,
                       std::string_view graph, std::string_view object) {
    // Column order of t_spo: subject, predicate, object, graph_name, object_datatype.
    for (std::string_view v : {subject, predicate, object, graph, datatype}) {
        values_.emplace_back(arena_.size(), v.size());
        arena_.append(v);
    }
    ++version_;
    if (++pending_ == kBatchRows && !hold_) Flush();
}

void TTripleTable::WriteRows(int firstRow, int rows) {
    // A full batch goes in one multi-row statement, a partial one row by row.
    TMemoryStatement& stmt = rows == kBatchRows ? insertBatch_ : insertOne_;
    for (int r = 0; r < rows; ++r) {
        int first = rows == kBatchRows ? r * 5 : 0;
        for (int c = 0; c < 5; ++c) {
            auto [offset, length] = values_[size_t(firstRow + r) * 5 + c];
            stmt.BindStatic(first + c + 1, std::string_view(arena_.data() + offset, length));
        }
        if (rows != kBatchRows) stmt.Execute();
    }
    if (rows == kBatchRows) stmt.Execute();
}

void TTripleTable::Flush() {
    if (pending_ == 0) return;
    TMemoryTransaction tx(db_);
    // Held rows may be many batches.
    int row = 0;
    for (; row + kBatchRows <= pending_; row += kBatchRows) WriteRows(row, kBatchRows);
    if (row < pending_) WriteRows(row, pending_ - row);
    tx.Commit();
    written_ = true;
    values_.clear();
    arena_.clear();
    pending_ = 0;
}

void TTripleTable::Clear() {
    values_.clear();
    arena_.clear();
    pending_ = 0;
    ++version_;
    db_.Exec("delete from t_spo");
    written_ = false;
}

int64_t TTripleTable::Count() {
    Flush();
    return db_.QueryInt("select count(1) from t_spo");
}

void TTripleTable::BeginLoad() {
    if (!db_.InTransaction()) {
        db_.Exec("begin");
        loading_ = true;
    }
}

void TTripleTable::EndLoad() {
    if (!hold_) Flush();
    if (loading_ && db_.InTransaction()) db_.Exec("commit");
    loading_ = false;
}

}  // namespace lw
