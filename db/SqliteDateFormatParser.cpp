#include "db/SqliteDateFormatParser.h"

namespace lw {

void TSqliteDateFormatParser::AdjustValue() {
    // ValueText() is replaced only at the end, once its text is read.
    const std::string& value = ValueText();
    const std::string& format = EffectiveFormat();
    if (value.empty() || format.empty() || SameText(format, "CANNOT DETECT")) return;
    TDateTime moment = ParseDateTime(value, format);
    // A layout that does not match gives 1900-01-01 00:00:00.
    if (moment == TDateTime{} && value.rfind("1900", 0) != 0 && value.rfind("00:00", 0) != 0) return;
    bool hasTime = ContainsText(format, "h") || ContainsText(format, "Time");
    std::string text;
    if (!hasTime) {
        text = moment.DateText();
    } else {
        int digits = 0;
        if (moment.Nanosecond != 0) digits = moment.Nanosecond % 1000000 == 0 ? 3 : moment.Nanosecond % 1000 == 0 ? 6 : 9;
        text = moment.ToText(digits);
    }
    ValueText() = text;
}

}  // namespace lw
