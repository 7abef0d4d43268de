/*
 * Runs JSON-LD toRdf conformance entries and checks the quads they produce against an expected
 * N-Quads file. ParseNQuads reads that file line by line through LineReader into TQuad terms.
 * Isomorphic compares two quad lists while letting blank nodes be renamed: Key gives each term a
 * comparable text, blank-node signatures narrow the candidates, and a backtracking search finds a
 * one-to-one renaming. RunToRdfTest applies the entry's options, maps the suite base IRI to a
 * local folder with network access off, runs the streamed or in-memory conversion, and turns
 * errors or mismatches into a TSuiteResult. QuadText and TermText render quads for failure
 * reports.
 */
#include "JsonLdSuite.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "base/Error.h"

namespace lw::jsonld::suite {

namespace {
// Plain literals get this datatype, and TermText leaves it implicit, so "a" and "a" typed as xsd
// string print the same.
const std::string kXsdString = "http://www.w3.org/2001/XMLSchema#string";
// Language-tagged literals get this datatype; TermText prints the tag instead.
const std::string kLangString = "http://www.w3.org/1999/02/22-rdf-syntax-ns#langString";

// Writes a code point as 1 to 4 UTF-8 bytes; e.g. 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
    else if (cp < 0x10000)
        out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
    else
        out += char(0xF0 | (cp >> 18)), out += char(0x80 | ((cp >> 12) & 0x3F)),
            out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
}

// Cursor over one line; s is a reference, so the line must outlive the reader.
struct LineReader {
    const std::string& s;
    size_t i = 0;
    void Space() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    }
    std::string Escaped(char end) {
        std::string out;
        while (i < s.size() && s[i] != end) {
            if (s[i] == '\\' && i + 1 < s.size()) {
                char c = s[i + 1];
                i += 2;
                switch (c) {
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'u':
                    case 'U': {
                        size_t n = c == 'u' ? 4 : 8;
                        AppendUtf8(out, uint32_t(std::stoul(s.substr(i, n), nullptr, 16)));
                        i += n;
                        break;
                    }
                    default: out += c;
                }
            } else {
                out += s[i++];
            }
        }
        // Steps over the closing delimiter so the next Term starts after it.
        ++i;
        return out;
    }
    // Returns false at end of line or at the terminating '.', leaving t untouched; ParseNQuads
    // relies on this to treat the graph term as optional.
    bool Term(TTerm& t) {
        Space();
        if (i >= s.size() || s[i] == '.') return false;
        if (s[i] == '<') {
            ++i;
            t.kind = TTerm::Kind::Iri;
            t.value = Escaped('>');
        } else if (s[i] == '_') {
            size_t start = i;
            while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
            t.kind = TTerm::Kind::Blank;
            t.value = s.substr(start, i - start);
        } else if (s[i] == '"') {
            ++i;
            t.kind = TTerm::Kind::Literal;
            t.value = Escaped('"');
            // The language tag runs to the next space or tab.
            if (i < s.size() && s[i] == '@') {
                size_t start = ++i;
                while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
                t.language = s.substr(start, i - start);
                t.datatype = kLangString;
            } else if (s.compare(i, 3, "^^<") == 0) {
                i += 3;
                t.datatype = Escaped('>');
            } else {
                t.datatype = kXsdString;
            }
        } else {
            return false;
        }
        return true;
    }
};

// None renders as an empty string; for literals, quote, backslash, newline and carriage return are
// escaped, and a language tag takes precedence over the datatype.
std::string TermText(const TTerm& t) {
    switch (t.kind) {
        case TTerm::Kind::None: return "";
        case TTerm::Kind::Iri: return "<" + t.value + ">";
        case TTerm::Kind::Blank: return t.value;
        case TTerm::Kind::Literal: {
            std::string out = "\"";
            for (char c : t.value) {
                if (c == '"' || c == '\\') out += '\\', out += c;
                else if (c == '\n') out += "\\n";
                else if (c == '\r') out += "\\r";
                else out += c;
            }
            out += "\"";
            if (!t.language.empty()) out += "@" + t.language;
            else if (t.datatype != kXsdString) out += "^^<" + t.datatype + ">";
            return out;
        }
    }
    return "";
}

// Literals compare with their language in lower case.
std::string Key(const TTerm& t, const std::map<std::string, std::string>* names = nullptr) {
    // Blank nodes become their name in names, "?" if the map lacks them, or "_" when no map is
    // given, so without a map all blank nodes compare equal.
    if (t.kind == TTerm::Kind::Blank) {
        if (names) {
            auto it = names->find(t.value);
            return it == names->end() ? "?" : it->second;
        }
        return "_";
    }
    // Works on a copy so the caller's term keeps its original case.
    TTerm c = t;
    for (char& ch : c.language) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return TermText(c);
}
}  // namespace

