#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Error.h"
#include "RdfTestUtil.h"
#include "rdf/jsonld/DocumentLoader.h"
#include "rdf/jsonld/JsonLdProcessor.h"
#include "rdf/JsonLdLoader.h"
#include "rdf/PreviewCommand.h"

#include <filesystem>
#include <sstream>

namespace lw::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class JsonLdLoaderTest : public RdfTest {
protected:
    void SetUp() override {
        RdfTest::SetUp();
        saved_ = jsonld::LoaderSettings();
        jsonld::LoaderSettings() = jsonld::TLoaderSettings();
        jsonld::LoaderSettings().NetworkAllowed = false;
    }
    void TearDown() override {
        jsonld::LoaderSettings() = saved_;
        RdfTest::TearDown();
    }
    std::string LoadError(const std::string& path) {
        try {
            TRdfFileStruct fs;
            fs.LoadFromFile(path);
        } catch (const Error& e) {
            return e.what();
        }
        return "no error";
    }
    jsonld::TLoaderSettings saved_;
};

// The one repair of a JSON text that did not parse.
TEST(JsonRepair, UnwrapsPaddingAndCommentsAndNothingElse) {
    EXPECT_EQ(RepairJsonText("{ [1, 2] }"), "[1, 2]");
    EXPECT_EQ(RepairJsonText("data({\"a\":1})"), "{\"a\":1}");
    EXPECT_EQ(RepairJsonText("# a\n# b\n{\"a\":1}"), "{\"a\":1}");
    EXPECT_EQ(RepairJsonText("garbage {\"a\":1}"), "{\"a\":1}");
    EXPECT_EQ(RepairJsonText("[1]"), "[1]");
}

TEST_F(JsonLdLoaderTest, RowsFollowTheExpandedDocument) {
    std::string json = R"({
  "@context": {"@vocab": "http://schema.org/", "foaf": "http://xmlns.com/foaf/0.1/", "uid": "@id",
               "tags": {"@container": "@list"}, "label": {"@language": "en"}},
  "@graph": [
    {"uid": "http://ex.org/alice", "name": "Alice", "age": 42.50, "@type": "http://ex.org/ns#Person",
     "foaf:nick": ["a", "b"], "tags": ["x", "y"], "label": "Al",
     "knows": {"@id": "http://ex.org/bob", "name": {"@value": "Bob", "@language": "EN"}},
     "born": {"@value": "1990-01-01", "@type": "http://www.w3.org/2001/XMLSchema#date"}},
    {"name": "Anon", "@type": "foaf:Agent.v2", "@type2": "x",
     "data": {"@value": {"b": 1, "a": [true, null]}, "@type": "@json"}},
    {"@id": "http://ex.org/g", "@graph": {"@id": "http://ex.org/carol", "name": "Carol"}}
  ]
})";
    TRdfFileStruct fs;
    fs.LoadFromFile(Write("people.jsonld", json));
    EXPECT_THAT(Triples(fs.FileName),
                ElementsAre(Row{"http://ex.org/alice", "type", "Person", ""},
                            Row{"http://ex.org/alice", "name", "Alice", ""},
                            Row{"http://ex.org/alice", "age", "42.50", "http://www.w3.org/2001/XMLSchema#double"},
                            Row{"http://ex.org/alice", "nick", "a", ""},
                            Row{"http://ex.org/alice", "nick", "b", ""},
                            Row{"http://ex.org/alice", "tags", "x", ""},
                            Row{"http://ex.org/alice", "tags", "y", ""},
                            Row{"http://ex.org/alice", "label_en", "Al", "en"},
                            Row{"http://ex.org/alice", "knows", "http://ex.org/bob", ""},
                            Row{"http://ex.org/alice", "born", "1990-01-01", "http://www.w3.org/2001/XMLSchema#date"},
                            Row{"http://ex.org/bob", "name_en", "Bob", "en"},
                            Row{"_:b0", "type", "Agent", ""}, Row{"_:b0", "name", "Anon", ""},
                            Row{"_:b0", "data", R"({"a":[true,null],"b":1})",
                                "http://www.w3.org/1999/02/22-rdf-syntax-ns#JSON"},
                            Row{"http://ex.org/carol", "name", "Carol", "", "http://ex.org/g"}));
    EXPECT_THAT(fs.ClassTypes.Items(), ElementsAre("Person", "Agent"));
    EXPECT_EQ(*fs.Prefixes.Find("uid"), "@id");
}

