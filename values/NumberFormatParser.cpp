/*
 * Classifies number texts by their look and rewrites them into plain number text.
 * DetectNumberFormat picks a TNumberFormat from the raw value. ConvertNumber applies the rewrite
 * for the kind its caller passes, then the mode-dependent separator swap and quote stripping. Both
 * read the decimal separator given at construction. Unwrapped and IsPlainNumber are static and
 * need no locale.
 */
#include "values/NumberFormatParser.h"

#include "base/Error.h"
#include "base/StrUtil.h"
#include "values/UserLocale.h"

namespace lw {

namespace {

// Strips one pair of enclosing quotes and turns each doubled quote inside into one, so 'a''b'
// becomes a'b. Text that is shorter than two characters or not enclosed comes back as is.
std::string DequoteNumber(std::string text, char quote) {
    if (text.size() < 2 || text.front() != quote || text.back() != quote) return text;
    std::string inner;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        inner += text[i];
        // The condition i + 2 < size keeps the closing quote from being taken as the second half
        // of a pair.
        if (text[i] == quote && i + 2 < text.size() && text[i + 1] == quote) ++i;
    }
    return inner;
}

std::string RemoveAll(std::string text, char c) {
    std::erase(text, c);
    return text;
}

std::string ReplaceChar(std::string text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
    return text;
}

// "1.234,56" -> "1234.56"; "123-" -> "-123".
std::string PlainFromDecimalComma(std::string text, bool keepComma = false) {
    // A trailing minus moves to the front: "123-" becomes "-123".
    if (!text.empty() && text.back() == '-') text = "-" + text.substr(0, text.find('-'));
    // Dots are removed as thousands separators before the comma becomes the decimal point:
    // "1.234,56" becomes "1234,56" and then "1234.56".
    text = RemoveAll(std::move(text), '.');
    return keepComma ? text : ReplaceChar(std::move(text), ',', '.');
}

std::string AfterWrapper(const std::string& text, const std::string& name) {
    // For "NumberInt(42)" this takes "42)", and the ')' is dropped below.
    size_t pos = text.find(name + "(");
    std::string rest = pos != std::string::npos ? text.substr(pos + name.size() + 1)
                                                : text.substr(std::min(text.size(), text.find(name) + name.size()));
    if (!rest.empty() && rest.back() == ')') rest.pop_back();
    return rest;
}

std::string HexToDecimal(std::string_view value) {
    std::string digits = Trim(value);
    uint64_t result = 0;
    for (char c : digits) {
        // The mapping assumes digits and upper-case A..F, as the nfHex test admits.
        const unsigned d = c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>(c - 'A' + 10);
        // Checked before shifting. "7FFFFFFFFFFFFFFF" passes. "8000000000000000" exceeds
        // INT64_MAX>>4 after fifteen digits and raises.
        if (result > (static_cast<uint64_t>(INT64_MAX) >> 4) ||
            (result << 4 | d) > static_cast<uint64_t>(INT64_MAX))
            throw ConversionError("'" + std::string(value) + "' is not a valid integer value");
        result = result << 4 | d;
    }
    return std::to_string(result);
}

}  // namespace

const char* NumberFormatName(TNumberFormat kind) {
    switch (kind) {
        case nfUndefined: return "nfUndefined";
        case nfNethedland: return "nfNethedland";
        case nfBoolean: return "nfBoolean";
        case nfHex: return "nfHex";
        case nfDollar: return "nfDollar";
        case nfNumberInt: return "nfNumberInt";
        case nfNumberLong: return "nfNumberLong";
        case nfNormal: return "nfNormal";
    }
    // Reached only for a value outside the enumerators, because the switch returns for each of
    // them.
    return "nfUndefined";
}

