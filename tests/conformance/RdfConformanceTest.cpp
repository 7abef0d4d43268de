// The W3C RDF 1.1 and 1.2 test suites (N-Triples, N-Quads, Turtle, TriG,
// RDF/XML) run through the program's "--nquads" command: positive syntax
// tests must parse, negative ones must fail with a message naming the file,
// line and column, evaluation tests must give a graph isomorphic to the
// expected one (blank nodes up to renaming), canonical-form tests must give
// the expected text exactly.
// The suites are kept in tests/conformance/data (LOAMWICK_CONFORMANCE_DIR
// names another copy).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rdf/N3Reader.h"
#include "rdf/PreviewCommand.h"
#include "rdf/RdfTerm.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

// Returns the variable's value when it is set and not empty, otherwise the compiled-in
// LOAMWICK_CONFORMANCE_DIR. It does not check that the folder exists; the test does that when it
// looks for manifest.ttl.
std::string SuitesDir() {
    const char* env = std::getenv("LOAMWICK_CONFORMANCE_DIR");
    return env && *env ? env : LOAMWICK_CONFORMANCE_DIR;
}

// Sink that keeps every statement the reader reports, in the order reported, so the caller can
// read them after ReadAll returns.
struct Collect : TRdfSink {
    std::vector<TRdfQuad> quads;
    void Statement(const TRdfQuad& q) override { quads.push_back(q); }
};

// ---- graph isomorphism ----------------------------------------------------

// A quad as texts: one a term, a triple term as "<<(", its terms and ")>>",
// so blank nodes inside triple terms are items of their own ("_:label").
using QuadText = std::vector<std::string>;

// Flattens a term into items. A triple term becomes "<<(", then its subject, predicate and object,
// then ")>>". The call recurses, so nested triple terms nest the markers. Any other term becomes
// its single N-Triples text. This keeps every blank node an item of its own, which the isomorphism
// code finds by its "_:" prefix.
void AppendTermTexts(const TRdfTerm& t, QuadText& out) {
    if (t.IsTriple()) {
        out.push_back("<<(");
        AppendTermTexts(t.triple->subject, out);
        AppendTermTexts(t.triple->predicate, out);
        AppendTermTexts(t.triple->object, out);
        out.push_back(")>>");
        return;
    }
    std::string s;
    AppendNTriplesTerm(s, t);
    out.push_back(std::move(s));
}

// Parses N-Quads text with the program's own reader and turns each statement into a QuadText. A
// default-graph statement gets an empty string as its fourth part, so it never equals a statement
// in a named graph. Duplicate statements collapse in the set. RunSuite calls this inside a try
// block, so a parse failure becomes a test failure.
std::set<QuadText> ReadQuads(const std::string& text, const std::string& name) {
    Collect c;
    TN3Reader reader(TRdfSyntax::NQuads, c);
    reader.OpenText(text, name);
    reader.ReadAll();
    std::set<QuadText> out;
    for (const TRdfQuad& q : c.quads) {
        QuadText text;
        AppendTermTexts(q.subject, text);
        AppendTermTexts(q.predicate, text);
        AppendTermTexts(q.object, text);
        if (q.graph.kind == TRdfTermKind::None) {
            text.emplace_back();
        } else {
            AppendTermTexts(q.graph, text);
        }
        out.insert(std::move(text));
    }
    return out;
}

// rfind with position 0 only tests the start of the text. The markers "<<(" and ")>>", IRIs in
// angle brackets and quoted literals never match.
bool IsBlank(const std::string& t) { return t.rfind("_:", 0) == 0; }

