// Runs the W3C JSON-LD toRdf suite (tests/conformance/data/json-ld-api)
// through the JSON-LD processor: documents under the suite's base IRI are
// read from the suite folder, never from the network. Skipped with a
// message when the suite is absent. JSONLD_SUITE_ONLY=<test id suffix>
// runs one entry and prints its outcome.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "JsonLdSuite.h"

namespace lw::jsonld::suite {
namespace {

// The suites kept in tests/conformance/data, or the copy LOAMWICK_CONFORMANCE_DIR names.
std::string SuiteFolder() {
    const char* given = std::getenv("LOAMWICK_CONFORMANCE_DIR");
    std::string folder = std::string(given && *given ? given : LOAMWICK_CONFORMANCE_DIR) +
                         "/json-ld-api/tests";
    return std::filesystem::exists(folder + "/toRdf-manifest.jsonld") ? folder : std::string();
}

// Entries this processor does not pass, with the reason.
const std::map<std::string, std::string> kKnownExceptions = {};

void RunSuite(bool streamed) {
    std::string folder = SuiteFolder();
    if (folder.empty()) FAIL() << "the JSON-LD suite (tests/conformance/data/json-ld-api) is not here";
    Json manifest = ParseJsonFile(folder + "/toRdf-manifest.jsonld", "toRdf-manifest.jsonld");
    std::string baseIri = manifest.Find("baseIri")->Text();
    const char* only = std::getenv("JSONLD_SUITE_ONLY");
    int passed = 0, failed = 0, skipped = 0, excepted = 0;
    std::string failures;
    for (const Json& entry : manifest.Find("sequence")->Items()) {
        std::string id = entry.Find("@id")->Text();
        if (only && id.find(only) == std::string::npos) continue;
        TSuiteResult r = RunToRdfTest(entry, folder, baseIri, streamed);
        if (only) std::cout << id << ": " << int(r.outcome) << "\n" << r.detail << "\n";
        switch (r.outcome) {
            case TSuiteResult::Outcome::Pass: ++passed; break;
            case TSuiteResult::Outcome::Skip: ++skipped; break;
            case TSuiteResult::Outcome::Fail:
                if (kKnownExceptions.count(id)) {
                    ++excepted;
                } else {
                    ++failed;
                    failures += id + " " + entry.Find("name")->Text() + ": " + r.detail.substr(0, 600) + "\n";
                }
        }
    }
    std::cout << (streamed ? "toRdf suite read node by node: " : "toRdf suite: ") << passed << " passed, " << failed << " failed, " << excepted
              << " listed exceptions, " << skipped << " for JSON-LD 1.0 only\n";
    EXPECT_EQ(failed, 0) << failures;
}

TEST(JsonLdToRdfSuite, EveryEntryPassesExceptTheListedOnes) { RunSuite(false); }

// Reading node by node must give the same graphs (a subject described in
// two top-level nodes gives the same statements twice, which a graph
// does not count).
TEST(JsonLdToRdfSuite, ReadingNodeByNodeGivesTheSameGraphs) { RunSuite(true); }

}  // namespace
}  // namespace lw::jsonld::suite
