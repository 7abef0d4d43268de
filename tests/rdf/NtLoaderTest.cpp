/*
 * Tests loading N-Triples and N-Quads through TRdfFileStruct and the rows Triples reads back. Each
 * row holds subject, predicate, object and then the language tag or datatype IRI, with a graph for
 * quads. N-Triples predicates are shortened to their local name, and N-Quads keep the full IRI.
 * The tests also cover folding of blank nodes into the subjects that refer to them, escape
 * decoding and encoding detection. A line that fails to parse is skipped with a message giving
 * file, line and column, and unsupported or missing files are rejected.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Error.h"
#include "rdf/StatementLoader.h"
#include "text/Encoding.h"
#include "RdfTestUtil.h"

namespace lw::test {
namespace {

using ::testing::ElementsAre;

class NtLoaderTest : public RdfTest {};

// This is the fourth column of a typed literal's row.
const char* const kXsdInt = "http://www.w3.org/2001/XMLSchema#integer";

TEST_F(NtLoaderTest, CommonLayoutRows) {
    // The comment line, the "# trailing note" after a final dot and the empty last line yield no
    // rows.
    std::string nt =
        "# people\n"
        "<http://ex.org/alice> <http://ex.org/ns#age> \"42\"^^<http://www.w3.org/2001/XMLSchema#integer> .\n"
        "<http://ex.org/alice> <http://www.w3.org/2000/01/rdf-schema#label> \"Alice\"@en .\n"
        "<http://ex.org/alice> <http://ex.org/ns#mail> \"alice@example.com\" .\n"
        "<http://ex.org/alice> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://ex.org/Person> .\n"
        "<http://ex.org/bob> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://ex.org/Person> .\n"
        "<http://ex.org/bob> <http://ex.org/ns#page> <http://ex.org/p#top> . # trailing note\n"
        "\n";
    TRdfFileStruct fs;
    fs.LoadFromFile(Write("people.nt", nt));
    EXPECT_EQ(fs.Format, "ntriples");
    // A language-tagged literal appends "_" plus its tag to the predicate ("label_en") and puts
    // the tag in the fourth column. IRI objects stay in full.
    EXPECT_THAT(Triples(fs.FileName),
                ElementsAre(Row{"http://ex.org/alice", "age", "42", kXsdInt},
                            Row{"http://ex.org/alice", "label_en", "Alice", "en"},
                            Row{"http://ex.org/alice", "mail", "alice@example.com", ""},
                            Row{"http://ex.org/alice", "type", "http://ex.org/Person", ""},
                            Row{"http://ex.org/bob", "type", "http://ex.org/Person", ""},
                            Row{"http://ex.org/bob", "page", "http://ex.org/p#top", ""}));
    // Two subjects share the type, and it is listed once.
    EXPECT_THAT(fs.ClassTypes.Items(), ElementsAre("http://ex.org/Person"));
}

// A blank node referred to once folds into the referring subject as
// "outer_inner" predicates, wherever its statements stand in the file.
TEST_F(NtLoaderTest, BlankNodeStatementsFoldInAnyOrderAndNoneIsLost) {
    // _:b1 is referred to once, so its statements fold into "address_city", and _:b2 folds one
    // level further into "address_geo_lat". _:c is defined before its reference and still folds
    // into "knows_name". _:b9 is never referred to and stays a subject of its own. _:b10 has no
    // statements and remains a plain value. _:x and _:y refer to each other, so neither folds. _:t
    // is not referred to and keeps its type row.
    std::string nt =
        "_:c <http://ex.org/name> \"Carol\" .\n"
        "<http://ex.org/s> <http://ex.org/address> _:b1 .\n"
        "_:b1 <http://ex.org/city> \"Paris\" .\n"
        "_:b1 <http://ex.org/geo> _:b2 .\n"
        "_:b2 <http://ex.org/lat> \"48.8\" .\n"
        "<http://ex.org/s> <http://ex.org/knows> _:c .\n"
        "_:b9 <http://ex.org/orphan> \"kept\" .\n"
        "_:b9 <http://ex.org/link> _:b10 .\n"
        "_:x <http://ex.org/p> _:y .\n"
        "_:y <http://ex.org/p> _:x .\n"
        "_:t <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://ex.org/Thing> .\n";
    TRdfFileStruct fs;
    fs.LoadFromFile(Write("blank.nt", nt));
    EXPECT_THAT(Triples(fs.FileName), ElementsAre(Row{"http://ex.org/s", "address_city", "Paris", ""},
                                                  Row{"http://ex.org/s", "address_geo_lat", "48.8", ""},
                                                  Row{"http://ex.org/s", "knows_name", "Carol", ""},
                                                  Row{"_:b9", "orphan", "kept", ""},
                                                  Row{"_:b9", "link", "_:b10", ""},
                                                  Row{"_:x", "p", "_:y", ""},
                                                  Row{"_:y", "p", "_:x", ""},
                                                  Row{"_:t", "type", "http://ex.org/Thing", ""}));
    EXPECT_THAT(fs.ClassTypes.Items(), ElementsAre("http://ex.org/Thing"));
}

TEST_F(NtLoaderTest, EscapesAreDecodedAndQuotedMarkersStayInTheValue) {
    std::string nt =
        "<http://ex.org/s> <http://ex.org/p> \"say \\\"hi\\\"\\n\\u00e9\\U0001F600\" .\n"
        "<http://ex.org/s> <http://ex.org/q> \"a@b and x^^y\" .\n"
        "<http://ex.org/s\\u0041> <http://ex.org/r> \"<b>bold</b>\" .\n"
        "<http://ex.org/s>\t<http://ex.org/t>\t\"it's\"@en-US\t.\n";
    // "@" and "^^" inside the quotes belong to the value and are not taken as a tag or datatype. A
    // tag with a region gives the suffix "_en-US".
    EXPECT_THAT(Triples(Write("esc.nt", nt)),
                ElementsAre(Row{"http://ex.org/s", "p", "say \"hi\"\n\xC3\xA9\xF0\x9F\x98\x80", ""},
                            Row{"http://ex.org/s", "q", "a@b and x^^y", ""},
                            Row{"http://ex.org/sA", "r", "<b>bold</b>", ""},
                            Row{"http://ex.org/s", "t_en-US", "it's", "en-US"}));
}

TEST_F(NtLoaderTest, NQuadsKeepFullPredicatesAndGraphs) {
    std::string nq =
        "<http://ex.org/s> <http://ex.org/ns#knows> <http://ex.org/o> <http://ex.org/g1> .\n"
        "<http://ex.org/s> <http://ex.org/ns#age> \"7\"^^<http://www.w3.org/2001/XMLSchema#integer> "
        "<http://ex.org/g2> .\n"
        "<http://ex.org/s> <http://ex.org/ns#label> \"x\"@en <http://ex.org/g1> .\n"
        "_:b1 <http://ex.org/ns#p> \"no graph\" .\n"
        "<http://ex.org/s> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://ex.org/C> _:g .\n";
    TRdfFileStruct fs;
    fs.LoadFromFile(Write("q.nq", nq));
    // Unlike N-Triples, the predicate stays the full IRI and a tagged literal gets no suffix. A
    // statement without a graph gives a four-cell row, and a blank-node graph stays "_:g".
    EXPECT_THAT(Triples(fs.FileName),
                ElementsAre(Row{"http://ex.org/s", "http://ex.org/ns#knows", "http://ex.org/o", "", "http://ex.org/g1"},
                            Row{"http://ex.org/s", "http://ex.org/ns#age", "7", kXsdInt, "http://ex.org/g2"},
                            Row{"http://ex.org/s", "http://ex.org/ns#label", "x", "en", "http://ex.org/g1"},
                            Row{"_:b1", "http://ex.org/ns#p", "no graph", ""},
                            Row{"http://ex.org/s", "http://www.w3.org/1999/02/22-rdf-syntax-ns#type",
                                "http://ex.org/C", "", "_:g"}));
    EXPECT_THAT(fs.ClassTypes.Items(), ElementsAre("http://ex.org/C"));
    // Quads add a graph_name column in S-P-O mode.
    fs.SetDataMode("S-P-O");
    EXPECT_THAT(fs.Columns, ElementsAre("subject", "predicate", "object", "graph_name"));
}

TEST_F(NtLoaderTest, NQuadsWithoutByteOrderMarkReadUtf8AndFallBackToAnsi) {
    // The second literal holds a byte that is not valid UTF-8. It is read as ANSI and comes back
    // re-encoded as two UTF-8 bytes. The first line's valid sequence is kept unchanged, so the
    // fallback does not re-read the whole file.
    std::string nq = "<http://ex.org/s> <http://ex.org/p> \"caf\xC3\xA9\" .\n"
                     "<http://ex.org/s> <http://ex.org/p> \"na\xEFve\" .\n";
    Rows rows = Triples(Write("enc.nq", nq));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][2], "caf\xC3\xA9");
    EXPECT_EQ(rows[1][2], "na\xC3\xAFve");

    // A byte-order mark names the encoding.
    std::string utf8 = "<http://ex.org/s> <http://ex.org/p> \"caf\xC3\xA9\" .\r\n";
    // UTF-16 little- and big-endian, each behind its byte-order mark, with CRLF line ends. Two
    // copies of the line are written so that the second row is checked as well.
    for (const std::string& encoding : {kEncUnicode, kEncUnicodeBE}) {
        Rows decoded = Triples(Write("utf16.nq", BomFor(encoding) + EncodeText(utf8 + utf8, encoding)));
        ASSERT_EQ(decoded.size(), 2u) << encoding;
        EXPECT_EQ(decoded[1][2], "caf\xC3\xA9") << encoding;
    }
}

TEST_F(NtLoaderTest, MalformedLineIsPassedOverNamingFileLineAndColumn) {
    const std::pair<const char*, const char*> cases[] = {
        {"<http://ex.org/s> <http://ex.org/p> \"open .\n", "line 2, column 37: literal without closing quote"},
        {"<http://ex.org/s> \"p\" \"o\" .\n", "line 2, column 19: the predicate must be an IRI"},
        {"<http://ex.org/s> <http://ex.org/p> <http://ex.org/o>\n", "line 2, column 54: statement without final"},
        {"\xFF<http://ex.org/s> <http://ex.org/p> <http://ex.org/o> .\n", "line 2, column 1: invalid UTF-8 (byte 0xFF)"},
    };
    for (const auto& [line, expected] : cases) {
        // The bad line is passed over with the parser's message; the lines
        // around it load.
        std::string path = Write("bad.nt", std::string("<http://ex.org/a> <http://ex.org/b> \"ok\" .\n") + line +
                                               "<http://ex.org/c> <http://ex.org/d> \"after\" .\n");
        std::vector<TRdfSkippedStatement> skipped;
        Rows rows = Triples(path, &skipped);
        ASSERT_EQ(skipped.size(), 1u) << line;
        EXPECT_THAT(skipped[0].Message, ::testing::HasSubstr("Cannot parse \"" + path + "\" at " + expected));
        EXPECT_EQ(skipped[0].Line, 2);
        // Text is the bad line without its line break.
        EXPECT_EQ(skipped[0].Text + "\n", line);
        ASSERT_EQ(rows.size(), 2u) << line;
        // The statement after the bad line still loads.
        EXPECT_EQ(rows[1][2], "after");
    }
}

TEST_F(NtLoaderTest, UnsupportedFormatsAndMissingFiles) {
    TRdfFileStruct fs;
    try {
        // The empty .trix file is rejected with this exact message.
        fs.LoadFromFile(Write("data.trix", ""));
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Not supported RDF format");
    }
    TRdfFileStruct missing;
    // A path that does not exist throws IoError instead of a parse error.
    EXPECT_THROW(missing.LoadFromFile(dir_ + "/none.nt"), IoError);
}

}  // namespace
}  // namespace lw::test