// Quads with no blank node must appear verbatim in b. Both inputs are sets, their sizes are equal
// and the counts of blank-bearing quads are equal, so this check makes the ground parts identical.
// What is left is to find a renaming of a's blank labels onto b's.
bool Isomorphic(const std::set<QuadText>& a, const std::set<QuadText>& b) {
    if (a.size() != b.size()) return false;
    std::vector<QuadText> ab, bb;
    for (const QuadText& q : a) {
        if (std::any_of(q.begin(), q.end(), IsBlank)) {
            ab.push_back(q);
        } else if (!b.count(q)) {
            return false;
        }
    }
    for (const QuadText& q : b) {
        if (std::any_of(q.begin(), q.end(), IsBlank)) bb.push_back(q);
    }
    if (ab.size() != bb.size()) return false;
    // Colour refinement of the blank nodes, then a backtracking match.
    auto colours = [](const std::vector<QuadText>& quads) {
        // Every blank label starts with colour 0, so the first round tells nodes apart only by
        // their positions and their non-blank neighbours.
        std::map<std::string, size_t> colour;
        for (const QuadText& q : quads) {
            for (const std::string& t : q) {
                if (IsBlank(t)) colour[t] = 0;
            }
        }
        // Each of four rounds replaces a node's colour by a hash of its sorted signatures, one per
        // occurrence. For example, in (_:x, <p>, _:y, "") at round 0, _:x gets "0|*|<p>|b0|". Here
        // 0 is the position, * is the node itself, b0 is _:y's colour and the empty last item is
        // the default graph. Four rounds only see neighbours up to four steps away; the
        // backtracking settles the rest.
        for (int round = 0; round < 4; ++round) {
            std::map<std::string, std::vector<std::string>> sig;
            for (const QuadText& q : quads) {
                for (size_t i = 0; i < q.size(); ++i) {
                    if (!IsBlank(q[i])) continue;
                    std::string s = std::to_string(i);
                    for (size_t j = 0; j < q.size(); ++j) {
                        s += '|';
                        s += j == i ? "*" : IsBlank(q[j]) ? "b" + std::to_string(colour[q[j]]) : q[j];
                    }
                    sig[q[i]].push_back(s);
                }
            }
            std::map<std::string, size_t> next;
            for (auto& [node, list] : sig) {
                std::sort(list.begin(), list.end());
                std::string joined;
                for (const std::string& s : list) joined += s + "\n";
                // The same hash function is used for both graphs in one run, so equal signature
                // lists give equal colours. A hash collision only widens the set of candidates,
                // since the final check compares whole quads.
                next[node] = std::hash<std::string>()(joined);
            }
            colour = next;
        }
        return colour;
    };
    std::map<std::string, size_t> ca = colours(ab), cb = colours(bb);
    // ca and cb hold one entry per distinct blank label, so graphs with different numbers of blank
    // nodes are rejected here.
    if (ca.size() != cb.size()) return false;
    std::vector<std::string> nodesA;
    for (const auto& [n, c] : ca) nodesA.push_back(n);
    // A complete mapping is accepted only when every renamed quad of ab is found in this set.
    std::set<QuadText> target(bb.begin(), bb.end());
    std::map<std::string, std::string> map;
    std::set<std::string> used;
    // Depth-first search assigns nodesA[i] to an unused node of b with the same colour. The used
    // set keeps the mapping one-to-one. On a dead end the node is released and the next candidate
    // is tried, and map entries are simply overwritten. When every node is mapped, each quad of ab
    // is renamed and looked up. The renaming is injective and ab and bb have the same size, so
    // finding all of them means the sets are equal.
    std::function<bool(size_t)> match = [&](size_t i) -> bool {
        if (i == nodesA.size()) {
            for (const QuadText& q : ab) {
                QuadText m = q;
                for (std::string& t : m) {
                    if (IsBlank(t)) t = map[t];
                }
                if (!target.count(m)) return false;
            }
            return true;
        }
        for (const auto& [n, c] : cb) {
            if (c != ca[nodesA[i]] || used.count(n)) continue;
            map[nodesA[i]] = n;
            used.insert(n);
            if (match(i + 1)) return true;
            used.erase(n);
        }
        return false;
    };
    return match(0);
}

// ---- manifests ---------------------------------------------------------------

struct TestCase {
    std::string name, type, action, result, base;
};

std::string LocalPath(const std::string& fileIri) {
    std::string p = fileIri.substr(std::string("file://").size());
    std::string out;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '%' && i + 2 < p.size()) {
            out += char(std::stoi(p.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += p[i];
        }
    }
    return out;
}

// Reads manifest.ttl into a map of subject, predicate and object value; a later statement with the
// same subject and predicate overwrites an earlier one. It then walks the RDF list that starts at
// mf:entries, through rdf:first and rdf:rest, and builds one TestCase per entry.
std::vector<TestCase> ReadManifest(const std::string& folder) {
    const std::string rdf(kRdfNs);
    const std::string mf = "http://www.w3.org/2001/sw/DataAccess/tests/test-manifest#";
    Collect c;
    TN3Reader reader(TRdfSyntax::Turtle, c);
    reader.OpenFile(folder + "/manifest.ttl");
    reader.ReadAll();
    std::map<std::string, std::map<std::string, std::string>> props;
    std::string testBase, entries;
    for (const TRdfQuad& q : c.quads) {
        props[q.subject.value][q.predicate.value] = q.object.value;
        if (q.predicate.value == mf + "assumedTestBase") testBase = q.object.value;
        if (q.predicate.value == mf + "entries") entries = q.object.value;
    }
    std::string folderIri = FileIri(folder + "/");
    std::vector<TestCase> tests;
    // props[cell] inserts an empty entry for an unknown cell, so a cell without rdf:rest gives an
    // empty string and ends the loop.
    for (std::string cell = entries; !cell.empty() && cell != rdf + "nil"; cell = props[cell][rdf + "rest"]) {
        std::string id = props[cell][rdf + "first"];
        auto& p = props[id];
        TestCase t;
        t.name = p[mf + "name"];
        t.type = p[rdf + "type"];
        // Keeps only the text after '#', e.g. "...#TestTurtleEval" becomes "TestTurtleEval". With
        // no '#', npos + 1 wraps to 0 and the whole type is kept.
        t.type = t.type.substr(t.type.find('#') + 1);
        t.action = LocalPath(p[mf + "action"]);
        if (p.count(mf + "result")) t.result = LocalPath(p[mf + "result"]);
        t.base = testBase + p[mf + "action"].substr(folderIri.size());
        tests.push_back(t);
    }
    return tests;
}

