/*
 * Keeps one destination's field list with per-name date formats, NULLIF texts and marks. Prepares
 * it for a run by running the load hook before building the data writer. Implements the one-item
 * destination set, which creates its options through the factory and hands saving, loading and
 * comparing to them.
 */
#include "engine/DestOptions.h"

#include "engine/ConvertSessionObjectFactory.h"
#include "engine/DestSetOptions.h"
#include "values/DateFormatMatcher.h"

namespace lw {

TDestOptions::TDestOptions() = default;
TDestOptions::~TDestOptions() = default;

bool TDestOptions::IsEqual(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && FieldNames == o->FieldNames && DateFormats == o->DateFormats && NullIfs == o->NullIfs;
}

void TDestOptions::AddItem(const std::string& name, const std::string& dateFormat, const std::string& nullIf, bool mark) {
    // With no matcher set, or a matcher that rejects the name, the date format is dropped.
    AddItemWithFormat(name, AcceptsDateField(name) ? dateFormat : std::string(), nullIf, mark);
}

void TDestOptions::AddItemWithFormat(const std::string& name, const std::string& dateFormat, const std::string& nullIf,
                                     bool mark) {
    FieldNames.push_back(name);
    // Empty texts are not stored, so a field without a format or NULLIF has no entry in those
    // lists.
    if (!dateFormat.empty()) DateFormats.SetValue(name, dateFormat);
    if (!nullIf.empty()) NullIfs.SetValue(name, nullIf);
    if (mark) MarkedFields.push_back(name);
}

void TDestOptions::ClearItems() {
    FieldNames.clear();
    DateFormats.Clear();
    NullIfs.Clear();
    MarkedFields.clear();
}

bool TDestOptions::AcceptsDateField(const std::string& name) const { return matcher_ && matcher_->IsDateField(name); }

bool TDestOptions::ItemMarked(int i) const {
    // Marks are looked up by name, so two fields with the same name share one mark.
    const std::string& name = ItemName(i);
    for (const auto& m : MarkedFields)
        if (m == name) return true;
    return false;
}

void TDestOptions::PrepareConvert() {
    // The writer is created only after the load hook has settled the options it is built from.
    AfterLoad();
    CreateDataWriter();
}

TDestSetOptions::TDestSetOptions() = default;
TDestSetOptions::~TDestSetOptions() = default;

void TDestSetOptions::Setup(TConvertSessionObjectFactory& factory, const std::string& destType) {
    // The factory raises when no class is registered for the type, leaving destOptions_ unset;
    // DestOptions() and SetDescription dereference it, so Setup must succeed before either is
    // used.
    destType_ = destType;
    destOptions_ = factory.NewDestOptions(destType);
    destOptions_->CreateWriters();
}

void T1ItemDestSetOptions::SaveToFile(TIniFile& file, const std::string& section) {
    destOptions_->SaveToFile(file, section);
}

void T1ItemDestSetOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    destOptions_->LoadFromFile(file, section);
    // The load hook runs here as well as in PrepareConvert, so it may run twice for one run.
    destOptions_->AfterLoad();
}

bool T1ItemDestSetOptions::IsEqual(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && destOptions_->IsEqual(*o->destOptions_);
}

}  // namespace lw
