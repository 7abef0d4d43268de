// The reader core on what the conformance suites do not cover: N3 formulas,
// rules and paths, byte-exact literals, and how those statements reach the rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "RdfTestUtil.h"
#include "rdf/N3Reader.h"
#include "rdf/PreviewCommand.h"
#include "rdf/RdfParse.h"

namespace lw::test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class N3ReaderTest : public RdfTest {
protected:
    std::string NQuads(TRdfSyntax syntax, const std::string& text) {
        std::ostringstream out;
        TNQuadsWriter writer(out);
        TN3Reader reader(syntax, writer);
        reader.SetBase("http://ex.org/doc");
        reader.OpenText(text, "test");
        reader.ReadAll();
        writer.Flush();
        return out.str();
    }
};

TEST_F(N3ReaderTest, FormulasRulesAndPathsBecomeStatements) {
    std::string n3 =
        "@prefix : <http://ex.org/> .\n"
        "{ ?x :parent ?y } => { ?y :child ?x } .\n"
        "{ ?x :likes :tea } <= { ?x a :Person } .\n"
        ":a :b :c .\n"
        ":d is :p of :e .\n"
        ":f!:g :h :i\n";
    EXPECT_EQ(NQuads(TRdfSyntax::N3, n3),
              "_:var_x <http://ex.org/parent> _:var_y _:genid1 .\n"
              "_:var_y <http://ex.org/child> _:var_x _:genid2 .\n"
              "_:genid1 <http://www.w3.org/2000/10/swap/log#implies> _:genid2 .\n"
              "_:var_x <http://ex.org/likes> <http://ex.org/tea> _:genid3 .\n"
              "_:var_x <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://ex.org/Person> _:genid4 .\n"
              "_:genid4 <http://www.w3.org/2000/10/swap/log#implies> _:genid3 .\n"
              "<http://ex.org/a> <http://ex.org/b> <http://ex.org/c> .\n"
              "<http://ex.org/e> <http://ex.org/p> <http://ex.org/d> .\n"
              "<http://ex.org/f> <http://ex.org/g> _:genid5 .\n"
              "_:genid5 <http://ex.org/h> <http://ex.org/i> .\n");

    // The rows: asserted triples as usual, formula contents under the
    // formula's blank node in graph_name, the rule as log_implies.
    TRdfFileStruct fs;
    fs.LoadFromFile(Write("rules.n3", n3));
    Rows rows = Triples(fs.FileName);
    EXPECT_THAT(rows, ::testing::Contains(Row{"_:var_x", "parent", "_:var_y", "", "_:genid1"}));
    EXPECT_THAT(rows, ::testing::Contains(Row{"_:genid1", "log_implies", "_:genid2", ""}));
    EXPECT_THAT(rows, ::testing::Contains(Row{"http://ex.org/a", "b", ":c", ""}));
    EXPECT_THAT(fs.ClassTypes.Items(), ElementsAre(":Person"));
}

TEST_F(N3ReaderTest, LiteralsArriveByteExact) {
    // Raw CR, CR LF and tabs inside long literals; quotes next to the closing ones.
    std::string ttl = "<http://s> <http://p> '''a\rb\r\nc\td''' , \"\"\"q\"\"\\\"\"\"\" , \"\"\"x\"\"\"\"\"\" .\n";
    EXPECT_THROW(NQuads(TRdfSyntax::Turtle, ttl), ParseError);  // a fourth quote is not part of the value
    ttl = "<http://s> <http://p> '''a\rb\r\nc\td''' , \"\"\"q\"\"\\\"\"\"\" .\n";
    TRdfFileStruct fs;
    fs.LoadFromFile(Write("exact.ttl", ttl));
    Rows rows = Triples(fs.FileName);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][2], "a\rb\r\nc\td");
    EXPECT_EQ(rows[1][2], "q\"\"\"");
}

// The same graph gives the same rows whether written as N-Triples or Turtle.
TEST_F(N3ReaderTest, NTriplesAndTurtleFoldTheSameGraphAlike) {
    std::string nt =
        "<http://ex.org/s> <http://ex.org/address> _:a .\n"
        "_:a <http://ex.org/city> \"X\" .\n"
        "_:a <http://ex.org/zip> \"1\" .\n"
        "<http://ex.org/s> <http://ex.org/tags> _:l1 .\n"
        "_:l1 <http://www.w3.org/1999/02/22-rdf-syntax-ns#first> \"t1\" .\n"
        "_:l1 <http://www.w3.org/1999/02/22-rdf-syntax-ns#rest> _:l2 .\n"
        "_:l2 <http://www.w3.org/1999/02/22-rdf-syntax-ns#first> \"t2\" .\n"
        "_:l2 <http://www.w3.org/1999/02/22-rdf-syntax-ns#rest> <http://www.w3.org/1999/02/22-rdf-syntax-ns#nil> .\n";
    std::string ttl = "<http://ex.org/s> <http://ex.org/address> [ <http://ex.org/city> \"X\" ; <http://ex.org/zip> \"1\" ] ;\n"
                      "  <http://ex.org/tags> ( \"t1\" \"t2\" ) .\n";
    Rows expected{Row{"http://ex.org/s", "address_city", "X", ""}, Row{"http://ex.org/s", "address_zip", "1", ""},
                  Row{"http://ex.org/s", "tags", "t1", ""}, Row{"http://ex.org/s", "tags", "t2", ""}};
    EXPECT_EQ(Triples(Write("g.nt", nt)), expected);
    EXPECT_EQ(Triples(Write("g.ttl", ttl)), expected);
}

}  // namespace
}  // namespace lw::test
