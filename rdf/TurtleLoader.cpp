/*
 * Parses Turtle by hand, a line at a time from TLineFile: Peek and Advance give one character at a
 * time, with each line's end read as '\n', the term readers build Terms from them, and
 * ParseStatement walks directives and triples, passing each triple to Emit. Emit builds the row's
 * predicate from the nesting path and the verb's local name, stores literal datatypes or
 * languages, notes class types, and calls loader.AddTriple. The parser's position, prefixes, base
 * and blank counter live on between chunks, so a streamed file continues where the last chunk
 * stopped. Open must run before Load.
 */
#include "rdf/TurtleLoader.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "base/StrUtil.h"
#include "rdf/LineFile.h"
#include "rdf/RdfSyntax.h"
#include "rdf/RdfText.h"
#include "text/LineCounter.h"

namespace lw {

namespace {

// Bytes from 0x80 count as name bytes, so UTF-8 names pass through byte by byte.
inline bool IsNameStartByte(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
inline bool IsNameByte(int c) { return IsNameStartByte(c) || (c >= '0' && c <= '9') || c == '-'; }
inline bool IsLocalByte(int c) { return IsNameByte(c) || c == ':' || c == '%'; }
inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// The c > 0 test keeps strchr from matching the string's terminating NUL and rejects the end
// marker -1.
inline bool IsLocalEscapable(int c) { return c > 0 && std::strchr("_~.-!$&'()*+,;=/?#@%", c) != nullptr; }

// Kind decides what Emit stores: a prefixed name as written, every other kind by value.
struct Term {
    enum Kind { Iri, PName, Blank, Literal, Bare };
    Kind kind = Iri;
    std::string value;     // resolved IRI, expanded prefixed name, label, literal value
    std::string written;   // a prefixed name as written (escapes decoded)
    std::string language;
    std::string datatype;  // as written: prefixed name, or the full IRI
};

// shortName is the local name used in the row's predicate; isType marks verbs whose objects are
// noted as class types.
struct Verb {
    std::string shortName;
    bool isType = false;
};

}  // namespace

struct TTurtleLoader::Parser {
    Parser(TTurtleLoader& owner) : loader(owner) {}

    TTurtleLoader& loader;
    TLineFile reader;
    std::string_view line;
    size_t pos = 0;
    bool haveLine = false;
    bool atEnd = false;
    // The empty prefix is kept here for expansion but never passed to the loader's prefix list.
    std::unordered_map<std::string, std::string> prefixes;  // every declared prefix, the empty one too
    std::string base;
    int64_t blankCounter = 0;
    int64_t triples = 0;
    // Reused buffers of the hot path.
    std::string predicate, scratch;

    // ---- characters --------------------------------------------------
    bool NextLine() {
        // Once the input has ended, no further read is tried.
        if (atEnd) return false;
        if (!reader.ReadLine(line)) {
            atEnd = true;
            haveLine = false;
            line = {};
            pos = 0;
            return false;
        }
        haveLine = true;
        pos = 0;
        return true;
    }
    // The current character; the end of a line reads as '\n'; -1 at the end.
    int Peek() {
        for (;;) {
            if (pos < line.size()) return static_cast<unsigned char>(line[pos]);
            // At pos == line.size() the virtual '\n' is read once; Advance then moves past it and
            // the loop loads the next line.
            if (haveLine && pos == line.size()) return '\n';
            if (!NextLine()) return -1;
        }
    }
    int PeekAt(size_t ahead) {
        // Only within the current line (enough for the lookahead the grammar needs).
        size_t p = pos + ahead;
        // Never loads the next line: a look past the line's end gives -1 even when more lines
        // follow.
        if (p < line.size()) return static_cast<unsigned char>(line[p]);
        if (p == line.size()) return '\n';
        return -1;
    }
    void Advance() {
        if (pos < line.size()) {
            ++pos;
        } else if (haveLine && pos == line.size()) {
            ++pos;  // past the virtual end of line; the next Peek reads a new line
        }
    }
    [[noreturn]] void Fail(const std::string& reason) {
        ThrowRdfSyntaxError(loader.FileName, reader.LineNumber() == 0 ? 1 : reader.LineNumber(), int64_t(pos) + 1,
                            reason);
    }
    std::string Describe(int c) {
        if (c < 0) return "the end of the file";
        if (c == '\n') return "the end of the line";
        return std::string("\"") + char(c) + "\"";
    }
    void SkipWs() {
        for (;;) {
            int c = Peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                Advance();
            } else if (c == '#') {
                // A comment jumps to the line's end, so the next Peek reads the virtual '\n'.
                pos = line.size();
            } else {
                return;
            }
        }
    }
    void Expect(char c, const char* what) {
        SkipWs();
        int got = Peek();
        if (got != c) Fail(std::string("expected ") + what + " but found " + Describe(got));
        Advance();
    }

