// The triple table t_spo of one parsed RDF file: one private in-memory
// SQLite database holding t_spo (subject, predicate, object, graph_name,
// object_datatype, all text, kept whole) and whatever helper tables the
// loaders and strategies add. Rows are appended through a reused prepared
// statement several rows at a time; Flush (or any read through this class)
// writes the pending rows, and a load runs inside one transaction.
//
// Rows not yet written ("held" rows) sit in blocks of memory, each row one
// record: the five lengths, then the five texts. A table that holds its
// rows (HoldRows) keeps them there until something reads t_spo with SQL, so
// readers that want the rows in file order take them without SQL.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/MemoryDb.h"

namespace lw {

class TTripleTable {
public:
    TTripleTable();
    TTripleTable(const TTripleTable&) = delete;
    TTripleTable& operator=(const TTripleTable&) = delete;

    // Appends one row; values are stored as given (loaders hand over IRIs
    // without angle brackets, so a literal such as "<b>" stays whole).
    void Add(std::string_view subject, std::string_view predicate, std::string_view datatype, std::string_view graph,
             std::string_view object);
    // Writes the rows not yet written.
    void Flush();
    // Empties t_spo (pending rows included).
    void Clear();
    int64_t Count();

    // Begins a transaction for a load (nothing when one is open); EndLoad
    // flushes and commits it.
    void BeginLoad();
    void EndLoad();

    // While holding, Add and EndLoad leave the rows in memory, where a reader
    // that wants them in order takes them without SQL (HeldValue). Flush,
    // and every read through this class, still writes them to t_spo first;
    // a reader of held rows must not flush while it reads them.
    void HoldRows(bool on) { hold_ = on; }
    // No row was written to t_spo since it was last emptied: the rows not
    // yet written are all it holds.
    bool OnlyHeldRows() const { return !written_; }
    size_t HeldRowCount() const { return rows_.size(); }
    // A value of a row not yet written, by t_spo's column order (subject,
    // predicate, object, graph_name, object_datatype).
    std::string_view HeldValue(size_t row, int column) const {
        if (row >= rows_.size() || column < 0 || column >= kColumns) return {};
        const char* record = rows_[row];
        uint32_t lengths[kColumns];
        std::memcpy(lengths, record, sizeof lengths);
        const char* text = record + sizeof lengths;
        for (int c = 0; c < column; ++c) text += lengths[c];
        return std::string_view(text, lengths[column]);
    }

    // Moves the table, emptied, into a temporary database file (true) or
    // back into memory (false). Every statement on the database must be
    // finalized first.
    void SetOnFile(bool onFile);
    bool OnFile() const { return !db_.FileName().empty(); }

    TMemoryDatabase& Db() { return db_; }
    // Changes whenever rows are added or removed (lets readers of t_spo
    // keep derived tables until the triples change).
    uint64_t Version() const { return version_; }

private:
    static constexpr int kBatchRows = 64;
    static constexpr int kColumns = 5;
    static constexpr size_t kBlockBytes = size_t(1) << 20;
    static constexpr size_t kKeptBlocks = 4;
    void CreateTable();
    // Writes rows [first, first + rows) of the pending ones.
    void WriteRows(size_t first, int rows);
    // Forgets the held rows; their blocks are kept for the next ones.
    void DropHeld();
    // Room for a record of this many bytes in the current block.
    char* Reserve(size_t bytes);

    TMemoryDatabase db_;
    TMemoryStatement insertBatch_;
    TMemoryStatement insertOne_;
    struct Block {
        std::unique_ptr<char[]> data;
        size_t size = 0;
    };
    std::vector<Block> blocks_;
    size_t block_ = 0;     // the block being filled
    size_t blockUsed_ = 0;  // bytes of it in use
    std::vector<const char*> rows_;  // the record of each held row
    bool loading_ = false;
    bool hold_ = false;
    bool written_ = false;  // rows reached t_spo since it was last emptied
    uint64_t version_ = 0;
};

}  // namespace lw