// Skips empty and '#' lines and throws Error when a line has fewer than three terms; the graph
// stays None when no fourth term precedes the '.'.
std::vector<TQuad> ParseNQuads(const std::string& text) {
    std::vector<TQuad> quads;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        LineReader r{line};
        r.Space();
        if (r.i >= line.size() || line[r.i] == '#') continue;
        TQuad q;
        if (!r.Term(q.subject) || !r.Term(q.predicate) || !r.Term(q.object))
            throw Error("cannot read the expected statement: " + line);
        r.Term(q.graph);
        quads.push_back(std::move(q));
    }
    return quads;
}

std::string QuadText(const TQuad& q) {
    std::string s = TermText(q.subject) + " " + TermText(q.predicate) + " " + TermText(q.object);
    // Default-graph quads print only three terms.
    if (q.graph.kind != TTerm::Kind::None) s += " " + TermText(q.graph);
    return s + " .";
}

// Treats both lists as sets, so duplicates are dropped before the sizes are compared.
bool Isomorphic(const std::vector<TQuad>& a, const std::vector<TQuad>& b) {
    // Keys quads with blank nodes under their own names, so only exact duplicates collapse; the
    // map also orders the result by key.
    auto dedupe = [](const std::vector<TQuad>& qs) {
        std::map<std::string, TQuad> m;
        for (const TQuad& q : qs) {
            std::map<std::string, std::string> id;
            for (const TTerm* t : {&q.subject, &q.predicate, &q.object, &q.graph})
                if (t->kind == TTerm::Kind::Blank) id[t->value] = t->value;
            m.emplace(Key(q.subject, &id) + Key(q.predicate, &id) + Key(q.object, &id) + Key(q.graph, &id), q);
        }
        std::vector<TQuad> out;
        for (auto& [k, q] : m) out.push_back(q);
        return out;
    };
    std::vector<TQuad> x = dedupe(a), y = dedupe(b);
    // Differing distinct-quad counts can never match.
    if (x.size() != y.size()) return false;
    // Blank nodes get a signature from the statements they stand in, refined
    // by their neighbours' signatures; candidates must share it.
    auto signatures = [](const std::vector<TQuad>& qs) {
        std::map<std::string, std::string> sig;
        for (const TQuad& q : qs)
            for (const TTerm* t : {&q.subject, &q.predicate, &q.object, &q.graph})
                if (t->kind == TTerm::Kind::Blank) sig[t->value] = "";
        // Three refinement rounds: each occurrence of a blank node is described by its position
        // and the four terms, written as "self", "b" plus a neighbour's previous signature, or
        // Key. E.g. _:a as subject of <p> <o> in the default graph yields "0|self|<p>|<o>|".
        for (int round = 0; round < 3; ++round) {
            std::map<std::string, std::vector<std::string>> parts;
            for (const TQuad& q : qs) {
                const TTerm* terms[] = {&q.subject, &q.predicate, &q.object, &q.graph};
                for (int pos = 0; pos < 4; ++pos) {
                    if (terms[pos]->kind != TTerm::Kind::Blank) continue;
                    std::string p = std::to_string(pos);
                    for (int o = 0; o < 4; ++o) {
                        const TTerm* t = terms[o];
                        // sig holds the previous round's values here; in the first round every
                        // neighbour is just "b".
                        p += "|" + (t->kind == TTerm::Kind::Blank ? (t->value == terms[pos]->value ? "self" : "b" + sig[t->value])
                                                                    : Key(*t));
                    }
                    parts[terms[pos]->value].push_back(p);
                }
            }
            std::map<std::string, std::string> next;
            for (auto& [b, ps] : parts) {
                std::sort(ps.begin(), ps.end());
                std::string all;
                for (auto& p : ps) all += p + ",";
                // Hashes are compared only within one run; a collision merely admits an extra
                // candidate, since match still checks every quad.
                next[b] = std::to_string(std::hash<std::string>()(all));
            }
            sig = next;
        }
        return sig;
    };
    auto sx = signatures(x), sy = signatures(y);
    // Different blank-node counts mean no one-to-one renaming exists.
    if (sx.size() != sy.size()) return false;
    // Expected quads keyed with their own blank names, the form that renamed produced quads must
    // hit.
    std::set<std::string> target;
    for (const TQuad& q : y) {
        std::map<std::string, std::string> id;
        for (const TTerm* t : {&q.subject, &q.predicate, &q.object, &q.graph})
            if (t->kind == TTerm::Kind::Blank) id[t->value] = t->value;
        target.insert(Key(q.subject, &id) + " " + Key(q.predicate, &id) + " " + Key(q.object, &id) + " " + Key(q.graph, &id));
    }
    std::vector<std::string> blanks;
    for (auto& [b, s] : sx) blanks.push_back(b);
    std::map<std::string, std::string> mapping;
    std::set<std::string> used;
    // Assigns the i-th produced blank node to an unused expected one with the same signature. Once
    // all are assigned, every renamed quad must be in target; as both sets are deduplicated, equal
    // in size and the mapping is one-to-one, this makes them equal.
    std::function<bool(size_t)> match = [&](size_t i) -> bool {
        if (i == blanks.size()) {
            for (const TQuad& q : x) {
                std::string k = Key(q.subject, &mapping) + " " + Key(q.predicate, &mapping) + " " +
                                Key(q.object, &mapping) + " " + Key(q.graph, &mapping);
                if (!target.count(k)) return false;
            }
            return true;
        }
        for (auto& [cand, s] : sy) {
            if (s != sx[blanks[i]] || used.count(cand)) continue;
            mapping[blanks[i]] = cand;
            used.insert(cand);
            if (match(i + 1)) return true;
            // Undoes the choice before trying the next candidate.
            used.erase(cand);
            mapping.erase(blanks[i]);
        }
        return false;
    };
    return match(0);
}

