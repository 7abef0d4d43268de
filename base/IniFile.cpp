/*
 * Reads and edits profile files by loading the whole file into a line list on every call and, for
 * writes, saving all lines back through WriteFileAtomic. Nothing is cached between calls, so each
 * method sees what earlier calls or other writers left in the file. Lookups go header line, then
 * SectionEnd, then entry line, always using the first section and the first key whose name matches
 * without regard to case. Lines that are neither headers nor entries, such as comments and blank
 * lines, stay in the list and are written back.
 */
#include "base/IniFile.h"

#include "base/Codec.h"
#include "base/Paths.h"
#include "base/Error.h"
#include "base/StrUtil.h"

namespace lw {

namespace {

// The file as lines, parsed on demand. Line endings are dropped on reading
// and written back as "\n".
struct Document {
    // One element per line, without its line ending; changes to this vector reach the file only
    // through Save.
    std::vector<std::string> lines;

    // A missing file reads as an empty document, so reads give their defaults and the first write
    // creates the file.
    static Document Load(const std::string& file) {
        Document d;
        if (!FileExists(file)) return d;
        std::string bytes = ReadFileBytes(file);
        // Drops these three leading bytes so they do not become part of the first line's text.
        if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
        std::string text = DecodeUtf8OrAnsi(bytes);
        size_t start = 0;
        while (start < text.size()) {
            // CR LF, a lone CR and a lone LF each end one line: "a\r\nb\rc" gives "a", "b", "c". A
            // final line ending adds no empty line, since the loop stops once start reaches the
            // end.
            size_t e = text.find_first_of("\r\n", start);
            if (e == std::string::npos) {
                d.lines.push_back(text.substr(start));
                break;
            }
            d.lines.push_back(text.substr(start, e - start));
            start = e + ((text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? 2 : 1);
        }
        return d;
    }

    // Every line, the last included, gets "\n", so files read with CR LF are written back with LF
    // endings.
    void Save(const std::string& file) const {
        std::string out;
        for (auto& l : lines) {
            out += l;
            out += '\n';
        }
        WriteFileAtomic(file, out);
    }

    // A header needs '[' as its first non-blank character and a ']' after it; the name is the
    // trimmed text between, and anything after ']' is ignored: "[ Main ] ;x" gives "Main". name
    // may be null when only the test is needed.
    static bool IsSection(const std::string& line, std::string* name) {
        std::string_view t = TrimView(line);
        if (t.size() < 2 || t[0] != '[') return false;
        size_t close = t.find(']');
        if (close == std::string_view::npos) return false;
        if (name) *name = Trim(t.substr(1, close - 1));
        return true;
    }

    // Lines starting with ';', '#' or '[' are never entries. The key is the trimmed text before
    // the first '=', so a value may itself contain '='; the raw value keeps its spacing and quotes
    // for CleanValue.
    static bool IsEntry(const std::string& line, std::string* key, std::string* rawValue) {
        std::string_view t = TrimView(line);
        if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') return false;
        // Searching the untrimmed line finds the same '=' because the leading blanks TrimView
        // skipped hold none.
        size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        if (key) *key = Trim(std::string_view(line).substr(0, eq));
        if (rawValue) *rawValue = line.substr(eq + 1);
        return true;
    }

    // Index of the header line of the first section with that name, or -1.
    long FindSection(const std::string& section) const {
        std::string name;
        for (size_t i = 0; i < lines.size(); ++i)
            if (IsSection(lines[i], &name) && SameText(name, section)) return long(i);
        return -1;
    }

    // One past the last line of the section starting at header.
    size_t SectionEnd(long header) const {
        // The section runs to the next header or to the end of the file; blank and comment lines
        // inside it belong to it.
        size_t i = size_t(header) + 1;
        while (i < lines.size() && !IsSection(lines[i], nullptr)) ++i;
        return i;
    }

    // Only lines between the header and SectionEnd are searched, so a same-named key in another
    // section never matches; on a match rawValue holds that entry's raw text.
    long FindKey(long header, const std::string& key, std::string* rawValue) const {
        std::string k;
        for (size_t i = size_t(header) + 1, e = SectionEnd(header); i < e; ++i)
            if (IsEntry(lines[i], &k, rawValue) && SameText(k, key)) return long(i);
        return -1;
    }
};

// Trims, then strips one pair of matching quotes, keeping any blanks inside them; a value opened
// with one quote kind and closed with the other is left as it is.
std::string CleanValue(const std::string& raw) {
    std::string v = Trim(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    // The byte size is tested first because a text never has more code points than bytes; only a
    // longer text pays for counting, and is then cut with Utf8Left to kMaxValueChars code points.
    if (v.size() > TIniFile::kMaxValueChars && Utf8Length(v) > TIniFile::kMaxValueChars)
        v = Utf8Left(v, TIniFile::kMaxValueChars);
    return v;
}

}  // namespace

// Missing section and missing key both give def; a key present with an empty value gives "" rather
// than def.
std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    Document d = Document::Load(fileName_);
    long h = d.FindSection(section);
    if (h < 0) return def;
    std::string raw;
    if (d.FindKey(h, key, &raw) < 0) return def;
    return CleanValue(raw);
}

long long TIniFile::ReadInteger(const std::string& section, const std::string& key, long long def) const {
    long long v;
    // Any text TryStrToInt64 rejects, including an empty or missing value, gives def.
    return TryStrToInt64(ReadString(section, key, ""), v) ? v : def;
}

long long TIniFile::ReadIntegerInRange(const std::string& section, const std::string& key, long long def,
                                       long long min, long long max) const {
    // Trimmed again because a quoted value keeps its inner blanks: a value of " 5 " in quotes
    // becomes "5" here, and only an all-blank one counts as empty.
    const std::string text = Trim(ReadString(section, key, ""));
    if (text.empty()) return def;
    long long v = 0;
    // With min 1 and max 60, "0", "61" and "ten" all raise the error; only a missing or blank
    // value gives def.
    if (!TryStrToInt64(text, v) || v < min || v > max)
        throw Error("The value \"" + text + "\" of " + key + " in [" + section + "] is not a whole number from " +
                    std::to_string(min) + " to " + std::to_string(max) + ".");
    return v;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // def becomes 1 or 0 for ReadInteger, so "yes" or "true" gives def, while "2" or "-1" is true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    Document d = Document::Load(fileName_);
    // The value is written unquoted, so leading or trailing blanks in it are lost when read back
    // through CleanValue.
    std::string line = key + "=" + value;
    long h = d.FindSection(section);
    if (h < 0) {
        // A new section goes to the end of the file, its header followed directly by the entry.
        d.lines.push_back("[" + section + "]");
        d.lines.push_back(line);
    } else if (long k = d.FindKey(h, key, nullptr); k >= 0) {
        // Replacing the whole line drops the old spacing around '=' but keeps the entry's position
        // in the section.
        d.lines[size_t(k)] = line;
    } else {
        // After the section's last non-blank line.
        size_t end = d.SectionEnd(h);
        while (end > size_t(h) + 1 && TrimView(d.lines[end - 1]).empty()) --end;
        d.lines.insert(d.lines.begin() + long(end), line);
    }
    d.Save(fileName_);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) const {
    return Document::Load(fileName_).FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    Document d = Document::Load(fileName_);
    long h = d.FindSection(section);
    return h >= 0 && d.FindKey(h, key, nullptr) >= 0;
}

// Duplicates are removed without regard to case, keeping the first spelling found.
std::vector<std::string> TIniFile::ReadSections() const {
    Document d = Document::Load(fileName_);
    std::vector<std::string> out;
    std::string name;
    for (auto& l : d.lines)
        if (Document::IsSection(l, &name)) {
            bool seen = false;
            for (auto& o : out) seen = seen || SameText(o, name);
            if (!seen) out.push_back(name);
        }
    return out;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> out;
    // Keys never contain '=', since IsEntry split at the first one, so cutting each pair at its
    // first '=' returns the key exactly.
    for (auto& kv : ReadSectionValues(section)) out.push_back(kv.substr(0, kv.find('=')));
    return out;
}

// Lists the first matching section only, in file order; a key repeated in it appears once per
// line.
std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) const {
    Document d = Document::Load(fileName_);
    std::vector<std::string> out;
    long h = d.FindSection(section);
    if (h < 0) return out;
    std::string k, raw;
    for (size_t i = size_t(h) + 1, e = d.SectionEnd(h); i < e; ++i)
        if (Document::IsEntry(d.lines[i], &k, &raw)) out.push_back(k + "=" + CleanValue(raw));
    return out;
}

void TIniFile::EraseSection(const std::string& section) {
    Document d = Document::Load(fileName_);
    bool changed = false;
    // Searches again after each erase, so every section with that name goes, not just the first;
    // the file is rewritten only when one was found.
    for (long h; (h = d.FindSection(section)) >= 0;) {
        // The header and all lines up to the next header go, blank and comment lines included.
        d.lines.erase(d.lines.begin() + h, d.lines.begin() + long(d.SectionEnd(h)));
        changed = true;
    }
    if (changed) d.Save(fileName_);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    Document d = Document::Load(fileName_);
    long h = d.FindSection(section);
    if (h < 0) return;
    long k = d.FindKey(h, key, nullptr);
    if (k < 0) return;
    // Removes only the first matching entry line in the first matching section; a later duplicate
    // of that key then becomes the one reads find.
    d.lines.erase(d.lines.begin() + k);
    d.Save(fileName_);
}

}  // namespace lw
