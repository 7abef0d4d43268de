/*
 * Loads Turtle text through TRdfFileStruct and checks, with the Triples helper, the rows each
 * statement becomes: subject, a predicate column name, object, and a datatype or language tag.
 * Predicate names join prefix and local name with underscores and add the language tag and the
 * predicates of nested blank nodes, while object IRIs under a declared prefix stay in prefixed
 * form. The tests also check the class types and prefixes gathered, how free layout, literals,
 * collections and relative IRIs come out, and that a syntax error skips one statement with a file,
 * line and column message while reading goes on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Error.h"
#include "RdfTestUtil.h"

namespace lw::test {
namespace {

using ::testing::ElementsAre;

// RdfTest supplies Write, which puts text in a file and returns its path, and Triples, which reads
// a file into rows.
class TurtleLoaderTest : public RdfTest {};

TEST_F(TurtleLoaderTest, CommonLayoutRows) {
    // One subject in every common form: ";" repeats the subject, "," repeats subject and
    // predicate, "a" stands for rdf:type, and [ ] opens a blank node.
    std::string ttl =
        "@prefix ex: <http://ex.org/> .\n"
        "PREFIX foaf: <http://xmlns.com/foaf/0.1/>\n"
        "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
        "# a comment\n"
        "ex:alice ex:name \"Alice\"@en ;\n"
        "    ex:knows ex:bob ;\n"
        "    a foaf:Person ;\n"
        "    a <http://ex.org/Agent> ;\n"
        "    ex:label \"Al\"@en,\n"
        "        \"Alain\"@fr ;\n"
        "    ex:address [\n"
        "        ex:city \"Paris\"\n"
        "    ] ;\n"
        "    ex:age \"42\"^^xsd:integer .\n";
    TRdfFileStruct fs;
    fs.LoadFromFile(Write("alice.ttl", ttl));
    const std::string alice = "http://ex.org/alice";
    EXPECT_THAT(Triples(fs.FileName), ElementsAre(Row{alice, "ex_name_en", "Alice", "en"},
                                                  Row{alice, "ex_knows", "ex:bob", ""},
                                                  Row{alice, "a", "foaf:Person", ""},
                                                  Row{alice, "a", "http://ex.org/Agent", ""},
                                                  Row{alice, "ex_label_en", "Al", "en"},
                                                  Row{alice, "ex_label_fr", "Alain", "fr"},
                                                  Row{alice, "ex_address_ex_city", "Paris", ""},
                                                  Row{alice, "ex_age", "42", "xsd:integer"}));
    // Both "a" objects become class types, in the order they appear.
    EXPECT_THAT(fs.ClassTypes.Items(), ElementsAre("foaf:Person", "http://ex.org/Agent"));
    // PREFIX without a final dot counts like @prefix, so there are three.
    ASSERT_EQ(fs.Prefixes.Count(), 3u);
    EXPECT_EQ(*fs.Prefixes.Find("foaf"), "http://xmlns.com/foaf/0.1/");
}

TEST_F(TurtleLoaderTest, PrefixesAndCommentsOnlyLoadNothing) {
    TRdfFileStruct fs;
    fs.LoadFromFile(Write("empty.ttl", "@prefix ex: <http://ex.org/> .\n# only a comment\nprefix a: <http://a/>\n"));
    // Prefixes and comments alone give an empty table and no triples, yet both prefixes are kept.
    EXPECT_EQ(fs.Table->Count(), 0);
    EXPECT_EQ(fs.File->TripleCount(), 0);
    EXPECT_EQ(fs.Prefixes.Count(), 2u);
}

TEST_F(TurtleLoaderTest, StatementsLaidOutFreely) {
    // Statements cross and share lines: several on one line, a triple-quoted literal over two
    // lines, nested blank nodes, collections, a blank-node subject and a comment after a
    // statement.
    std::string ttl =
        "@base <http://ex.org/base/> .\n"
        "@prefix : <http://ex.org/> .\n"
        "@prefix r: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
        ":a :p 1, 2.5, -3e2, .5, 1.e5, true ; :q <rel> ; r:type :T . :b :p \"\"\"multi\n"
        "line \"quoted\" \\t\"\"\" ;\n"
        "  :n [ :x \"1\" ; :y [ :z 'deep' ] ] ; :after \"kept\" .\n"
        ":c :list ( \"one\" :two ( 3 ) ) ; :empty () .\n"
        "[ :k \"v\" ] :m \"w\" .\n"
        ":d :o [ :in \"x\" ] . # closing line holds a triple\n"
        ":e\\.x :p :loc\\-al .\n"
        "<#frag> :p <../up> .\n";
    // Generated blank-node names count up across the file, so the blank subject appears as
    // _:genid7 after the nodes made before it.
    const std::string rdfNil = "http://www.w3.org/1999/02/22-rdf-syntax-ns#nil";
    const std::string xsd = "http://www.w3.org/2001/XMLSchema#";
    TRdfFileStruct fs;
    fs.LoadFromFile(Write("free.ttl", ttl));
    // Bare numbers are typed by form: a dot gives decimal and an exponent gives double. <rel> and
    // <#frag> resolve against @base, and <../up> climbs out of it. Escaped local names lose their
    // backslashes. Each collection member is its own row, and () is rdf:nil. A predicate under the
    // empty prefix is just its local name.
    EXPECT_THAT(Triples(fs.FileName),
                ElementsAre(Row{"http://ex.org/a", "p", "1", xsd + "integer"},
                            Row{"http://ex.org/a", "p", "2.5", xsd + "decimal"},
                            Row{"http://ex.org/a", "p", "-3e2", xsd + "double"},
                            Row{"http://ex.org/a", "p", ".5", xsd + "decimal"},
                            Row{"http://ex.org/a", "p", "1.e5", xsd + "double"},
                            Row{"http://ex.org/a", "p", "true", xsd + "boolean"},
                            Row{"http://ex.org/a", "q", "http://ex.org/base/rel", ""},
                            Row{"http://ex.org/a", "r_type", ":T", ""},
                            Row{"http://ex.org/b", "p", "multi\nline \"quoted\" \t", ""},
                            Row{"http://ex.org/b", "n_x", "1", ""}, Row{"http://ex.org/b", "n_y_z", "deep", ""},
                            Row{"http://ex.org/b", "after", "kept", ""}, Row{"http://ex.org/c", "list", "one", ""},
                            Row{"http://ex.org/c", "list", ":two", ""}, Row{"http://ex.org/c", "list", "3", xsd + "integer"},
                            Row{"http://ex.org/c", "empty", rdfNil, ""}, Row{"_:genid7", "k", "v", ""},
                            Row{"_:genid7", "m", "w", ""}, Row{"http://ex.org/d", "o_in", "x", ""},
                            Row{"http://ex.org/e.x", "p", ":loc-al", ""},
                            Row{"http://ex.org/base/#frag", "p", "http://ex.org/up", ""}));
    // rdf:type as a prefixed name is a type statement whatever the prefix is called.
    EXPECT_THAT(fs.ClassTypes.Items(), ElementsAre(":T"));
    // The empty prefix is expanded but never listed.
    EXPECT_EQ(fs.Prefixes.Count(), 1u);
}

TEST_F(TurtleLoaderTest, SyntaxErrorIsPassedOverNamingFileLineAndColumn) {
    // Each text holds one bad statement, and nextLoads says whether the good statement appended
    // after it should still come out as the last row.
    const struct {
        const char* text;
        const char* expected;
        bool nextLoads;  // false: the fault hides the statement's end, the next one goes with it
    } cases[] = {
        {"<http://a> <http://b> \"x\" \n<http://c> <http://d> 1 .\n", "line 2, column 1: expected \".\"", true},
        {"<http://a> <http://b> \"open\n", "line 1, column 23: literal without closing quote", false},
        {"@prefix ex <http://a> .\n", "line 1, column 9: expected a prefix name ending in \":\"", true},
        {"{ <a> <b> <c> } => { } .\n", "line 1, column 1: unexpected \"{\"", true},
        {"<http://a> <http://b> ex:c .\n", "line 1, column 23: undeclared prefix \"ex:\"", true},
    };
    for (const auto& [text, expected, nextLoads] : cases) {
        // Reading goes on after the bad statement's end: the statement after it loads.
        std::string path = Write("bad.ttl", std::string(text) + "<http://next> <http://p> \"loaded\" .\n");
        std::vector<TRdfSkippedStatement> skipped;
        Rows rows = Triples(path, &skipped);
        // Each case reports exactly one skip, even when the appended statement is swallowed along
        // with the bad one.
        ASSERT_EQ(skipped.size(), 1u) << text;
        EXPECT_THAT(skipped[0].Message, ::testing::HasSubstr("Cannot parse \"" + path + "\" at " + expected)) << text;
        // Index 2 is the object column, so this holds only when the appended statement was the
        // last one read.
        EXPECT_EQ(!rows.empty() && rows.back()[2] == "loaded", nextLoads) << text;
    }
}

}  // namespace
}  // namespace lw::test