// Binary mode passes bytes unchanged, which the byte-for-byte canonical-form comparison needs. A
// file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs one suite; returns the names of the failed tests with the reason.
std::vector<std::string> RunSuite(const std::string& folder, int* total) {
    // Each test runs through WriteNQuads with its own base. A type containing "Negative" must
    // fail. Every other test must succeed, and then "C14N" tests compare text exactly and "Eval"
    // tests compare graphs.
    std::vector<std::string> failures;
    std::vector<TestCase> tests = ReadManifest(folder);
    *total = int(tests.size());
    for (const TestCase& t : tests) {
        std::ostringstream out, err;
        int rc = WriteNQuads(t.action, t.base, out, err);
        bool negative = t.type.find("Negative") != std::string::npos;
        if (negative) {
            // Both the exact prefix with the action path and ", column " must appear in the error
            // text.
            const std::string where = "Cannot parse \"" + t.action + "\" at line ";
            if (rc == 0) failures.push_back(t.name + ": accepted a bad input");
            else if (err.str().find(where) == std::string::npos || err.str().find(", column ") == std::string::npos)
                failures.push_back(t.name + ": rejected without naming the file, line and column: " + err.str());
            continue;
        }
        if (rc != 0) {
            failures.push_back(t.name + ": " + err.str());
            continue;
        }
        if (t.type.find("C14N") != std::string::npos) {
            if (out.str() != ReadFile(t.result)) failures.push_back(t.name + ": not in canonical form\n" + out.str());
            continue;
        }
        // Positive syntax tests end here: a successful parse is all they require.
        if (t.type.find("Eval") == std::string::npos) continue;
        try {
            // The output is read back with the same reader as the expected file, so both sides
            // reach the comparison in one term form.
            std::set<QuadText> got = ReadQuads(out.str(), t.name + " (output)");
            std::set<QuadText> want = ReadQuads(ReadFile(t.result), t.result);
            if (!Isomorphic(got, want)) failures.push_back(t.name + ": result differs\n" + out.str());
        } catch (const std::exception& e) {
            failures.push_back(t.name + ": " + e.what());
        }
    }
    return failures;
}

class RdfConformance : public ::testing::TestWithParam<const char*> {};

// A missing manifest fails the test rather than skipping it. Each failed case is added as its own
// non-fatal failure, so one run reports all of them.
TEST_P(RdfConformance, EveryTestOfTheSuitePasses) {
    std::string folder = SuitesDir() + "/rdf-tests/rdf/" + GetParam();
    if (!fs::exists(folder + "/manifest.ttl")) {
        FAIL() << "conformance suite not found at " << folder << " (it is kept in tests/conformance/data)";
    }
    int total = 0;
    std::vector<std::string> failures = RunSuite(folder, &total);
    std::cout << GetParam() << ": " << (total - int(failures.size())) << " of " << total << " passed\n";
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(Suites, RdfConformance,
                         ::testing::Values("rdf11/rdf-n-triples", "rdf11/rdf-n-quads", "rdf11/rdf-turtle",
                                           "rdf11/rdf-trig", "rdf11/rdf-xml", "rdf12/rdf-n-triples/syntax",
                                           "rdf12/rdf-n-triples/c14n", "rdf12/rdf-n-quads/syntax",
                                           "rdf12/rdf-n-quads/c14n", "rdf12/rdf-turtle/syntax",
                                           "rdf12/rdf-turtle/eval", "rdf12/rdf-trig/syntax", "rdf12/rdf-trig/eval",
                                           "rdf12/rdf-xml/eval"),
                         [](const auto& info) {
                             // gtest names allow only letters, digits and '_'. This drops "rdf11/"
                             // and turns '-' and '/' into '_'. For example, "rdf11/rdf-xml"
                             // becomes "rdf_xml", and "rdf12/rdf-n-quads/c14n" becomes
                             // "rdf12_rdf_n_quads_c14n".
                             std::string n = info.param;
                             if (n.rfind("rdf11/", 0) == 0) n.erase(0, 6);
                             std::replace(n.begin(), n.end(), '-', '_');
                             std::replace(n.begin(), n.end(), '/', '_');
                             return n;
                         });

}  // namespace
}  // namespace lw
