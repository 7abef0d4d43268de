// TriG: graph blocks become the graph of their statements, so a TriG file
// and its N-Quads form give the same statements and rows; a bad statement
// is passed over within its graph block.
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
using ::testing::HasSubstr;

class TrigReaderTest : public RdfTest {};

TEST_F(TrigReaderTest, GraphBlocksGiveTheStatementsTheirGraph) {
    // Every form of block: GRAPH (any case), a bare name, a prefixed name,
    // blank-node names, the default graph; a block's last "." left out.
    const std::string trig =
        "@prefix ex: <http://ex.org/> .\n"
        "PREFIX x: <http://ex.org/x#>\n"
        "ex:s ex:p \"top\" .\n"
        "GRAPH <http://ex.org/g1> { ex:s ex:p \"one\" ; ex:q [ ex:r 1 ] . ex:t ex:p (2) }\n"
        "graph x:g2 { ex:s ex:p \"two\"@en . }\n"
        "<http://ex.org/g3> { }\n"
        "[] { ex:s ex:p ex:o }\n"
        "_:b { ex:s ex:p _:b }\n"
        "{ ex:s ex:p \"default\" }\n"
        "GRAPH [ ] { ex:s ex:p \"anon\" }\n";
    std::ostringstream out;
    TNQuadsWriter writer(out);
    TN3Reader reader(TRdfSyntax::TriG, writer);
    reader.OpenText(trig, "test.trig");
    reader.ReadAll();
    writer.Flush();
    EXPECT_EQ(out.str(),
              "<http://ex.org/s> <http://ex.org/p> \"top\" .\n"
              "<http://ex.org/s> <http://ex.org/p> \"one\" <http://ex.org/g1> .\n"
              "_:genid1 <http://ex.org/r> \"1\"^^<http://www.w3.org/2001/XMLSchema#integer> <http://ex.org/g1> .\n"
              "<http://ex.org/s> <http://ex.org/q> _:genid1 <http://ex.org/g1> .\n"
              "_:genid2 <http://www.w3.org/1999/02/22-rdf-syntax-ns#first> "
              "\"2\"^^<http://www.w3.org/2001/XMLSchema#integer> <http://ex.org/g1> .\n"
              "_:genid2 <http://www.w3.org/1999/02/22-rdf-syntax-ns#rest> "
              "<http://www.w3.org/1999/02/22-rdf-syntax-ns#nil> <http://ex.org/g1> .\n"
              "<http://ex.org/t> <http://ex.org/p> _:genid2 <http://ex.org/g1> .\n"
              "<http://ex.org/s> <http://ex.org/p> \"two\"@en <http://ex.org/x#g2> .\n"
              "<http://ex.org/s> <http://ex.org/p> <http://ex.org/o> _:genid3 .\n"
              "<http://ex.org/s> <http://ex.org/p> _:b _:b .\n"
              "<http://ex.org/s> <http://ex.org/p> \"default\" .\n"
              "<http://ex.org/s> <http://ex.org/p> \"anon\" _:genid4 .\n");
}

TEST_F(TrigReaderTest, TrigAndItsNQuadsFormGiveTheSameRows) {
    const std::string trig =
        "@prefix ex: <http://ex.org/> .\n"
        "ex:s a ex:Person ; ex:name \"Ann\" .\n"
        "ex:g { ex:s ex:age 42 ; ex:knows _:k . _:k ex:name \"Bo\"@en }\n"
        "_:h { ex:s ex:p ex:o }\n";
    const std::string nq =
        "<http://ex.org/s> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://ex.org/Person> .\n"
        "<http://ex.org/s> <http://ex.org/name> \"Ann\" .\n"
        "<http://ex.org/s> <http://ex.org/age> \"42\"^^<http://www.w3.org/2001/XMLSchema#integer> <http://ex.org/g> .\n"
        "<http://ex.org/s> <http://ex.org/knows> _:k <http://ex.org/g> .\n"
        "_:k <http://ex.org/name> \"Bo\"@en <http://ex.org/g> .\n"
        "<http://ex.org/s> <http://ex.org/p> <http://ex.org/o> _:h .\n";
    const std::string trigPath = Write("data.trig", trig);
    Rows rows = Triples(trigPath);
    EXPECT_EQ(rows, Triples(Write("data.nq", nq)));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[2], (Row{"http://ex.org/s", "http://ex.org/age", "42", "http://www.w3.org/2001/XMLSchema#integer",
                            "http://ex.org/g"}));

    EXPECT_EQ(Triples(Data("people.trig")), Triples(Data("people.nq")));

    // S-P-O shows the graph as for N-Quads; --nquads gives the same text.
    TRdfFileStruct fs;
    fs.LoadFromFile(trigPath);
    EXPECT_EQ(fs.Format, "trig");
    fs.SetDataMode("S-P-O");
    EXPECT_THAT(fs.Columns, ElementsAre("subject", "predicate", "object", "graph_name"));
    std::ostringstream out, err;
    EXPECT_EQ(WriteNQuads(trigPath, "", out, err), 0) << err.str();
    EXPECT_EQ(out.str(), nq);
}

