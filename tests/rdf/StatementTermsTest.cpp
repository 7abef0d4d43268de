// Statements about statements and base directions: triple terms, reified
// triples, reifiers and annotations read into full terms, written back by
// --nquads in canonical form, and turned into rows like any other term.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "RdfTestUtil.h"
#include "rdf/N3Reader.h"
#include "rdf/PreviewCommand.h"
#include "rdf/RdfParse.h"
#include "rdf/jsonld/DocumentLoader.h"
#include "rdf/jsonld/Switches.h"

namespace lw::test {
namespace {

using ::testing::HasSubstr;

// Fixture that turns inline text into N-Quads output for comparison.
class StatementTermsTest : public RdfTest {
protected:
    // The file name's extension picks the syntax. A nonzero status fails the test with the error
    // text attached, but whatever was printed is still returned.
    std::string NQuads(const std::string& name, const std::string& text) {
        std::ostringstream out, err;
        EXPECT_EQ(WriteNQuads(Write(name, text), {}, out, err), 0) << err.str();
        return out.str();
    }
};

// The rdf:reifies predicate spelled in full, as both the inputs and the N-Quads output use it.
const std::string kReifies = "<http://www.w3.org/1999/02/22-rdf-syntax-ns#reifies>";

// Every syntax must reach the same canonical text, so any difference points to one reader.
TEST_F(StatementTermsTest, EverySyntaxReadsTheSameStatementsAboutStatements) {
    // The same graph in each syntax: a nested triple term, a reified triple
    // with a named reifier as subject, an annotation with and without a
    // named reifier, a base direction.
    const std::string expected =
        "<http://ex.org/a> <http://ex.org/says> <<( <http://ex.org/b> <http://ex.org/p> "
        "<<( _:x <http://ex.org/q> \"1\" )>> )>> .\n"
        "<http://ex.org/r> " + kReifies + " <<( <http://ex.org/b> <http://ex.org/p> <http://ex.org/c> )>> .\n"
        "<http://ex.org/r> <http://ex.org/since> \"2020\" .\n"
        "<http://ex.org/b> <http://ex.org/p> \"hi\"@en-gb--rtl .\n"
        "<http://ex.org/r2> " + kReifies + " <<( <http://ex.org/b> <http://ex.org/p> \"hi\"@en-gb--rtl )>> .\n"
        "<http://ex.org/r2> <http://ex.org/by> <http://ex.org/ann> .\n";
    // Unlike the expected text, this input writes en-GB and no space inside <<( )>>. The output
    // lowercases the tag to en-gb and spaces the brackets, which shows the writer canonicalizes.
    const std::string nt =
        "<http://ex.org/a> <http://ex.org/says> <<(<http://ex.org/b> <http://ex.org/p> "
        "<<( _:x <http://ex.org/q> \"1\" )>>)>> .\n"
        "<http://ex.org/r> " + kReifies + " <<( <http://ex.org/b> <http://ex.org/p> <http://ex.org/c> )>> .\n"
        "<http://ex.org/r> <http://ex.org/since> \"2020\" .\n"
        "<http://ex.org/b> <http://ex.org/p> \"hi\"@en-GB--rtl .\n"
        "<http://ex.org/r2> " + kReifies + " <<( <http://ex.org/b> <http://ex.org/p> \"hi\"@en-GB--rtl )>> .\n"
        "<http://ex.org/r2> <http://ex.org/by> <http://ex.org/ann> .\n";
    // The Turtle form has a reified triple with the named reifier ex:r as subject, and an
    // annotation after the object with the named reifier ex:r2.
    const std::string ttl =
        "VERSION \"1.2\"\n"
        "PREFIX ex: <http://ex.org/>\n"
        "ex:a ex:says <<( ex:b ex:p <<( _:x ex:q \"1\" )>> )>> .\n"
        "<< ex:b ex:p ex:c ~ ex:r >> ex:since \"2020\" .\n"
        "ex:b ex:p \"hi\"@en-GB--rtl ~ ex:r2 {| ex:by ex:ann |} .\n";
    // Reuses the Turtle statements from ex:a onward inside an unnamed graph block, with the
    // @version and @prefix spelling. That block adds no graph name to the output.
    const std::string trig = "@version '1.2' .\n@prefix ex: <http://ex.org/> .\n{\n" + ttl.substr(ttl.find("ex:a")) + "}\n";
    EXPECT_EQ(NQuads("all.nt", nt), expected);
    // The .nq extension reads the same N-Triples text as N-Quads.
    EXPECT_EQ(NQuads("all.nq", nt), expected);
    EXPECT_EQ(NQuads("all.ttl", ttl), expected);
    EXPECT_EQ(NQuads("all.trig", trig), expected);

    // An annotation block without a reifier, after "~" alone and after
    // another block, describes a new blank node each time.
    EXPECT_EQ(NQuads("blocks.ttl", "@prefix ex: <http://ex.org/> .\n"
                                   "ex:s ex:p ex:o ~ {| ex:n 1 |} {| ex:n 2 |} .\n"),
              "<http://ex.org/s> <http://ex.org/p> <http://ex.org/o> .\n"
              "_:genid1 " + kReifies + " <<( <http://ex.org/s> <http://ex.org/p> <http://ex.org/o> )>> .\n"
              "_:genid1 <http://ex.org/n> \"1\"^^<http://www.w3.org/2001/XMLSchema#integer> .\n"
              "_:genid2 " + kReifies + " <<( <http://ex.org/s> <http://ex.org/p> <http://ex.org/o> )>> .\n"
              "_:genid2 <http://ex.org/n> \"2\"^^<http://www.w3.org/2001/XMLSchema#integer> .\n");
}

// rdf:parseType Triple makes the nested description a triple term object, its:dir adds the base
// direction, and rdf:annotation names the reifier of that statement.
TEST_F(StatementTermsTest, RdfXmlReadsTripleTermsAnnotationsAndDirections) {
    const std::string head =
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:ex=\"http://ex.org/\" "
        "xmlns:its=\"http://www.w3.org/2005/11/its\" ";
    // The leading ">" closes the rdf:RDF start tag, so the version attribute can be spliced in
    // between head and body.
    const std::string body =
        "><rdf:Description rdf:about=\"http://ex.org/a\">"
        "<ex:says rdf:parseType=\"Triple\"><rdf:Description rdf:about=\"http://ex.org/b\">"
        "<ex:p rdf:resource=\"http://ex.org/c\"/></rdf:Description></ex:says>"
        "<ex:name xml:lang=\"ar\" its:dir=\"rtl\" rdf:annotation=\"http://ex.org/r\">x</ex:name>"
        "</rdf:Description></rdf:RDF>\n";
    // Only with rdf:version set does the output show the triple term and the --rtl direction.
    EXPECT_EQ(NQuads("v12.rdf", head + "rdf:version=\"1.2\"" + body),
              "<http://ex.org/a> <http://ex.org/says> <<( <http://ex.org/b> <http://ex.org/p> <http://ex.org/c> )>> .\n"
              "<http://ex.org/a> <http://ex.org/name> \"x\"@ar--rtl .\n"
              "<http://ex.org/r> " + kReifies + " <<( <http://ex.org/a> <http://ex.org/name> \"x\"@ar--rtl )>> .\n");
    // Without rdf:version a file reads as it always did: no triple term, no direction.
    EXPECT_EQ(NQuads("v11.rdf", head + body),
              "<http://ex.org/a> <http://ex.org/name> \"x\"@ar .\n"
              "<http://ex.org/r> " + kReifies + " <<( <http://ex.org/a> <http://ex.org/name> \"x\"@ar )>> .\n");
}

// Checks how the new terms become rows.
TEST_F(StatementTermsTest, RowsHoldTheTripleTermTextAndTheDirection) {
    const std::string ttl =
        "@prefix ex: <http://ex.org/> .\n"
        "ex:a ex:says <<( ex:b ex:p \"o\" )>> ;\n"
        "     ex:name \"Ann\"@en--ltr {| ex:source ex:wiki |} .\n";
    // Rows are subject, predicate column name, object and datatype. A tagged literal appends its
    // tag to the predicate name, giving ex_name_en, and puts the tag and direction in the datatype
    // column.
    const Rows rows = Triples(Write("rows.ttl", ttl));
    // The statement the annotation block reifies. Its reifier has no name, so it gets the first
    // generated label, genid1.
    const std::string term = "<<( <http://ex.org/a> <http://ex.org/name> \"Ann\"@en--ltr )>>";
    EXPECT_EQ(rows, (Rows{
                        {"http://ex.org/a", "ex_says", "<<( <http://ex.org/b> <http://ex.org/p> \"o\" )>>", ""},
                        {"http://ex.org/a", "ex_name_en", "Ann", "en--ltr"},
                        {"_:genid1", "reifies", term, ""},
                        {"_:genid1", "ex_source", "ex:wiki", ""},
                    }));
    // The same in N-Triples: the full IRI of the predicate.
    const Rows ntRows = Triples(Write("rows.nt", "<http://ex.org/r> " + kReifies + " " + term + " .\n"));
    // The full rdf:reifies IRI shortens to the same reifies column the Turtle rows use.
    EXPECT_EQ(ntRows, (Rows{{"http://ex.org/r", "reifies", term, ""}}));
}

TEST_F(StatementTermsTest, ReifiersTypedAsReifierAreRowsOfTheirClass) {
    const std::string path = Write("reifiers.ttl",
                                   "@prefix ex: <http://ex.org/> .\n"
                                   "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                   "<< ex:a ex:p ex:b ~ ex:r1 >> a rdf:Reifier ; ex:since 2001 .\n"
                                   "<< ex:a ex:p ex:c ~ ex:r2 >> a rdf:Reifier ; ex:since 2002 .\n");
    std::ostringstream out, err;
    // --class keeps only subjects typed rdf:Reifier, so each named reifier becomes one row, and
    // its triple term fills the reifies column.
    ASSERT_EQ(RunRdfCommand({"--preview", path, "--class", "rdf:Reifier"}, out, err), 0) << err.str();
    // The header lists subject and then the predicates in first-seen order, and every line ends in
    // CRLF.
    EXPECT_EQ(out.str(),
              "subject,reifies,a,ex_since\r\n"
              "http://ex.org/r1,<<( <http://ex.org/a> <http://ex.org/p> <http://ex.org/b> )>>,rdf:Reifier,2001\r\n"
              "http://ex.org/r2,<<( <http://ex.org/a> <http://ex.org/p> <http://ex.org/c> )>>,rdf:Reifier,2002\r\n");
}

TEST_F(StatementTermsTest, JsonLdDirectionSwitchesReachNQuads) {
    // The loader settings are shared across tests. They are saved here and restored at the end so
    // the switch set below does not carry over.
    const jsonld::TLoaderSettings saved = jsonld::LoaderSettings();
    const std::string path = Write("dir.jsonld",
                                   "{\"@id\": \"http://ex.org/a\", "
                                   "\"http://ex.org/name\": {\"@value\": \"x\", \"@language\": \"ar\", \"@direction\": \"rtl\"}}");
    std::ostringstream out, err;
    ASSERT_EQ(WriteNQuads(path, {}, out, err), 0) << err.str();
    // By default the direction is dropped and only the language tag stays.
    EXPECT_EQ(out.str(), "<http://ex.org/a> <http://ex.org/name> \"x\"@ar .\n");

    std::vector<std::string> args = {"--nquads", path, "--rdf-direction", "i18n-datatype"};
    // An empty return means success. The switch is removed from args and applied to the shared
    // settings, which the next run shows.
    ASSERT_EQ(jsonld::TakeJsonLdSwitches(args), "");
    EXPECT_EQ(args, (std::vector<std::string>{"--nquads", path}));
    // Clears the first run's output before writing again.
    out.str("");
    ASSERT_EQ(WriteNQuads(path, {}, out, err), 0) << err.str();
    // With i18n-datatype, language and direction become a datatype IRI in the i18n namespace,
    // joined as ar_rtl.
    EXPECT_EQ(out.str(), "<http://ex.org/a> <http://ex.org/name> \"x\"^^<https://www.w3.org/ns/i18n#ar_rtl> .\n");

    args = {"--rdf-direction", "sideways"};
    // An unknown value is rejected with a message that quotes it.
    EXPECT_THAT(jsonld::TakeJsonLdSwitches(args), HasSubstr("not \"sideways\""));
    jsonld::LoaderSettings() = saved;
}

}  // namespace
}  // namespace lw::test
