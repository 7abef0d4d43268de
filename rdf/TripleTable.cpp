/*
 * Keeps added rows as packed records in reusable memory blocks and writes them to t_spo in
 * batches: Add packs a record into room from Reserve and flushes when a batch fills unless rows
 * are held, and Flush writes every pending row in one transaction before DropHeld forgets them.
 * written_ tells whether t_spo has rows, and version_ changes on every add, clear or move.
 * SetOnFile replaces the database, so the table and both insert statements are made again.
 */
#include "rdf/TripleTable.h"

#include <algorithm>

#include "base/Error.h"

namespace lw {

namespace {
std::string InsertSql(int rows) {
    std::string sql = "insert into t_spo(subject,predicate,object,graph_name,object_datatype) values ";
    // Example: rows = 2 gives "values (?,?,?,?,?),(?,?,?,?,?)", ten parameters.
    for (int i = 0; i < rows; ++i) sql += i ? ",(?,?,?,?,?)" : "(?,?,?,?,?)";
    return sql;
}
}  // namespace

TTripleTable::TTripleTable() {
    CreateTable();
}

void TTripleTable::CreateTable() {
    db_.Exec(
        "create table t_spo(subject text, predicate text, object text, graph_name text, object_datatype text)");
    insertBatch_ = db_.Prepare(InsertSql(kBatchRows));
    insertOne_ = db_.Prepare(InsertSql(1));
}

void TTripleTable::SetOnFile(bool onFile) {
    // The statements belong to the old database and are finalized before db_ is replaced.
    if (onFile == OnFile()) return;
    insertBatch_.Finalize();
    insertOne_.Finalize();
    DropHeld();
    loading_ = false;
    written_ = false;
    ++version_;
    db_ = onFile ? TMemoryDatabase::OpenTemporaryFile() : TMemoryDatabase();
    CreateTable();
}

char* TTripleTable::Reserve(size_t bytes) {
    // Blocks too small for the record are passed over. Example: a 300-byte record with 100 bytes
    // left in the current block moves on to the next one.
    while (block_ < blocks_.size() && blockUsed_ + bytes > blocks_[block_].size) {
        ++block_;
        blockUsed_ = 0;
    }
    if (block_ == blocks_.size()) {
        // A record larger than a block gets a block of its own size.
        Block block;
        // Example: a 3 MiB record gets a 3 MiB block, which DropHeld later frees.
        block.size = std::max(kBlockBytes, bytes);
        block.data = std::make_unique<char[]>(block.size);
        blocks_.push_back(std::move(block));
        blockUsed_ = 0;
    }
    char* at = blocks_[block_].data.get() + blockUsed_;
    blockUsed_ += bytes;
    return at;
}

void TTripleTable::DropHeld() {
    rows_.clear();
    block_ = 0;
    blockUsed_ = 0;
    // Blocks of a record larger than usual go; up to kKeptBlocks of the
    // usual ones serve the next rows (the chunks of a streamed file are far
    // smaller); the rest go back to the system.
    std::erase_if(blocks_, [](const Block& b) { return b.size != kBlockBytes; });
    if (blocks_.size() > kKeptBlocks) {
        blocks_.resize(kKeptBlocks);
        blocks_.shrink_to_fit();
    }
}

void TTripleTable::Add(std::string_view subject, std::string_view predicate, std::string_view datatype,
                       std::string_view graph, std::string_view object) {
    // Column order of t_spo: subject, predicate, object, graph_name, object_datatype.
    const std::string_view values[kColumns] = {subject, predicate, object, graph, datatype};
    uint32_t lengths[kColumns];
    // The record size is 20 bytes of lengths plus the texts; texts of 10, 5, 7, 0 and 0 bytes make
    // 42.
    size_t bytes = sizeof lengths;
    for (int c = 0; c < kColumns; ++c) {
        if (values[c].size() > UINT32_MAX) throw Error("A value of more than 4 GiB cannot be held in the triple table.");
        lengths[c] = static_cast<uint32_t>(values[c].size());
        bytes += values[c].size();
    }
    char* record = Reserve(bytes);
    std::memcpy(record, lengths, sizeof lengths);
    char* text = record + sizeof lengths;
    for (const std::string_view& v : values) {
        if (!v.empty()) std::memcpy(text, v.data(), v.size());
        text += v.size();
    }
    rows_.push_back(record);
    ++version_;
    // The automatic flush fires only at exactly kBatchRows, so held rows grow past it and a later
    // Flush writes several batches.
    if (rows_.size() == size_t(kBatchRows) && !hold_) Flush();
}

void TTripleTable::WriteRows(size_t firstRow, int rows) {
    // A full batch goes in one multi-row statement, a partial one row by row.
    TMemoryStatement& stmt = rows == kBatchRows ? insertBatch_ : insertOne_;
    for (int r = 0; r < rows; ++r) {
        // In the batch statement row r binds parameters r*5+1 to r*5+5; the one-row statement
        // reuses 1 to 5 for each row.
        int first = rows == kBatchRows ? r * kColumns : 0;
        for (int c = 0; c < kColumns; ++c) stmt.BindStatic(first + c + 1, HeldValue(firstRow + r, c));
        if (rows != kBatchRows) stmt.Execute();
    }
    if (rows == kBatchRows) stmt.Execute();
}

void TTripleTable::Flush() {
    if (rows_.empty()) return;
    TMemoryTransaction tx(db_);
    // Held rows may be many batches.
    size_t row = 0;
    for (; row + kBatchRows <= rows_.size(); row += kBatchRows) WriteRows(row, kBatchRows);
    if (row < rows_.size()) WriteRows(row, int(rows_.size() - row));
    tx.Commit();
    written_ = true;
    // The held rows are forgotten only after the commit.
    DropHeld();
}

void TTripleTable::Clear() {
    DropHeld();
    ++version_;
    db_.Exec("delete from t_spo");
    written_ = false;
}

int64_t TTripleTable::Count() {
    // Before any write the count is the held rows, taken without SQL, so a reader of held rows is
    // not flushed.
    if (!written_) return int64_t(rows_.size());
    Flush();
    return db_.QueryInt("select count(1) from t_spo");
}

void TTripleTable::BeginLoad() {
    // loading_ records that this call opened the transaction, so EndLoad commits only a
    // transaction it owns.
    if (!db_.InTransaction()) {
        db_.Exec("begin");
        loading_ = true;
    }
}

void TTripleTable::EndLoad() {
    // While holding, EndLoad leaves the rows in memory.
    if (!hold_) Flush();
    if (loading_ && db_.InTransaction()) db_.Exec("commit");
    loading_ = false;
}

}  // namespace lw
