/*
 * Tests RunRdfCommand, the command-line front end that previews, counts or lists the classes of an
 * RDF file. It writes results to one stream and messages to another. It returns 0 on success, 1
 * when a file cannot be read or parsed, and 2 with a usage text for unusable arguments. Run clears
 * both streams first, so each check sees only the output of its own call. The last test runs the
 * built program through a shell pipe.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>

#include "RdfTestUtil.h"
#include "rdf/N3Reader.h"
#include "rdf/PreviewCommand.h"

namespace lw::test {
namespace {

using ::testing::HasSubstr;

class PreviewCommandTest : public RdfTest {
protected:
    int Run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return RunRdfCommand(args, out_, err_);
    }
    std::ostringstream out_, err_;
};

// There are five statements on two subjects, which gives the counts 5 in S-P-O and 2 in relational
// mode. Ann's name holds a comma and quotes, and the note holds a line break, to exercise CSV
// quoting.
const char* const kTtl =
    "@prefix ex: <http://ex.org/> .\n"
    "ex:a a ex:Person ; ex:name \"Ann, \\\"A\\\"\" ; ex:note \"two\\nlines\" .\n"
    "ex:b a ex:Robot ; ex:name \"Bob\" .\n";

TEST_F(PreviewCommandTest, PreviewWritesCsvInEitherMode) {
    std::string path = Write("p.ttl", kTtl);
    // Without --mode or --class the output is one row per statement. --limit 2 keeps the first
    // two, and rows end in CRLF. Turtle predicates and objects keep their prefix as written ("a",
    // ex:Person, and "ex_name" as the caption). A cell with a comma or a quote is wrapped in
    // quotes with its quotes doubled.
    EXPECT_EQ(Run({"--preview", path, "--limit", "2"}), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "subject,predicate,object\r\n"
              "http://ex.org/a,a,ex:Person\r\n"
              "http://ex.org/a,ex_name,\"Ann, \"\"A\"\"\"\r\n");
    // With --class there is one row per member subject and one column per predicate. The note's
    // line break stays inside its quoted cell as a bare LF.
    EXPECT_EQ(Run({"--preview", path, "--class", "ex:Person"}), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "subject,a,ex_name,ex_note\r\n"
              "http://ex.org/a,ex:Person,\"Ann, \"\"A\"\"\",\"two\nlines\"\r\n");
    EXPECT_EQ(Run({"--preview", path, "--mode", "relational"}), 0) << err_.str();
    // Relational mode without a class covers both subjects. Bob has no note, so his row ends in an
    // empty cell.
    EXPECT_THAT(out_.str(), HasSubstr("http://ex.org/b,ex:Robot,Bob,\r\n"));
}

TEST_F(PreviewCommandTest, ClassesAndCount) {
    std::string path = Write("p.ttl", kTtl);
    EXPECT_EQ(Run({"--classes", path}), 0);
    EXPECT_EQ(out_.str(), "ex:Person\nex:Robot\n");
    EXPECT_EQ(Run({"--count", path}), 0);
    EXPECT_EQ(out_.str(), "5\n");
    // The mode name is matched regardless of letter case ("relational" above, "Relational" here).
    EXPECT_EQ(Run({"--count", path, "--mode", "Relational"}), 0);
    EXPECT_EQ(out_.str(), "2\n");
    EXPECT_EQ(Run({"--count", path, "--class", "ex:Robot"}), 0);
    EXPECT_EQ(out_.str(), "1\n");
}

TEST_F(PreviewCommandTest, ClassesThatDifferOnlyInLetterCaseAreTwoClasses) {
    std::string path = Write("owl.ttl",
                             "@prefix owl: <http://www.w3.org/2002/07/owl#> .\n"
                             "<http://ex.org/p> a owl:DatatypeProperty .\n"
                             "<http://ex.org/q> a owl:DataTypeProperty .\n"
                             "<http://ex.org/r> a owl:DataTypeProperty .\n");
    EXPECT_EQ(Run({"--classes", path}), 0) << err_.str();
    // Class names are compared with case, and they are listed in order of first appearance.
    EXPECT_EQ(out_.str(), "owl:DatatypeProperty\nowl:DataTypeProperty\n");
    EXPECT_EQ(Run({"--count", path, "--class", "owl:DatatypeProperty"}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "1\n");
    EXPECT_EQ(Run({"--count", path, "--class", "owl:DataTypeProperty"}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "2\n");
}

// A cell of several values splits back into them: a value holding the
// separator, a quote or a line break is quoted as in CSV; one value is
// written as it is.
TEST_F(PreviewCommandTest, MultiValuedCellsSplitBackIntoTheirValues) {
    std::string path = Write("m.ttl",
                             "@prefix e: <http://e.org/> .\n"
                             "e:a a e:P ; e:n \"x,1\" , \"y\" ; e:q \"say \\\"hi\\\"\" , \"two\\nlines\" , \"\" .\n"
                             "e:b a e:P ; e:n \"x,1\" ; e:q \"plain\" .\n");
    // Inside a multi-valued cell, "x,1" is quoted because it holds the separator and y is written
    // bare, which gives "x,1",y before CSV quoting. "say "hi"" has its quotes doubled inside
    // quotes, "two\nlines" is quoted, and the empty value leaves nothing after the last comma.
    // Bob's single "x,1" gets only the CSV quoting.
    ASSERT_EQ(Run({"--preview", path, "--class", "e:P"}), 0) << err_.str();
    // The CSV of the preview quotes each cell once more.
    EXPECT_EQ(out_.str(),
              "subject,a,e_n,e_q\r\n"
              "http://e.org/a,e:P,\"\"\"x,1\"\",y\",\"\"\"say \"\"\"\"hi\"\"\"\"\"\",\"\"two\nlines\"\",\"\r\n"
              "http://e.org/b,e:P,\"x,1\",plain\r\n");
}

TEST_F(PreviewCommandTest, NQuadsWritesTheParsedStatements) {
    // The prefix IRI is relative and resolves against --base. The blank node from [ ] is named
    // _:genid1, and its statement is written before the one that refers to it. The tab stays
    // escaped in the N-Quads output.
    std::string path = Write("n.ttl", "@prefix ex: <rel/> .\nex:a ex:p [ ex:q \"x\\ty\"@en ] .\n");
    EXPECT_EQ(Run({"--nquads", path, "--base", "http://ex.org/doc"}), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "_:genid1 <http://ex.org/rel/q> \"x\\ty\"@en .\n"
              "<http://ex.org/rel/a> <http://ex.org/rel/p> _:genid1 .\n");
    // Without --base, relative IRIs resolve against the file's own location.
    EXPECT_EQ(Run({"--nquads", path}), 0);
    // Cutting the file IRI at its last '/' gives the directory IRI that the relative prefix
    // resolves against.
    EXPECT_THAT(out_.str(), HasSubstr("<" + FileIri(path).substr(0, FileIri(path).rfind('/')) + "/rel/a>"));
    // With --nquads a bad statement ends the command with status 1. --preview below instead skips
    // the statement and succeeds.
    EXPECT_EQ(Run({"--nquads", Write("bad.nt", "<http://s> <http://p> .\n")}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("bad.nt\" at line 1, column 23: the object must be"));
    // --base without a value is an argument error.
    EXPECT_EQ(Run({"--nquads", path, "--base"}), 2);
}

TEST_F(PreviewCommandTest, FailuresGiveStatusAndMessage) {
    // A bad line of a dump is named on stderr and passed over: the rows are
    // those an import loads, and the command succeeds.
    std::string bad = Write("bad.nt", "<http://a> <http://b> \"c\" .\n<http://a> <http://b> .\n");
    EXPECT_EQ(Run({"--preview", bad}), 0);
    EXPECT_EQ(out_.str(), "subject,predicate,object\r\nhttp://a,b,c\r\n");
    // Each message is prefixed with "loamwick: ". The skipped statement is named first, then a
    // summary with the number of statements skipped.
    EXPECT_EQ(err_.str(), "loamwick: Cannot parse \"" + bad +
                              "\" at line 2, column 23: the object must be an IRI, a blank node, a literal or a triple term, not \".\""
                              " (statement skipped)\nloamwick: 1 bad statement skipped in \"" + bad + "\"\n");
    // RDF/XML cannot go on after an error.
    std::string badXml = Write("bad.rdf", "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n<oops\n");
    EXPECT_EQ(Run({"--count", badXml}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("Cannot parse \"" + badXml + "\" at line "));
    EXPECT_EQ(Run({"--count", dir_ + "/missing.ttl"}), 1);
    EXPECT_THAT(err_.str(), HasSubstr(dir_ + "/missing.ttl"));
    EXPECT_EQ(Run({"--classes", Write("x.trix", "")}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("x.trix\": Not supported RDF format"));

    // f.ttl is never written, yet every case gives status 2 and not the 1 of a missing file, so
    // arguments are checked before any file is opened. The cases are: no file, an unknown mode, a
    // non-numeric limit, a limit with --count, a mode with --classes, a class in S-P-O mode, and
    // --class without a value.
    const std::vector<std::vector<std::string>> unusable = {
        {"--preview"}, {"--preview", "f.ttl", "--mode", "Tabular"}, {"--preview", "f.ttl", "--limit", "many"},
        {"--count", "f.ttl", "--limit", "3"}, {"--classes", "f.ttl", "--mode", "S-P-O"},
        {"--preview", "f.ttl", "--mode", "S-P-O", "--class", "C"}, {"--preview", "f.ttl", "--class"},
    };
    for (const auto& args : unusable) {
        EXPECT_EQ(Run(args), 2) << args.back();
        EXPECT_THAT(err_.str(), HasSubstr("usage:")) << args.back();
        EXPECT_EQ(out_.str(), "");
    }
}

// The same two people in every format: the commands work alike on each.
TEST_F(PreviewCommandTest, EveryFormatPreviewsTheSamePeople) {
    const std::string foafPerson = "http://xmlns.com/foaf/0.1/Person";
    struct Case {
        const char* file;
        std::string classType, header, alice;
    };
    // Turtle keeps the prefixed class and "prefix_local" captions. The other formats give the full
    // class IRI and local-name captions, and JSON-LD gives the class as "Person". Every file holds
    // seven statements about two people.
    const Case cases[] = {
        {"people.ttl", "foaf:Person", "subject,a,foaf_name,foaf_age,foaf_knows",
         "http://example.org/alice,foaf:Person,Alice,34,ex:bob"},
        {"people.nt", foafPerson, "subject,type,name,age,knows",
         "http://example.org/alice," + foafPerson + ",Alice,34,http://example.org/bob"},
        {"people.nq", foafPerson, "subject,type,name,age,knows",
         "http://example.org/alice," + foafPerson + ",Alice,34,http://example.org/bob"},
        {"people.trig", foafPerson, "subject,type,name,age,knows",
         "http://example.org/alice," + foafPerson + ",Alice,34,http://example.org/bob"},
        {"people.rdf", foafPerson, "subject,type,name,age,knows",
         "http://example.org/alice," + foafPerson + ",Alice,34,http://example.org/bob"},
        {"people.jsonld", "Person", "subject,type,name,age,knows",
         "http://example.org/alice,Person,Alice,34,http://example.org/bob"},
    };
    for (const Case& c : cases) {
        std::string path = Data(c.file);
        EXPECT_EQ(Run({"--classes", path}), 0) << err_.str();
        EXPECT_EQ(out_.str(), c.classType + "\n") << c.file;
        EXPECT_EQ(Run({"--count", path}), 0);
        EXPECT_EQ(out_.str(), "7\n") << c.file;
        EXPECT_EQ(Run({"--count", path, "--class", c.classType}), 0);
        EXPECT_EQ(out_.str(), "2\n") << c.file;
        EXPECT_EQ(Run({"--preview", path, "--class", c.classType, "--limit", "1"}), 0);
        EXPECT_EQ(out_.str(), c.header + "\r\n" + c.alice + "\r\n") << c.file;
    }
}

// Through the built program, once the command line offers the preview.
TEST_F(PreviewCommandTest, ProgramRunsThePreview) {
    std::string path = Write("p.nt", "<http://a> <http://b> \"c\" .\n");
    // popen runs the command through the shell. pclose returns the child's wait status, which is 0
    // on success.
    auto run = [](const std::string& command, std::string& output) {
        std::array<char, 4096> buffer{};
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
        return pclose(pipe);
    };
    std::string help;
    run(std::string(LOAMWICK_BINARY) + " --help 2>&1", help);
    // Only the --help text decides whether the rest runs.
    if (help.find("--preview") == std::string::npos) GTEST_SKIP() << "the program does not offer --preview yet";
    std::string output;
    // The path is single-quoted for the shell.
    EXPECT_EQ(run(std::string(LOAMWICK_BINARY) + " --preview '" + path + "'", output), 0);
    EXPECT_EQ(output, "subject,predicate,object\r\nhttp://a,b,c\r\n");
    std::string failure;
    EXPECT_NE(run(std::string(LOAMWICK_BINARY) + " --count '" + dir_ + "/none.nt' 2>&1", failure), 0);
    EXPECT_THAT(failure, HasSubstr("none.nt"));
}

}  // namespace
}  // namespace lw::test
