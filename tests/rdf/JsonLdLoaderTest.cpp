#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Error.h"
#include "RdfTestUtil.h"
#include "text/JsonNodeCache.h"

namespace lw::test {
namespace {

using ::testing::ElementsAre;

class JsonLdLoaderTest : public RdfTest {
protected:
    void SetUp() override {
        RdfTest::SetUp();
        TJsonNodeCache::Clear();
    }
};

TEST_F(JsonLdLoaderTest, WalkRows) {
    std::string json = R"({
  "@context": {"foaf": "http://xmlns.com/foaf/0.1/", "uid": "@id"},
  "@graph": [
    {"uid": "http://ex.org/alice", "name": "Alice", "age": 42.50, "@type": "http://ex.org/ns#Person",
     "nick": ["a", "b", "c"],
     "knows": {"@id": "http://ex.org/bob", "name": "Bob", "@language": "en"}},
    {"name": "Anon", "@type": "foaf:Agent.v2", "@type2": "x"},
    {"name": "Anon2", "type": "http://ex.org/Person"}
  ]
})";
    TRdfFileStruct fs;
    fs.LoadFromFile(Write("people.jsonld", json));
    EXPECT_THAT(Triples(fs.FileName),
                ElementsAre(Row{"http://ex.org/alice", "name", "Alice", ""},
                            Row{"http://ex.org/alice", "age", "42.50", ""},
                            Row{"http://ex.org/alice", "type", "Person", ""},
                            Row{"http://ex.org/alice", "nick", "a", ""},
                            Row{"http://ex.org/alice", "nick", "b", ""},
                            Row{"http://ex.org/alice", "nick", "c", ""},
                            Row{"http://ex.org/bob", "name", "Bob", ""},
                            Row{"http://ex.org/alice", "knows", "http://ex.org/bob", ""},
                            Row{"_:b1", "name", "Anon", ""}, Row{"_:b1", "type", "Agent", ""},
                            Row{"_:b2", "name", "Anon2", ""}, Row{"_:b2", "type", "Person", ""}));
    EXPECT_THAT(fs.ClassTypes.Items(), ElementsAre("Person", "Agent"));
    EXPECT_EQ(*fs.Prefixes.Find("uid"), "@id");
}

TEST_F(JsonLdLoaderTest, ObjectsOrArraysWhereANameIsExpectedAreNotAValue) {
    std::string path = Write("bad.json", R"({"@id": {"x": 1}, "name": "A"})");
    TRdfFileStruct fs;
    try {
        fs.LoadFromFile(path);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Not a value");
    }
}

TEST_F(JsonLdLoaderTest, ObjectPerLineFileGivesItsFirstObject) {
    EXPECT_THAT(Triples(Write("lines.json", "{\"@id\": \"http://a\", \"p\": \"1\"}\n{\"@id\": \"http://b\", \"p\": \"2\"}\n")),
                ElementsAre(Row{"http://a", "p", "1", ""}));
}

TEST_F(JsonLdLoaderTest, OneLineArrayLoads) {
    EXPECT_THAT(Triples(Write("line.json", R"([{"@id": "http://a", "p": "1"}, {"@id": "http://b", "p": "2"}])")),
                ElementsAre(Row{"http://a", "p", "1", ""}, Row{"http://b", "p", "2", ""}));
}

}  // namespace
}  // namespace lw::test
