// The column type enumeration of the data-access layer, in the order the
// session and table files have always used, with its names ("ftString").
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

// "ftString" for ftString; "ftUnknown" for a value outside the enumeration.
std::string FieldTypeName(TFieldType type);
// The type named "ftString" (compared without regard to case); ftUnknown when
// the name is not one of the enumeration's.
TFieldType FieldTypeFromName(std::string_view name);

}  // namespace lw
