// Values defined inside an SQL text. A line holding "DEFINE name = value"
// (upper-case DEFINE; several name=value words may follow, double quotes
// group a value with blanks) defines values; every "&&name" placeholder of a
// defined name is then replaced by its value. Placeholders left over are the
// script's macros: the caller asks the user for each (AskValue) and gives
// the answers to the script runner. The DEFINE lines stay in the text; the
// script runner must not send them, so RunnableText blanks them out (with
// blanks of the same length, so line numbers and offsets still match).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lw {

class TDefinedValuesParser {
public:
    using TAsker = std::function<std::string(const std::string& name)>;

    void SetText(std::string text) { text_ = std::move(text); }
    const std::string& Text() const { return text_; }
    // name=value entries in the order they were found.
    const std::vector<std::pair<std::string, std::string>>& Defines() const { return defines_; }

    // Adds an entry (a macro's answer) for the next ApplyDefines.
    void AddDefine(std::string name, std::string value) { defines_.emplace_back(std::move(name), std::move(value)); }
    // Fills the list from the DEFINE lines of the text.
    void CollectDefines();
    // Replaces each "&&name" of a defined name (names compare without regard
    // to case; a longer name such as "&&table" is not touched by "tab").
    void ApplyDefines();
    // The value the user gives for a macro; the empty text when nobody
    // answers or the user cancels.
    std::string AskValue(const std::string& name) const { return asker_ ? asker_(name) : std::string(); }
    void SetAsker(TAsker asker) { asker_ = std::move(asker); }

    // The "&&name" placeholders of a text, each name once, in order.
    static std::vector<std::string> FindMacros(const std::string& text);
    // The text with every DEFINE line's definition replaced by blanks.
    static std::string RunnableText(const std::string& text);
    // Splits like a command line: blanks separate, double quotes group and
    // are removed.
    static std::vector<std::string> SplitWords(const std::string& text);

private:
    std::string text_;
    std::vector<std::pair<std::string, std::string>> defines_;
    TAsker asker_;
};

}  // namespace lw
