// The row sink contract. A writer receives a record as SetValue(index, text)
// calls between BeginRow and Write; index counts the written fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "engine/DataReader.h"
#include "engine/TableStruct.h"

namespace lw {

// A row the destination refused after its Write had returned: a writer that
// sends rows in batches learns of it when the batch goes out.
struct TRejectedRow {
    int64_t Row = 0;                  // 1-based, among the rows written since BeforeWork
    std::vector<std::string> Values;  // as given to SetValue
    std::string Statement;            // the statement that writes the row alone
    std::string Message;              // the database's reason, in its own words
    std::string SqlState;             // the database's code, empty when it gives none
    // What the run reports for the row, the same on every route and as a row
    // refused at its Write reports it: the statement, a line break, the reason.
    std::string Text() const { return Statement.empty() ? Message : Statement + "\r\n" + Message; }
};

// What the rows written since BeforeWork did to a table written by key:
// "Update" rows that matched a row (Updated) or none (NotMatched); "Upsert"
// rows that added a row (Inserted) or changed one (Updated).
struct TWriteCounts {
    int64_t Inserted = 0;
    int64_t Updated = 0;
    int64_t NotMatched = 0;
};

class TDataWriter : public TObject {
    LW_CLASS(TDataWriter)
public:
    // The ordered list of written fields.
    virtual const std::vector<std::string>& FieldNames() const = 0;
    // Prepares the destination once before the first record.
    virtual void BeforeWork() {}
    // Finishes the destination after the last record.
    virtual void AfterWork() {}
    virtual void BeginRow() {}
    virtual void SetValue(int /*index*/, const std::string& /*text*/) {}
    // The source holds no value: NULL where the destination has one, an
    // empty value elsewhere.
    virtual void SetNull(int index) { SetValue(index, std::string()); }
    virtual void Write() {}
    // After the reader's rows: writes the values of its child columns (see
    // TDataReader::ChildColumns) into child tables beside the destination.
    virtual void WriteChildRows(TDataReader& /*reader*/) {}
    // Rows refused since the last call (each one a bad row); taken once.
    virtual std::vector<TRejectedRow> TakeRejectedRows() { return {}; }
    // How many more rows may be refused before the run stops at the error
    // budget (-1: no budget), told before each Write. A writer that sends
    // rows in batches writes none after the refused row that uses it up.
    virtual void SetErrorAllowance(int64_t /*rows*/) {}
    // Sends the rows a batching writer still holds (the end of an item
    // whose writer goes on with the next item), so that their refusals
    // belong to this item.
    virtual void FlushRows() {}
    // The destination can take no more rows (its connection is lost, a wait
    // for a lock timed out): the failing Write ends the item instead of
    // counting as one bad row.
    virtual bool Broken() const { return false; }
    // The rows committed since BeforeWork (after a failure that stops the
    // run, the rows that stay in the destination); -1 when the writer does
    // not know, or every row written stays.
    virtual int64_t CommittedRows() const { return -1; }
    // The writer keeps nothing unless the whole run completes ("Replace", or
    // a run asked to be all-or-nothing): rows it counts are not durable
    // before AfterWork.
    virtual bool AllOrNothing() const { return false; }
    // The run ends without completing (it failed, was stopped or used up its
    // error budget): an all-or-nothing writer takes back every row since
    // BeforeWork and leaves the destination as it was. Nothing for others.
    virtual void AbandonWork() {}
    // The rows of the last run were taken back (AbandonWork, or a failed
    // final commit).
    virtual bool RolledBack() const { return false; }
    // The split of the written rows for a writer by key ("Update",
    // "Upsert"); nothing for a writer whose written rows are all inserted.
    virtual std::optional<TWriteCounts> WriteCounts() { return std::nullopt; }
    // One-line description of the destination.
    virtual std::string WriterDesc() const { return {}; }
    virtual bool NeedInitBySourceTableStruct() const { return true; }
    // Takes the source's field names and types.
    virtual void InitBySourceTableStruct(const TTableStruct& /*structure*/) {}
    virtual bool NeedReadSourceSample() const { return false; }
    virtual void ReadSourceSample(const TSampleRows& /*rows*/) {}

    // The number of written columns: the size of FieldNames().
    int WriteColumnCount() const { return static_cast<int>(FieldNames().size()); }
    // "DataWriter class " + class name + "\r\n" + " Desc: " + WriterDesc().
    std::string ClassDescription() const { return std::string("DataWriter class ") + ClassName() + "\r\n" + " Desc: " + WriterDesc(); }
};

}  // namespace lw
