/*
 * Parses N-Triples, N-Quads, Turtle, TriG and N3 text into quads that are passed one at a time to
 * a TRdfSink, along with prefix and base declarations. TN3Reader forwards to Impl, a
 * recursive-descent parser that reads characters through TRdfInput. Impl keeps the state that one
 * statement leaves for the next: prefixes, the base IRI, the graph or formula being read, the
 * blank-node counter and the nesting depth. Callers open a file or text, may set a base and a skip
 * handler, then call ReadStatement or ReadAll. Each call reads one directive, one statement, or
 * one opening or closing of a TriG block.
 */
#include "rdf/N3Reader.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "base/Codec.h"
#include "base/Error.h"
#include "rdf/RdfInput.h"
#include "rdf/RdfSyntax.h"
#include "rdf/RdfText.h"
#include "text/InputStream.h"

namespace lw {

namespace {

// Full IRIs built once and reused for collection cells, rdf:type, numeric and boolean datatypes,
// N3 shorthand verbs and reifiers.
const std::string kRdfTurtleNs(kRdfNs);
const std::string kXsd(kXsdNs);
const std::string kTurtleLangString = kRdfTurtleNs + "langString";
const std::string kRdfDirLangString = kRdfTurtleNs + "dirLangString";
const std::string kReifies(kRdfReifies);
const std::string kLogImplies = "http://www.w3.org/2000/10/swap/log#implies";
const std::string kOwlSameAs = "http://www.w3.org/2002/07/owl#sameAs";

// These ASCII class tests take an int, so the negative end-of-input value from Peek never matches.
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHex(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// PN_CHARS_BASE of the Turtle grammar, tested on a whole decoded code point rather than on a byte.
bool IsPnCharsBase(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) ||
           (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
           (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}
bool IsPnCharsU(char32_t c) { return IsPnCharsBase(c) || c == '_'; }
bool IsPnChars(char32_t c) {
    return IsPnCharsU(c) || c == '-' || (c >= '0' && c <= '9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
           (c >= 0x203F && c <= 0x2040);
}
// c must be positive first, because strchr would match the terminator for 0, and a negative value
// is the end of input.
bool IsLocalEscapable(int c) { return c > 0 && std::strchr("_~.-!$&'()*+,;=/?#@%", c) != nullptr; }
bool IsIriForbidden(unsigned char c) {
    return c <= 0x20 || c == '<' || c == '>' || c == '"' || c == '{' || c == '}' || c == '|' || c == '^' || c == '`' ||
           c == '\\';
}
bool HasScheme(std::string_view iri) {
    if (iri.empty() || !IsAlpha(static_cast<unsigned char>(iri[0]))) return false;
    for (size_t i = 1; i < iri.size(); ++i) {
        unsigned char c = iri[i];
        if (c == ':') return true;
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// Describes a character for error messages. For example, Quoted(-1) is "the end of the file" and
// Quoted(7) is "character U+0007".
std::string Quoted(int c) {
    if (c < 0) return "the end of the file";
    if (c == '\n') return "the end of the line";
    if (c == '\r') return "a carriage return";
    if (c < 0x20) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "character U+%04X", unsigned(c));
        return buf;
    }
    return std::string("\"") + char(c) + "\"";
}

// TakeRun copies bytes up to the first of these characters. The loops of ReadIriRef and ReadString
// then handle the character found.
const TStopTable kIriStops("<>\"{}|^`\\ \t");
const TStopTable kDoubleQuoteStops("\\\"");
const TStopTable kSingleQuoteStops("\\'");


}  // namespace

std::string FileIri(const std::string& fileName) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(fileName, ec);
    std::string path = ec ? fileName : p.lexically_normal().string();
    std::string out = "file://";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (IsAlpha(c) || IsDigit(c) || std::strchr("/-._~!$&'()*+,;=:@", c)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

struct TN3Reader::Impl {
    Impl(TRdfSyntax s, TRdfSink& k) : syntax(s), sink(k) {
        // The three grammar flags are fixed here. Turtle is the case where none of them is set.
        lineBased = s == TRdfSyntax::NTriples || s == TRdfSyntax::NQuads;
        n3 = s == TRdfSyntax::N3;
        trig = s == TRdfSyntax::TriG;
    }

    TRdfSyntax syntax;
    TRdfSink& sink;
    bool lineBased = false;
    bool n3 = false;
    bool trig = false;
    // TriG: inside a graph block "{ ... }" (whose name is `graph`).
    bool inGraph = false;
    TRdfInput in;
    // givenBase holds a base set by SetBase, so that opening or restarting does not replace it
    // with the file's IRI. `base` is the one that @base changes.
    std::string givenBase;
    std::string base;
    // Maps a prefix name without its colon to its namespace IRI. A later declaration of the same
    // name replaces the earlier one.
    std::unordered_map<std::string, std::string> prefixes;
    // Numbers the generated labels. Only Restart resets it, so labels stay unique across all
    // statements of one input.
    int64_t blankCounter = 0;
    // Counts open nested constructs. Enter fails past kMaxNesting, which bounds the parser's
    // recursion.
    int depth = 0;
    TRdfTerm graph;  // the formula (N3) or graph block (TriG) being read, None for the default graph
    std::string local_;  // reused buffer of prefixed names
    // One quad is reused for every statement passed to the sink, so its fields are overwritten
    // each time.
    TRdfQuad quad;
    TRdfTerm reifiesTerm;  // rdf:reifies, made once
    // When set, ReadStatement recovers from syntax errors instead of letting them propagate.
    TRdfSkipHandler onSkip;

    // True while something other than blanks and comments remains.
    bool HasMore();

    // ---- characters ----------------------------------------------------
    int Peek(size_t ahead = 0) { return in.Peek(ahead); }
    void Advance() { in.Advance(); }
    [[noreturn]] void Fail(const std::string& reason) { in.Fail(reason); }
    void Expect(char c, const std::string& what) {
        // Blanks and comments are skipped before the check, so the expected character may stand
        // after them.
        SkipWs();
        int got = Peek();
        if (got != c) Fail("expected " + what + " but found " + Quoted(got));
        Advance();
    }
    // Blanks, line breaks and comments (Turtle and N3).
    void SkipWs() {
        for (;;) {
            int c = Peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                Advance();
            } else if (c == '#') {
                SkipComment();
            } else {
                return;
            }
        }
    }
    void SkipComment() {
        // Stops before the line break and leaves it for the caller. The line-based reader relies
        // on this to find the end of a statement.
        for (int c = Peek(); c >= 0 && c != '\n' && c != '\r'; c = Peek()) Advance();
    }
    // Blanks within one line (N-Triples, N-Quads).
    void SkipBlanks() {
        while (Peek() == ' ' || Peek() == '\t') Advance();
    }
    void Enter() {
        if (++depth > kMaxNesting) {
            Fail("nesting deeper than " + std::to_string(kMaxNesting) + " levels");
        }
    }
    void Leave() { --depth; }

    // ---- shared lexical rules -------------------------------------------
    std::string NewBlankLabel() { return "genid" + std::to_string(++blankCounter); }
    // Labels of the file never clash with generated ones.
    static std::string FileBlankLabel(std::string label) {
        // Adds one 'x' to a label made of any run of x's followed by "genid". For example,
        // "genid3" becomes "xgenid3" and "xgenid3" becomes "xxgenid3", while "xx" stays as it is.
        // File labels thus never equal a generated "genid" label, and distinct file labels stay
        // distinct.
        size_t x = 0;
        while (x < label.size() && label[x] == 'x') ++x;
        if (label.compare(x, 5, "genid") == 0) label.insert(0, "x");
        return label;
    }
    void SetBlank(TRdfTerm& t, std::string label) {
        // Clearing first keeps a datatype, language or nested triple left in a reused term from
        // carrying over.
        t.Clear();
        t.kind = TRdfTermKind::Blank;
        t.value = std::move(label);
    }
    void SetIri(TRdfTerm& t, std::string iri) {
        t.Clear();
        t.kind = TRdfTermKind::Iri;
        t.value = std::move(iri);
    }
    std::string Resolve(const std::string& iri) {
        // An IRI with a scheme and no "/." is kept as written. An IRI without a scheme, or one
        // that may hold dot segments, goes through ResolveIri against the current base.
        if (HasScheme(iri) && iri.find("/.") == std::string::npos) return iri;
        return ResolveIri(base, iri);
    }
    bool ReadHexEscape(std::string& out, int n) {
        std::string hex;
        for (int i = 0; i < n; ++i) {
            int c = Peek();
            if (!IsHex(c)) return false;
            hex += char(c);
            Advance();
        }
        return AppendCodePointEscape(out, hex);
    }
    // IRIREF at "<": the IRI as written (escapes decoded), not resolved.
    void ReadIriRef(std::string& iri) {
        Advance();
        iri.clear();
        for (;;) {
            // kIriStops stops at blanks and tabs but not at other control bytes, so those are
            // checked once the closing '>' is found.
            in.TakeRun(iri, kIriStops);
            int c = Peek();
            if (c == '>') {
                for (unsigned char b : iri) {
                    if (b < 0x20) Fail("character " + Quoted(b) + " is not allowed in an IRI");
                }
                Advance();
                return;
            }
            if (c == '\\') {
                // The position of the backslash is kept, so escape errors point at the start of
                // the escape.
                int64_t line = in.Line(), col = in.Column();
                Advance();
                int e = Peek();
                if (e != 'u' && e != 'U') in.FailAt(line, col, "bad escape in IRI");
                Advance();
                std::string decoded;
                if (!ReadHexEscape(decoded, e == 'u' ? 4 : 8)) in.FailAt(line, col, "bad escape in IRI");
                if (decoded.size() == 1 && IsIriForbidden(static_cast<unsigned char>(decoded[0]))) {
                    in.FailAt(line, col, "escaped character " + Quoted(decoded[0]) + " is not allowed in an IRI");
                }
                iri += decoded;
                continue;
            }
            if (c < 0 || c == '\n' || c == '\r') Fail("IRI without closing \">\"");
            Fail("character " + Quoted(c) + " is not allowed in an IRI");
        }
    }
    // Goes through ReadIriTerm, so the line-based check for an absolute IRI and the resolution
    // against the base apply here too.
    std::string ReadIri() {
        TRdfTerm t;
        ReadIriTerm(t);
        return std::move(t.value);
    }
    // An IRI term at "<", read into the term's own buffer.
    void ReadIriTerm(TRdfTerm& t) {
        int64_t line = in.Line(), col = in.Column();
        // Fields are reset one by one, and `value` is left for ReadIriRef to clear and refill in
        // place.
        t.kind = TRdfTermKind::Iri;
        t.datatype.clear();
        t.language.clear();
        t.direction = {};
        t.written.clear();
        t.triple.reset();
        ReadIriRef(t.value);
        // N-Triples and N-Quads keep IRIs exactly as written and require a scheme, since they have
        // no base.
        if (lineBased) {
            if (!HasScheme(t.value)) {
                in.FailAt(line, col, "relative IRI <" + t.value + "> (N-Triples and N-Quads need absolute IRIs)");
            }
            return;
        }
        t.value = Resolve(t.value);
    }
    // A name made of PN_CHARS with inner dots; `first` checks the first character.
    template <class FirstOk>
    void ReadNameChars(std::string& out, FirstOk firstOk, bool allowColon) {
        // ASCII name bytes take a fast path. Other characters are decoded with PeekCodePoint and
        // copied byte by byte for their encoded length. A zero length ends the name.
        int len = 0;
        char32_t cp = in.PeekCodePoint(0, &len);
        if (len == 0 || !firstOk(cp)) return;
        for (;;) {
            int b = Peek();
            if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' || b == '-') {
                out += char(b);
                Advance();
                continue;
            }
            cp = in.PeekCodePoint(0, &len);
            if (len == 0) return;
            // For example, "_:b1.c" reads as "b1.c", but in "_:b1. " the blank after the dot ends
            // the label at "b1" and leaves the dot to end the statement.
            if (cp == '.') {
                // Dots belong to the name only when a name character follows them.
                size_t ahead = 0;
                while (Peek(ahead) == '.') ++ahead;
                int l2 = 0;
                char32_t next = in.PeekCodePoint(ahead, &l2);
                if (l2 == 0 || !(IsPnChars(next) || (allowColon && next == ':'))) return;
                for (size_t i = 0; i < ahead; ++i) {
                    out += '.';
                    Advance();
                }
                continue;
            }
            if (!(IsPnChars(cp) || (allowColon && cp == ':'))) return;
            for (int i = 0; i < len; ++i) {
                out += char(Peek());
                Advance();
            }
        }
    }
    // BLANK_NODE_LABEL at "_:".
    std::string ReadBlankLabel() {
        // Skips "_:". Unlike a prefix, a label may begin with a digit.
        Advance();
        Advance();
        std::string label;
        ReadNameChars(label, [](char32_t c) { return IsPnCharsU(c) || (c >= '0' && c <= '9'); }, false);
        if (label.empty()) Fail("blank node without a label");
        return FileBlankLabel(std::move(label));
    }
    // PN_PREFIX (may be empty).
    std::string ReadPrefixName() {
        // An empty result stands for the empty prefix of ":x".
        std::string name;
        ReadNameChars(name, [](char32_t c) { return IsPnCharsBase(c); }, false);
        return name;
    }
    // PN_LOCAL after the ":" of a prefixed name (escapes decoded, %XX kept).
    void ReadLocalName(std::string& local) {
        // A '-' may not come first, while digits and ':' may. A backslash escape adds the escaped
        // character without its backslash, and %XX is kept as three characters. For example,
        // "a\,b%20c" gives "a,b%20c".
        local.clear();
        bool first = true;
        for (;;) {
            int c = Peek();
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                (c == '-' && !first)) {
                local += char(c);
                Advance();
                first = false;
                continue;
            }
            if (c == '\\') {
                int e = Peek(1);
                if (!IsLocalEscapable(e)) Fail("bad escape in prefixed name");
                Advance();
                Advance();
                local += char(e);
                first = false;
                continue;
            }
            if (c == '%') {
                if (!IsHex(Peek(1)) || !IsHex(Peek(2))) Fail("bad %-escape in prefixed name");
                for (int i = 0; i < 3; ++i) {
                    local += char(Peek());
                    Advance();
                }
                first = false;
                continue;
            }
            int len = 0;
            char32_t cp = in.PeekCodePoint(0, &len);
            if (len == 0) return;
            // A dot run stays in the name only before a name character, ':', '%' or '\'. So
            // "ex:a.b." reads "a.b" and leaves the last dot to end the statement.
            if (cp == '.' && !first) {
                size_t ahead = 0;
                while (Peek(ahead) == '.') ++ahead;
                int l2 = 0;
                char32_t next = in.PeekCodePoint(ahead, &l2);
                bool more = l2 > 0 && (IsPnChars(next) || next == ':' || next == '%' || next == '\\');
                if (!more) return;
                for (size_t i = 0; i < ahead; ++i) {
                    local += '.';
                    Advance();
                }
                continue;
            }
            bool ok = first ? (IsPnCharsU(cp) || cp == ':' || (cp >= '0' && cp <= '9')) : (IsPnChars(cp) || cp == ':');
            if (!ok) return;
            for (int i = 0; i < len; ++i) {
                local += char(Peek());
                Advance();
            }
            first = false;
        }
    }
    // A prefixed name whose prefix part was read; at ":".
    void ReadPrefixedName(TRdfTerm& t, const std::string& prefix, int64_t line, int64_t col) {
        // Skips the ':'. Reading the local part before the prefix lookup lets an undeclared prefix
        // fail at the start of the whole name.
        Advance();
        ReadLocalName(local_);
        auto it = prefixes.find(prefix);
        t.kind = TRdfTermKind::Iri;
        t.datatype.clear();
        t.language.clear();
        t.direction = {};
        t.triple.reset();
        if (it != prefixes.end()) {
            t.value = it->second;
        } else if (n3 && prefix.empty()) {
            t.value = Resolve("#");
        } else {
            in.FailAt(line, col, "undeclared prefix \"" + prefix + ":\"");
        }
        t.value += local_;
        // `written` keeps the name as it appeared, such as "ex:a", for the sink.
        t.written.assign(prefix).append(1, ':').append(local_);
    }
    // A language tag after "@", and its base direction after "--" ("ltr" or
    // "rtl") into `direction`. Subtags have 1 to 8 letters or digits.
    std::string ReadLangTag(std::string_view& direction) {
        // The first subtag takes only letters, and later ones take letters or digits. A "--" ends
        // the subtags. For example, "en-US--rtl" gives the tag "en-US" and the direction rtl.
        // Outside N3 only, the text after "--" must name a direction.
        std::string tag;
        direction = {};
        while (IsAlpha(Peek())) {
            tag += char(Peek());
            Advance();
        }
        if (tag.empty()) Fail("language tag without letters");
        if (tag.size() > 8) Fail("language tag \"" + tag + "\" with a subtag longer than 8 characters");
        while (Peek() == '-' && Peek(1) != '-') {
            Advance();
            tag += '-';
            size_t n = 0;
            while (IsAlpha(Peek()) || IsDigit(Peek())) {
                tag += char(Peek());
                Advance();
                ++n;
            }
            if (n == 0) Fail("empty subtag in language tag");
            if (n > 8) Fail("language tag \"" + tag + "\" with a subtag longer than 8 characters");
        }
        if (Peek() == '-' && Peek(1) == '-' && !n3) {
            int64_t line = in.Line(), col = in.Column();
            SkipChars(2);
            std::string text;
            while (IsAlpha(Peek())) {
                text += char(Peek());
                Advance();
            }
            direction = BaseDirection(text);
            if (direction.empty()) in.FailAt(line, col, "base direction \"" + text + "\" (\"ltr\" or \"rtl\" expected)");
        }
        return tag;
    }
    // A quoted string at its opening quote; long strings where allowed.
    void ReadString(std::string& out) {
        // `line` and `col` mark the opening quote, where errors about an unclosed literal point.
        // Two equal quotes give an empty string at once, except outside the line-based syntaxes,
        // where a third quote opens a long string. For example, `""` is empty and `"""` begins a
        // long one.
        int64_t line = in.Line(), col = in.Column();
        int quote = Peek();
        Advance();
        bool isLong = false;
        out.clear();
        if (Peek() == quote) {
            if (!lineBased && Peek(1) == quote) {
                Advance();
                Advance();
                isLong = true;
            } else {
                Advance();
                return;
            }
        }
        const TStopTable& stops = quote == '"' ? kDoubleQuoteStops : kSingleQuoteStops;
        for (;;) {
            in.TakeRun(out, stops);
            int c = Peek();
            // Error positions point at the opening quote.
            if (c < 0) in.FailAt(line, col, "literal without closing quote");
            if (c == '\n' || c == '\r') {
                if (!isLong) in.FailAt(line, col, "literal without closing quote");
                out += char(c);
                Advance();
                continue;
            }
            if (c == '\\') {
                int64_t eline = in.Line(), ecol = in.Column();
                Advance();
                int e = Peek();
                if (e == 'u' || e == 'U') {
                    Advance();
                    if (!ReadHexEscape(out, e == 'u' ? 4 : 8)) in.FailAt(eline, ecol, "bad escape in literal");
                    continue;
                }
                char d = 0;
                switch (e) {
                    case 't': d = '\t'; break;
                    case 'b': d = '\b'; break;
                    case 'n': d = '\n'; break;
                    case 'r': d = '\r'; break;
                    case 'f': d = '\f'; break;
                    case '"': d = '"'; break;
                    case '\'': d = '\''; break;
                    case '\\': d = '\\'; break;
                    default: in.FailAt(eline, ecol, "bad escape in literal");
                }
                out += d;
                Advance();
                continue;
            }
            // The quote character.
            if (!isLong) {
                Advance();
                return;
            }
            if (Peek(1) == quote && Peek(2) == quote) {
                Advance();
                Advance();
                Advance();
                return;
            }
            out += char(c);
            Advance();
        }
    }
    // The lexical form is kept as written. For example, "12" is an integer, "-1.5" and ".5" are
    // decimals, and "1e3" and "1.e3" are doubles. In "1." the dot is left to end the statement,
    // and "1" stays an integer.
    void ReadNumber(TRdfTerm& t) {
        std::string text;
        if (Peek() == '+' || Peek() == '-') {
            text += char(Peek());
            Advance();
        }
        auto digits = [&] {
            size_t n = 0;
            while (IsDigit(Peek())) {
                text += char(Peek());
                Advance();
                ++n;
            }
            return n;
        };
        auto exponentAt = [&](size_t ahead) {
            int e = Peek(ahead);
            if (e != 'e' && e != 'E') return false;
            int s = Peek(ahead + 1);
            return IsDigit(s) || ((s == '+' || s == '-') && IsDigit(Peek(ahead + 2)));
        };
        size_t intDigits = digits();
        const char* type = "integer";
        // A dot joins the number only before a digit, or before an exponent after some integer
        // digits, so that a statement-ending dot is not swallowed.
        if (Peek() == '.' && (IsDigit(Peek(1)) || (intDigits > 0 && exponentAt(1)))) {
            text += '.';
            Advance();
            digits();
            type = "decimal";
        } else if (intDigits == 0) {
            Fail("bad number");
        }
        if (exponentAt(0)) {
            text += char(Peek());
            Advance();
            if (Peek() == '+' || Peek() == '-') {
                text += char(Peek());
                Advance();
            }
            digits();
            type = "double";
        } else if (Peek() == 'e' || Peek() == 'E') {
            Fail("bad exponent in number");
        }
        t.Clear();
        t.kind = TRdfTermKind::Literal;
        t.value = std::move(text);
        t.datatype = kXsd + type;
    }
    // A literal's optional language tag or datatype, after its string.
    void ReadLiteralSuffix(TRdfTerm& t) {
        // Blanks may stand between a string and its tag or datatype.
        int c = Peek();
        // N-Triples and N-Quads skip blanks only, Turtle and TriG also skip line breaks and
        // comments, and N3 skips nothing. In N3 a tag or datatype must therefore follow the
        // closing quote directly.
        if (c == ' ' || c == '\t' || (!lineBased && (c == '\n' || c == '\r' || c == '#'))) {
            if (lineBased) {
                SkipBlanks();
            } else if (!n3) {
                SkipWs();
            }
            c = Peek();
        }
        if (c == '@') {
            Advance();
            t.language = ReadLangTag(t.direction);
        } else if (Peek() == '^' && Peek(1) == '^') {
            int64_t line = in.Line(), col = in.Column();
            Advance();
            Advance();
            // The line-based syntaxes need an IRIREF here. The others also take a prefixed name,
            // whose written form is kept for the sink.
            if (lineBased) {
                SkipBlanks();
            } else {
                SkipWs();
            }
            if (lineBased) {
                if (Peek() != '<') Fail("the datatype must be an IRI");
                t.datatype = ReadIri();
            } else {
                TRdfTerm dt;
                if (!ReadIriOrPName(dt)) Fail("the datatype must be an IRI");
                t.datatype = dt.value;
                t.written = dt.written;
            }
            // These two are given by a language tag, never as a datatype.
            if (!n3 && (t.datatype == kTurtleLangString || t.datatype == kRdfDirLangString)) {
                in.FailAt(line, col, "datatype <" + t.datatype + "> without a language tag");
            }
        }
    }
    // An IRI or prefixed name; false (nothing consumed) when neither stands here.
    bool ReadIriOrPName(TRdfTerm& t) {
        int c = Peek();
        if (c == '<') {
            ReadIriTerm(t);
            return true;
        }
        int64_t line = in.Line(), col = in.Column();
        if (c == ':') {
            ReadPrefixedName(t, "", line, col);
            return true;
        }
        int len = 0;
        if (!IsPnCharsBase(in.PeekCodePoint(0, &len))) return false;
        // Look for "prefix:" without consuming a bare word.
        size_t ahead = 0;
        for (;;) {
            int l = 0;
            char32_t cp = in.PeekCodePoint(ahead, &l);
            if (l == 0 || !(IsPnChars(cp) || cp == '.')) break;
            ahead += size_t(l);
        }
        while (ahead > 0 && Peek(ahead - 1) == '.') --ahead;
        if (Peek(ahead) != ':') return false;
        std::string prefix = ReadPrefixName();
        // ReadPrefixName must stop exactly at the ':' found by the scan. If it does not, the text
        // is rejected.
        if (Peek() != ':') Fail("bad prefixed name");
        ReadPrefixedName(t, prefix, line, col);
        return true;
    }
    // A bare word (keyword) at the current position, not consumed.
    std::string PeekWord(size_t from = 0) {
        std::string w;
        for (size_t i = from;; ++i) {
            int c = Peek(i);
            if (!(IsAlpha(c) || (i > from && (IsDigit(c) || c == '_' || c == '-')))) break;
            w += char(c);
        }
        return w;
    }
    void SkipChars(size_t n) {
        for (size_t i = 0; i < n; ++i) Advance();
    }

    // ---- statements --------------------------------------------------------
    void Emit(const TRdfTerm& s, const TRdfTerm& p, const TRdfTerm& o) {
        quad.subject = s;
        quad.predicate = p;
        quad.object = o;
        // Every emitted statement takes the graph or formula currently open, or none for the
        // default graph.
        quad.graph = graph;
        sink.Statement(quad);
    }

    // Reads the next statement; with a skip handler, a statement with a
    // syntax error is handed to it and passed over (N-Triples and N-Quads:
    // the rest of its line; Turtle and N3: up to the next statement end).
    bool ReadStatement(bool* isTriples) {
        // Without a handler, every ParseError propagates to the caller.
        if (!onSkip) return ReadOneStatement(isTriples);
        for (;;) {
            // Text skipped for a fault before the statement's start (a bad
            // byte in a comment) is taken from here.
            in.Mark();
            try {
                return ReadOneStatement(isTriples);
            } catch (const ParseError& e) {
                // A ParseError that names a file other than the input being read is not recovered
                // here.
                if (e.File != in.Name()) throw;
                TRdfSkippedStatement skipped;
                skipped.Line = e.Line;
                skipped.Column = e.Column;
                skipped.Message = e.what();
                in.TakeMarkedText(skipped.Text);
                if (lineBased) {
                    in.SkipPastLine(skipped.Text);
                } else if (trig) {
                    // A bad statement in a graph block is passed over within
                    // the block; a bad graph name passes the whole block over.
                    if (in.SkipToStatementEnd(skipped.Text, true, inGraph)) inGraph = false;
                } else {
                    in.SkipToStatementEnd(skipped.Text);
                }
                // Surrounding blanks are trimmed, and text that is only blank becomes empty.
                const size_t first = skipped.Text.find_first_not_of(" \t\r\n");
                const size_t last = skipped.Text.find_last_not_of(" \t\r\n");
                skipped.Text = first == std::string::npos ? std::string() : skipped.Text.substr(first, last - first + 1);
                // The failed statement may have entered nesting without leaving it, so the depth
                // is reset. The graph is cleared unless a TriG block is still open, so later
                // statements do not take a formula or name from the failed one.
                depth = 0;
                if (!inGraph) graph.Clear();
                onSkip(skipped);
            }
        }
    }
    bool ReadOneStatement(bool* isTriples) {
        // *isTriples stays false for directives and for the opening or closing of blocks.
        if (isTriples) *isTriples = false;
        if (lineBased) return ReadLineStatement(isTriples);
        SkipWs();
        int c = Peek();
        // The open block is checked before the end of input, so an unclosed TriG block reports an
        // error instead of ending quietly.
        if (inGraph) return ReadGraphStatement(isTriples);
        if (c < 0) return false;
        in.Mark();
        if (c == '@') {
            std::string word = PeekWord(1);
            // "@version" is only for Turtle and TriG, and "@forAll", "@forSome" and "@keywords"
            // only for N3. Every '@' form must end with a '.', unlike the keyword forms below.
            if (word == "prefix" || word == "base" || (!n3 && word == "version") ||
                (n3 && (word == "forAll" || word == "forSome" || word == "keywords"))) {
                SkipChars(1 + word.size());
                if (word == "prefix") {
                    ReadPrefixDirective();
                } else if (word == "base") {
                    ReadBaseDirective();
                } else if (word == "version") {
                    ReadVersionDirective();
                } else {
                    SkipTermList();
                }
                Expect('.', "\".\" after the directive");
                return true;
            }
            Fail("unknown directive \"@" + word + "\"");
        }
        std::string word = PeekWord();
        // Lengths 4 to 7 cover base, graph, prefix and version, in any letter case. A following
        // ':' makes the word a prefix, as in "base:x", rather than a keyword.
        if (word.size() >= 4 && word.size() <= 7 && Peek(word.size()) != ':') {
            std::string lower;
            for (char ch : word) lower += char(std::tolower(static_cast<unsigned char>(ch)));
            if (lower == "prefix" || lower == "base" || (!n3 && lower == "version")) {
                SkipChars(word.size());
                if (lower == "prefix") {
                    ReadPrefixDirective();
                } else if (lower == "base") {
                    ReadBaseDirective();
                } else {
                    ReadVersionDirective();
                }
                return true;
            }
            if (trig && lower == "graph") {
                SkipChars(word.size());
                SkipWs();
                TRdfTerm label;
                ReadGraphLabel(label);
                SkipWs();
                if (Peek() != '{') Fail("expected \"{\" after the graph name but found " + Quoted(Peek()));
                OpenGraph(label);
                return true;
            }
        }
        if (trig && c == '{') {
            OpenGraph(TRdfTerm());
            return true;
        }
        if (trig) {
            // A true result means the subject turned out to name a graph block that is now open,
            // so no '.' is expected.
            if (ReadTriples(/*graphLabel=*/true)) return true;  // a graph block was opened
            Expect('.', "\".\" at the end of the statement");
            if (isTriples) *isTriples = true;
            return true;
        }
        ReadTriples();
        if (n3) {
            SkipWs();
            // The final '.' of an N3 file may be left out.
            if (Peek() < 0) {  // the last "." of an N3 file may be left out
                if (isTriples) *isTriples = true;
                return true;
            }
        }
        Expect('.', "\".\" at the end of the statement");
        if (isTriples) *isTriples = true;
        return true;
    }
    // ---- TriG graph blocks --------------------------------------------------
    // At "{": the block's statements carry `label` (None: the default graph).
    void OpenGraph(const TRdfTerm& label) {
        // Skips the '{'. Later calls read the block's statements through ReadGraphStatement until
        // its '}'.
        Advance();
        graph = label;
        inGraph = true;
    }
    // A graph name after GRAPH: an IRI, a prefixed name or a blank node.
    void ReadGraphLabel(TRdfTerm& t) {
        int c = Peek();
        // Only an empty "[]" may name a graph. It gets a new blank node.
        if (c == '[') {
            Advance();
            SkipWs();
            if (Peek() != ']') Fail("a graph name must be an IRI or a blank node, not a blank node with properties");
            Advance();
            SetBlank(t, NewBlankLabel());
            return;
        }
        if (c == '_' && Peek(1) == ':') {
            SetBlank(t, ReadBlankLabel());
            return;
        }
        if (ReadIriOrPName(t)) return;
        Fail(c < 0 ? std::string("a graph name is missing at the end of the file")
                   : "a graph name must be an IRI or a blank node, not " + Quoted(c));
    }
    // Inside a graph block: its next triples, or the "}" that closes it.
    bool ReadGraphStatement(bool* isTriples) {
        int c = Peek();
        if (c < 0) {
            // The block's state is cleared before failing, so a skip handler resumes outside the
            // block.
            inGraph = false;
            graph.Clear();
            Fail("graph without closing \"}\"");
        }
        in.Mark();
        if (c == '}') {
            Advance();
            inGraph = false;
            graph.Clear();
            return true;
        }
        if (c == '@' || c == '{') Fail("unexpected " + Quoted(c) + " inside a graph");
        ReadTriples();
        SkipWs();
        // The last triples of a block may omit the '.'. A '}' here is left for the next call,
        // which closes the block.
        if (Peek() == '.') {
            Advance();
        } else if (Peek() != '}') {
            Fail("expected \".\" or \"}\" but found " + Quoted(Peek()));
        }
        if (isTriples) *isTriples = true;
        return true;
    }
    void SkipTermList() {
        // @forAll / @forSome / @keywords lists: read and ignored.
        for (;;) {
            SkipWs();
            TRdfTerm t;
            // Variables, IRIs, prefixed names and bare words are all consumed and dropped.
            if (Peek() == '?') {
                ReadVariable(t);
            } else if (!ReadIriOrPName(t)) {
                std::string w = PeekWord();
                if (w.empty()) Fail("expected a name in the list");
                SkipChars(w.size());
            }
            SkipWs();
            if (Peek() != ',') return;
            Advance();
        }
    }
    void ReadPrefixDirective() {
        SkipWs();
        int64_t line = in.Line(), col = in.Column();
        std::string name = ReadPrefixName();
        if (Peek() != ':') in.FailAt(line, col, "expected a prefix name ending in \":\"");
        Advance();
        SkipWs();
        if (Peek() != '<') Fail("expected the prefix IRI in angle brackets");
        // The namespace is resolved against the current base through ReadIri.
        std::string iri = ReadIri();
        prefixes[name] = iri;
        sink.Prefix(name, iri);
    }
    // The version a file declares ("1.2", "1.2-basic", ...): a short string,
    // read and not checked, since a later version's file may still read.
    [[gnu::noinline]] void ReadVersionDirective() {
        SkipWs();
        int c = Peek();
        if (c != '"' && c != '\'') Fail("expected the version as a quoted string but found " + Quoted(c));
        // Only a short string is accepted, so three quotes are rejected here before ReadString
        // would take them as a long string.
        if (Peek(1) == c && Peek(2) == c) Fail("the version must be a short string (\"1.2\"), not a long one");
        std::string version;
        ReadString(version);
    }
    void ReadBaseDirective() {
        SkipWs();
        if (Peek() != '<') Fail("expected the base IRI in angle brackets");
        // The new base is itself resolved against the previous one before replacing it.
        base = ReadIri();
        sink.Base(base);
    }

    // N-Triples / N-Quads: one statement a line.
    bool ReadLineStatement(bool* isTriples) {
        // Blank lines and lines holding only a comment are passed over, so Mark below starts at
        // the statement itself.
        for (;;) {
            SkipBlanks();
            int c = Peek();
            if (c < 0) return false;
            if (c == '#') SkipComment();
            c = Peek();
            if (c == '\n' || c == '\r') {
                Advance();
                continue;
            }
            if (c < 0) return false;
            break;
        }
        in.Mark();
        // Terms are read straight into the shared quad. The graph is cleared for N-Triples and for
        // N-Quads lines without a graph term.
        TRdfTerm& s = quad.subject;
        TRdfTerm& p = quad.predicate;
        TRdfTerm& o = quad.object;
        TRdfTerm& g = quad.graph;
        ReadLineSubject(s, "the subject");
        SkipBlanks();
        ReadLinePredicate(p);
        SkipBlanks();
        ReadLineObject(o);
        SkipBlanks();
        g.Clear();
        int c = Peek();
        if (c == '{' && Peek(1) == '|') Fail("annotations \"{| ... |}\" are not allowed in N-Triples and N-Quads");
        if (c == '~') Fail("reifiers \"~\" are not allowed in N-Triples and N-Quads");
        // In N-Triples a graph term is not read, so a '<' here fails at the check for the final
        // '.'.
        if (syntax == TRdfSyntax::NQuads && c == '<') {
            ReadIriTerm(g);
        } else if (syntax == TRdfSyntax::NQuads && c == '_' && Peek(1) == ':') {
            SetBlank(g, ReadBlankLabel());
        }
        SkipBlanks();
        if (Peek() != '.') Fail("statement without final \".\"");
        Advance();
        SkipBlanks();
        c = Peek();
        if (c == '#') {
            SkipComment();
            c = Peek();
        }
        // After the '.', only blanks and a comment may stand before the line ends.
        if (c >= 0 && c != '\n' && c != '\r') Fail("unexpected " + Quoted(c) + " after the end of the statement");
        sink.Statement(quad);
        if (isTriples) *isTriples = true;
        return true;
    }

    // ---- N-Triples and N-Quads terms ---------------------------------------
    void ReadLineSubject(TRdfTerm& s, const char* what) {
        int c = Peek();
        if (c == '<' && Peek(1) == '<') Fail(std::string(what) + " cannot be a triple term or a reified triple");
        if (c == '<') {
            ReadIriTerm(s);
        } else if (c == '_' && Peek(1) == ':') {
            SetBlank(s, ReadBlankLabel());
        } else {
            Fail(std::string(what) + " must be an IRI or a blank node, not " + Quoted(c));
        }
    }
    void ReadLinePredicate(TRdfTerm& p) {
        if (Peek() != '<' || Peek(1) == '<') Fail("the predicate must be an IRI");
        ReadIriTerm(p);
    }
    [[gnu::noinline]] void ReadLineTripleTerm(TRdfTerm& o) {
        // Only "<<(" opens a triple term here. Its subject is an IRI or blank node, while its
        // object may be another triple term, with nesting bounded by Enter.
        if (Peek(2) != '(') {
            Fail("reified triples \"<< ... >>\" are not allowed in N-Triples and N-Quads (a triple term is written \"<<( ... )>>\")");
        }
        SkipChars(3);
        Enter();
        TRdfTerm ts, tp, to;
        SkipBlanks();
        ReadLineSubject(ts, "the subject of a triple term");
        SkipBlanks();
        ReadLinePredicate(tp);
        SkipBlanks();
        ReadLineObject(to);
        SkipBlanks();
        if (Peek() != ')' || Peek(1) != '>' || Peek(2) != '>') {
            Fail("expected \")>>\" at the end of the triple term but found " + Quoted(Peek()));
        }
        SkipChars(3);
        Leave();
        o = MakeTripleTerm(std::move(ts), std::move(tp), std::move(to));
    }
    void ReadLineObject(TRdfTerm& o) {
        int c = Peek();
        if (c == '<' && Peek(1) == '<') {
            ReadLineTripleTerm(o);
        } else if (c == '<') {
            ReadIriTerm(o);
        } else if (c == '_' && Peek(1) == ':') {
            SetBlank(o, ReadBlankLabel());
        } else if (c == '"') {
            o.Clear();
            o.kind = TRdfTermKind::Literal;
            ReadString(o.value);
            ReadLiteralSuffix(o);
        } else {
            Fail("the object must be an IRI, a blank node, a literal or a triple term, not " + Quoted(c));
        }
    }

    // Turtle, TriG and N3 triples. With graphLabel (TriG, outside a graph
    // block) the subject may instead name the graph block that follows it:
    // then the block is opened and the result is true.
    bool ReadTriples(bool graphLabel = false) {
        TRdfTerm subject;
        int c = Peek();
        // "[]" alone may be followed by a predicate list, or in TriG by '{' to name a graph block.
        // A bracketed subject with properties may end the statement on its own.
        if (c == '[') {
            Advance();
            SkipWs();
            SetBlank(subject, NewBlankLabel());
            if (Peek() == ']') {
                Advance();
                if (graphLabel) {
                    SkipWs();
                    if (Peek() == '{') {
                        OpenGraph(subject);
                        return true;
                    }
                }
                ReadPredicateObjectList(subject, true);
                return false;
            }
            Enter();
            ReadPredicateObjectList(subject, true);
            Expect(']', "\"]\"");
            Leave();
            SkipWs();
            if (Peek() == '.' || (n3 && (Peek() == '}' || Peek() < 0))) return false;
            if (graphLabel && Peek() == '{') Fail("a graph name must be an IRI or a blank node, not a blank node with properties");
            // In a TriG block a bracketed subject with properties may stand alone just before the
            // closing '}'.
            if (trig && Peek() == '}') return false;
            ReadPredicateObjectList(subject, false);
            return false;
        }
        // Outside N3, "<<" without "(" starts a reified triple, which may form a statement on its
        // own.
        const bool reified = !n3 && c == '<' && Peek(1) == '<';
        ReadSubject(subject);
        SkipWs();
        // In N3 a subject with nothing after it, such as a formula, is a complete statement.
        if (n3 && (Peek() == '.' || Peek() == '}' || Peek() < 0)) return false;  // a bare formula or term
        if (reified && (Peek() == '.' || (trig && inGraph && Peek() == '}'))) return false;  // a reified triple alone
        if (graphLabel && Peek() == '{') {
            if (c == '(') Fail("a graph name must be an IRI or a blank node, not a collection");
            if (reified) Fail("a graph name must be an IRI or a blank node, not a reified triple");
            OpenGraph(subject);
            return true;
        }
        ReadPredicateObjectList(subject, false);
        return false;
    }
    void ReadSubject(TRdfTerm& t) {
        int c = Peek();
        // A literal subject is allowed only in N3.
        if (c == '"' || c == '\'' || IsDigit(c) || c == '+' || c == '-' || c == '.') {
            if (!n3) Fail("a literal cannot be a subject");
        }
        if (!n3 && c == '<' && Peek(1) == '<' && Peek(2) == '(') Fail("a triple term cannot be a subject");
        // asObject is true in N3 so that ReadPathItem accepts literals and numbers as subjects
        // there.
        ReadNode(t, /*asObject=*/n3);
    }
    // A term with N3 paths ("!" and "^") applied.
    void ReadNode(TRdfTerm& t, bool asObject) {
        ReadPathItem(t, asObject);
        if (!n3) return;
        int pathDepth = 0;
        // "x!p" makes a new blank node b and emits x p b, while "x^p" emits b p x. The path then
        // continues from b. For example, "x!p!q" emits x p genid1 and genid1 q genid2 and yields
        // genid2. A '^' followed by '^' is not treated as a path step.
        while ((Peek() == '!' || Peek() == '^') && Peek(1) != '^') {
            bool forward = Peek() == '!';
            Advance();
            Enter();
            ++pathDepth;
            TRdfTerm p;
            ReadPathItem(p, false);
            TRdfTerm b;
            SetBlank(b, NewBlankLabel());
            if (forward) {
                Emit(t, p, b);
            } else {
                Emit(b, p, t);
            }
            t = std::move(b);
        }
        // Each step entered one level, and all of them are left together here.
        depth -= pathDepth;
    }
    // "?x" becomes the blank node "var_x", so every use of one name in a document yields the same
    // node.
    void ReadVariable(TRdfTerm& t) {
        Advance();
        std::string name;
        ReadNameChars(name, [](char32_t c) { return IsPnCharsU(c) || (c >= '0' && c <= '9'); }, false);
        if (name.empty()) Fail("variable without a name");
        SetBlank(t, "var_" + name);
    }
    void ReadPathItem(TRdfTerm& t, bool literalAllowed) {
        int c = Peek();
        // "<<" is tested before "<", and in N3 "<=" is rejected, since it is a verb and not an
        // IRI.
        if (c == '<' && Peek(1) == '<' && !n3) {
            if (Peek(2) == '(') {
                if (!literalAllowed) Fail("a triple term cannot be a subject or predicate");
                ReadTripleTerm(t);
            } else {
                ReadReifiedTriple(t);
            }
            return;
        }
        if (c == '<') {
            if (n3 && Peek(1) == '=') Fail("unexpected \"<=\"");
            ReadIriTerm(t);
            return;
        }
        if (c == '_' && Peek(1) == ':') {
            SetBlank(t, ReadBlankLabel());
            return;
        }
        if (c == '[') {
            Advance();
            SkipWs();
            SetBlank(t, NewBlankLabel());
            if (Peek() == ']') {
                Advance();
                return;
            }
            Enter();
            ReadPredicateObjectList(t, true);
            Expect(']', "\"]\"");
            Leave();
            return;
        }
        if (c == '(') {
            ReadCollection(t);
            return;
        }
        if (n3 && c == '{') {
            ReadFormula(t);
            return;
        }
        if (n3 && c == '?') {
            ReadVariable(t);
            return;
        }
        if (c == '"' || c == '\'') {
            if (!literalAllowed) Fail("a literal cannot be a subject or predicate");
            t.Clear();
            t.kind = TRdfTermKind::Literal;
            ReadString(t.value);
            ReadLiteralSuffix(t);
            return;
        }
        // A sign, a digit, or a '.' followed by a digit starts a number.
        if (IsDigit(c) || c == '+' || c == '-' || (c == '.' && IsDigit(Peek(1)))) {
            if (!literalAllowed) Fail("a number cannot be a subject or predicate");
            ReadNumber(t);
            return;
        }
        // Prefixed names are tried before bare words, so "true:x" is a name. Booleans are accepted
        // only where literals are.
        if (ReadIriOrPName(t)) return;
        std::string word = PeekWord();
        if (literalAllowed && (word == "true" || word == "false")) {
            SkipChars(word.size());
            t.Clear();
            t.kind = TRdfTermKind::Literal;
            t.value = word;
            t.datatype = kXsd + "boolean";
            return;
        }
        if (!word.empty()) Fail("unexpected word \"" + word + "\"");
        Fail(c < 0 ? std::string("unexpected end of the file") : "unexpected " + Quoted(c));
    }
    // ---- statements about statements ---------------------------------------
    // A term inside "<<( )>>" or "<< >>": IRIs, blank nodes (labels or
    // "[]"), literals (objects only), triple terms (objects only) and, in a
    // reified triple, reified triples.
    [[gnu::noinline]] void ReadQuotedTerm(TRdfTerm& t, bool isObject, bool inTripleTerm) {
        int c = Peek();
        if (c == '<' && Peek(1) == '<') {
            if (Peek(2) == '(') {
                if (!isObject) Fail("a triple term cannot be a subject");
                ReadTripleTerm(t);
            } else {
                if (inTripleTerm) Fail("a reified triple \"<< ... >>\" cannot be inside a triple term");
                ReadReifiedTriple(t);
            }
            return;
        }
        if (c == '[') {
            Advance();
            SkipWs();
            if (Peek() != ']') Fail("a blank node with properties cannot be inside \"<< >>\"");
            Advance();
            SetBlank(t, NewBlankLabel());
            return;
        }
        if (c == '(') Fail("a collection cannot be inside \"<< >>\"");
        ReadPathItem(t, isObject);
    }
    // Subject, predicate and object of a triple term or reified triple.
    [[gnu::noinline]] TRdfTerm ReadQuotedTriple(bool inTripleTerm) {
        TRdfTerm s, p, o;
        SkipWs();
        ReadQuotedTerm(s, false, inTripleTerm);
        SkipWs();
        bool reversed = false;
        // This is reached only outside N3, where ReadVerb never sets `reversed`.
        ReadVerb(p, &reversed);
        SkipWs();
        ReadQuotedTerm(o, true, inTripleTerm);
        SkipWs();
        return MakeTripleTerm(std::move(s), std::move(p), std::move(o));
    }
    // At "<<(": a triple term.
    [[gnu::noinline]] void ReadTripleTerm(TRdfTerm& t) {
        SkipChars(3);
        Enter();
        t = ReadQuotedTriple(true);
        if (Peek() != ')' || Peek(1) != '>' || Peek(2) != '>') {
            Fail("expected \")>>\" at the end of the triple term but found " + Quoted(Peek()));
        }
        SkipChars(3);
        Leave();
    }
    // At "<<": a reified triple; t becomes its reifier, which reifies the
    // triple term ("rdf:reifies").
    [[gnu::noinline]] void ReadReifiedTriple(TRdfTerm& t) {
        // Only the rdf:reifies statement is emitted, and the quoted triple itself is not asserted.
        // `t` becomes the reifier, so the caller can use it as a subject or object.
        SkipChars(2);
        Enter();
        TRdfTerm triple = ReadQuotedTriple(false);
        if (Peek() == '~') {
            ReadReifier(t);
            SkipWs();
        } else {
            SetBlank(t, NewBlankLabel());
        }
        if (Peek() != '>' || Peek(1) != '>') Fail("expected \">>\" at the end of the reified triple but found " + Quoted(Peek()));
        SkipChars(2);
        Leave();
        EmitReifies(t, triple);
    }
    // At "~": the reifier named after it, or a new blank node.
    [[gnu::noinline]] void ReadReifier(TRdfTerm& r) {
        Advance();
        SkipWs();
        // A '~' with no IRI or blank node after it, as in "~ >>", gets a new blank node without
        // consuming anything more.
        int c = Peek();
        if (c == '_' && Peek(1) == ':') {
            SetBlank(r, ReadBlankLabel());
        } else if (c == '[') {
            Advance();
            SkipWs();
            if (Peek() != ']') Fail("a reifier must be an IRI or a blank node, not a blank node with properties");
            Advance();
            SetBlank(r, NewBlankLabel());
        } else if (c == '"' || c == '\'' || IsDigit(c) || c == '+' || c == '-') {
            Fail("a reifier must be an IRI or a blank node, not a literal");
        } else if (!ReadIriOrPName(r)) {
            std::string word = PeekWord();
            if (word == "true" || word == "false") Fail("a reifier must be an IRI or a blank node, not a literal");
            SetBlank(r, NewBlankLabel());
        }
    }
    void EmitReifies(const TRdfTerm& reifier, const TRdfTerm& tripleTerm) {
        // The rdf:reifies term is built on first use and kept.
        if (!reifiesTerm.IsIri()) SetIri(reifiesTerm, kReifies);
        Emit(reifier, reifiesTerm, tripleTerm);
    }
    // Reifiers "~ r" and annotation blocks "{| ... |}" after the object of
    // an asserted triple: each reifier reifies it; a block describes the
    // reifier just before it, or a new blank node that reifies it.
    [[gnu::noinline]] void ReadAnnotation(const TRdfTerm& s, const TRdfTerm& p, TRdfTerm o) {
        // For example, "s p o ~ r {| q v |}" emits r rdf:reifies <<( s p o )>> and r q v. Without
        // "~ r", the block's subject is a new blank node that reifies the triple. `named` is reset
        // after each block, so a second block without its own '~' gets a fresh node.
        TRdfTerm tripleTerm = MakeTripleTerm(s, p, std::move(o));
        TRdfTerm reifier;
        bool named = false;
        for (;;) {
            int c = Peek();
            if (c == '~') {
                ReadReifier(reifier);
                EmitReifies(reifier, tripleTerm);
                named = true;
            } else if (c == '{' && Peek(1) == '|') {
                SkipChars(2);
                if (!named) {
                    SetBlank(reifier, NewBlankLabel());
                    EmitReifies(reifier, tripleTerm);
                }
                named = false;
                Enter();
                SkipWs();
                if (Peek() == '|' && Peek(1) == '}') Fail("empty annotation \"{| |}\"");
                ReadPredicateObjectList(reifier, false);
                SkipWs();
                if (Peek() != '|' || Peek(1) != '}') Fail("expected \"|}\" at the end of the annotation but found " + Quoted(Peek()));
                SkipChars(2);
                Leave();
            } else {
                return;
            }
            SkipWs();
        }
    }

    // For example, "(a b)" emits g1 first a, g1 rest g2, g2 first b and g2 rest nil, and `head`
    // becomes g1. "()" emits nothing and yields rdf:nil. Each item is read before its cell is
    // emitted, so triples nested in an item come first.
    void ReadCollection(TRdfTerm& head) {
        // At "(": rdf:first / rdf:rest cells, rdf:nil when empty.
        Advance();
        Enter();
        TRdfTerm first, rest, nil, cell, next, item;
        SetIri(first, kRdfTurtleNs + "first");
        SetIri(rest, kRdfTurtleNs + "rest");
        SetIri(nil, kRdfTurtleNs + "nil");
        bool empty = true;
        for (;;) {
            SkipWs();
            int c = Peek();
            if (c == ')') {
                Advance();
                break;
            }
            if (c < 0) Fail("collection without closing \")\"");
            ReadNode(item, true);
            if (empty) {
                SetBlank(cell, NewBlankLabel());
                head = cell;
                empty = false;
            } else {
                SetBlank(next, NewBlankLabel());
                Emit(cell, rest, next);
                cell = next;
            }
            Emit(cell, first, item);
        }
        if (empty) {
            head = nil;
        } else {
            Emit(cell, rest, nil);
        }
        Leave();
    }
    void ReadFormula(TRdfTerm& t) {
        // At "{": the statements inside carry the formula's blank node as graph.
        Advance();
        Enter();
        // The outer graph is saved and restored, so nested formulas each tag their own statements.
        // Prefixes declared inside a formula go into the shared map and stay in force after it
        // closes.
        TRdfTerm outer = graph;
        SetBlank(t, NewBlankLabel());
        graph = t;
        for (;;) {
            SkipWs();
            int c = Peek();
            if (c == '}') {
                Advance();
                break;
            }
            if (c < 0) Fail("formula without closing \"}\"");
            if (c == '@') {
                std::string word = PeekWord(1);
                SkipChars(1 + word.size());
                if (word == "prefix") {
                    ReadPrefixDirective();
                } else if (word == "forAll" || word == "forSome") {
                    SkipTermList();
                } else {
                    Fail("unknown directive \"@" + word + "\"");
                }
            } else {
                ReadTriples();
            }
            SkipWs();
            if (Peek() == '.') {
                Advance();
            } else if (Peek() != '}') {
                Fail("expected \".\" or \"}\" but found " + Quoted(Peek()));
            }
        }
        graph = std::move(outer);
        Leave();
    }
    // Reads a verb; *reversed is set for "<=" and "is ... of".
    void ReadVerb(TRdfTerm& p, bool* reversed) {
        *reversed = false;
        int c = Peek();
        // 'a' is rdf:type when no name character, ':' or '.' follows it. It still is when a dot
        // follows that is not followed by a name character. So "a ex:C" uses rdf:type, while "ab"
        // and "a:x" are names.
        if (c == 'a' && !IsPnChars(char32_t(Peek(1))) && Peek(1) != ':' && Peek(1) != '.') {
            Advance();
            SetIri(p, kRdfTurtleNs + "type");
            p.written = "a";
            return;
        }
        if (c == 'a' && Peek(1) == '.' && !IsPnChars(char32_t(Peek(2)))) {
            Advance();
            SetIri(p, kRdfTurtleNs + "type");
            p.written = "a";
            return;
        }
        // N3 verbs: "=>" and "<=" are log:implies, "<=" reversed, "=" is owl:sameAs, "has p" is p,
        // "is p of" is p reversed, and "@a" is rdf:type. A following ':' keeps "has" and "is" as
        // prefixes.
        if (n3) {
            if (c == '=' && Peek(1) == '>') {
                SkipChars(2);
                SetIri(p, kLogImplies);
                p.written = "log:implies";
                return;
            }
            if (c == '<' && Peek(1) == '=') {
                SkipChars(2);
                SetIri(p, kLogImplies);
                p.written = "log:implies";
                *reversed = true;
                return;
            }
            if (c == '=') {
                Advance();
                SetIri(p, kOwlSameAs);
                p.written = "owl:sameAs";
                return;
            }
            std::string word = c == '@' ? PeekWord(1) : PeekWord();
            size_t skip = c == '@' ? 1 : 0;
            if (word == "has" && Peek(skip + 3) != ':') {
                SkipChars(skip + 3);
                SkipWs();
                ReadNode(p, false);
                return;
            }
            if (word == "is" && Peek(skip + 2) != ':') {
                SkipChars(skip + 2);
                SkipWs();
                ReadNode(p, false);
                SkipWs();
                std::string of = Peek() == '@' ? PeekWord(1) : PeekWord();
                if (of != "of") Fail("expected \"of\" after \"is\" and the predicate");
                SkipChars((Peek() == '@' ? 1 : 0) + 2);
                *reversed = true;
                return;
            }
            if (c == '@' && word == "a") {
                SkipChars(2);
                SetIri(p, kRdfTurtleNs + "type");
                p.written = "a";
                return;
            }
            ReadNode(p, false);
            return;
        }
        // Outside N3 only an IRI or a prefixed name can be a predicate, so the other term forms
        // are rejected by name here.
        if (c == '[') Fail("a blank node cannot be a predicate");
        if (c == '_' && Peek(1) == ':') Fail("a blank node cannot be a predicate");
        if (c == '<' && Peek(1) == '<') Fail("a triple term or a reified triple cannot be a predicate");
        if (c == '(') Fail("a collection cannot be a predicate");
        ReadPathItem(p, false);
    }
    // After a run of ';', these characters close the list, so "p o ;." is accepted.
    bool AtListEnd(int c) { return c == '.' || c == ']' || c == '}' || c < 0 || (c == '|' && Peek(1) == '}'); }
    void ReadPredicateObjectList(const TRdfTerm& subject, bool inBrackets) {
        TRdfTerm predicate, object;
        for (;;) {
            SkipWs();
            if (inBrackets && Peek() == ']') return;
            bool reversed = false;
            ReadVerb(predicate, &reversed);
            for (;;) {
                SkipWs();
                ReadNode(object, true);
                // For a reversed verb, each object becomes the subject and the list's subject
                // becomes the object.
                if (reversed) {
                    Emit(object, predicate, subject);
                } else {
                    Emit(subject, predicate, object);
                }
                SkipWs();
                const int next = Peek();
                if ((next == '~' || (next == '{' && Peek(1) == '|')) && !n3) {
                    ReadAnnotation(subject, predicate, std::move(object));  // the object is read anew next
                    SkipWs();
                }
                if (Peek() != ',') break;
                Advance();
            }
            if (Peek() != ';') return;
            // A run of ';' collapses into one separator.
            while (Peek() == ';') {
                Advance();
                SkipWs();
            }
            if (AtListEnd(Peek())) return;
        }
    }
};

TN3Reader::TN3Reader(TRdfSyntax syntax, TRdfSink& sink) : impl_(std::make_unique<Impl>(syntax, sink)) {
    impl_->in.SetAnsiFallback(syntax == TRdfSyntax::NQuads);
}
TN3Reader::~TN3Reader() = default;

void TN3Reader::OpenFile(const std::string& fileName) {
    impl_->in.OpenFile(fileName);
    // The file's IRI becomes the base unless SetBase gave one, whether before or after the open.
    if (impl_->givenBase.empty()) impl_->base = FileIri(fileName);
}

void TN3Reader::OpenText(std::string text, const std::string& name) {
    impl_->in.OpenText(std::move(text), name);
    if (impl_->givenBase.empty()) impl_->base = FileIri(name);
}

void TN3Reader::OpenText(std::string text, const std::string& name, int64_t firstLine) {
    OpenText(std::move(text), name);
    // Line numbers in messages then start at firstLine instead of the first line of the text.
    impl_->in.SetFirstLine(firstLine);
}

void TN3Reader::SetBase(const std::string& iri) {
    // An empty iri clears givenBase, so the next Open or Restart uses the input's IRI again.
    impl_->givenBase = iri;
    impl_->base = iri;
}

bool TN3Reader::ReadStatement(bool* isTriples) { return impl_->ReadStatement(isTriples); }

void TN3Reader::ReadAll() {
    // Without a skip handler this stops at the first error, which propagates. With one it reads to
    // the end of the input.
    while (impl_->ReadStatement(nullptr)) {
    }
}

bool TN3Reader::HasMore() {
    try {
        return impl_->HasMore();
    } catch (const ParseError& e) {
        // A bad byte between statements: the next read passes it over.
        if (impl_->onSkip && e.File == impl_->in.Name()) return true;
        throw;
    }
}

bool TN3Reader::Impl::HasMore() {
    // Unlike SkipWs, the line-based syntaxes use this loop because their blank handling elsewhere
    // stops at line breaks.
    if (lineBased) {
        for (;;) {
            int c = Peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                Advance();
            } else if (c == '#') {
                SkipComment();
            } else {
                return c >= 0;
            }
        }
    }
    SkipWs();
    return Peek() >= 0 || inGraph;  // an unclosed graph block is still to be reported
}

void TN3Reader::Restart() {
    impl_->in.Rewind();
    impl_->prefixes.clear();
    impl_->blankCounter = 0;
    impl_->depth = 0;
    impl_->graph.Clear();
    impl_->inGraph = false;
    // Per-document state is cleared, while givenBase and the skip handler are kept. Resetting the
    // counter makes a second pass generate the same blank labels as the first.
    impl_->base = impl_->givenBase.empty() ? FileIri(impl_->in.Name()) : impl_->givenBase;
}

int64_t TN3Reader::Line() const { return impl_->in.Line(); }
void TN3Reader::SetSkipHandler(TRdfSkipHandler handler) { impl_->onSkip = std::move(handler); }
int64_t TN3Reader::TextPosition() const { return impl_->in.TextPosition(); }
int64_t TN3Reader::EstimatedTextSize() const { return impl_->in.EstimatedTextSize(); }
bool TN3Reader::Compressed() const { return impl_->in.Compressed(); }

}  // namespace lw