std::string TNumberFormatParser::Unwrapped(std::string_view text) {
    const std::string t = Trim(text);
    size_t open = t.find('(');
    // Without a bracket the original, untrimmed text is returned.
    if (open == std::string::npos) return std::string(text);
    size_t close = t.find(')', open + 1);
    std::string inner = Trim(t.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
    // The brackets must enclose the whole trimmed text: "(12)" becomes "-12". "NumberLong(42)" has
    // open > 0 and gives "42".
    if (open == 0 && close == t.size() - 1) {
        // Accounting notation: the brackets are the minus sign.
        if (!inner.empty() && (inner[0] == '-' || inner[0] == '+')) return t;  // no number; the caller rejects it
        return "-" + inner;
    }
    return inner;
}

TNumberFormatParser::TNumberFormatParser() : TNumberFormatParser(TUserLocale::Current().DecimalSeparator) {}

TNumberFormatParser::TNumberFormatParser(std::string decimalSeparator)
    : decimalSeparator_(std::move(decimalSeparator)) {}

TNumberFormat TNumberFormatParser::DetectNumberFormat(std::string_view value) const {
    // A trailing minus decides the kind before any comma test.
    if (!value.empty() && value.back() == '-') return nfNethedland;
    size_t comma = value.find(',');
    // A trailing comma is ignored.
    if (comma != std::string_view::npos && comma + 1 < value.size()) {
        std::string_view before = value.substr(0, comma);
        std::string_view after = value.substr(comma + 1);
        // Counts UTF-8 characters after the first comma. "1,234" is nfNethedland only if the text
        // before is "0" or the locale writes decimal commas. "12,5" has no further separator and
        // is nfNethedland. "1,234.56" falls through.
        if (Utf8Length(after) == 3) {
            if (before == "0" || decimalSeparator_ == ",") return nfNethedland;
        } else if (after.find(',') == std::string_view::npos && after.find('.') == std::string_view::npos) {
            return nfNethedland;
        }
    }
    const std::string trimmed = Trim(value);
    const std::string lower = LowerCase(trimmed);
    // The words are compared lowered and trimmed. "是" and "否" are compared as bytes.
    for (const char* word : {"true", "false", "y", "n", "yes", "no", "是", "否"})
        if (lower == word) return nfBoolean;
    if (!value.empty()) {
        bool allHex = true, letter = false;
        // The value is scanned untrimmed, so blanks, lower-case letters or signs rule out hex. A
        // digit-only text such as "123" needs a letter A..F to count.
        for (char c : value) {
            if (c >= 'A' && c <= 'F') letter = true;
            else if (c < '0' || c > '9') allHex = false;
        }
        if (allHex && letter) return nfHex;
    }
    if (trimmed.starts_with("$") || trimmed.starts_with("US$")) return nfDollar;
    if (trimmed.starts_with("NumberInt")) return nfNumberInt;
    if (trimmed.starts_with("NumberLong")) return nfNumberLong;
    return nfNormal;
}

std::string TNumberFormatParser::ConvertNumber(std::string_view value, TNumberFormat kind,
                                               std::string_view mode) const {
    // Any mode other than exactly "DB" gets the SQL handling.
    const bool db = mode == "DB";
    const bool commaLocale = decimalSeparator_ == ",";
    std::string text(value);
    auto normal = [&](std::string t) {
        // In DB mode with a comma locale, '.' becomes ',' so the locale reads 12.5 as 12,5.
        // Otherwise commas are dropped as thousands separators: "1,234.5" becomes "1234.5".
        if (db && commaLocale) return ReplaceChar(std::move(t), '.', ',');
        return RemoveAll(std::move(t), ',');
    };
    switch (kind) {
        case nfNethedland:
            // With a decimal-comma locale the comma stays for the typed
            // conversion; a trailing minus still moves to the front.
            text = db && commaLocale ? (!text.empty() && text.back() == '-' ? "-" + text.substr(0, text.find('-')) : text)
                                     : PlainFromDecimalComma(std::move(text));
            break;
        case nfBoolean: {
            const std::string lower = LowerCase(Trim(text));
            // Any other word, including "false", "n", "no" and "否", gives "0".
            text = lower == "true" || lower == "y" || lower == "yes" || lower == "是" ? "1" : "0";
            break;
        }
        case nfHex: text = HexToDecimal(value); break;
        case nfDollar:
            // The amount after "$" is a plain number with thousands commas.
            text = normal(text.substr(text.find('$') + 1));
            break;
        case nfNumberInt: text = AfterWrapper(Trim(text), "NumberInt"); break;
        case nfNumberLong: text = AfterWrapper(Trim(text), "NumberLong"); break;
        case nfNormal:
        case nfUndefined: text = normal(std::move(text)); break;
    }
    // Only in DB mode, and only for a separator other than ".", ",", a blank or empty: each '.'
    // becomes that separator.
    if (db && !decimalSeparator_.empty() && decimalSeparator_ != " " && !commaLocale && decimalSeparator_ != ".")
        text = ReplaceAll(std::move(text), ".", decimalSeparator_);
    text = Trim(text);
    // Dequoting runs after trimming, so blanks outside the quotes do not block it. The final Trim
    // removes blanks that were inside.
    text = DequoteNumber(std::move(text), '\'');
    text = DequoteNumber(std::move(text), '"');
    return Trim(text);
}

bool TNumberFormatParser::IsPlainNumber(std::string_view text) {
    size_t i = 0;
    // Accepts "-1.5e+3", ".5" and "5.". Rejects ".", "e5" and "1e".
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t digits = 0;
    bool dot = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.' && !dot) dot = true;
        else break;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        size_t expDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    // Any leftover character, such as a second '.' or a blank, makes the result false.
    return i == text.size();
}

}  // namespace lw
