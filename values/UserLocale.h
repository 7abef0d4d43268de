// The user's regional texts that value parsing depends on: the AM and PM
// designators, the month names and the decimal separator. Read from the C
// library's locale data (LC_TIME, LC_NUMERIC) of the locale the environment
// selects (LC_ALL, LC_TIME / LC_NUMERIC, LANG), converted to UTF-8.
//
// Tests and embedders choose the texts instead: SetOverride makes Current()
// return the given data until ClearOverride, so the parsers created by the
// class registry (which have no arguments) see a chosen locale without it
// having to be generated on the machine.
#pragma once

#include <array>
#include <string>

namespace lw {

struct TUserLocale {
    std::string AmText = "AM";             // the locale's text for 11:00 with "ampm"
    std::string PmText = "PM";             // and for 13:00
    std::array<std::string, 12> ShortMonths;  // "Jan" .. "Dec" in the locale
    std::array<std::string, 12> LongMonths;   // "January" .. "December" in the locale
    std::string DecimalSeparator = ".";

    // English texts, "." as decimal separator (the "C" locale).
    static TUserLocale English();
    // The data of a named locale ("de_DE.UTF-8"); English() when the locale
    // is not available on this machine. An empty name is the environment's.
    static TUserLocale FromLocaleName(const std::string& name);
    // The environment's locale.
    static TUserLocale FromSystem() { return FromLocaleName(""); }

    // The override when one is set, else FromSystem().
    static TUserLocale Current();
    static void SetOverride(const TUserLocale& locale);
    static void ClearOverride();
};

// Sets an override for the lifetime of the object (tests).
class TScopedUserLocale {
public:
    explicit TScopedUserLocale(const TUserLocale& locale) { TUserLocale::SetOverride(locale); }
    ~TScopedUserLocale() { TUserLocale::ClearOverride(); }
    TScopedUserLocale(const TScopedUserLocale&) = delete;
    TScopedUserLocale& operator=(const TScopedUserLocale&) = delete;
};

}  // namespace lw
