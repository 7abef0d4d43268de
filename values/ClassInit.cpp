/*
 * Registers the two date-format parser classes with TRttiUtil's class registry.
 */
#include "values/ClassInit.h"

#include "base/RttiUtil.h"
#include "values/DB2DateFormatParser.h"

namespace lw {

void RegisterValuesClasses() {
    TRttiUtil::RegisterClass<TDateFormatParser>();
    TRttiUtil::RegisterClass<TDB2DateFormatParser>();
}

}  // namespace lw
