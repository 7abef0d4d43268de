// The row source contract. A reader exposes its current record column by
// column as texts, indexes from 0 to FieldCount() - 1; record numbers count
// from 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/RttiUtil.h"

namespace lw {

// A piece of the source the reader passed over because it could not be
// read (a statement with bad syntax in a dump): where it is, the reader's
// message, and its text for the bad-row file.
struct TSkippedInput {
    std::string Position;
    std::string Message;
    std::string Text;
};

class TDataReader : public TObject {
    LW_CLASS(TDataReader)
public:
    // The current record number, counting from 1.
    virtual int64_t RecNo() const { return recNo_; }
    // " Row " + the record number: the position named in messages.
    virtual std::string RowPositionText() const;
    // The source's first line or structure carries field names.
    virtual bool HasFieldNames() const { return hasFieldNames_; }
    // "DataReader class " + class name + "\r\n" + " Desc: " + SourceDesc().
    virtual std::string Description() const;
    // Opens the source and positions on the first record.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool Reopen();
    // The opening used for taking a sample; by default Open.
    virtual void OpenSample(int maxRows);
    // Positions on record n (from 1).
    virtual void GotoIndex(int64_t n) = 0;
    // A current record is available.
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual std::string FieldName(int index) const = 0;
    // The raw text of a column of the current record.
    virtual std::string FieldValue(int index) const = 0;
    // The value the converter writes; by default FieldValue.
    virtual std::string FilteredValue(int index) const { return FieldValue(index); }
    // FilteredValue into out, reusing out's storage: the converter's way,
    // once per value, without a new string each time. A reader that
    // overrides FilteredValue or FieldValue overrides this to match.
    virtual void ReadFilteredValue(int index, std::string& out) const { out = FilteredValue(index); }
    // The source holds no value at all here (not even an empty text): the
    // destination gets NULL.
    virtual bool FieldIsNull(int /*index*/) const { return false; }
    // Number of records, or -1 when unknown.
    virtual int64_t RecordCount() const = 0;
    virtual int FieldCount() const = 0;
    // The reader cannot seek and its count may be an estimate.
    virtual bool IsForwardOnly() const { return false; }
    virtual std::string SourceDesc() const = 0;
    // Path of the bad-row file for this source.
    virtual std::string BadFileName() const = 0;
    // The input passed over since the last call; each is one failed record
    // for the converter. Cheap when there is none: it is asked once a row.
    virtual std::vector<TSkippedInput> TakeSkippedInput() { return {}; }
    // Columns whose values go into child tables instead of the rows (their
    // cells are NULL): indexes as for FieldName, known once the reader is
    // open.
    virtual std::vector<int> ChildColumns() { return {}; }
    // Calls visit(owner, value, position) for every value of a child column:
    // the owner is the row's key (its first field), positions count from 1
    // in source order for each owner. Call when the rows have been read.
    using TChildValueVisit = std::function<void(std::string_view, std::string_view, int64_t)>;
    virtual void ForEachChildValue(int /*column*/, const TChildValueVisit& /*visit*/) {}

    void SetHasFieldNames(bool value) { hasFieldNames_ = value; }

protected:
    bool hasFieldNames_ = false;
    int64_t recNo_ = 0;
};

}  // namespace lw
