// A reader wrapped around an inner reader (not owned): every operation is
// forwarded. The base of the column selection and the row window.
#pragma once

#include "engine/DataReader.h"

namespace lw {

// Subclasses override only the calls they change and inherit plain forwarding for the rest.
class TFilterDataReader : public TDataReader {
    LW_CLASS(TFilterDataReader)
public:
    // The inner reader is neither checked for null nor owned, so it must outlive this wrapper.
    explicit TFilterDataReader(TDataReader* inner) : inner_(inner) {}
    TDataReader* Inner() const { return inner_; }

    int64_t RecNo() const override { return inner_->RecNo(); }
    // Built from this object's RecNo, so a subclass that renumbers rows also changes the position
    // text.
    std::string RowPositionText() const override { return " Row " + std::to_string(RecNo()); }
    bool HasFieldNames() const override { return inner_->HasFieldNames(); }
    // "FilterDataReader class " + class name + "\r\n" + " " + the inner reader's Description.
    std::string Description() const override {
        // Nests the inner reader's description under this class's line, so a chain of wrappers
        // shows each level.
        return std::string("FilterDataReader class ") + ClassName() + "\r\n" + " " + inner_->Description();
    }
    // Opening, closing, reopening and sampling the wrapper act directly on the inner reader.
    void Open() override { inner_->Open(); }
    void Close() override { inner_->Close(); }
    bool Reopen() override { return inner_->Reopen(); }
    void OpenSample(int maxRows) override { inner_->OpenSample(maxRows); }
    void GotoIndex(int64_t n) override { inner_->GotoIndex(n); }
    bool HasNext() override { return inner_->HasNext(); }
    void Next() override { inner_->Next(); }
    std::string FieldName(int index) const override { return inner_->FieldName(index); }
    std::string FieldValue(int index) const override { return inner_->FieldValue(index); }
    // FilteredValue and ReadFilteredValue go straight to the inner reader, so a subclass that
    // alters values must override both.
    std::string FilteredValue(int index) const override { return inner_->FilteredValue(index); }
    void ReadFilteredValue(int index, std::string& out) const override { inner_->ReadFilteredValue(index, out); }
    bool FieldIsNull(int index) const override { return inner_->FieldIsNull(index); }
    int64_t RecordCount() const override { return inner_->RecordCount(); }
    int FieldCount() const override { return inner_->FieldCount(); }
    bool IsForwardOnly() const override { return inner_->IsForwardOnly(); }
    std::string SourceDesc() const override { return inner_->SourceDesc(); }
    std::string BadFileName() const override { return inner_->BadFileName(); }
    std::vector<TSkippedInput> TakeSkippedInput() override { return inner_->TakeSkippedInput(); }
    std::vector<int> ChildColumns() override { return inner_->ChildColumns(); }
    void ForEachChildValue(int column, const TChildValueVisit& visit) override { inner_->ForEachChildValue(column, visit); }

protected:
    // The raw pointer is protected, so subclasses call the inner reader directly rather than
    // through these forwards.
    TDataReader* inner_;
};

}  // namespace lw
