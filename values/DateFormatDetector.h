// TDateFormatDetector: the catalogue of 88 date and time layouts, each a
// format name and a pattern, in the order detection tries them, with the
// token table of the group patterns the layouts are built from.
//
// The catalogue is built and its patterns compiled (JIT where available)
// once per process, on first use; detectors share it read-only and each
// detector keeps its own match block, so detectors on different threads do
// not interfere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "values/Regex.h"

namespace lw {

// The date or time part a pattern group supplies.
enum class TDatePart : unsigned char {
    None,        // a group without meaning for the date ("(GMT)", "(UTC)")
    Century,     // "(19|20)" in front of a two-digit year
    Year4,
    Year2,
    Month,
    MonthWord,
    Day,
    Hour,
    Minute,
    Second,
    Fraction,    // decimal fraction of the second, any number of digits
    AmPm,
    ZoneHour,    // the hour of a time-zone offset
    ZoneMinute,
    Serial,      // spreadsheet serial (whole days)
    SerialFraction,
};

// A set of byte values; blanks count as " ", bytes beyond ASCII as one member.
struct TCharSet {
    uint64_t Bits[2] = {0, 0};
    static unsigned Slot(char c) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\t' || u == '\n' || u == '\r' || u == '\v' || u == '\f') return ' ';
        return u < 128 ? u : 127;
    }
    void Add(char c) { Bits[Slot(c) >> 6] |= uint64_t(1) << (Slot(c) & 63); }
    void Merge(const TCharSet& o) { Bits[0] |= o.Bits[0], Bits[1] |= o.Bits[1]; }
    bool Has(const TCharSet& o) const { return (Bits[0] & o.Bits[0]) == o.Bits[0] && (Bits[1] & o.Bits[1]) == o.Bits[1]; }
    static TCharSet All() { return TCharSet{{~uint64_t(0), ~uint64_t(0)}}; }
};

inline TCharSet CharsOf(std::string_view text) {
    TCharSet set;
    for (char c : text) set.Add(c);
    return set;
}

struct TDateFormatEntry {
    std::string Name;
    std::string Pattern;
    TRegex Regex;
    // The same layout with every number group widened to its digit count
    // ("(\d{1,2})" for a month): a value that matches it but not Regex has
    // the layout's shape with a part out of range (month 13, hour 25).
    TRegex RelaxedRegex;
    std::vector<std::string> Groups;  // the parenthesised group texts, in order
    std::vector<TDatePart> Parts;     // the part each group supplies (same order)
    int ZoneHourGroup = 0;            // 1-based group number of the zone hour; 0: no zone
    int ZoneMinuteGroup = 0;
    bool IsSerial = false;            // one of the three spreadsheet layouts
    TCharSet Required;                // characters every matching text has
    TCharSet Allowed;                 // characters a matching text may have
};

class TDateFormatDetector {
public:
    static constexpr const char* kCannotDetect = "Cannot Detect";
    static constexpr size_t kEntryCount = 88;

    TDateFormatDetector();

    // The name of the first layout whose pattern matches the value, trimmed
    // of white space, upper-cased and stripped of enclosing double and then
    // single quotes; "Cannot Detect" when none matches.
    std::string Detect(std::string_view value);
    // The index of that layout, or -1.
    int DetectIndex(std::string_view value);

    // Read access to the catalogue in order.
    size_t Count() const;
    const TDateFormatEntry& Entry(size_t index) const;
    // The entry of a format name (ASCII case ignored), or nullptr.
    const TDateFormatEntry* Find(std::string_view name) const;
    // Index of a format name, or -1.
    int IndexOf(std::string_view name) const;

    // The token table: group pattern and token name, in the table's order.
    static const std::vector<std::pair<std::string, std::string>>& TokenTable();
    // Token name of a group text (ASCII case ignored); "" when it has none.
    static std::string TokenOf(std::string_view groupText);

    // The text detection matches: trimmed, upper-cased, quotes removed.
    static std::string DetectionText(std::string_view value);
    // The value trimmed of white space with enclosing double and then single
    // quotes removed (a doubled quote inside becomes one); letter case kept.
    static std::string Unwrap(std::string_view value);

    // The match block of this detector, for callers that need group offsets.
    TRegexMatch& Scratch() { return match_; }

private:
    TRegexMatch match_;
};

}  // namespace lw
