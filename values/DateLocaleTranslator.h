// TDateLocaleTranslator: turns the user's local AM/PM designators and month
// names in a date value into the English texts the database understands.
// Filled once at construction from a TUserLocale (the environment's locale
// by default). All searches are case-sensitive and replace the first
// occurrence only; empty local texts never match.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "values/UserLocale.h"

namespace lw {

class TDateLocaleTranslator {
public:
    TDateLocaleTranslator() : TDateLocaleTranslator(TUserLocale::Current()) {}
    explicit TDateLocaleTranslator(const TUserLocale& locale);

    // The value contains the local AM text or the local PM text.
    bool HasLocalAmPm(std::string_view value) const;
    // The local AM text becomes "AM", then the local PM text becomes "PM".
    std::string ToEnglishAmPm(std::string_view value) const;
    // The value contains one of the twelve local short month names.
    bool HasLocalMonth(std::string_view value) const;
    // Each local short month name, in calendar order, becomes its English
    // abbreviation ("jan" .. "dec").
    std::string ToEnglishMonths(std::string_view value) const;
    // The month number (1..12) of a month word: a local or English short or
    // full name in any ASCII letter case, with or without a trailing ".", or
    // an English name cut after at least three letters ("Sept"). 0 when the
    // word names no month.
    int MonthWordToNumber(std::string_view word) const;
    // 1 for an AM designator (local or "AM"/"A.M."), 2 for PM, 0 otherwise;
    // ASCII letter case is ignored.
    int AmPmKind(std::string_view text) const;

    const std::string& LocalAm() const { return am_; }
    const std::string& LocalPm() const { return pm_; }
    const std::array<std::string, 12>& LocalMonths() const { return shortMonths_; }
    static const std::array<std::string, 12>& EnglishMonths();

private:
    std::string am_, pm_;
    std::array<std::string, 12> shortMonths_;
    std::array<std::string, 12> longMonths_;
};

}  // namespace lw
