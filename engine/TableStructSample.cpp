// The table structure's date parser and its three sample readers.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/Error.h"
#include "engine/TableStruct.h"

namespace lw {

namespace {
// Empty and "N/A" values (in any case) count as missing, so they neither pass nor fail a type
// test.
bool IsEmptyOrNA(const std::string& v) { return v.empty() || SameText(v, "N/A"); }

bool IsInt64Text(const std::string& v, long long& out) { return TryStrToInt64(v, out); }

// Values must fit in 32 bits; "3000000000" passes the 64-bit test but fails this one.
bool IsInt32Text(const std::string& v) {
    long long n = 0;
    return IsInt64Text(v, n) && n >= INT_MIN && n <= INT_MAX;
}

// A decimal number as the runtime reads one: optional sign, digits with an
// optional "." fraction, optional exponent. No "inf", "nan" or hexadecimal.
bool IsFloatText(const std::string& v) {
    // The character filter rejects "inf", "nan" and "0x1A", which strtod would otherwise accept.
    if (v.empty()) return false;
    for (char c : v)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    errno = 0;
    char* end = nullptr;
    std::strtod(v.c_str(), &end);
    // strtod must consume the whole text, and ERANGE rejects overflowing values such as "1e999".
    return end == v.c_str() + v.size() && errno != ERANGE;
}

// Every non-empty value other than "N/A" passes the test, and there is one.
template <class Test>
bool AllValues(const TSampleRows& rows, int column, Test test) {
    // A column whose values are all missing fails the test; for example {"", "N/A"} returns false.
    bool any = false;
    for (const auto& row : rows) {
        // Rows too short to reach the column are skipped rather than failed.
        if (column >= static_cast<int>(row.size())) continue;
        const std::string& v = row[column];
        if (IsEmptyOrNA(v)) continue;
        if (!test(v)) return false;
        any = true;
    }
    return any;
}

int SampleColumnCount(const TSampleRows& rows) { return rows.empty() ? 0 : static_cast<int>(rows.front().size()); }

int PositionOf(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (SameText(names[i], name)) return static_cast<int>(i);
    return -1;
}
}  // namespace

void TTableStruct::SetDBType(const std::string& type) {
    // A repeated type keeps the existing parser, unless none has been created yet.
    if (type == dbType_ && parser_) return;
    dbType_ = type;
    // For type X, the parser is the registered class TXDateFormatParser.
    if (type.empty())
        parser_ = std::make_unique<TDateFormatParser>();
    else
        parser_ = TRttiUtil::CreateInstanceAs<TDateFormatParser>(TRttiUtil::QualifiedName("T" + type + "DateFormatParser"));
}

TDateFormatParser& TTableStruct::DateParser() {
    if (!parser_) parser_ = std::make_unique<TDateFormatParser>();
    return *parser_;
}

// The const_cast lets this const query create the parser lazily, just as DateParser does.
TDateFormatParser* TTableStruct::DateFormatParser() const { return &const_cast<TTableStruct*>(this)->DateParser(); }

bool TTableStruct::IsDateFieldType(const std::string& fieldName) const {
    switch (FieldType(fieldName)) {
        case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: case ftOraTimeStamp: case ftTimeStampOffset:
            return true;
        default:
            return false;
    }
}

void TTableStruct::CheckColumn(const std::string& operation, const std::string& name, int position,
                               const TSampleRows& rows) {
    // An empty sample never raises.
    if (rows.empty()) return;
    int count = SampleColumnCount(rows);
    // With 3 sample columns, position 3 raises, while positions 0 to 2 pass.
    if (position > count - 1)
        throw Error("TTableStruct." + operation + ", FieldName: " + name + " FieldIndex: " + std::to_string(position) +
                    " > " + " Source Column Count: " + std::to_string(count) + " - 1");
}

void TTableStruct::ReadSourceSample(const TSampleRows& rows) {
    // Only "auto detect" entries are resolved. A field's position in SelectedFields is its sample
    // column, and fields that are not selected are left as they are.
    for (int i = 0; i < DateFormats.Count(); ++i) {
        if (!SameText(DateFormats.ValueAt(i), "auto detect")) continue;
        const std::string name = DateFormats.NameAt(i);
        int position = PositionOf(SelectedFields, name);
        if (position < 0) continue;
        CheckColumn("ReadSourceSample", name, position, rows);
        DateFormats.SetValueAt(i, DateParser().DetectColumnFormat(rows, static_cast<size_t>(position)));
    }
}

std::string TTableStruct::DetectDateColumn(const TSampleRows& rows, int column) {
    std::string raw = DateParser().DetectColumnFormatRaw(rows, static_cast<size_t>(column));
    std::string upper = UpperCase(raw);
    // "Cannot detect", Excel-style results, "yyyymm" and "yymmdd" count as no date, so the column
    // falls through to the numeric test.
    if (upper == "CANNOT DETECT" || upper.find("EXCEL") != std::string::npos || raw == "yyyymm" || raw == "yymmdd")
        return {};
    return DateParser().ToDBFormatName(raw);
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows& rows) {
    // A date format the user gave a field stays: the sample only fills in
    // the fields that have none (or ask for "Auto Detect").
    TNameValueList given;
    for (int i = 0; i < DateFormats.Count(); ++i) {
        const std::string& format = DateFormats.ValueAt(i);
        if (!Trim(format).empty() && !SameText(format, "auto detect")) given.SetValue(DateFormats.NameAt(i), format);
    }
    // Detected values are rebuilt from scratch; only the formats the user gave survive, through
    // the given list.
    DateFormats.Clear();
    NumericFields.clear();
    for (size_t i = 0; i < SelectedFields.size(); ++i) {
        const std::string& name = SelectedFields[i];
        int column = static_cast<int>(i);
        CheckColumn("ReadSourceSampleForToFile", name, column, rows);
        if (given.IndexOfName(name) >= 0) {
            DateFormats.SetValue(name, given.Value(name));
            continue;
        }
        std::string format = DetectDateColumn(rows, column);
        // The date test comes first, so a column that is both a date and a number counts only as a
        // date.
        if (!format.empty())
            DateFormats.SetValue(name, format);
        else if (AllValues(rows, column, IsFloatText))
            NumericFields.push_back(name);
    }
}

void TTableStruct::ReadSourceSampleForFieldTypes(const TSampleRows& rows) {
    // Every selected field starts as ftString, so an empty sample, or a column with no usable
    // values, stays a string.
    for (const auto& name : SelectedFields) FieldTypes[name] = ftString;
    if (rows.empty()) return;
    for (size_t i = 0; i < SelectedFields.size(); ++i) {
        const std::string& name = SelectedFields[i];
        int column = static_cast<int>(i);
        CheckColumn("ReadSourceSampleForFieldTypes", name, column, rows);
        bool memo = false;
        for (const auto& row : rows)
            if (column < static_cast<int>(row.size()) && Utf8Length(row[column]) >= 256) memo = true;
        if (memo) {
            FieldTypes[name] = ftMemo;
            continue;
        }
        std::string format = DetectDateColumn(rows, column);
        if (!format.empty()) {
            // A detected format containing "ff" has fractional seconds and becomes ftTimeStamp;
            // otherwise it becomes ftDateTime.
            FieldTypes[name] = format.find("ff") != std::string::npos ? ftTimeStamp : ftDateTime;
            continue;
        }
        // Integers are tested before floats. {"1","2"} gives ftInteger, {"1","2.5"} gives ftFloat,
        // and {"3000000000"} gives ftFloat through the 64-bit test.
        if (AllValues(rows, column, IsInt32Text))
            FieldTypes[name] = ftInteger;
        else if (AllValues(rows, column, [](const std::string& v) {
                     long long n = 0;
                     return IsFloatText(v) || IsInt64Text(v, n);
                 }))
            FieldTypes[name] = ftFloat;
    }
}

}  // namespace lw
