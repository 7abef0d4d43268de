/*
 * Keeps every setting in one INI file under the configuration folder, opening a fresh TIniFile for
 * each operation so no state is held between calls. Each file operation runs inside Quietly, which
 * swallows any exception, so callers get the default, empty or false result on failure. Key paths
 * are section names, and subkeys are sections whose names start with the key and a backslash,
 * which GetSubKeyNames and DeleteKey rely on. TMruList stores its entries as values Item0 to Item9
 * under its key and rewrites the whole section on every change.
 */
#include "base/SettingsStore.h"

#include <algorithm>

#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/StrUtil.h"

namespace lw {

namespace {
// Any failure of the store is silent by contract.
template <class F>
void Quietly(F&& f) {
    // catch (...) absorbs every exception type, not only IoError.
    try {
        f();
    } catch (...) {
    }
}
}  // namespace

std::string TSettingsStore::FileName() { return ConfigDir() + "registry.ini"; }

void TSettingsStore::WriteRegString(const std::string& key, const std::string& name, const std::string& value) {
    Quietly([&] { TIniFile(FileName()).WriteString(key, name, value); });
}

std::string TSettingsStore::ReadRegString(const std::string& key, const std::string& name) {
    std::string result;
    Quietly([&] {
        TIniFile ini(FileName());
        if (ini.ValueExists(key, name)) result = ini.ReadString(key, name);
        else ini.WriteString(key, name, "");
    });
    return result;
}

std::string TSettingsStore::ReadValue(const std::string& key, const std::string& name, const std::string& def) {
    std::string result = def;
    // result is preset to def as well, so a failure inside the lambda also yields def.
    Quietly([&] { result = TIniFile(FileName()).ReadString(key, name, def); });
    return result;
}

bool TSettingsStore::ValueExists(const std::string& key, const std::string& name) {
    bool result = false;
    Quietly([&] { result = TIniFile(FileName()).ValueExists(key, name); });
    return result;
}

void TSettingsStore::WriteRegBool(const std::string& key, const std::string& name, bool value) {
    // "-1" for true, so it reads back as true through the number branch of TextToBool.
    WriteRegString(key, name, value ? "-1" : "0");
}

bool TSettingsStore::TextToBool(const std::string& text, bool& value) {
    long long n;
    // Numbers are tried first, so "-1" and " 2 " read as true and "0" as false; only then are
    // trimmed "true" and "false" matched in any case.
    if (TryStrToInt64(text, n)) {
        value = n != 0;
        return true;
    }
    // The comma expression stores the value and then returns true.
    if (SameText(Trim(text), "true")) return value = true, true;
    if (SameText(Trim(text), "false")) return value = false, true;
    return false;
}

bool TSettingsStore::ReadRegBool(const std::string& key, const std::string& name) {
    bool v = false;
    // Unparseable text yields false, as does any failure, since ReadRegString then returns the
    // empty text; a missing value is created as a side effect.
    return TextToBool(ReadRegString(key, name), v) && v;
}

bool TSettingsStore::KeyExists(const std::string& key) {
    bool result = false;
    Quietly([&] { result = TIniFile(FileName()).SectionExists(key); });
    return result;
}

void TSettingsStore::CreateKey(const std::string& key) {
    Quietly([&] {
        // KeyExists opens its own TIniFile and is itself quiet, so this check cannot raise.
        if (KeyExists(key)) return;
        // A section header with no values: write and remove a marker value.
        TIniFile ini(FileName());
        ini.WriteString(key, "~", "");
        ini.DeleteKey(key, "~");
    });
}

std::vector<std::string> TSettingsStore::GetSubKeyNames(const std::string& key) {
    std::vector<std::string> out;
    Quietly([&] {
        std::string prefix = key + "\\";
        for (auto& s : TIniFile(FileName()).ReadSections()) {
            // For key "A", the prefix is "A\"; the check skips "A" itself, the bare "A\" and
            // unrelated sections such as "AB".
            if (s.size() <= prefix.size() || !StartsText(prefix, s)) continue;
            std::string rest = s.substr(prefix.size());
            // Only the first path element after the prefix is kept: "A\B\C" gives "B".
            std::string child = rest.substr(0, rest.find('\\'));
            // Deeper sections like "A\B\C" and "A\B\D" yield the same child, so duplicates are
            // dropped without regard to case; order follows ReadSections.
            if (std::none_of(out.begin(), out.end(), [&](auto& o) { return SameText(o, child); })) out.push_back(child);
        }
    });
    return out;
}

std::vector<std::string> TSettingsStore::GetValueNames(const std::string& key) {
    std::vector<std::string> out;
    Quietly([&] { out = TIniFile(FileName()).ReadSection(key); });
    return out;
}

void TSettingsStore::DeleteValue(const std::string& key, const std::string& name) {
    Quietly([&] { TIniFile(FileName()).DeleteKey(key, name); });
}

void TSettingsStore::DeleteKey(const std::string& key) {
    Quietly([&] {
        TIniFile ini(FileName());
        std::string prefix = key + "\\";
        // The section list is read once before erasing; the key itself matches without regard to
        // case, and every section under it matches through the prefix.
        for (auto& s : ini.ReadSections())
            if (SameText(s, key) || StartsText(prefix, s)) ini.EraseSection(s);
    });
}

std::vector<std::string> TMruList::Items() const {
    std::vector<std::string> out;
    // Reading stops at the first missing or empty item, so items after a gap are not returned.
    for (size_t i = 0; i < kCapacity; ++i) {
        std::string v = TSettingsStore::ReadValue(key_, "Item" + std::to_string(i));
        if (v.empty()) break;
        out.push_back(v);
    }
    return out;
}

void TMruList::Store(const std::vector<std::string>& items) {
    Quietly([&] {
        TIniFile ini(TSettingsStore::FileName());
        // The section is erased first so that items beyond the new count do not linger from a
        // longer list.
        ini.EraseSection(key_);
        for (size_t i = 0; i < items.size() && i < kCapacity; ++i)
            ini.WriteString(key_, "Item" + std::to_string(i), items[i]);
        // An empty list still leaves the key present, so KeyExists stays true after the last
        // Remove.
        if (items.empty()) TSettingsStore::CreateKey(key_);
    });
}

void TMruList::Add(const std::string& entry) {
    if (entry.empty()) return;
    auto items = Items();
    // The duplicate test is exact and case-sensitive, unlike the key lookups.
    items.erase(std::remove(items.begin(), items.end(), entry), items.end());
    items.insert(items.begin(), entry);
    // With 10 items and a new entry, the list reaches 11 after insertion and the last, oldest item
    // is dropped. Re-adding a listed entry keeps the count at 10.
    if (items.size() > kCapacity) items.resize(kCapacity);
    Store(items);
}

void TMruList::Remove(const std::string& entry) {
    auto items = Items();
    items.erase(std::remove(items.begin(), items.end(), entry), items.end());
    Store(items);
}

}  // namespace lw