TEST_F(TrigReaderTest, BadStatementIsPassedOverWithinItsGraph) {
    const std::string g = "http://ex.org/g";
    struct Case {
        std::string text, message;
        Rows rows;
    };
    const Case cases[] = {
        // A bad statement in a block: the block's other statements keep its graph.
        {"<http://ex.org/g> {\n <http://ex.org/s> <http://ex.org/p> \"ok\" .\n <http://ex.org/s> <http://ex.org/p> oops .\n"
         " <http://ex.org/s> <http://ex.org/p> \"after\" }\n",
         "line 3, column 38: unexpected word \"oops\"",
         {{"http://ex.org/s", "http://ex.org/p", "ok", "", g}, {"http://ex.org/s", "http://ex.org/p", "after", "", g}}},
        // The block's last statement is the bad one: its "}" still closes it.
        {"<http://ex.org/g> { <http://ex.org/s> <http://ex.org/p> \"ok\" . <http://ex.org/s> <http://ex.org/p> }\n",
         "line 1, column 100: unexpected \"}\"",
         {{"http://ex.org/s", "http://ex.org/p", "ok", "", g}}},
        // A bad graph name: its whole block is passed over, nothing lands in another graph.
        {"GRAPH \"g\" { <http://ex.org/s> <http://ex.org/p> \"lost\" . <http://ex.org/s> <http://ex.org/p> \"lost\" }\n",
         "line 1, column 7: a graph name must be an IRI or a blank node, not \"\"\"", {}},
        // A block inside a block.
        {"<http://ex.org/g> { { <http://ex.org/s> <http://ex.org/p> \"lost\" } . <http://ex.org/s> <http://ex.org/p> \"after\" }\n",
         "line 1, column 21: unexpected \"{\" inside a graph",
         {{"http://ex.org/s", "http://ex.org/p", "after", "", g}}},
    };
    for (const Case& c : cases) {
        const std::string path = Write("bad.trig", c.text + "<http://ex.org/s> <http://ex.org/p> \"end\" .\n");
        std::vector<TRdfSkippedStatement> skipped;
        Rows rows = Triples(path, &skipped);
        ASSERT_EQ(skipped.size(), 1u) << c.text;
        EXPECT_THAT(skipped[0].Message, HasSubstr("Cannot parse \"" + path + "\" at " + c.message)) << c.text;
        Rows want = c.rows;
        want.push_back({"http://ex.org/s", "http://ex.org/p", "end", ""});
        EXPECT_EQ(rows, want) << c.text;
    }

    // A block left open at the end of the file is reported, its statements kept.
    const std::string open = Write("open.trig", "<http://ex.org/g> { <http://ex.org/s> <http://ex.org/p> \"ok\" .\n");
    std::vector<TRdfSkippedStatement> skipped;
    Rows rows = Triples(open, &skipped);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_THAT(skipped[0].Message, HasSubstr("line 2, column 1: graph without closing \"}\""));
    EXPECT_EQ(rows, (Rows{{"http://ex.org/s", "http://ex.org/p", "ok", "", g}}));
    std::ostringstream out, err;
    EXPECT_EQ(WriteNQuads(open, "", out, err), 1);
    EXPECT_THAT(err.str(), HasSubstr("graph without closing \"}\""));
}

}  // namespace
}  // namespace lw::test
