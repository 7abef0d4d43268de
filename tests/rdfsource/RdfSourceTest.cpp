// The RDF reader and source options over fixture files: rows in both data
// modes, the session keys, the old "DataFile" key, the download on session
// load, comparisons and descriptions.
#include <gtest/gtest.h>

#include <filesystem>

#include "ServerFixture.h"
#include "base/Error.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "engine/RunContext.h"
#include "rdf/source/ClassInit.h"
#include "rdf/jsonld/DocumentLoader.h"
#include "rdf/source/RdfSourceOptions.h"
#include "support/TestSupport.h"

namespace lw::test {
namespace {

// The fixture is found under the test source folder given at build time.
const std::string kPeople = std::string(LOAMWICK_SOURCE_TESTS) + "/rdfsource/data/people.ttl";

class RdfSource : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRdfSourceClasses();
        // Both SetUp and TearDown restore command-line mode, so a test that switches to desktop
        // mode does not carry it into the next test.
        TRunContext::SetCommandLine(true);
    }
    void TearDown() override { TRunContext::SetCommandLine(true); }

    // Opens the reader and moves to index 1 only when there are records. It then reads every field
    // of each row until HasNext is false, and closes the reader.
    std::vector<std::vector<std::string>> AllRows(TDataReader& r) {
        std::vector<std::vector<std::string>> rows;
        r.Open();
        if (r.RecordCount() > 0) r.GotoIndex(1);
        for (; r.HasNext(); r.Next()) {
            std::vector<std::string> row;
            for (int i = 0; i < r.FieldCount(); ++i) row.push_back(r.FieldValue(i));
            rows.push_back(row);
        }
        r.Close();
        return rows;
    }
    TempDir dir;
};

TEST_F(RdfSource, ReaderRowsInBothModes) {
    TRdfReader r;
    r.SetFileName(kPeople);
    // In S-P-O mode there is one row per triple: at least 8 rows, with field names.
    r.RdfDataMode = TRdfDataMode::SPO;
    auto spo = AllRows(r);
    EXPECT_EQ(r.RecordCount(), static_cast<int64_t>(spo.size()));
    EXPECT_GE(spo.size(), 8u);
    EXPECT_TRUE(r.HasFieldNames());

    // Relational mode gives one row per subject of the class. The columns are subject, "a", then
    // each predicate with its colon turned into an underscore (foaf:name becomes foaf_name). The
    // fixture has two people, Alice first.
    r.RdfDataMode = TRdfDataMode::Relational;
    r.RdfClassType = "foaf:Person";
    auto rel = AllRows(r);
    std::vector<std::string> names;
    for (int i = 0; i < r.FieldCount(); ++i) names.push_back(r.FieldName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"subject", "a", "foaf_name", "foaf_age"}));
    ASSERT_EQ(rel.size(), 2u);
    EXPECT_EQ(rel[0][2], "Alice");
    // The bad-row file name is the source path without its extension, followed by "_bad.txt".
    EXPECT_EQ(r.BadFileName(), ChangeFileExt(kPeople, "") + "_bad.txt");

    r.Open();
    try {
        // There are only 2 records, so index 5 throws an Error whose text gives both the index and
        // the total. FAIL runs only if nothing is thrown.
        r.GotoIndex(5);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Index out range. Index: 5, Total: 2");
    }
    r.Close();
}

// A session file without "RdfDataMode" gives an empty mode: it reads as
// "Relational" over every subject instead of failing inside the strategy.
TEST_F(RdfSource, ReaderWithoutDataModeReadsRelationalRows) {
    TRdfSourceOptions o;
    o.SetSourceFile(kPeople);
    // An empty mode string maps to Relational. No class type is set, so every subject is read.
    o.RdfDataMode = "";
    EXPECT_EQ(o.DataMode(), TRdfDataMode::Relational);
    TRdfReader r;
    r.SetFileName(kPeople);
    r.RdfDataMode = o.DataMode();
    auto rows = AllRows(r);
    ASSERT_GE(r.FieldCount(), 2);
    EXPECT_EQ(r.FieldName(0), "subject");
    EXPECT_EQ(r.RecordCount(), static_cast<int64_t>(rows.size()));
    EXPECT_GE(rows.size(), 2u);
}

