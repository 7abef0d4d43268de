// The item map links the source set to the destination set and walks the
// items: nothing for 1 To 1; for N To 1 each item of the source set goes to
// the one destination, whose run flags mark the batch's first and last item.
#pragma once

#include "engine/DataConvertModel.h"
#include "engine/DestSetOptions.h"
#include "engine/SourceSetOptions.h"

namespace lw {

class TItemMapOptions : public TDataConvertModel {
    LW_CLASS(TItemMapOptions)
public:
    void SetSourceSet(TSourceSetOptions* sourceSet) { sourceSet_ = sourceSet; }
    void SetDestSet(TDestSetOptions* destSet) { destSet_ = destSet; }
    // The source set's count.
    virtual int ItemCount() const { return sourceSet_ ? sourceSet_->ItemCount() : 0; }
    virtual void SelectItem(int /*index*/) {}
    virtual void AfterConvertOne(int /*index*/) {}

    // Persists nothing.
    void SaveToFile(TIniFile&, const std::string&) override {}
    void LoadFromFile(const TIniFile&, const std::string&) override {}
    bool IsEqual(const TDataConvertModel& other) const override { return SameClass(*this, other) != nullptr; }

protected:
    TSourceSetOptions* sourceSet_ = nullptr;
    TDestSetOptions* destSet_ = nullptr;
};

class T1To1ItemMapOptions : public TItemMapOptions {
    LW_CLASS(T1To1ItemMapOptions)
};

class TNTo1ItemMapOptions : public TItemMapOptions {
    LW_CLASS(TNTo1ItemMapOptions)
public:
    // The source set selects item i; the destination is in a batch, at its
    // first item when i = 0 and at its last when i + 1 = ItemCount().
    void SelectItem(int index) override {
        sourceSet_->SelectItem(index);
        TDestOptions& dest = destSet_->DestOptions();
        dest.InBatch = true;
        dest.FirstItem = index == 0;
        dest.LastItem = index + 1 == ItemCount();
    }
};

}  // namespace lw
