// The number and boolean texts: detection, conversion for both targets, the
// bracket rule and the boolean words.
#include <cstdint>
#include <string>

#include "base/Error.h"
#include "values/BooleanText.h"
#include "values/NullText.h"
#include "values/NumberFormatParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the locale's decimal separator.
    static lw::TNumberFormatParser dot("."), comma(",");
    const lw::TNumberFormatParser& parser = data[0] & 1 ? comma : dot;
    const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const std::string unwrapped = lw::TNumberFormatParser::Unwrapped(value);
        const lw::TNumberFormat kind = parser.DetectNumberFormat(unwrapped);
        for (const char* mode : {"DB", "SQL"}) {
            const std::string n = parser.ConvertNumber(unwrapped, kind, mode);
            lw::TNumberFormatParser::IsPlainNumber(n);
        }
    } catch (const lw::Error&) {
    }
    lw::ParseBooleanText(value);
    lw::IsNullNumberText(value);
    return 0;
}