    // ---- terms ---------------------------------------------------------
    std::string Resolve(std::string iri) {
        if (base.empty()) return iri;
        return ResolveIri(base, iri);
    }
    std::string ReadIriRef() {
        // At "<".
        Advance();
        // The min guards a pos already past the line's end; an IRI must close on the line it
        // opened on.
        std::string_view rest = line.substr(std::min(pos, line.size()));
        size_t close = rest.find('>');
        if (close == std::string_view::npos) Fail("IRI without closing \">\"");
        std::string_view raw = rest.substr(0, close);
        std::string iri;
        if (raw.find('\\') != std::string_view::npos) {
            size_t bad = 0;
            if (!DecodeIriEscapes(raw, iri, &bad)) {
                // bad is an offset within raw, which starts at pos, so the error column points at
                // the bad escape.
                pos += bad;
                Fail("bad escape in IRI");
            }
        } else {
            iri.assign(raw);
        }
        for (char c : iri) {
            if (c == ' ' || c == '<' || c == '"' || c == '{' || c == '}' || c == '|' || c == '`') {
                Fail(std::string("character \"") + c + "\" is not allowed in an IRI");
            }
        }
        // pos moves past ">" only after the IRI has passed the character checks.
        pos += close + 1;
        return Resolve(std::move(iri));
    }
    // A prefixed name: fills term.written (as written, escapes decoded) and
    // term.value (expanded when the prefix is declared).
    void ReadPrefixedName(Term& term, std::string prefixPart) {
        // At the ":" after the prefix part.
        Advance();
        std::string local;
        for (;;) {
            int c = Peek();
            if (c == '\n' || c < 0) break;
            if (c == '\\') {
                // An escape keeps only the escaped character: "\~" adds "~".
                int e = PeekAt(1);
                if (!IsLocalEscapable(e)) Fail("bad escape in prefixed name");
                local += char(e);
                Advance();
                Advance();
                continue;
            }
            if (c == '.') {
                // A dot belongs to the name only when a name character follows.
                int n = PeekAt(1);
                // Example: in "ex:a.b" the dot stays in the name, while in "ex:a." followed by a
                // space it ends the statement.
                if (IsLocalByte(n) || n == '.' || n == '\\') {
                    local += '.';
                    Advance();
                    continue;
                }
                break;
            }
            if (!IsLocalByte(c) && !(local.empty() && IsDigit(c))) break;
            local += char(c);
            Advance();
        }
        term.kind = Term::PName;
        term.written = prefixPart + ":" + local;
        auto it = prefixes.find(prefixPart);
        term.value = it == prefixes.end() ? term.written : it->second + local;
    }
    std::string ReadNameChars() {
        std::string name;
        for (;;) {
            int c = Peek();
            if (c == '.') {
                int n = PeekAt(1);
                // The same dot rule as in prefixed names, without escapes.
                if (IsNameByte(n) || n == '.') {
                    name += '.';
                    Advance();
                    continue;
                }
                break;
            }
            if (!IsNameByte(c)) break;
            name += char(c);
            Advance();
        }
        return name;
    }
    void ReadBlankLabel(Term& term) {
        // At "_:".
        Advance();
        Advance();
        std::string label = ReadNameChars();
        if (label.empty()) Fail("blank node without a label");
        term.kind = Term::Blank;
        term.value = "_:" + label;
    }
    // Labels run "_:genid1", "_:genid2", ... and keep counting over chunks until Restart.
    std::string NewBlank() { return "_:genid" + std::to_string(++blankCounter); }

