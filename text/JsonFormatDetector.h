// Tells the layouts of a JSON file apart from its first lines.
#pragma once

#include <string>

namespace lw {

class TJsonFormatDetector {
public:
    // Up to 5 counted lines: every non-comment line begins with "{" and ends
    // with "}" or "},", and the count is not exactly one.
    static bool IsOneObjectPerLine(const std::string& fileName);
    // Within 100 lines: the first line is exactly "{", and a line exactly "{"
    // follows a line exactly "}" or "}," (blank and comment lines between).
    static bool IsMultipleObjects(const std::string& fileName);
};

}  // namespace lw
