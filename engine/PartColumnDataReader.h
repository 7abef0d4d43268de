// Column selection over an inner reader: column i of this reader is column
// Columns[i] of the inner one; a mapped number of -1 reads as the empty text.
#pragma once

#include <memory>
#include <vector>

#include "engine/FilterDataReader.h"

namespace lw {

class TPartColumnDataReader : public TFilterDataReader {
    LW_CLASS(TPartColumnDataReader)
public:
    TPartColumnDataReader(TDataReader* inner, std::vector<int> columns)
        : TFilterDataReader(inner), columns_(std::move(columns)) {}
    const std::vector<int>& Columns() const { return columns_; }

    int FieldCount() const override { return static_cast<int>(columns_.size()); }
    std::string FieldName(int index) const override {
        int c = columns_.at(index);
        return c < 0 ? std::string() : inner_->FieldName(c);
    }
    std::string FieldValue(int index) const override {
        int c = columns_.at(index);
        return c < 0 ? std::string() : inner_->FieldValue(c);
    }
    std::string FilteredValue(int index) const override {
        int c = columns_.at(index);
        return c < 0 ? std::string() : inner_->FilteredValue(c);
    }
    void ReadFilteredValue(int index, std::string& out) const override {
        int c = columns_.at(index);
        if (c < 0)
            out.clear();
        else
            inner_->ReadFilteredValue(c, out);
    }
    bool FieldIsNull(int index) const override {
        int c = columns_.at(index);
        return c >= 0 && inner_->FieldIsNull(c);
    }
    // The selected ones among the inner reader's child columns.
    std::vector<int> ChildColumns() override {
        std::vector<int> out;
        for (int c : inner_->ChildColumns())
            for (size_t i = 0; i < columns_.size(); ++i)
                if (columns_[i] == c) out.push_back(static_cast<int>(i));
        return out;
    }
    void ForEachChildValue(int index, const TChildValueVisit& visit) override {
        if (index >= 0 && static_cast<size_t>(index) < columns_.size() && columns_[index] >= 0)
            inner_->ForEachChildValue(columns_[index], visit);
    }

private:
    std::vector<int> columns_;
};

// Owns at most one column selection; asking for a new one frees the previous.
class TPartColumnDataReaderAdapter {
public:
    TPartColumnDataReader* GetReader(TDataReader* inner, std::vector<int> columns) {
        reader_.reset();
        reader_ = std::make_unique<TPartColumnDataReader>(inner, std::move(columns));
        return reader_.get();
    }
    void Reset() { reader_.reset(); }

private:
    std::unique_ptr<TPartColumnDataReader> reader_;
};

}  // namespace lw