TEST_F(RdfSource, OptionsWriteTheirKeysAndReadOldOnes) {
    std::string file = dir.File("s.rif");
    TRdfSourceOptions o;
    o.SetSourceFile(kPeople);
    o.RdfDataMode = "S-P-O";
    {
        TIniFile ini(file);
        o.SaveToFile(ini, "Load");
    }
    // Every key is written in a fixed order, empty ones included. MultiValues defaults to Join.
    EXPECT_EQ(ReadBytes(file), "[Load]\nColumns=\nSelectedColumnNames=\nMapColumns=0\nSourceFile=" + kPeople +
                                   "\nSourceUrl=\nRdfDataMode=S-P-O\nRdfClassType=\nMultiValues=Join\n");
    // With no class type, both names come from the file's base name, "people".
    EXPECT_EQ(o.ItemName, "people");
    EXPECT_EQ(o.OfferedTableName, "people");

    // The old DataFile key fills SourceFile. With a class type set, the offered table name comes
    // from the type, with its colon made an underscore: foaf:Person gives foaf_Person.
    WriteBytes(file, "[Load]\nDataFile=" + kPeople + "\nRdfDataMode=Relational\nRdfClassType=foaf:Person\n");
    TRdfSourceOptions old;
    old.LoadFromFile(TIniFile(file), "Load");
    EXPECT_EQ(old.SourceFile, kPeople);
    EXPECT_EQ(old.OfferedTableName, "foaf_Person");
    EXPECT_EQ(old.SourceDesc(), kPeople + " DataMode: Relational ClassType: foaf:Person");
    old.LoadSample();
    EXPECT_EQ(old.SampleRows.size(), 2u);
    // GetParam still answers when asked by the old key name.
    EXPECT_EQ(old.GetParam("DataFile"), kPeople);
    old.SetRdfClassType("http://example.org/Person");
    EXPECT_EQ(old.OfferedTableName, "Person");
}

// The JSON-LD keys are written only when set, read back, refused when
// misspelt, and put into force for the import by ConfigReader.
TEST_F(RdfSource, JsonLdDirectionKeysReachTheReader) {
    // The loader settings are process-wide. They are copied here and restored at the end, so later
    // tests see the old values.
    const jsonld::TLoaderSettings saved = jsonld::LoaderSettings();
    std::string file = dir.File("j.rif");
    WriteBytes(file, "[Load]\nSourceFile=" + kPeople +
                         "\nRdfDataMode=S-P-O\nJsonLdRdfDirection=compound-literal\nJsonLdGeneralizedRdf=1\n");
    TRdfSourceOptions o;
    o.LoadFromFile(TIniFile(file), "Load");
    EXPECT_EQ(o.JsonLdRdfDirection, "compound-literal");
    EXPECT_EQ(o.JsonLdGeneralizedRdf, true);
    o.CreateReader();
    // Called after CreateReader. It is this call that puts the two loaded keys into the global
    // loader settings.
    o.ConfigReader();
    EXPECT_EQ(jsonld::LoaderSettings().RdfDirection, "compound-literal");
    EXPECT_TRUE(jsonld::LoaderSettings().GeneralizedRdf);
    {
        TIniFile ini(dir.File("j2.rif"));
        o.SaveToFile(ini, "Load");
    }
    EXPECT_NE(ReadBytes(dir.File("j2.rif")).find("JsonLdRdfDirection=compound-literal\nJsonLdGeneralizedRdf=1\n"),
              std::string::npos);

    // A value outside the two allowed directions is refused at load time. The Error names the
    // value, the key, the section and the allowed values.
    WriteBytes(file, "[Load]\nSourceFile=" + kPeople + "\nJsonLdRdfDirection=i18n\n");
    try {
        o.LoadFromFile(TIniFile(file), "Load");
        ADD_FAILURE() << "a misspelt direction was accepted";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "The value \"i18n\" of JsonLdRdfDirection in [Load] is not i18n-datatype or compound-literal.");
    }
    jsonld::LoaderSettings() = saved;
}

