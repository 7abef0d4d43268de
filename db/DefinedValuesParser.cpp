/*
 * Finds DEFINE lines in an SQL text, turns their name=value words into an ordered list of pairs
 * and puts the values in place of "&&name" placeholders. ForEachDefine is the line scanner shared
 * by CollectDefines and RunnableText, so both see the same spans. The calls are meant to run in
 * order: SetText, CollectDefines, AddDefine for each macro answer, then ApplyDefines, which
 * rewrites text_.
 */
#include "db/DefinedValuesParser.h"

#include <cctype>

#include "base/StrUtil.h"

namespace lw {

namespace {
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Calls visit(position, length) for each definition: a line whose first word
// is "DEFINE", from that word to the end of the line. A DEFINE inside other
// text (a literal, a word such as UNDEFINED) is not a definition.
template <typename Visit>
void ForEachDefine(const std::string& text, Visit visit) {
    size_t line = 0;
    while (line < text.size()) {
        size_t end = text.find('\n', line);
        if (end == std::string::npos) end = text.size();
        size_t pos = line;
        while (pos < end && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        // The span stops before a trailing '\r' and never takes in the '\n', so blanking it keeps
        // every line break.
        size_t stop = end > pos && text[end - 1] == '\r' ? end - 1 : end;
        // DEFINE must be followed by a blank or the end of the line, so "DEFINES x" is not a
        // definition.
        if (text.compare(pos, 6, "DEFINE") == 0 && (pos + 6 == stop || std::isspace(static_cast<unsigned char>(text[pos + 6]))))
            visit(pos, stop - pos);
        // After the last line end is text.size(), so this step moves past the end and stops the
        // loop.
        line = end + 1;
    }
}
}  // namespace

std::vector<std::string> TDefinedValuesParser::SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // any records that the word exists even when it is empty: `a "" b` gives "a", "" and "b".
    bool inQuotes = false, any = false;
    for (char c : text) {
        if (c == '"') {
            inQuotes = !inQuotes;
            any = true;
        } else if (!inQuotes && std::isspace(static_cast<unsigned char>(c))) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

void TDefinedValuesParser::CollectDefines() {
    defines_.clear();
    ForEachDefine(text_, [&](size_t pos, size_t len) {
        // Joins "name = value" into one word: "DEFINE tab = users x" becomes "DEFINE tab=users x".
        std::string match = ReplaceAll(ReplaceAll(text_.substr(pos, len), " =", "="), "= ", "=");
        auto words = SplitWords(match);
        // Index 0 is the DEFINE word itself; the example gives (tab, users) and (x, "").
        for (size_t i = 1; i < words.size(); ++i) {
            size_t eq = words[i].find('=');
            if (eq == std::string::npos) defines_.emplace_back(words[i], "");
            else defines_.emplace_back(words[i].substr(0, eq), words[i].substr(eq + 1));
        }
    });
}

std::vector<std::string> TDefinedValuesParser::FindMacros(const std::string& text) {
    std::vector<std::string> names;
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] != '&' || text[i + 1] != '&' || !IsNameChar(text[i + 2])) continue;
        size_t j = i + 2;
        while (j < text.size() && IsNameChar(text[j])) ++j;
        std::string name = text.substr(i + 2, j - i - 2);
        bool seen = false;
        // Names are compared with SameText, so "&&Tab" and "&&tab" are listed once, under the
        // first spelling found.
        for (const auto& n : names) seen = seen || SameText(n, name);
        if (!seen) names.push_back(name);
        // The loop's ++i then resumes just after the name.
        i = j - 1;
    }
    return names;
}

void TDefinedValuesParser::ApplyDefines() {
    if (defines_.empty()) return;
    // The first matching entry wins, so collected DEFINEs take precedence over answers added later
    // with the same name.
    auto valueOf = [&](const std::string& name) -> const std::string* {
        for (const auto& [n, v] : defines_)
            if (SameText(n, name)) return &v;
        return nullptr;
    };
    std::string out;
    for (size_t i = 0; i < text_.size();) {
        // A name is read to its last name character before lookup, so "&&table" is never changed
        // by a definition of "tab".
        if (text_.compare(i, 2, "&&") == 0 && i + 2 < text_.size() && IsNameChar(text_[i + 2])) {
            size_t j = i + 2;
            while (j < text_.size() && IsNameChar(text_[j])) ++j;
            if (const std::string* v = valueOf(text_.substr(i + 2, j - i - 2))) {
                out += *v;
                i = j;
                continue;
            }
            // An undefined placeholder is copied unchanged, and inserted values are not scanned
            // again.
            out.append(text_, i, j - i);
            i = j;
            continue;
        }
        out += text_[i++];
    }
    text_ = std::move(out);
}

std::string TDefinedValuesParser::RunnableText(const std::string& text) {
    std::string out = text;
    ForEachDefine(text, [&](size_t pos, size_t len) {
        // Tabs stay as they are, so column positions after the blanks stay the same.
        for (size_t k = pos; k < pos + len; ++k)
            if (out[k] != '\t') out[k] = ' ';
    });
    return out;
}

}  // namespace lw
