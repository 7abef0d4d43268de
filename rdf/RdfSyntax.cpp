#include "rdf/RdfSyntax.h"

#include <cctype>

#include "base/Codec.h"
#include "base/Error.h"

namespace lw {

void ThrowRdfSyntaxError(const std::string& fileName, int64_t line, int64_t column, const std::string& reason) {
    throw ParseError("Cannot parse \"" + fileName + "\" at line " + std::to_string(line) + ", column " +
                         std::to_string(column) + ": " + reason,
                     fileName, line, column);
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool AppendCodePointEscape(std::string& out, std::string_view hex) {
    uint32_t cp = 0;
    for (char c : hex) {
        int v = HexValue(c);
        if (v < 0) return false;
        cp = cp * 16 + uint32_t(v);
    }
    if (hex.empty() || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    AppendUtf8(out, char32_t(cp));
    return true;
}

bool DecodeStringEscapes(std::string_view in, std::string& out, size_t* badAt) {
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 1 >= in.size()) {
            *badAt = i;
            return false;
        }
        char e = in[++i];
        switch (e) {
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 'f': out += '\f'; break;
            case '"': out += '"'; break;
            case '\'': out += '\''; break;
            case '\\': out += '\\'; break;
            case 'u':
            case 'U': {
                size_t n = e == 'u' ? 4 : 8;
                if (in.substr(i + 1, n).size() != n || !AppendCodePointEscape(out, in.substr(i + 1, n))) {
                    *badAt = i - 1;
                    return false;
                }
                i += n;
                break;
            }
            default:
                *badAt = i - 1;
                return false;
        }
    }
    return true;
}

bool DecodeIriEscapes(std::string_view in, std::string& out, size_t* badAt) {
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        char e = i + 1 < in.size() ? in[i + 1] : '\0';
        size_t n = e == 'u' ? 4 : e == 'U' ? 8 : 0;
        if (n == 0 || in.substr(i + 2, n).size() != n || !AppendCodePointEscape(out, in.substr(i + 2, n))) {
            *badAt = i;
            return false;
        }
        i += n + 1;
    }
    return true;
}

bool TNtLineScanner::Fail(size_t pos, std::string reason) {
    Error = std::move(reason);
    ErrorColumn = int64_t(pos) + 1;
    return false;
}

namespace {
inline bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }
}  // namespace

bool TNtLineScanner::ScanTerm(std::string_view line, size_t& pos, TNtTerm& term, int slot) {
    term = TNtTerm();
    char c = line[pos];
    if (c == '<') {
        size_t close = line.find('>', pos + 1);
        if (close == std::string_view::npos) return Fail(pos, "IRI without closing \">\"");
        std::string_view iri = line.substr(pos + 1, close - pos - 1);
        if (iri.find('\\') != std::string_view::npos) {
            size_t bad = 0;
            if (!DecodeIriEscapes(iri, scratch_[slot], &bad)) return Fail(pos + 1 + bad, "bad escape in IRI");
            iri = scratch_[slot];
        }
        term.kind = TNtTerm::Iri;
        term.text = iri;
        pos = close + 1;
        return true;
    }
    if (c == '_' && pos + 1 < line.size() && line[pos + 1] == ':') {
        size_t end = pos + 2;
        while (end < line.size() && !IsBlankChar(line[end]) && line[end] != '<' && line[end] != '"' &&
               line[end] != '#')
            ++end;
        while (end > pos + 2 && line[end - 1] == '.') --end;
        if (end == pos + 2) return Fail(pos, "blank node without a label");
        term.kind = TNtTerm::Blank;
        term.text = line.substr(pos, end - pos);
        pos = end;
        return true;
    }
    if (c == '"') {
        size_t i = pos + 1;
        bool escaped = false;
        while (i < line.size() && line[i] != '"') {
            if (line[i] == '\\') {
                escaped = true;
                ++i;
            }
            ++i;
        }
        if (i >= line.size()) return Fail(pos, "literal without closing quote");
        std::string_view value = line.substr(pos + 1, i - pos - 1);
        if (escaped) {
            size_t bad = 0;
            if (!DecodeStringEscapes(value, scratch_[slot], &bad)) return Fail(pos + 1 + bad, "bad escape in literal");
            value = scratch_[slot];
        }
        term.kind = TNtTerm::Literal;
        term.text = value;
        pos = i + 1;
        if (pos < line.size() && line[pos] == '@') {
            size_t end = pos + 1;
            while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '-')) ++end;
            if (end == pos + 1) return Fail(pos, "empty language tag");
            term.language = line.substr(pos + 1, end - pos - 1);
            pos = end;
        } else if (line.substr(pos, 3) == "^^<") {
            size_t close = line.find('>', pos + 3);
            if (close == std::string_view::npos) return Fail(pos + 2, "datatype IRI without closing \">\"");
            std::string_view dt = line.substr(pos + 3, close - pos - 3);
            if (dt.find('\\') != std::string_view::npos) {
                size_t bad = 0;
                if (!DecodeIriEscapes(dt, datatypeScratch_[slot], &bad)) return Fail(pos + 3 + bad, "bad escape in IRI");
                dt = datatypeScratch_[slot];
            }
            term.datatype = dt;
            pos = close + 1;
        } else if (line.substr(pos, 2) == "^^") {
            return Fail(pos + 2, "datatype must be an IRI in angle brackets");
        }
        return true;
    }
    return Fail(pos, std::string("unexpected character \"") + c + "\"");
}

bool TNtLineScanner::ScanLine(std::string_view line, bool quads) {
    TermCount = 0;
    size_t pos = 0;
    const int maxTerms = quads ? 4 : 3;
    for (;;) {
        while (pos < line.size() && IsBlankChar(line[pos])) ++pos;
        if (pos >= line.size()) return Fail(pos, "statement without final \".\"");
        char c = line[pos];
        if (c == '.') {
            ++pos;
            while (pos < line.size() && IsBlankChar(line[pos])) ++pos;
            if (pos < line.size() && line[pos] != '#') return Fail(pos, "text after the final \".\"");
            break;
        }
        if (TermCount == maxTerms) return Fail(pos, "expected \".\" after the last term");
        if (!ScanTerm(line, pos, Terms[TermCount], TermCount)) return false;
        ++TermCount;
    }
    if (TermCount < 3) return Fail(pos - 1, "a statement needs subject, predicate and object");
    if (Terms[0].kind == TNtTerm::Literal) return Fail(0, "a literal cannot be a subject");
    if (Terms[1].kind != TNtTerm::Iri) return Fail(0, "the predicate must be an IRI");
    if (TermCount == 4 && Terms[3].kind == TNtTerm::Literal) return Fail(0, "the graph must be an IRI or blank node");
    return true;
}

}  // namespace lw
