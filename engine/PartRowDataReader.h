// A window of records over an inner reader: FirstRow (the first inner
// record, from 1) and at most LoadRows records. Record numbers count from 1
// within the window.
//
// The window is also kept by the reader itself, so that it holds for inner
// readers that cannot seek: Open skips the records before the window on a
// forward-only inner reader, and HasNext is false past the window's end.
#pragma once

#include <algorithm>
#include <string>
#include <unordered_set>

#include "engine/FilterDataReader.h"

namespace lw {

class TPartRowDataReader : public TFilterDataReader {
    LW_CLASS(TPartRowDataReader)
public:
    TPartRowDataReader(TDataReader* inner, int64_t loadRows, int64_t firstRow)
        : TFilterDataReader(inner), loadRows_(loadRows), firstRow_(firstRow) {}
    int64_t LoadRows() const { return loadRows_; }
    int64_t FirstRow() const { return firstRow_; }

    // Inner count + 1 - FirstRow, at most LoadRows, at least 0.
    int64_t RecordCount() const override {
        return std::max<int64_t>(0, std::min(inner_->RecordCount() + 1 - firstRow_, loadRows_));
    }
    int64_t RecNo() const override { return inner_->RecNo() - firstRow_ + 1; }
    void GotoIndex(int64_t n) override {
        inner_->GotoIndex(n + firstRow_ - 1);
        RememberOwner();
    }
    void Open() override {
        owners_.clear();
        inner_->Open();
        hasChildren_ = !inner_->ChildColumns().empty();
        if (inner_->IsForwardOnly())
            while (inner_->HasNext() && inner_->RecNo() < firstRow_) inner_->Next();
        RememberOwner();
    }
    bool HasNext() override { return inner_->HasNext() && RecNo() >= 1 && RecNo() <= loadRows_; }
    void Next() override {
        inner_->Next();
        RememberOwner();
    }
    // Only the values of the rows inside the window.
    void ForEachChildValue(int column, const TChildValueVisit& visit) override {
        inner_->ForEachChildValue(column, [&](std::string_view owner, std::string_view value, int64_t position) {
            if (owners_.count(std::string(owner))) visit(owner, value, position);
        });
    }

private:
    // The child values of a row belong to its key, the first field.
    void RememberOwner() {
        if (hasChildren_ && HasNext()) owners_.insert(inner_->FieldValue(0));
    }

    bool hasChildren_ = false;
    std::unordered_set<std::string> owners_;
    int64_t loadRows_;
    int64_t firstRow_;
};

}  // namespace lw
