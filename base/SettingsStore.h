// The per-user settings store: registry-style key paths such as
// "Software\Kestrova\Loamwick" with named text values, kept in $XDG_CONFIG_HOME/loamwick/
// registry.ini, one section per key path. Failures are silent: a read gives
// the empty text, a write has no effect.
#pragma once

#include <string>
#include <vector>

namespace lw {

class TSettingsStore {
public:
    static std::string FileName();

    static void WriteRegString(const std::string& key, const std::string& name, const std::string& value);
    // A missing value is created with the empty text, which is returned.
    static std::string ReadRegString(const std::string& key, const std::string& name);
    // Reads without creating: def when missing.
    static std::string ReadValue(const std::string& key, const std::string& name, const std::string& def = "");
    static bool ValueExists(const std::string& key, const std::string& name);

    // Booleans are written "-1" and "0"; read as a number (non-zero is true)
    // or "True"/"False" in any case; anything else is false.
    static void WriteRegBool(const std::string& key, const std::string& name, bool value);
    static bool ReadRegBool(const std::string& key, const std::string& name);
    static bool TextToBool(const std::string& text, bool& value);

    static bool KeyExists(const std::string& key);
    static void CreateKey(const std::string& key);
    // Names of the direct subkeys, in the order they were created.
    static std::vector<std::string> GetSubKeyNames(const std::string& key);
    static std::vector<std::string> GetValueNames(const std::string& key);
    static void DeleteValue(const std::string& key, const std::string& name);
    // Removes the key with all its subkeys.
    static void DeleteKey(const std::string& key);
};

// A most-recently-used list of at most 10 texts under a key, most recent first.
class TMruList {
public:
    static constexpr size_t kCapacity = 10;
    explicit TMruList(std::string key) : key_(std::move(key)) {}
    // Puts the entry at the top; an entry already listed moves to the top;
    // when the list is full the oldest entry is dropped.
    void Add(const std::string& entry);
    void Remove(const std::string& entry);
    std::vector<std::string> Items() const;
    const std::string& Key() const { return key_; }

private:
    void Store(const std::vector<std::string>& items);
    std::string key_;
};

}  // namespace lw
