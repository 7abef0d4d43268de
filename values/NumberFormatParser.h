// TNumberFormatParser: classifies a number text into a number kind (decimal
// comma, boolean word, hexadecimal, dollar amount, NumberInt(...) or
// NumberLong(...) wrapper, plain) and rewrites it into plain number text,
// for SQL statement text (mode "SQL") or for binding as a typed parameter
// read with the user's locale (mode "DB").
//
// The parser's only state is the decimal separator of the user's locale,
// read once at construction; it may be used from one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lw {

// Number kinds; ordinal values 0 to 7. nfUndefined is never detected.
enum TNumberFormat : uint8_t {
    nfUndefined,
    nfNethedland,  // decimal comma or trailing minus: "1.234,56", "123-"
    nfBoolean,     // "true", "no", "y", "是", ...
    nfHex,         // upper-case hexadecimal digits with at least one letter
    nfDollar,      // "$100", "US$100"
    nfNumberInt,   // NumberInt(42)
    nfNumberLong,  // NumberLong(42)
    nfNormal,
};

// "nfUndefined" .. "nfNormal", as the log shows a kind.
const char* NumberFormatName(TNumberFormat kind);

class TNumberFormatParser {
public:
    // Reads the decimal separator from TUserLocale::Current().
    TNumberFormatParser();
    explicit TNumberFormatParser(std::string decimalSeparator);

    const std::string& DecimalSeparator() const { return decimalSeparator_; }

    // The kind of a text; never fails. A comma followed by exactly three
    // characters is a thousands separator unless the text before it is "0"
    // or the locale writes decimal commas; a comma followed by a "." later
    // ("1,234.56") is a thousands separator too.
    TNumberFormat DetectNumberFormat(std::string_view value) const;

    // The text rewritten as a plain number for mode "DB" (typed binding with
    // the locale's decimal separator) or any other mode ("SQL": "." as the
    // decimal mark, no thousands separators). Enclosing single and double
    // quotes and surrounding blanks are removed last. A text that is still
    // no number is passed on unchanged (the caller's conversion reports it).
    // A hexadecimal text beyond the signed 64-bit range raises
    // ConversionError "'<value>' is not a valid integer value".
    std::string ConvertNumber(std::string_view value, TNumberFormat kind, std::string_view mode) const;

    // True for a plain decimal number as ConvertNumber gives it in mode
    // "SQL": optional sign, digits with at most one ".", optional exponent.
    // The SQL builder checks this before placing a value unquoted in SQL.
    static bool IsPlainNumber(std::string_view text);

    // A number text out of its brackets: an accounting negative "(12)"
    // becomes "-12"; a wrapper such as "NumberLong(42)" gives the text
    // between its brackets; any other text comes back as it is.
    static std::string Unwrapped(std::string_view text);

private:
    std::string decimalSeparator_;
};

}  // namespace lw
