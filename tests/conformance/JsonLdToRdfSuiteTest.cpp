// Runs the W3C JSON-LD toRdf suite (tests/conformance/data/json-ld-api)
// through the JSON-LD processor: documents under the suite's base IRI are
// read from the suite folder, never from the network. Skipped with a
// message when the suite is absent. JSONLD_SUITE_ONLY=<test id suffix>
// runs one entry and prints its outcome.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "JsonLdSuite.h"
#include "rdf/ClassInit.h"
#include "rdf/PreviewCommand.h"
#include "rdf/jsonld/DocumentLoader.h"
#include "rdf/jsonld/Switches.h"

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

// The entries that need --rdf-direction or --generalized-rdf, run as the
// command line runs them: "loamwick --nquads FILE --base IRI" with the
// switches, the suite's folder mapped in place of its base IRI.
TEST(JsonLdToRdfSuite, EntriesWithDirectionOrGeneralizedRdfRunFromTheCommandLine) {
    std::string folder = SuiteFolder();
    if (folder.empty()) FAIL() << "the JSON-LD suite (tests/conformance/data/json-ld-api) is not here";
    RegisterRdfClasses();
    Json manifest = ParseJsonFile(folder + "/toRdf-manifest.jsonld", "toRdf-manifest.jsonld");
    std::string baseIri = manifest.Find("baseIri")->Text();
    const TLoaderSettings saved = LoaderSettings();
    int run = 0;
    for (const Json& entry : manifest.Find("sequence")->Items()) {
        const Json* option = entry.Find("option");
        const Json* expect = entry.Find("expect");
        if (!option || !expect) continue;
        const Json* direction = option->Find("rdfDirection");
        const Json* generalized = option->Find("produceGeneralizedRdf");
        if (!direction && !generalized) continue;
        const Json* spec = option->Find("specVersion");
        if ((spec && spec->Text() == "json-ld-1.0") || option->Find("expandContext") || option->Find("processingMode"))
            continue;
        const std::string input = entry.Find("input")->Text();
        std::vector<std::string> args = {"--nquads", folder + "/" + input, "--base", baseIri + input,
                                         "--offline", "--map-iri", baseIri + "=" + folder};
        if (const Json* base = option->Find("base")) args[3] = base->Text();
        if (direction) args.insert(args.end(), {"--rdf-direction", direction->Text()});
        if (generalized && generalized->Bool()) args.push_back("--generalized-rdf");
        LoaderSettings() = saved;
        ASSERT_EQ(TakeJsonLdSwitches(args), "");
        std::ostringstream out, err;
        const std::string id = entry.Find("@id")->Text();
        EXPECT_EQ(RunRdfCommand(args, out, err), 0) << id << ": " << err.str();
        std::ifstream f(folder + "/" + expect->Text());
        std::stringstream want;
        want << f.rdbuf();
        EXPECT_TRUE(Isomorphic(ParseNQuads(out.str()), ParseNQuads(want.str())))
            << id << ": got\n" << out.str() << "expected\n" << want.str();
        ++run;
    }
    LoaderSettings() = saved;
    std::cout << "toRdf entries with --rdf-direction or --generalized-rdf from the command line: " << run << "\n";
    EXPECT_GT(run, 0);
}

}  // namespace
}  // namespace lw::jsonld::suite
