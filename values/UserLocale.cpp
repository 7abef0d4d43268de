/*
 * Builds a TUserLocale from the C library's locale data, converting texts to UTF-8 with iconv when
 * the locale's codeset is something else. Current() takes one mutex that guards both the override
 * and a cache of the environment's locale. While holding it, Current() returns a copy of the
 * override when one is set, and otherwise the cached system locale, which it rebuilds only when
 * the selecting environment variables change.
 */
#include "values/UserLocale.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "base/StrUtil.h"

namespace lw {

namespace {

std::mutex& OverrideLock() {
    static std::mutex m;
    return m;
}
std::optional<TUserLocale>& Override() {
    static std::optional<TUserLocale> o;
    return o;
}

// A locale object of the C library, freed with the wrapper.
class TLocaleHandle {
public:
    explicit TLocaleHandle(const std::string& name)
        : handle_(newlocale(LC_TIME_MASK | LC_NUMERIC_MASK | LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0))) {}
    ~TLocaleHandle() {
        if (handle_) freelocale(handle_);
    }
    TLocaleHandle(const TLocaleHandle&) = delete;
    TLocaleHandle& operator=(const TLocaleHandle&) = delete;
    locale_t Get() const { return handle_; }

private:
    locale_t handle_;
};

// A character-set conversion to UTF-8, freed with the wrapper.
class TIconvHandle {
public:
    explicit TIconvHandle(const char* fromCodeset) : handle_(iconv_open("UTF-8", fromCodeset)) {}
    ~TIconvHandle() {
        if (handle_ != reinterpret_cast<iconv_t>(-1)) iconv_close(handle_);
    }
    TIconvHandle(const TIconvHandle&) = delete;
    TIconvHandle& operator=(const TIconvHandle&) = delete;
    bool Valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    std::string Convert(const std::string& text) const {
        // A UTF-8 character takes at most four bytes, so 4 bytes per input byte plus slack is
        // enough; for example, a 10-byte input gets a 48-byte buffer.
        std::string out(text.size() * 4 + 8, '\0');
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* dst = out.data();
        size_t outLeft = out.size();
        // Resets the conversion state so that a previous call's shift state cannot affect this
        // text.
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        // On any conversion error the unconverted text is returned.
        if (iconv(handle_, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) return text;
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t handle_;
};

}  // namespace

TUserLocale TUserLocale::English() {
    TUserLocale l;
    l.ShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    l.LongMonths = {"January", "February", "March",     "April",   "May",      "June",
                    "July",    "August",   "September", "October", "November", "December"};
    return l;
}

TUserLocale TUserLocale::FromLocaleName(const std::string& name) {
    TLocaleHandle loc(name);
    if (!loc.Get()) return English();
    const std::string codeset = nl_langinfo_l(CODESET, loc.Get());
    const bool utf8 = SameText(codeset, "UTF-8") || SameText(codeset, "utf8");
    TIconvHandle converter(codeset.c_str());
    auto text = [&](nl_item item) {
        std::string raw = nl_langinfo_l(item, loc.Get());
        // Raw bytes are kept when the codeset is UTF-8 or when iconv could not open a converter
        // for it.
        return utf8 || !converter.Valid() ? raw : converter.Convert(raw);
    };
    TUserLocale l;
    l.AmText = text(AM_STR);
    l.PmText = text(PM_STR);
    for (int i = 0; i < 12; ++i) {
        l.ShortMonths[static_cast<size_t>(i)] = text(ABMON_1 + i);
        l.LongMonths[static_cast<size_t>(i)] = text(MON_1 + i);
    }
    l.DecimalSeparator = text(RADIXCHAR);
    // An empty radix text falls back to "." so that parsers always have a separator.
    if (l.DecimalSeparator.empty()) l.DecimalSeparator = ".";
    return l;
}

TUserLocale TUserLocale::Current() {
    std::lock_guard<std::mutex> lock(OverrideLock());
    if (Override()) return *Override();
    // Reading the locale data opens and maps files: the environment's locale
    // is read again only when the variables that select it change, not for
    // every value parsed.
    static std::string cachedKey;
    // These statics are read and written only while OverrideLock is held.
    static std::optional<TUserLocale> cached;
    std::string key;
    for (const char* name : {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        key += value ? value : "";
        // The NUL after each value keeps "ab"+"" distinct from "a"+"b"; an unset variable and an
        // empty one give the same key.
        key += '\0';
    }
    if (!cached || key != cachedKey) {
        cached = FromSystem();
        cachedKey = std::move(key);
    }
    return *cached;
}

void TUserLocale::SetOverride(const TUserLocale& locale) {
    std::lock_guard<std::mutex> lock(OverrideLock());
    Override() = locale;
}

void TUserLocale::ClearOverride() {
    std::lock_guard<std::mutex> lock(OverrideLock());
    Override().reset();
}

}  // namespace lw
