// The column types of the data-access layer. Table structures type their
// fields with them, writers decide quoting and binding by them.
#pragma once

#include <string>
#include <string_view>

namespace lw {

enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
    ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle,
    ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference,
    ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd,
    ftFixedWideChar, ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended,
    ftConnection, ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle
};

// "ftString", "ftInteger", ...
std::string FieldTypeName(TFieldType type);
// The inverse of FieldTypeName (exact text); ftUnknown for any other text.
TFieldType FieldTypeFromName(std::string_view name);
// Small, normal, word, large and short integers, floating, currency, BCD and
// auto-increment: the types whose values a text writer leaves unquoted.
bool IsNumericFieldType(TFieldType type);

}  // namespace lw