TEST_F(RdfSource, EqualityFollowsTheDataMode) {
    TRdfSourceOptions a, b;
    a.SetSourceFile(kPeople);
    b.SetSourceFile(kPeople);
    a.RdfDataMode = b.RdfDataMode = "S-P-O";
    a.RdfClassType = "A";
    b.RdfClassType = "B";
    // In S-P-O mode the class type is left out of the comparison. In Relational mode it counts.
    EXPECT_TRUE(a.IsEqual(b));
    a.RdfDataMode = b.RdfDataMode = "Relational";
    EXPECT_FALSE(a.IsEqual(b));
    b.RdfClassType = "A";
    EXPECT_TRUE(a.IsEqual(b));
    b.SetSourceFile("/elsewhere.ttl");
    EXPECT_FALSE(a.IsEqual(b));
    // Once both have the same SourceUrl, they compare equal even though their SourceFile values
    // differ.
    a.SourceUrl = b.SourceUrl = "http://x/y.ttl";
    EXPECT_TRUE(a.IsEqual(b));
}

TEST_F(RdfSource, SessionLoadDownloadsTheSourceFile) {
    std::filesystem::create_directories(dir.File("www"));
    WriteBytes(dir.File("www/people.ttl"), ReadBytes(kPeople));
    // The server serves the "www" folder. The test asks for people.ttl under the "/files/" path.
    FixtureServer server(dir.File("www"));
    std::string local = dir.File("local.ttl");
    std::string file = dir.File("s.rif");
    TMemoryLogAppender cmdline;
    ScopedAppender attach(TLog::GetLogger("cmdline"), cmdline);

    // With SourceUrl set, loading the session in command-line mode downloads into SourceFile.
    // Start, From, To and End lines are logged to "cmdline".
    WriteBytes(file, "[Load]\nSourceFile=" + local + "\nSourceUrl=" + server.Url("/files/people.ttl") + "\n");
    TRdfSourceOptions o;
    o.LoadFromFile(TIniFile(file), "Load");
    EXPECT_EQ(ReadBytes(local), ReadBytes(kPeople));
    std::string log = cmdline.GetText();
    EXPECT_NE(log.find("Start download"), std::string::npos);
    EXPECT_NE(log.find("From " + server.Url("/files/people.ttl")), std::string::npos);
    EXPECT_NE(log.find("To " + local), std::string::npos);
    EXPECT_NE(log.find("End download"), std::string::npos);

    // The desktop program downloads only when the file is missing.
    TRunContext::SetCommandLine(false);
    // The local file exists, with other content. In desktop mode it is kept and not downloaded
    // again.
    WriteBytes(local, "kept");
    o.LoadFromFile(TIniFile(file), "Load");
    EXPECT_EQ(ReadBytes(local), "kept");

    // The server has no none.ttl, so loading throws an Error starting with "Download exception: ",
    // and no local file is left behind.
    WriteBytes(file, "[Load]\nSourceFile=" + dir.File("gone.ttl") + "\nSourceUrl=" + server.Url("/files/none.ttl") + "\n");
    try {
        o.LoadFromFile(TIniFile(file), "Load");
        FAIL();
    } catch (const Error& e) {
        // rfind with position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(std::string(e.what()).rfind("Download exception: ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(FileExists(dir.File("gone.ttl")));
}

}  // namespace
}  // namespace lw::test
