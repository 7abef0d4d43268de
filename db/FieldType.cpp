/*
 * Converts TFieldType values to and from their enumerator names through kNames, which is indexed
 * by the enum value. The array holds exactly ftSingle + 1 names, so its order must follow the
 * enumeration.
 */
#include "db/FieldType.h"

#include <array>

#include "app/StrUtil.h"

namespace lw {

namespace {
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
    // Returning early here prevents reading outside kNames for a cast integer.
    if (type < ftUnknown || type > ftSingle) return "ftUnknown";
    return kNames[type];
}

TFieldType FieldTypeFromName(std::string_view name) {
    // A linear scan: the matching index is also the enum value, because kNames follows the
    // enumeration.
    for (size_t i = 0; i < kNames.size(); ++i)
        if (SameText(name, kNames[i])) return static_cast<TFieldType>(i);
    return ftUnknown;
}

}  // namespace lw
