// One table of one-line bad inputs (tests/rdf/data/bad/, each named after
// its fault), run through every reader it applies to: each must fail (or,
// in the loader of a line or Turtle format, be passed over) with the file,
// line and column in the message. Then the inputs that are bad by
// size: deep nesting and XML entity amplification; and files whose
// extension names no format.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "RdfTestUtil.h"
#include "base/Error.h"
#include "rdf/PreviewCommand.h"
#include "rdf/RdfText.h"

namespace lw::test {
namespace {

using ::testing::HasSubstr;

class BadInputTest : public RdfTest {
protected:
    std::string Fixture(const std::string& name) {
        std::ifstream in(std::string(LOAMWICK_RDF_TEST_DATA) + "/bad/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs --nquads; the exit status and the message.
    std::pair<int, std::string> NQuads(const std::string& path) {
        std::ostringstream out, err;
        int rc = WriteNQuads(path, {}, out, err);
        return {rc, err.str()};
    }
};

struct BadInputCase {
    const char* fixture;
    std::vector<std::string> extensions;  // the readers it goes through; the first is its own
    const char* reason;                   // in the message of its own reader
};

TEST_F(BadInputTest, EveryReaderNamesTheBadLinesFileLineAndColumn) {
    const BadInputCase cases[] = {
        {"bad-iri-space.nt", {"nt", "nq", "ttl", "trig", "n3"}, "column 17: character \" \" is not allowed in an IRI"},
        {"bad-iri-escaped-gt.nt", {"nt", "nq", "ttl", "trig", "n3"}, "column 53: escaped character \">\" is not allowed in an IRI"},
        {"bad-lang-underscore.nt", {"nt", "nq", "ttl", "trig", "n3"}, "column 43: statement without final \".\""},
        {"bad-lang-starts-with-digit.nt", {"nt", "nq", "ttl", "trig", "n3"}, "column 41: language tag without letters"},
        {"bad-relative-iri.nt", {"nt", "nq"}, "column 1: relative IRI <s>"},
        {"bad-blank-label-colon.nt", {"nt", "nq", "ttl", "trig", "n3"}, "column 4: the predicate must be an IRI"},
        {"bad-invalid-utf8.nt", {"nt", "ttl", "trig", "n3"}, "column 41: invalid UTF-8 (byte 0xE9)"},
        {"bad-unterminated-literal.nt", {"nt", "nq", "ttl", "trig", "n3"}, "column 37: literal without closing quote"},
        {"bad-missing-dot.nt", {"nt", "nq", "ttl", "trig"}, "column 54: statement without final \".\""},
        {"bad-five-terms.nq", {"nq", "nt", "ttl", "trig", "n3"}, "column 59: statement without final \".\""},
        {"bad-undeclared-prefix.ttl", {"ttl", "trig", "n3"}, "column 37: undeclared prefix \"ex:\""},
        {"bad-long-string-fourth-quote.ttl", {"ttl", "trig", "n3"}, "column 44: expected \".\""},
        {"bad-graph-name.trig", {"trig"}, "column 7: a graph name must be an IRI or a blank node, not \"\"\""},
        {"bad-external-entity.rdf", {"rdf"}, "external entity \"&xxe;\" is not read"},
        {"bad-undefined-entity.rdf", {"rdf"}, "undefined entity \"&xxe;\""},
        {"bad-resource-and-nodeid.rdf", {"rdf"}, "takes rdf:resource or rdf:nodeID, not both"},
        // Statements about statements.
        {"bad-annotation-in-ntriples.nt", {"nt", "nq"}, "column 55: annotations \"{| ... |}\" are not allowed"},
        {"bad-literal-reifier.ttl", {"ttl", "trig"}, "column 57: a reifier must be an IRI or a blank node, not a literal"},
        {"bad-triple-term-subject.nt", {"nt", "nq", "ttl", "trig", "n3"},
         "column 1: the subject cannot be a triple term or a reified triple"},
        {"bad-base-direction.nt", {"nt", "nq", "ttl", "trig", "n3"}, "column 43: base direction \"up\""},
        {"bad-triple-of-two-statements.rdf", {"rdf"}, "rdf:parseType=\"Triple\" must give exactly one triple, not 2"},
    };
    for (const BadInputCase& c : cases) {
        std::string text = Fixture(c.fixture);
        ASSERT_FALSE(text.empty()) << c.fixture;
        for (const std::string& ext : c.extensions) {
            std::string path = Write(std::string(c.fixture) + "." + ext, text);
            auto [rc, message] = NQuads(path);
            EXPECT_EQ(rc, 1) << c.fixture << " as " << ext;
            EXPECT_THAT(message, HasSubstr("Cannot parse \"" + path + "\" at line ")) << ext;
            if (ext == c.extensions.front()) {
                EXPECT_THAT(message, HasSubstr("at line 1, column ")) << c.fixture;
                EXPECT_THAT(message, HasSubstr(c.reason)) << c.fixture;
            }
            // The loader behind the import refuses RDF/XML the same way; in
            // the other formats it passes the statement over with the same
            // message and reads on: a good line after it is loaded.
            TRdfFileStruct fs;
            if (ext == "rdf") {
                EXPECT_THROW(fs.LoadFromFile(path), ParseError) << c.fixture << " as " << ext;
                continue;
            }
            const std::string good = "<http://ex.org/s> <http://ex.org/p> <http://ex.org/o> .\n";
            path = Write(std::string(c.fixture) + ".then-good." + ext, text + (text.back() == '\n' ? "" : "\n") + good);
            ASSERT_NO_THROW(fs.LoadFromFile(path)) << c.fixture << " as " << ext;
            TSkippedStatements::Cursor cursor;
            auto skipped = fs.SkippedStatements()->Take(cursor);
            ASSERT_EQ(skipped.size(), 1u) << c.fixture << " as " << ext;
            EXPECT_THAT(skipped[0].Message, HasSubstr("Cannot parse \"" + path + "\" at line ")) << ext;
            if (ext == c.extensions.front()) {
                EXPECT_THAT(skipped[0].Message, HasSubstr(c.reason)) << c.fixture;
            }
            // One statement a line: the line is the statement, the next one
            // loads. (In Turtle a statement may go on over the next line.)
            if (ext == "nt" || ext == "nq") {
                EXPECT_EQ(skipped[0].Line, 1) << c.fixture << " as " << ext;
                EXPECT_EQ(skipped[0].Text, text.substr(0, text.find('\n'))) << c.fixture << " as " << ext;
                EXPECT_EQ(fs.GetRowCount(), 1) << c.fixture << " as " << ext;
            }
        }
    }
}

// Nesting used to overflow the stack; now a parse error names the limit.
TEST_F(BadInputTest, DeepNestingIsRefusedWithTheLimitNamed) {
    const int deep = 200000;
    std::string brackets = "<http://s> <http://p> ";
    for (int i = 0; i < deep; ++i) brackets += "[ <http://p> ";
    brackets += "1 " + std::string(deep, ']') + " .\n";
    std::string lists = "<http://s> <http://p> " + std::string(deep, '(') + std::string(deep, ')') + " .\n";
    std::string formulas = std::string(deep, '{') + std::string(deep, '}') + " .\n";
    std::string tripleTerms = "<http://s> <http://p> ";
    for (int i = 0; i < deep; ++i) tripleTerms += "<<( <http://s> <http://p> ";
    tripleTerms += "<http://o>";
    for (int i = 0; i < deep; ++i) tripleTerms += " )>>";
    tripleTerms += " .\n";
    std::string reified;
    for (int i = 0; i < deep; ++i) reified += "<< ";
    reified += "<http://s> <http://p> <http://o> >>";
    for (int i = 1; i < deep; ++i) reified += " <http://p> <http://o> >>";
    reified += " <http://p> <http://o> .\n";
    std::string annotations = "<http://s> <http://p> <http://o> ";
    for (int i = 0; i < deep; ++i) annotations += "{| <http://p> <http://o> ";
    annotations += std::string(size_t(deep) * 3, ' ') + " .\n";
    const std::pair<std::string, std::string> cases[] = {
        {"brackets.ttl", brackets},         {"lists.ttl", lists},           {"formulas.n3", formulas},
        {"tripleterms.nt", tripleTerms},    {"tripleterms.ttl", tripleTerms}, {"reified.ttl", reified},
        {"annotations.ttl", annotations}};
    for (const auto& [name, text] : cases) {
        auto [rc, message] = NQuads(Write(name, text));
        EXPECT_EQ(rc, 1) << name;
        EXPECT_THAT(message, HasSubstr("nesting deeper than 1000 levels")) << name;
    }
    // Nesting within the limit reads, and folds into one row.
    std::string ok = "<http://s> <http://p> ";
    for (int i = 0; i < 30; ++i) ok += "[ <http://q> ";
    ok += "1 " + std::string(30, ']') + " .\n";
    TRdfFileStruct fs;
    fs.LoadFromFile(Write("ok.ttl", ok));
    Rows rows = Triples(fs.FileName);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1].substr(0, 6), "p_q_q_");
}

// One 100 KB internal entity used 20,000 times once took gigabytes.
TEST_F(BadInputTest, XmlEntityAmplificationIsRefused) {
    std::string body;
    for (int i = 0; i < 20000; ++i) body += "&big;";
    std::string xml = "<!DOCTYPE rdf:RDF [<!ENTITY big \"" + std::string(100000, 'x') +
                      "\">]><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                      "xmlns:e=\"http://ex.org/\"><rdf:Description rdf:about=\"http://ex.org/s\"><e:v>" +
                      body + "</e:v></rdf:Description></rdf:RDF>\n";
    auto start = std::chrono::steady_clock::now();
    auto [rc, message] = NQuads(Write("amplified.rdf", xml));
    EXPECT_EQ(rc, 1);
    EXPECT_THAT(message, HasSubstr("entity expansion exceeds the limit (entity \"&big;\")"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A file whose extension names no format used to be read as RDF/XML
// ("Start tag expected"); its first statement tells the format.
TEST_F(BadInputTest, UnknownExtensionIsRecognisedByItsContent) {
    const std::pair<std::string, std::string> cases[] = {
        {"<http://ex.org/s> <http://ex.org/p> \"o\" .\n", "ntriples"},
        {"# comment\n_:b <http://ex.org/p> \"o\" <http://ex.org/g> .\n", "nquads"},
        {"@prefix ex: <http://ex.org/> .\nex:s ex:p \"o\" .\n", "turtle"},
        {"<http://ex.org/s> <http://ex.org/p> ex:o ; ex:q 1 .\n", "turtle"},
        {"<?xml version=\"1.0\"?>\n<rdf:RDF/>\n", "xml"},
        {"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n</rdf:RDF>\n", "xml"},
        {"{ \"@id\": \"http://ex.org/s\" }\n", "jsonld"},
        {"{\n}\n", "jsonld"},
        {"{ <http://ex.org/s> <http://ex.org/p> \"o\" }\n", "trig"},
        {"@prefix ex: <http://ex.org/> .\nex:g { ex:s ex:p \"{\" }\n", "trig"},
        {"PREFIX ex: <http://ex.org/>\nGRAPH ex:g { ex:s ex:p 1 }\n", "trig"},
        {"@prefix ex: <http://ex.org/> .\nex:s ex:p \"{ not a graph }\" . # {\n", "turtle"},
    };
    for (const auto& [text, format] : cases) {
        EXPECT_EQ(DetectRdfFormat(Write("data.txt", text)), format) << text;
        EXPECT_EQ(DetectRdfFormat(Write("data", text)), format) << text;
    }
    // A listed extension is never second-guessed.
    EXPECT_EQ(DetectRdfFormat(Write("data.rdf", "<http://ex.org/s> <http://ex.org/p> \"o\" .\n")), "xml");
    TRdfFileStruct fs;
    fs.LoadFromFile(Write("export.dat", "<http://ex.org/s> <http://ex.org/p> \"o\" .\n"));
    EXPECT_EQ(fs.Format, TRdfFormat::NTriples);
    EXPECT_EQ(fs.Table->Count(), 1);
}

}  // namespace
}  // namespace lw::test