TEST_F(JsonLdLoaderTest, PlainJsonKeepsItsKeysAndEveryObjectOfAJsonLinesFile) {
    EXPECT_THAT(Triples(Write("lines.json", "{\"@context\": {\"e\": {}}, \"@id\": \"http://a\", \"p\": \"1\", \"type\": \"http://ex.org/T\"}\n"
                                            "{\"@id\": \"http://b\", \"p\": 2}\n")),
                ElementsAre(Row{"http://a", "p", "1", ""}, Row{"http://a", "type", "T", ""},
                            Row{"http://b", "p", "2", "http://www.w3.org/2001/XMLSchema#integer"}));
    EXPECT_THAT(Triples(Write("line.json", R"([{"@id": "http://a", "p": "1"}, {"@id": "http://b", "p": true}])")),
                ElementsAre(Row{"http://a", "p", "1", ""}, Row{"http://b", "p", "true", "http://www.w3.org/2001/XMLSchema#boolean"}));
}

TEST_F(JsonLdLoaderTest, RelativeContextsResolveAgainstTheFileAndMappedPrefixesReadFolders) {
    Write("ctx.jsonld", R"({"@context": {"@vocab": "http://ex.org/v#"}})");
    ForceDirectories(dir_ + "/mapped");
    Write("mapped/remote.jsonld", R"({"@context": {"n": "http://ex.org/name"}})");
    jsonld::LoaderSettings().IriMap.push_back({"https://contexts.example/", dir_ + "/mapped"});
    EXPECT_THAT(Triples(Write("doc.jsonld", R"({"@context": ["ctx.jsonld", "https://contexts.example/remote.jsonld"],
        "@id": "http://a", "p": "1", "n": "A"})")),
                ElementsAre(Row{"http://a", "p", "1", ""}, Row{"http://a", "name", "A", ""}));
}

TEST_F(JsonLdLoaderTest, NQuadsShowTheStandardStatements) {
    std::string path = Write("n.jsonld", R"({"@context": {"@vocab": "http://ex.org/", "l": {"@container": "@list"}},
        "@id": "http://a", "n": 1.50, "l": ["x"], "plain": {"@value": "v", "@language": "en"}})");
    std::ostringstream out, err;
    EXPECT_EQ(RunRdfCommand({"--nquads", path}, out, err), 0) << err.str();
    EXPECT_EQ(out.str(),
              "<http://a> <http://ex.org/n> \"1.5E0\"^^<http://www.w3.org/2001/XMLSchema#double> .\n"
              "<http://a> <http://ex.org/l> _:b0 .\n"
              "_:b0 <http://www.w3.org/1999/02/22-rdf-syntax-ns#first> \"x\" .\n"
              "_:b0 <http://www.w3.org/1999/02/22-rdf-syntax-ns#rest> <http://www.w3.org/1999/02/22-rdf-syntax-ns#nil> .\n"
              "<http://a> <http://ex.org/plain> \"v\"@en .\n");
}

TEST_F(JsonLdLoaderTest, DownloadedContextsAreCachedAndTheNetworkSwitchIsHonoured) {
    int fetches = 0;
    jsonld::TLoaderSettings settings;
    settings.CacheFolder = dir_ + "/cache";
    settings.Fetch = [&](const std::string& url, const std::string& file, int64_t) {
        ++fetches;
        EXPECT_EQ(url, "https://ex.org/ctx");
        std::ofstream(file) << R"({"@context": {"@vocab": "http://ex.org/v#"}})";
    };
    EXPECT_TRUE(jsonld::TDocumentLoader(settings).Load("https://ex.org/ctx").Document->IsObject());
    EXPECT_TRUE(jsonld::TDocumentLoader(settings).Load("https://ex.org/ctx#frag").Document->IsObject());
    EXPECT_EQ(fetches, 1);
    settings.NetworkAllowed = false;
    EXPECT_TRUE(jsonld::TDocumentLoader(settings).Load("https://ex.org/ctx").Document->IsObject());
    try {
        jsonld::TDocumentLoader(settings).Load("https://ex.org/other");
        FAIL();
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("cannot load \"https://ex.org/other\": network access is off"));
    }
}

// An IRI prefix may hold "=": the split is at the last "=" before an
// existing folder, else at the first "=" (a folder that is not there yet).
TEST_F(JsonLdLoaderTest, IriMappingSplitsBeforeAnExistingFolder) {
    std::filesystem::create_directories(dir_ + "/ctx");
    std::filesystem::create_directories(dir_ + "/a=b");
    const std::pair<std::string, std::pair<std::string, std::string>> cases[] = {
        {"https://x/?v=1=" + dir_ + "/ctx", {"https://x/?v=1", dir_ + "/ctx"}},
        {"https://x/=" + dir_ + "/a=b", {"https://x/", dir_ + "/a=b"}},
        {"https://x/=" + dir_ + "/none=here", {"https://x/", dir_ + "/none=here"}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(jsonld::ParseIriMapping(text), expected) << text;
    EXPECT_THROW(jsonld::ParseIriMapping("no-equals-sign"), Error);
}

TEST_F(JsonLdLoaderTest, StreamingHandsLargeGraphsOverInChunks) {
    std::string json = "{\"@context\": {\"@vocab\": \"http://ex.org/\"}, \"@graph\": [\n";
    const int nodes = 12345;
    for (int i = 0; i < nodes; ++i)
        json += std::string(i ? "," : "") + "{\"@id\": \"http://ex.org/s" + std::to_string(i) + "\", \"@type\": \"C" +
                std::to_string(i % 3) + "\", \"n\": " + std::to_string(i) + "}\n";
    json += "]}";
    std::string path = Write("big.jsonld", json);
    for (int pass = 0; pass < 2; ++pass) {
        TTripleTable table;
        TPrefixList prefixes;
        TClassTypeList classes;
        auto loader = CreateRdfLoader("jsonld");
        loader->FileName = path;
        loader->Prefixes = &prefixes;
        loader->ClassTypes = &classes;
        loader->Table = &table;
        loader->WholeFile = false;
        loader->Open();
        loader->Load();
        int64_t rows = table.Count(), chunks = 1;
        EXPECT_LE(rows, int64_t(TJsonLdLoader::kChunkStatements));
        if (pass == 1) {
            // Restart begins again in the middle of the file.
            loader->LoadNext();
            loader->Restart();
            rows = table.Count();
        }
        while (loader->HasMore()) {
            loader->LoadNext();
            rows += table.Count();
            ++chunks;
        }
        EXPECT_EQ(rows, 2 * nodes);
        EXPECT_EQ(chunks, 3);
        EXPECT_THAT(classes.Items(), ElementsAre("C0", "C1", "C2"));
        EXPECT_EQ(*prefixes.Find("@vocab"), "http://ex.org/");
    }
}

TEST_F(JsonLdLoaderTest, NestingJustUnderTheLimitLoads) {
    std::string json;
    const int levels = 250;
    for (int i = 0; i < levels; ++i) json += "{\"@id\": \"http://ex.org/n" + std::to_string(i) + "\", \"http://p\": ";
    json += "\"end\"" + std::string(levels, '}');
    EXPECT_EQ(Triples(Write("nested.jsonld", json)).size(), size_t(levels));
}

TEST_F(JsonLdLoaderTest, StreamingReportsErrorsWithTheirPlace) {
    std::string path = Write("bad-late.jsonld", "[{\"@id\": \"http://a\", \"http://p\": 1},\n {\"@id\": 5}]");
    TTripleTable table;
    TPrefixList prefixes;
    TClassTypeList classes;
    auto loader = CreateRdfLoader("jsonld");
    loader->FileName = path;
    loader->Prefixes = &prefixes;
    loader->ClassTypes = &classes;
    loader->Table = &table;
    loader->WholeFile = false;
    loader->Open();
    try {
        loader->Load();
        FAIL();
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("invalid @id value in \"" + path + "\" at line 2, column 10"));
    }
}

// Each fault gives an error naming the file and the place (or the IRI).
struct BadCase {
    const char* name;
    std::string text;
    const char* expected;
};

class JsonLdErrorTest : public JsonLdLoaderTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(JsonLdErrorTest, NamesTheFaultAndThePlace) {
    std::string path = Write(std::string(GetParam().name) + ".jsonld", GetParam().text);
    std::string expected = GetParam().expected;
    size_t at = expected.find("FILE");
    if (at != std::string::npos) expected.replace(at, 4, path);
    EXPECT_THAT(LoadError(path), HasSubstr(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, JsonLdErrorTest,
    ::testing::Values(
        BadCase{"deep_nesting_overflows_the_stack", std::string(40000, '[') + std::string(40000, ']'),
                "Cannot parse \"FILE\" at line 1, column 257: arrays and objects are nested deeper than 256 levels"},
        BadCase{"deep_object_nesting_overflows_the_stack",
                [] {
                    std::string s;
                    for (int i = 0; i < 40000; ++i) s += "{\"a\":";
                    return s + "1" + std::string(40000, '}');
                }(),
                "arrays and objects are nested deeper than 256 levels"},
        BadCase{"invalid_utf8_reaches_the_table", "{\"@id\": \"http://a\",\n \"http://p\": \"caf\xC3\x28\"}",
                "Cannot parse \"FILE\" at line 2, column 18: Invalid encoding in string."},
        BadCase{"huge_number_is_not_a_valid_json_file", "{\"@id\": \"http://a\", \"http://p\": 1e400}",
                "Cannot parse \"FILE\" at line 1, column 33: Number too big to be stored in double."},
        BadCase{"object_as_id", "{\n  \"@id\": {\"x\": 1}, \"http://p\": \"A\"}",
                "invalid @id value in \"FILE\" at line 2, column 10"},
        BadCase{"bad_container", "{\"@context\": {\"a\": {\"@container\": \"@bogus\"}}, \"a\": 1}",
                "invalid container mapping (a) in \"FILE\" at line 1, column 20"},
        BadCase{"object_as_value", "{\"http://p\": {\"@value\": {\"x\": 1}}}",
                "invalid value object value in \"FILE\" at line 1, column 25"},
        BadCase{"missing_remote_context", "{\"@context\": \"https://nowhere.example/ctx\", \"a\": 1}",
                "loading remote context failed (cannot load \"https://nowhere.example/ctx\": network access is off"}));

}  // namespace
}  // namespace lw::test
