// Profile files ("INI"): the format of session files, "config.ini" and the
// settings store. Section and key names compare without regard to case;
// reading trims the value and removes one pair of enclosing quotes; writing
// replaces a value in place, appends a missing key to the end of its section
// and a missing section to the end of the file, and creates a missing file.
// Profile writes never remove anything; only the settings store erases.
#pragma once

#include <string>
#include <vector>

namespace lw {

class TIniFile {
public:
    // Values are read through a buffer of 614402 characters: at most 614401.
    static constexpr size_t kMaxValueChars = 614401;

    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def = "") const;
    long long ReadInteger(const std::string& section, const std::string& key, long long def) const;
    // The key's value as a whole number from min to max; def when the key is
    // missing or empty. Any other value raises Error naming the key, its
    // section and the value: a typo must not run as the default.
    long long ReadIntegerInRange(const std::string& section, const std::string& key, long long def, long long min,
                                 long long max) const;
    // "1" and any non-zero integer are true; a text that is no integer gives def.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, long long value);
    void WriteBool(const std::string& section, const std::string& key, bool value);  // "1" / "0"

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const;        // key names
    std::vector<std::string> ReadSectionValues(const std::string& section) const;  // "key=value"

    // Used by the settings store only.
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

private:
    std::string fileName_;
};

}  // namespace lw
