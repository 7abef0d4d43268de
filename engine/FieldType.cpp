/*
 * Turns field types into names and back through one table indexed by enum value, and tells which
 * types count as numeric.
 */
#include "engine/FieldType.h"

#include <array>

namespace lw {

namespace {
// Entries stand in enum order, one per value up to ftSingle; a new enum value needs its name at
// the same position.
constexpr std::array<const char*, ftSingle + 1> kNames = {
    "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat", "ftCurrency", "ftBCD",
    "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic",
    "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString",
    "ftLargeint", "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob", "ftVariant",
    "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd", "ftFixedWideChar", "ftWideMemo",
    "ftOraTimeStamp", "ftOraInterval", "ftLongWord", "ftShortint", "ftByte", "ftExtended", "ftConnection",
    "ftParams", "ftStream", "ftTimeStampOffset", "ftObject", "ftSingle"};
}  // namespace

std::string FieldTypeName(TFieldType type) {
    auto index = static_cast<size_t>(type);
    // A value past the table, such as a cast integer, gives "ftUnknown".
    return index < kNames.size() ? kNames[index] : "ftUnknown";
}

TFieldType FieldTypeFromName(std::string_view name) {
    // A case-sensitive linear search: "ftstring" matches nothing and gives ftUnknown.
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name == kNames[i]) return static_cast<TFieldType>(i);
    return ftUnknown;
}

bool IsNumericFieldType(TFieldType type) {
    switch (type) {
        case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftShortint:
        case ftFloat: case ftCurrency: case ftBCD: case ftAutoInc:
            return true;
        // ftLongWord, ftByte, ftExtended, ftSingle and ftFMTBcd fall here and count as not
        // numeric.
        default:
            return false;
    }
}

}  // namespace lw