// Tests meant only for JSON-LD 1.0 processors return at once with the outcome left at its default.
TSuiteResult RunToRdfTest(const Json& entry, const std::string& folder, const std::string& baseIri, bool streamed) {
    TSuiteResult r;
    std::set<std::string> types;
    for (const Json& t : ItemsOf(*entry.Find("@type"))) types.insert(t.Text());
    const Json* option = entry.Find("option");
    TJsonLdOptions options;
    if (option) {
        if (const Json* v = option->Find("specVersion"); v && v->Text() == "json-ld-1.0") {
            r.detail = "for JSON-LD 1.0 processors only";
            return r;
        }
        if (const Json* v = option->Find("processingMode")) options.Json10 = v->Text() == "json-ld-1.0";
        if (const Json* v = option->Find("base")) options.Base = v->Text();
        // expandContext is resolved by appending it to the suite base IRI.
        if (const Json* v = option->Find("expandContext")) options.ExpandContext = baseIri + v->Text();
        if (const Json* v = option->Find("rdfDirection")) options.RdfDirection = v->Text();
        if (const Json* v = option->Find("produceGeneralizedRdf")) options.GeneralizedRdf = v->Bool();
    }
    TLoaderSettings settings;
    // Documents under baseIri load from folder, and nothing else can be fetched.
    settings.NetworkAllowed = false;
    settings.IriMap.emplace_back(baseIri, folder);
    TDocumentLoader loader(settings);
    std::string input = baseIri + entry.Find("input")->Text();
    std::vector<TQuad> quads;
    try {
        // Collects every quad; the streamed path also takes a callback that empties the collected
        // quads when invoked.
        auto keep = [&](const TQuad& q) { quads.push_back(q); };
        if (streamed) {
            StreamFileToRdf(folder + "/" + entry.Find("input")->Text(), input, entry.Find("input")->Text(), options,
                            loader, keep, [&] { quads.clear(); });
        } else {
            TRemoteDocument doc = loader.Load(input);
            ToRdf(*doc.Document, doc.DocumentUrl, entry.Find("input")->Text(), options, loader, keep);
        }
    } catch (const TJsonLdError& e) {
        // A negative test passes only if the error code equals expectErrorCode; any coded error
        // fails a positive test.
        if (types.count("jld:NegativeEvaluationTest")) {
            std::string expected = entry.Find("expectErrorCode")->Text();
            r.outcome = e.Code == expected ? TSuiteResult::Outcome::Pass : TSuiteResult::Outcome::Fail;
            r.detail = "expected \"" + expected + "\", got: " + e.what();
        } else {
            r.outcome = TSuiteResult::Outcome::Fail;
            r.detail = e.what();
        }
        return r;
    } catch (const std::exception& e) {
        r.outcome = TSuiteResult::Outcome::Fail;
        r.detail = std::string("unexpected failure: ") + e.what();
        if (types.count("jld:NegativeEvaluationTest")) r.detail += " (expected " + entry.Find("expectErrorCode")->Text() + ")";
        return r;
    }
    // A negative test that raised no error fails.
    if (types.count("jld:NegativeEvaluationTest")) {
        r.outcome = TSuiteResult::Outcome::Fail;
        r.detail = "accepted; expected \"" + entry.Find("expectErrorCode")->Text() + "\"";
        return r;
    }
    // Syntax tests pass on absence of error, without comparing output.
    if (types.count("jld:PositiveSyntaxTest")) {
        r.outcome = TSuiteResult::Outcome::Pass;
        return r;
    }
    std::ifstream f(folder + "/" + entry.Find("expect")->Text());
    std::stringstream ss;
    ss << f.rdbuf();
    std::vector<TQuad> expected = ParseNQuads(ss.str());
    // Compares up to blank-node renaming and duplicates, not line order.
    if (Isomorphic(quads, expected)) {
        r.outcome = TSuiteResult::Outcome::Pass;
        return r;
    }
    // On mismatch, the detail lists both quad sets in N-Quads form.
    r.outcome = TSuiteResult::Outcome::Fail;
    r.detail = "got:\n";
    for (const TQuad& q : quads) r.detail += "  " + QuadText(q) + "\n";
    r.detail += "expected:\n";
    for (const TQuad& q : expected) r.detail += "  " + QuadText(q) + "\n";
    return r;
}

}  // namespace lw::jsonld::suite
