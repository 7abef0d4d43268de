/*
 * Reads RDF/XML documents through TRdfFileStruct and the Triples helper and checks the rows they
 * give. There is one row per triple in document order, with full predicate IRIs and a datatype or
 * language tag in the fourth column. RdfXml wraps each body in an rdf:RDF root that declares the
 * rdf and foaf namespaces. Malformed XML, and an entity that would expand to gigabytes, stop the
 * load with a ParseError instead of skipping a statement.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Error.h"
#include "RdfTestUtil.h"
#include "rdf/N3Reader.h"

namespace lw::test {
namespace {

using ::testing::ElementsAre;

class XmlLoaderTest : public RdfTest {};

// kFoaf and kRdfType are joined to local names to build the expected predicate and class IRIs.
const std::string kFoaf = "http://xmlns.com/foaf/0.1/";
const std::string kRdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";

// extraNs goes straight into the root start tag after the foaf declaration, so it must begin with
// a space. body goes between the root tags.
std::string RdfXml(const std::string& body, const std::string& extraNs = "") {
    return "<?xml version=\"1.0\"?>\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
           "xmlns:foaf=\"http://xmlns.com/foaf/0.1/\"" +
           extraNs + ">\n" + body + "</rdf:RDF>\n";
}

TEST_F(XmlLoaderTest, CommonLayoutRows) {
    // Dave's node has only an unqualified attribute, so it gets a generated blank subject, and the
    // empty rdf:Description gives no row at all.
    std::string xml = RdfXml(
        "<rdf:Description rdf:about=\"http://ex.org/alice\">\n"
        "  <foaf:name>Alice</foaf:name>\n"
        "  <foaf:knows rdf:resource=\"http://ex.org/bob\"/>\n"
        "  <foaf:nick>a</foaf:nick><foaf:nick>b</foaf:nick>\n"
        "  <rdf:type rdf:resource=\"http://ex.org/Person\"/>\n"
        "</rdf:Description>\n"
        "<foaf:Person rdf:ID=\"carol\"><foaf:name>Carol</foaf:name></foaf:Person>\n"
        "<rdf:Description other=\"http://ex.org/dave\"><foaf:name>Dave</foaf:name></rdf:Description>\n"
        "<rdf:Description/>\n");
    TRdfFileStruct fs;
    // Any extension without a format of its own is read as RDF/XML.
    fs.LoadFromFile(Write("people.txt", xml));
    EXPECT_EQ(fs.Format, TRdfFormat::RdfXml);
    // One row per triple; a typed node element gives its rdf:type row and
    // class; rdf:ID resolves against the file's location; an attribute
    // without a namespace is not a property.
    const std::string carol = FileIri(fs.FileName) + "#carol";
    // Carol's rdf:type row comes before her name because the typed element itself is read before
    // its children.
    EXPECT_THAT(Triples(fs.FileName),
                ElementsAre(Row{"http://ex.org/alice", kFoaf + "name", "Alice", ""},
                            Row{"http://ex.org/alice", kFoaf + "knows", "http://ex.org/bob", ""},
                            Row{"http://ex.org/alice", kFoaf + "nick", "a", ""},
                            Row{"http://ex.org/alice", kFoaf + "nick", "b", ""},
                            Row{"http://ex.org/alice", kRdfType, "http://ex.org/Person", ""},
                            Row{carol, kRdfType, kFoaf + "Person", ""}, Row{carol, kFoaf + "name", "Carol", ""},
                            Row{"_:genid1", kFoaf + "name", "Dave", ""}));
    // Class types gather both rdf:type objects and typed node element names, in order of
    // appearance.
    EXPECT_THAT(fs.ClassTypes.Items(), ElementsAre("http://ex.org/Person", kFoaf + "Person"));
    // Namespace declarations on the root become the file's prefixes.
    EXPECT_EQ(*fs.Prefixes.Find("foaf"), kFoaf);
}

TEST_F(XmlLoaderTest, NestingNodeIdsDatatypesAndLocalNamespaces) {
    // foaf:nick is a namespaced attribute, so unlike Dave's it is a property. parseType Resource
    // makes the value a fresh blank node whose children are its properties. ex is declared only on
    // the element that uses it.
    std::string xml = RdfXml(
        "<rdf:Description rdf:about=\"http://ex.org/alice\" foaf:nick=\"Al\">\n"
        "  <foaf:age rdf:datatype=\"http://www.w3.org/2001/XMLSchema#integer\">42</foaf:age>\n"
        "  <foaf:title xml:lang=\"fr\">Mme</foaf:title>\n"
        "  <foaf:knows><rdf:Description rdf:about=\"http://ex.org/bob\"><foaf:name>Bob</foaf:name>"
        "</rdf:Description></foaf:knows>\n"
        "  <foaf:based_near rdf:parseType=\"Resource\"><ex:city xmlns:ex=\"http://ex.org/ns#\">Paris</ex:city>"
        "</foaf:based_near>\n"
        "  <foaf:account rdf:nodeID=\"acc\"/>\n"
        "</rdf:Description>\n"
        "<rdf:Description rdf:nodeID=\"acc\"><foaf:accountName>al1</foaf:accountName></rdf:Description>\n");
    // A nested node gives the link row before its own rows. rdf:nodeID keeps its name as _:acc, so
    // both elements share one node. The parseType node is the first generated one, _:genid1.
    EXPECT_THAT(Triples(Write("nested.rdf", xml)),
                ElementsAre(Row{"http://ex.org/alice", kFoaf + "nick", "Al", ""},
                            Row{"http://ex.org/alice", kFoaf + "age", "42", "http://www.w3.org/2001/XMLSchema#integer"},
                            Row{"http://ex.org/alice", kFoaf + "title", "Mme", "fr"},
                            Row{"http://ex.org/alice", kFoaf + "knows", "http://ex.org/bob", ""},
                            Row{"http://ex.org/bob", kFoaf + "name", "Bob", ""},
                            Row{"http://ex.org/alice", kFoaf + "based_near", "_:genid1", ""},
                            Row{"_:genid1", "http://ex.org/ns#city", "Paris", ""},
                            Row{"http://ex.org/alice", kFoaf + "account", "_:acc", ""},
                            Row{"_:acc", kFoaf + "accountName", "al1", ""}));
}

TEST_F(XmlLoaderTest, BrokenXmlNamesFileAndLine) {
    std::string path = Write("broken.rdf", RdfXml("<rdf:Description rdf:about=\"x\">\n<foaf:name>A</foaf:nam>\n"));
    try {
        Triples(path);
        // This is reached only if no exception came, so a load that returns rows fails the test.
        FAIL();
    } catch (const ParseError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Cannot parse \"" + path + "\" at line 4"));
    }
}

TEST_F(XmlLoaderTest, EntityExpansionBombIsRefused) {
    // e0 is three characters, and each later entity holds ten references to the one before. So e9
    // stands for 10^9 copies of lol, about three gigabytes.
    std::string entities = "<!ENTITY e0 \"lol\">\n";
    for (int i = 1; i < 10; ++i) {
        std::string ref = "&e" + std::to_string(i - 1) + ";";
        std::string ten;
        for (int k = 0; k < 10; ++k) ten += ref;
        entities += "<!ENTITY e" + std::to_string(i) + " \"" + ten + "\">\n";
    }
    // substr(22) drops the 22-character declaration line that RdfXml adds, so the DOCTYPE sits
    // between a single declaration and the root.
    std::string path = Write("bomb.rdf", "<?xml version=\"1.0\"?>\n<!DOCTYPE rdf:RDF [\n" + entities + "]>\n" +
                                             RdfXml("<rdf:Description rdf:about=\"x\"><foaf:name>&e9;</foaf:name>"
                                                    "</rdf:Description>\n")
                                                 .substr(22));
    // The parser must refuse the expansion and throw rather than build the text.
    EXPECT_THROW(Triples(path), ParseError);
}

}  // namespace
}  // namespace lw::test
