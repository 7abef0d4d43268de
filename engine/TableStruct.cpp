/*
 * Resets the table structure and answers questions about field types and date formats. Untyped
 * fields are reported as ftString.
 */
#include "engine/TableStruct.h"

namespace lw {

TTableStruct::TTableStruct() = default;
TTableStruct::~TTableStruct() = default;

void TTableStruct::Clear() {
    DateFormats.Clear();
    NullIfs.Clear();
    NumericFields.clear();
    TableFields.clear();
    DBTypes.Clear();
    FieldTypes.clear();
    SelectedFields.clear();
    Schema.clear();
    Table.clear();
    UpdateKey.clear();
    // Besides emptying the lists, a reset returns the load type to "Replace" and Atomic to false;
    // the date parser is kept.
    LoadType = "Replace";
    Atomic = false;
}

std::vector<std::string> TTableStruct::FieldTypeNames() const {
    std::vector<std::string> out;
    for (const auto& name : SelectedFields) {
        TFieldType type = FieldType(name);
        // A field missing from FieldTypes is ftUnknown, and it is written here as ftString.
        out.push_back(name + "=" + FieldTypeName(type == ftUnknown ? ftString : type));
    }
    return out;
}

TFieldType TTableStruct::FieldType(const std::string& name) const {
    auto it = FieldTypes.find(name);
    return it == FieldTypes.end() ? ftUnknown : it->second;
}

bool TTableStruct::HasAutoDetectDateFormat() const {
    // The format is compared without regard to case, so "Auto Detect" also counts.
    for (const auto& [name, format] : DateFormats.Items())
        if (SameText(format, "auto detect")) return true;
    return false;
}

}  // namespace lw
