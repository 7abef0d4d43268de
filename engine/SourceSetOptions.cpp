/*
 * Builds the source side of a session from the factory and loads and saves it. One-item sets
 * delegate everything to their single source options. N-item sets also own a choice that lists the
 * items, and they pass the claim calls through to it. Setup must run before any load, save or
 * select, because it creates the objects these calls use. Loading ends by putting a sample item
 * into the source options and reading its sample.
 */
#include "engine/SourceSetOptions.h"

#include "base/Paths.h"
#include "engine/ConvertSessionObjectFactory.h"

namespace lw {

TSourceSetOptions::TSourceSetOptions() = default;
TSourceSetOptions::~TSourceSetOptions() = default;

void TSourceSetOptions::Setup(TConvertSessionObjectFactory& factory, const std::string& sourceType) {
    sourceType_ = sourceType;
    sourceOptions_ = factory.NewSourceOptions(sourceType);
}

void T1ItemSourceSetOptions::SaveToFile(TIniFile& file, const std::string& section) {
    sourceOptions_->SaveToFile(file, section);
}

void T1ItemSourceSetOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    sourceOptions_->LoadFromFile(file, section);
    // The sample is read right after the keys, so that ColumnNames and SampleRows match the loaded
    // options.
    sourceOptions_->LoadSample();
}

bool T1ItemSourceSetOptions::IsEqual(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && sourceOptions_->IsEqual(*o->sourceOptions_);
}

TNItemSourceSetOptions::~TNItemSourceSetOptions() = default;

void TNItemSourceSetOptions::Setup(TConvertSessionObjectFactory& factory, const std::string& sourceType) {
    TSourceSetOptions::Setup(factory, sourceType);
    // The set type is copied into the source options before the choice is created.
    sourceOptions_->SetType = setType_;
    choice_ = factory.NewSourceSetChoiceOptions(sourceType);
}

void TNItemSourceSetOptions::SaveToFile(TIniFile& file, const std::string& section) {
    choice_->SaveToFile(file, section);
    sourceOptions_->SaveToFile(file, section);
}

void TNItemSourceSetOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    choice_->LoadFromFile(file, section);
    // For N To N, the source keys are loaded only when the file text contains "MapColumns="; if
    // the file cannot be read, the text stays empty and the keys are skipped.
    bool withSourceKeys = true;
    if (setType_ == "SetTypeNToN") {
        std::string text;
        try {
            text = ReadFileBytes(file.FileName());
        } catch (const std::exception&) {
        }
        withSourceKeys = text.find("MapColumns=") != std::string::npos;
    }
    if (withSourceKeys) sourceOptions_->LoadFromFile(file, section);
    // Repeats until a sample loads or the choice lists no items. At most 101 attempts are made,
    // because the rethrow happens at attempt 100.
    for (int attempt = 0; choice_->ItemCount() > 0; ++attempt) {
        const int sample = choice_->SampleItemIndex();
        choice_->SelectItem(*sourceOptions_, sample);
        try {
            sourceOptions_->LoadSample();
            break;
        } catch (const std::exception&) {
            // Another loader that shares the folder took the sample file
            // since it was listed: the folder is listed again.
            const std::string gone = choice_->ItemFile(sample);
            // The error is rethrown when the item's file is unknown or still exists, because then
            // the failure is not a vanished file.
            if (gone.empty() || FileExists(gone) || attempt == 100) throw;
            choice_->Refresh();
        }
    }
}

bool TNItemSourceSetOptions::IsEqual(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && choice_->IsEqual(*o->choice_) && sourceOptions_->IsEqual(*o->sourceOptions_);
}

void TNItemSourceSetOptions::SelectItem(int index) {
    choice_->SelectItem(*sourceOptions_, index);
    // For N To N without MapColumns the selection is cleared, so PrepareConvert selects all of
    // this item's own columns.
    if (setType_ == "SetTypeNToN" && !sourceOptions_->MapColumns) {
        sourceOptions_->SelectedColumns.clear();
        sourceOptions_->SelectedColumnNames.clear();
    }
    sourceOptions_->LoadSample();
}

}  // namespace lw
