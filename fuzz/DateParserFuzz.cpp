// The date parser: the first byte picks a layout of the catalogue (or
// "detect per record"), the rest is the value; it is parsed, checked and
// normalised as the writers do.
#include <cstdint>
#include <string>

#include "base/Error.h"
#include "values/ClassInit.h"
#include "values/DateFormatParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (lw::RegisterValuesClasses(), true);
    (void)registered;
    static const char* const kFormats[] = {"detect per record", "yyyy-mm-dd", "dd/mm/yyyy", "mm/dd/yyyy",
                                           "yyyy-mm-dd hh24:mi:ss", "dd mon yyyy", "mon dd, yyyy", "yyyymmdd",
                                           "hh24:mi:ss AM", "Excel DateTime", "Excel Date", "ISODate",
                                           "dd/mon/yyyy:hh24:mi:ss TZR", "yyyymmddhh24miss", "auto detect", "x"};
    if (size == 0) return 0;
    const std::string format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
    const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
    static lw::TDateFormatParser parser;
    for (auto step : {0, 1, 2, 3}) {
        try {
            switch (step) {
                case 0: parser.ParseDateTime(value, format); break;
                case 1: parser.CheckValue(value, format); break;
                case 2: parser.NormalizeValue(value, format); break;
                case 3: parser.DetectDBFormat(value); break;
            }
        } catch (const lw::Error&) {
        }
    }
    return 0;
}
