// The source side of a session: one item (1 To 1) or a chosen set of items
// (N To 1, N To N), with the current item's source options.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/DataConvertModel.h"
#include "engine/SourceOptions.h"

namespace lw {

class TConvertSessionObjectFactory;

// The choice of a set of items (a folder of files): what the N-item source
// set asks of it.
class TSourceSetChoiceOptions : public TDataConvertModel {
    LW_CLASS(TSourceSetChoiceOptions)
public:
    // Lists the items anew.
    virtual void Refresh() = 0;
    virtual int ItemCount() const = 0;
    // Puts item i into the source options.
    virtual void SelectItem(TSourceOptions& options, int index) = 0;
    // How logs name item i (a file's name within the folder); empty when unknown.
    virtual std::string ItemName(int /*index*/) const { return {}; }
    // The file item i reads (found without reading it); empty when unknown.
    virtual std::string ItemFile(int /*index*/) const { return {}; }
    virtual std::string GetFirstFile() const { return {}; }
    // The item whose sample stands for the set (the first usable one).
    virtual int SampleItemIndex() const { return 0; }
    // Called with the source files of the items converted without failure.
    virtual void MoveConvertedFiles(const std::vector<std::string>& /*files*/) {}

    // Claims, for a set that several loaders may share (a drop folder whose
    // loaded files leave it): each item is taken by one loader only.
    virtual bool ClaimsItems() const { return false; }
    // Before a run: items that loaders gone meanwhile left claimed go back
    // into the set, which is then listed anew.
    virtual void ReturnStaleClaims() {}
    // Takes item i for this loader before it is read (SelectItem then reads
    // the claimed item); false when another loader has it.
    virtual bool ClaimItem(int /*index*/) { return true; }
    // The end of a claimed item: converted (its rows committed) it moves on
    // as MoveConvertedFiles moves files; otherwise it goes back into the set
    // for a later run. Raises when the file cannot be moved.
    virtual void ReleaseItem(int /*index*/, bool /*converted*/) {}
    // After a run: what the run's claims left behind is tidied.
    virtual void EndClaims() {}
    // Reads item i ahead of its turn, on any thread, so that selecting it
    // later finds it read; a failure is left for its turn to report.
    virtual void ReadAhead(int /*index*/) const {}
};

class TSourceSetOptions : public TDataConvertModel {
    LW_CLASS(TSourceSetOptions)
public:
    TSourceSetOptions();
    ~TSourceSetOptions() override;
    // Creates the source options for the type through the factory (not owned).
    virtual void Setup(TConvertSessionObjectFactory& factory, const std::string& sourceType);

    // The source files of the items converted without failure.
    virtual void ItemsConverted(const std::vector<std::string>& /*files*/) {}
    // The claims of the set's choice (TSourceSetChoiceOptions); none for one item.
    virtual bool ClaimsItems() const { return false; }
    virtual void ReturnStaleClaims() {}
    virtual bool ClaimItem(int /*index*/) { return true; }
    virtual void ReleaseItem(int /*index*/, bool /*converted*/) {}
    virtual void EndClaims() {}
    // The choice's ReadAhead.
    virtual void ReadAhead(int /*index*/) const {}
    virtual void SelectItem(int index) = 0;
    virtual int ItemCount() const = 0;
    // How logs name item i; empty when unknown.
    virtual std::string ItemName(int /*index*/) const { return {}; }
    // The file item i reads, found without selecting it; empty when unknown.
    virtual std::string ItemFile(int /*index*/) const { return {}; }
    // The source description shown in the session description.
    virtual std::string SetDescription() const = 0;

    const std::string& SourceType() const { return sourceType_; }
    TSourceOptions& SourceOptions() const { return *sourceOptions_; }

protected:
    std::string sourceType_;
    std::unique_ptr<TSourceOptions> sourceOptions_;
};

class T1ItemSourceSetOptions : public TSourceSetOptions {
    LW_CLASS(T1ItemSourceSetOptions)
public:
    // The source options' keys.
    void SaveToFile(TIniFile& file, const std::string& section) override;
    // The source options' keys, then their LoadSample.
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool IsEqual(const TDataConvertModel& other) const override;
    void SelectItem(int /*index*/) override {}
    int ItemCount() const override { return 1; }
    std::string SetDescription() const override { return sourceOptions_->SourceDesc(); }
};

class TNItemSourceSetOptions : public TSourceSetOptions {
    LW_CLASS(TNItemSourceSetOptions)
public:
    // "SetTypeNTo1" or "SetTypeNToN".
    explicit TNItemSourceSetOptions(std::string setType = "SetTypeNTo1") : setType_(std::move(setType)) {}
    ~TNItemSourceSetOptions() override;
    // Also creates the choice options for the source type.
    void Setup(TConvertSessionObjectFactory& factory, const std::string& sourceType) override;

    // The choice's keys, then the source options' keys.
    void SaveToFile(TIniFile& file, const std::string& section) override;
    // The choice's keys; the source options' keys (for N To N only when the
    // file holds "MapColumns="); then the sample item (the first usable one)
    // goes into the source options and its sample is read (when there is one).
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool IsEqual(const TDataConvertModel& other) const override;
    void ItemsConverted(const std::vector<std::string>& files) override { choice_->MoveConvertedFiles(files); }
    bool ClaimsItems() const override { return choice_->ClaimsItems(); }
    void ReturnStaleClaims() override { choice_->ReturnStaleClaims(); }
    bool ClaimItem(int index) override { return choice_->ClaimItem(index); }
    void ReleaseItem(int index, bool converted) override { choice_->ReleaseItem(index, converted); }
    void EndClaims() override { choice_->EndClaims(); }
    void ReadAhead(int index) const override { choice_->ReadAhead(index); }
    // The choice puts item i into the source options (for N To N without
    // MapColumns the selection is cleared); then LoadSample.
    void SelectItem(int index) override;
    int ItemCount() const override { return choice_->ItemCount(); }
    std::string ItemName(int index) const override { return choice_->ItemName(index); }
    std::string ItemFile(int index) const override { return choice_->ItemFile(index); }
    std::string SetDescription() const override { return choice_->Description(); }

    const std::string& SetType() const { return setType_; }
    TSourceSetChoiceOptions& Choice() const { return *choice_; }

private:
    std::string setType_;
    std::unique_ptr<TSourceSetChoiceOptions> choice_;
};

}  // namespace lw
