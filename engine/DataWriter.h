// The row sink contract. A writer receives a record as SetValue(index, text)
// calls between BeginRow and Write; index counts the written fields.
#pragma once

#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "engine/TableStruct.h"

namespace lw {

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
    // The writer can render the failed record itself (BadRowText).
    virtual bool HasBadRowText() const { return false; }
    virtual std::string BadRowText() const { return {}; }
    // After a failure that stopped the run: how many of the rows written stay
    // in the destination (the committed ones); -1 when every row written stays.
    virtual int64_t KeptRows() const { return -1; }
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
