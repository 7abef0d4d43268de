/*
 * Turns a parameter's held value into text and sorts field types into the large-object and
 * date-time classes used elsewhere; each function stands alone and keeps no state.
 */
#include "db/DBParam.h"

#include <cstdio>

namespace lw {

std::string TDBParam::AsString() const {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const {
            char buf[40];
            // %.17g prints enough significant digits for the double to read back as the same
            // value, e.g. 0.1 prints as 0.10000000000000001.
            std::snprintf(buf, sizeof buf, "%.17g", v);
            return buf;
        }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(const Bytes& b) const { return b.data; }
    };
    return std::visit(Visitor{}, value_);
}

bool IsTextLargeObjectType(TFieldType t) {
    return t == ftMemo || t == ftFmtMemo || t == ftOraClob || t == ftWideMemo;
}

bool IsBinaryLargeObjectType(TFieldType t) {
    return t == ftVarBytes || t == ftBlob || t == ftGraphic || t == ftOraBlob;
}

bool IsDateTimeType(TFieldType t) {
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp || t == ftTimeStampOffset;
}

}  // namespace lw