    void ReadString(std::string& out) {
        int quote = Peek();
        Advance();
        bool isLong = false;
        // Two quotes after the opening one start a long string; a single one is the empty string.
        if (Peek() == quote && PeekAt(1) == quote) {
            Advance();
            Advance();
            isLong = true;
        } else if (Peek() == quote) {
            Advance();
            out.clear();
            return;
        }
        out.clear();
        for (;;) {
            int c = Peek();
            if (c < 0) Fail("literal without closing quote");
            if (c == '\n') {
                if (!isLong) Fail("line break in a short literal");
                out += '\n';
                Advance();
                continue;
            }
            if (c == '\\') {
                int e = PeekAt(1);
                size_t n = e == 'u' ? 4 : e == 'U' ? 8 : 0;
                if (n) {
                    std::string_view hex = line.substr(std::min(pos + 2, line.size()), n);
                    if (hex.size() != n || !AppendCodePointEscape(out, hex)) Fail("bad escape in literal");
                    pos += 2 + n;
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
                    default: Fail("bad escape in literal");
                }
                out += d;
                pos += 2;
                continue;
            }
            if (c == quote) {
                if (!isLong) {
                    Advance();
                    return;
                }
                if (PeekAt(1) == quote && PeekAt(2) == quote) {
                    // Up to two quotes may end the value itself ("""a"""" is a").
                    if (PeekAt(3) != quote) {
                        pos += 3;
                        return;
                    }
                }
                out += char(c);
                Advance();
                continue;
            }
            // Copy a run of plain characters at once.
            size_t start = pos;
            while (pos < line.size() && line[pos] != '\\' && line[pos] != quote) ++pos;
            out.append(line.substr(start, pos - start));
        }
    }
    void ReadNumber(Term& term) {
        std::string text;
        int c = Peek();
        if (c == '+' || c == '-') {
            text += char(c);
            Advance();
        }
        while (IsDigit(Peek())) {
            text += char(Peek());
            Advance();
        }
        // afterDot is the character after the current one. Example: "1.5" and "1.e5" take the dot,
        // but "1." followed by a space leaves it to end the statement.
        int afterDot = PeekAt(1);
        bool exponentFollows = (afterDot == 'e' || afterDot == 'E') &&
                               (IsDigit(PeekAt(2)) || ((PeekAt(2) == '+' || PeekAt(2) == '-') && IsDigit(PeekAt(3))));
        if (Peek() == '.' && (IsDigit(afterDot) || (exponentFollows && !text.empty() && IsDigit(text.back())))) {
            text += '.';
            Advance();
            while (IsDigit(Peek())) {
                text += char(Peek());
                Advance();
            }
        }
        if (Peek() == 'e' || Peek() == 'E') {
            text += char(Peek());
            Advance();
            if (Peek() == '+' || Peek() == '-') {
                text += char(Peek());
                Advance();
            }
            // An "e" must be followed by at least one digit, after an optional sign.
            if (!IsDigit(Peek())) Fail("bad exponent in number");
            while (IsDigit(Peek())) {
                text += char(Peek());
                Advance();
            }
        }
        // A lone sign is no number.
        if (text.empty() || text == "+" || text == "-") Fail("bad number");
        term.kind = Term::Bare;
        term.value = std::move(text);
    }
    // An IRI, prefixed name, blank node label, literal, number or boolean.
    void ReadTerm(Term& term, bool allowLiteral) {
        SkipWs();
        term.language.clear();
        term.datatype.clear();
        int c = Peek();
        if (c == '<') {
            term.kind = Term::Iri;
            term.value = ReadIriRef();
            return;
        }
        if (c == '_' && PeekAt(1) == ':') {
            ReadBlankLabel(term);
            return;
        }
        if (c == '"' || c == '\'') {
            if (!allowLiteral) Fail("a literal cannot be a subject or predicate");
            term.kind = Term::Literal;
            ReadString(term.value);
            // A language tag takes name bytes and digits, so "en-US" reads whole.
            if (Peek() == '@') {
                Advance();
                while (IsNameByte(Peek()) || IsDigit(Peek())) {
                    term.language += char(Peek());
                    Advance();
                }
                if (term.language.empty()) Fail("empty language tag");
            } else if (Peek() == '^' && PeekAt(1) == '^') {
                Advance();
                Advance();
                Term dt;
                ReadTerm(dt, false);
                if (dt.kind == Term::Iri) {
                    term.datatype = dt.value;
                } else if (dt.kind == Term::PName) {
                    // A prefixed datatype keeps its written form, such as "xsd:int", not the
                    // expanded IRI.
                    term.datatype = dt.written;
                } else {
                    Fail("the datatype must be an IRI");
                }
            }
            return;
        }
        // A leading "." starts a number only before a digit, so ".5" is a number and a "." ending
        // a statement is not.
        if (IsDigit(c) || c == '+' || c == '-' || (c == '.' && IsDigit(PeekAt(1)))) {
            if (!allowLiteral) Fail("a number cannot be a subject or predicate");
            ReadNumber(term);
            return;
        }
        if (c == ':') {
            ReadPrefixedName(term, "");
            return;
        }
        if (IsNameStartByte(c)) {
            std::string name = ReadNameChars();
            if (Peek() == ':') {
                ReadPrefixedName(term, name);
                return;
            }
            // true and false are read only as objects; any other bare word fails.
            if (allowLiteral && (name == "true" || name == "false")) {
                term.kind = Term::Bare;
                term.value = name;
                return;
            }
            Fail("unexpected word \"" + name + "\"");
        }
        if (c == '{' || c == '=') Fail("N3 formulas and rules are not supported");
        Fail("unexpected " + Describe(c));
    }

