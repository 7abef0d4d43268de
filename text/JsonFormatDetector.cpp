/*
 * Guesses a JSON file's layout from its first lines, reading the file afresh for each test. One
 * test checks up to five counted lines; the other scans up to 100 lines for a closing brace line
 * followed by an opening one.
 */
#include "text/JsonFormatDetector.h"

#include "base/StrUtil.h"
#include "text/BlockTextReader.h"
#include "text/JsonObjectReader.h"

namespace lw {

bool TJsonFormatDetector::IsOneObjectPerLine(const std::string& fileName) {
    TBlockTextReader reader;
    reader.Open(fileName);
    // Zero counted lines also gives true, so a file of only blanks and comments passes; exactly
    // one object line gives false.
    int counted = 0;
    while (counted < 5 && reader.HasMore()) {
        std::string line = Trim(reader.ReadLine());
        // Blank lines (a final line break) are passed over like comments.
        if (line.empty() || IsCommentLine(line)) continue;
        bool object = !line.empty() && line.front() == '{' &&
                      (line.back() == '}' || (line.size() >= 2 && line.compare(line.size() - 2, 2, "},") == 0));
        if (!object) return false;
        ++counted;
    }
    return counted != 1;
}

bool TJsonFormatDetector::IsMultipleObjects(const std::string& fileName) {
    TBlockTextReader reader;
    reader.Open(fileName);
    bool first = true;
    bool afterClose = false;
    for (int i = 0; i < 100 && reader.HasMore(); ++i) {
        std::string line = TrimRight(reader.ReadLine());
        if (IsCommentLine(Trim(line))) continue;
        if (first) {
            // The first non-comment line must be exactly "{" after right trimming, so a blank
            // first line or an indented brace gives false.
            if (line != "{") return false;
            first = false;
            continue;
        }
        // Example: "{", a member line, "}", a blank line, "{" returns true at the fifth line; any
        // other line after the close clears the flag.
        if (afterClose) {
            if (Trim(line).empty()) continue;
            if (line == "{") return true;
            afterClose = false;
        }
        if (line == "}" || line == "},") afterClose = true;
    }
    return false;
}

}  // namespace lw
