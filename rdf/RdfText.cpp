#include "rdf/RdfText.h"

#include <cctype>
#include <cstdio>

#include "base/StrUtil.h"
#include "rdf/RdfFormat.h"
#include "rdf/jsonld/Iri.h"
#include "text/InputStream.h"

namespace lw {

std::string GetRdfFormat(const std::string& fileName) {
    const TRdfFormatInfo* format = FindRdfFormatByExtension(fileName);
    return format ? format->Name : RdfFormatName(TRdfFormat::RdfXml);
}

namespace {
bool ExtensionIsListed(const std::string& fileName) { return FindRdfFormatByExtension(fileName) != nullptr; }

// The number of terms of an N-Triples/N-Quads-like line before its final
// "."; -1 when the line does not look like one.
int CountLineTerms(std::string_view line) {
    int terms = 0;
    size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) return -1;
        char c = line[i];
        if (c == '.') return terms;
        if (c == '<') {
            size_t close = line.find('>', i);
            if (close == std::string_view::npos || line.substr(i, close - i).find(' ') != std::string_view::npos) {
                return -1;
            }
            i = close + 1;
        } else if (c == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
            if (i >= line.size()) return -1;
            ++i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        } else if (c == '_' && i + 1 < line.size() && line[i + 1] == ':') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        } else {
            return -1;
        }
        ++terms;
    }
}

// True when Turtle-like text holds a graph block: a "{" outside IRIs,
// literals and comments, or the keyword GRAPH at the start of a statement.
// An N3 formula ("{ ... } => { ... }") is not one.
bool HasGraphBlock(std::string_view text) {
    bool brace = false;
    bool statementStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '<') {
            if (i + 1 < text.size() && text[i + 1] == '=') return false;  // N3 "<="
            size_t close = text.find_first_of(">\n", i + 1);
            if (close == std::string_view::npos) break;
            i = close;
            statementStart = false;
        } else if (c == '"' || c == '\'') {
            const bool isLong = text.substr(i, 3) == std::string(3, c);
            const std::string_view end = isLong ? std::string_view(c == '"' ? "\"\"\"" : "'''") : text.substr(i, 1);
            size_t j = i + (isLong ? 3 : 1);
            while (j < text.size() && text.substr(j, end.size()) != end) j += text[j] == '\\' ? 2 : 1;
            if (j >= text.size()) break;
            i = j + end.size() - 1;
            statementStart = false;
        } else if (c == '=' && i + 1 < text.size() && text[i + 1] == '>') {
            return false;  // N3 "=>"
        } else if (c == '{') {
            brace = true;
        } else if (c == '.' || c == '}') {
            statementStart = true;
        } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            if (statementStart && (text.substr(i, 6) == "GRAPH " || text.substr(i, 6) == "graph ")) brace = true;
            statementStart = false;
        }
    }
    return brace;
}
}  // namespace

std::string DetectRdfFormat(const std::string& fileName) {
    std::string byExtension = GetRdfFormat(fileName);
    if (ExtensionIsListed(fileName)) return byExtension;
    // The start of the text, decompressed when the file is compressed.
    const std::string head = TInputStream::ReadHead(fileName, 8192);
    std::string_view text = head;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // The first line that is not blank or a comment.
    std::string_view line;
    while (!text.empty()) {
        size_t eol = text.find_first_of("\r\n");
        std::string_view l = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        size_t b = l.find_first_not_of(" \t");
        if (b == std::string_view::npos) continue;
        l.remove_prefix(b);
        if (l[0] == '#') continue;
        line = l;
        break;
    }
    if (line.empty()) return byExtension;
    if (line[0] == '{') {
        // A JSON object's first member is a quoted key; a TriG default graph
        // block holds statements.
        const size_t at = head.find_first_not_of(" \t\r\n", size_t(line.data() - head.data()) + 1);
        if (at == std::string::npos || head[at] == '"' || head[at] == '}') return "jsonld";
        return "trig";
    }
    if (line[0] == '[') return "jsonld";
    if (line.substr(0, 2) == "<?" || line.substr(0, 2) == "<!") return "xml";
    int terms = CountLineTerms(line);
    if (terms == 3) return "ntriples";
    if (terms == 4) return "nquads";
    if (line[0] == '<') {
        // An element start tag (a name), not an IRI (which holds "://" or ends at ">").
        size_t end = line.find_first_of(" \t>", 1);
        std::string_view name = line.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
        bool lineEndsThere = end == std::string_view::npos || line[end] != '>' ||
                             line.find_first_not_of(" \t", end + 1) == std::string_view::npos;
        if (name.find("://") == std::string_view::npos && (lineEndsThere || name.find(':') == std::string_view::npos)) {
            return "xml";
        }
        return HasGraphBlock(std::string_view(head).substr(size_t(line.data() - head.data()))) ? "trig" : "turtle";
    }
    if (line[0] == '@' || line[0] == '_' || line[0] == ':' || line[0] == '(' ||
        std::isalpha(static_cast<unsigned char>(line[0]))) {
        return HasGraphBlock(std::string_view(head).substr(size_t(line.data() - head.data()))) ? "trig" : "turtle";
    }
    return byExtension;
}

std::string_view StripAngleBrackets(std::string_view text) {
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>') {
        size_t close = text.find('>', 1);
        return text.substr(1, close - 1);
    }
    return text;
}

// One RFC 3986 resolver serves every reader: the JSON-LD processor's.
std::string ResolveIri(std::string_view base, std::string_view reference) { return jsonld::ResolveIri(base, reference); }

}  // namespace lw