    // ---- statements ----------------------------------------------------
    // Parses the next statement; false at the end of the input.
    // *isTriples tells a triples statement from a directive.
    bool ParseStatement(bool* isTriples) {
        SkipWs();
        int c = Peek();
        if (c < 0) return false;
        *isTriples = false;
        // @prefix and @base need a closing "."; the PREFIX and BASE forms below take none.
        if (c == '@') {
            Advance();
            std::string word = ReadNameChars();
            if (word == "prefix") {
                ParsePrefix();
                Expect('.', "\".\" after the prefix declaration");
            } else if (word == "base") {
                ParseBase();
                Expect('.', "\".\" after the base declaration");
            } else {
                Fail("unknown directive \"@" + word + "\"");
            }
            return true;
        }
        if (IsNameStartByte(c)) {
            // PREFIX and BASE (any case) unless the word is a prefix of a name.
            size_t save = pos;
            std::string word = ReadNameChars();
            if (Peek() != ':') {
                if (SameText(word, "prefix")) {
                    ParsePrefix();
                    return true;
                }
                if (SameText(word, "base")) {
                    ParseBase();
                    return true;
                }
            }
            pos = save;
        }
        ParseTriples();
        *isTriples = true;
        return true;
    }
    void ParsePrefix() {
        SkipWs();
        std::string name;
        if (Peek() != ':') name = ReadNameChars();
        if (Peek() != ':') Fail("expected \":\" after the prefix name");
        Advance();
        SkipWs();
        if (Peek() != '<') Fail("expected the prefix IRI in angle brackets");
        std::string iri = ReadIriRef();
        // A later declaration of the same name replaces the earlier one.
        prefixes[name] = iri;
        if (!name.empty()) loader.Prefixes->Set(name, iri);
    }
    void ParseBase() {
        SkipWs();
        if (Peek() != '<') Fail("expected the base IRI in angle brackets");
        base = ReadIriRef();
    }
    void ParseTriples() {
        std::string subject;
        int c = Peek();
        // "[ ... ]" as subject makes a blank node that carries both the inner properties and any
        // that follow "]"; the list after "]" is skipped when "." comes next.
        if (c == '[') {
            Advance();
            subject = NewBlank();
            SkipWs();
            if (Peek() != ']') ParsePredicateObjectList(subject, "");
            Expect(']', "\"]\"");
            SkipWs();
            if (Peek() != '.') ParsePredicateObjectList(subject, "");
        } else if (c == '(') {
            // A collection subject gets each item as an "item" triple on a new blank node, and a
            // predicate list must follow.
            subject = NewBlank();
            Advance();
            Verb item{"item", false};
            ParseCollection(subject, "", item);
            ParsePredicateObjectList(subject, "");
        } else {
            Term term;
            ReadTerm(term, false);
            subject = term.value;
            ParsePredicateObjectList(subject, "");
        }
        Expect('.', "\".\" at the end of the statement");
    }
    void ReadVerb(Verb& verb) {
        SkipWs();
        // "a" is the type keyword only before one of these characters; otherwise, as in "abc:x",
        // it starts a name.
        if (Peek() == 'a') {
            int n = PeekAt(1);
            if (n == ' ' || n == '\t' || n == '\n' || n == '<' || n == '"' || n == '[' || n == '(' || n == '_' ||
                n == '\'') {
                Advance();
                verb.shortName = "a";
                verb.isType = true;
                return;
            }
        }
        Term term;
        ReadTerm(term, false);
        if (term.kind == Term::Blank) Fail("a blank node cannot be a predicate");
        if (term.kind == Term::PName) {
            // isType holds when the local name is "type" or the name expands to the RDF type IRI.
            verb.shortName = LocalName(term.written);
            verb.isType = verb.shortName == "type" || term.value == std::string(kRdfNamespace) + "type";
        } else {
            verb.shortName = LocalName(term.value);
            verb.isType = verb.shortName == "type";
        }
    }
    bool AtListEnd(int c) { return c == '.' || c == ']' || c < 0 || c == '}'; }
    void ParsePredicateObjectList(const std::string& subject, const std::string& nesting) {
        Verb verb;
        for (;;) {
            ReadVerb(verb);
            ParseObjectList(subject, nesting, verb);
            SkipWs();
            if (Peek() != ';') return;
            while (Peek() == ';') {
                Advance();
                SkipWs();
            }
            // A trailing ";" before ".", "]" or "}" ends the list.
            if (AtListEnd(Peek())) return;
        }
    }
    void ParseObjectList(const std::string& subject, const std::string& nesting, const Verb& verb) {
        for (;;) {
            ParseObject(subject, nesting, verb);
            SkipWs();
            if (Peek() != ',') return;
            Advance();
        }
    }
    // Each item becomes its own triple with the same subject and verb; an empty collection gives
    // one rdf:nil object.
    void ParseCollection(const std::string& subject, const std::string& nesting, const Verb& verb) {
        // After "(".
        bool empty = true;
        for (;;) {
            SkipWs();
            int c = Peek();
            if (c == ')') {
                Advance();
                break;
            }
            if (c < 0) Fail("collection without closing \")\"");
            ParseObject(subject, nesting, verb);
            empty = false;
        }
        if (empty) {
            Term nil;
            nil.kind = Term::Iri;
            nil.value = std::string(kRdfNamespace) + "nil";
            Emit(subject, nesting, verb, nil);
        }
    }
    void ParseObject(const std::string& subject, const std::string& nesting, const Verb& verb) {
        SkipWs();
        int c = Peek();
        if (c == '[') {
            Advance();
            SkipWs();
            if (Peek() == ']') {
                Advance();
                Term blank;
                blank.kind = Term::Blank;
                blank.value = NewBlank();
                Emit(subject, nesting, verb, blank);
                return;
            }
            // Nested properties go onto the outer subject with a prefix. Example: ":s :addr [
            // :city "X" ]" gives predicate "addr_city" on :s.
            ParsePredicateObjectList(subject, nesting + verb.shortName + "_");
            Expect(']', "\"]\"");
            return;
        }
        if (c == '(') {
            Advance();
            ParseCollection(subject, nesting, verb);
            return;
        }
        Term term;
        ReadTerm(term, true);
        Emit(subject, nesting, verb, term);
    }
    void Emit(const std::string& subject, const std::string& nesting, const Verb& verb, const Term& term) {
        predicate.assign(nesting);
        predicate += verb.shortName;
        std::string_view datatype;
        const std::string& object = term.kind == Term::PName ? term.written : term.value;
        if (term.kind == Term::Literal && !term.datatype.empty()) {
            datatype = term.datatype;
        } else if (term.kind == Term::Literal && !term.language.empty()) {
            datatype = term.language;
            predicate += '_';
            predicate += term.language;
        } else if (verb.isType) {
            // Objects of a type verb become class types, except literals with a datatype or
            // language.
            loader.ClassTypes->Add(object);
        }
        // Turtle has no graphs, so graph_name stays empty.
        loader.AddTriple(subject, predicate, datatype, {}, object);
        ++triples;
    }
};

TTurtleLoader::TTurtleLoader() = default;
TTurtleLoader::~TTurtleLoader() = default;

void TTurtleLoader::Open() {
    parser_ = std::make_unique<Parser>(*this);
    parser_->reader.Open(FileName);
}

void TTurtleLoader::ReadChunk(bool all) {
    TLoadScope scope(*Table);
    int statements = 0;
    bool isTriples = false;
    // With all set the limit is ignored; only triples statements count toward it.
    while ((all || statements < kChunkStatements) && parser_->ParseStatement(&isTriples)) {
        if (isTriples) ++statements;
    }
    scope.Done();
}

void TTurtleLoader::Load() {
    parser_->triples = 0;
    ReadChunk(WholeFile);
    triplesAdded_ = parser_->triples;
    linesRead_ = parser_->reader.LineNumber();
    if (WholeFile || linesRead_ == 0) {
        TripleCount = WholeFile ? triplesAdded_ : 0;
    } else {
        double lines = double(TFileLineCountCache::GetLineCount(FileName));
        // Example: 400 of 10000 lines gave 200 triples, so TripleCount is 5000; with no line read
        // it is 0.
        TripleCount = int64_t(std::llround(lines / double(linesRead_) * double(triplesAdded_)));
    }
}

bool TTurtleLoader::HasMore() {
    // Only blanks and comments may remain.
    if (parser_->atEnd) return false;
    // SkipWs may read further lines to reach the next statement.
    parser_->SkipWs();
    return parser_->Peek() >= 0;
}

void TTurtleLoader::LoadNext() {
    Table->Clear();
    ReadChunk(WholeFile);
}

void TTurtleLoader::Restart() {
    parser_->reader.Restart();
    parser_->line = {};
    parser_->pos = 0;
    parser_->haveLine = false;
    parser_->atEnd = false;
    // With the counter reset, a new pass names blank nodes "_:genid1" onward, as the first pass
    // did.
    parser_->blankCounter = 0;
    parser_->base.clear();
    LoadNext();
}

}  // namespace lw
