// End-to-end import speed: RDF files into a SQLite file through the command
// line's session runner, next to loading the equivalent CSV with the sqlite3
// shell's ".import" in the same run. Reports rows per second and the peak
// memory of each run (each runs in its own process).
//
//   dbwrite_bench [--triples N] [--subjects M] [--dir FOLDER] [--keep] [--program PATH]
//
// With --program the built loamwick executable runs the sessions; without
// it the same session runner runs in a child process of this driver.
// "S-P-O": N triples (default 1,000,000) as N-Triples, one row per triple.
// "Relational": M subjects (default 100,000) x 10 predicates as Turtle, one
// row per subject.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Log.h"
#include "main/CmdLineProcessor.h"

namespace {

namespace fs = std::filesystem;
// Each subject gets this many predicates in both shapes, so N S-P-O triples cover N/10 subjects
// rounded up, and each relational row has ten value columns.
constexpr int kPredicates = 10;

// Result of one child run; status stays -1 unless the child exited normally.
struct Measure {
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

// Runs the function in a child process; wall time and the child's peak RSS.
template <class F>
Measure InChild(F&& f) {
    // The clock starts before fork, so the wall time includes creating the process and waiting for
    // it.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    // In the child, f's return value becomes the exit status, and WEXITSTATUS sees only its low 8
    // bits.
    if (pid == 0) ::_exit(f());
    int st = 0;
    struct rusage usage {};
    ::wait4(pid, &st, 0, &usage);
    Measure m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // On Linux ru_maxrss is in kilobytes; Report divides by 1024 to print MB.
    m.peakKb = usage.ru_maxrss;
    // A child killed by a signal gets status -1, which Report marks as FAILED.
    m.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return m;
}

// std::system runs the command through the shell; the result is its exit code, or -1 when the
// shell did not exit normally.
int Shell(const std::string& command) {
    int st = std::system(command.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

void WriteSpo(const std::string& dir, long triples) {
    std::ofstream nt(dir + "/spo.nt");
    std::ofstream csv(dir + "/spo.csv");
    // Rounds up: 25 triples give 3 subjects, and the inner check stops at 25, so the last subject
    // gets only p0 to p4.
    long subjects = (triples + kPredicates - 1) / kPredicates;
    long written = 0;
    for (long s = 0; s < subjects && written < triples; ++s)
        for (int p = 0; p < kPredicates && written < triples; ++p, ++written) {
            nt << "<http://example.org/s/" << s << "> <http://example.org/p/p" << p << "> \"value " << s << "-" << p
               << "\" .\n";
            // The CSV line carries the same subject, predicate and object as the N-Triples line,
            // so both loads insert the same number of rows.
            csv << "http://example.org/s/" << s << ",p" << p << ",value " << s << "-" << p << "\n";
        }
}

void WriteRelational(const std::string& dir, long subjects) {
    std::ofstream ttl(dir + "/rel.ttl");
    std::ofstream csv(dir + "/rel.csv");
    // Each subject becomes one Turtle statement: its type, then ten predicate-object pairs joined
    // by ';' and closed with '.'.
    ttl << "@prefix ex: <http://example.org/> .\n";
    for (long s = 0; s < subjects; ++s) {
        ttl << "ex:s" << s << " a ex:Thing";
        // The CSV row holds the subject and ten values but no type, which matches the table made
        // from Columns(false).
        csv << "http://example.org/s" << s;
        for (int p = 0; p < kPredicates; ++p) {
            ttl << " ;\n    ex:p" << p << " \"value " << s << "-" << p << "\"";
            csv << ",value " << s << "-" << p;
        }
        ttl << " .\n";
        csv << "\n";
    }
}

// With withType a column "a" follows subject, giving 12 columns; without it there are 11.
std::string Columns(bool withType) {
    std::string cols = "subject text";
    if (withType) cols += ", a text";
    for (int p = 0; p < kPredicates; ++p) cols += ", p" + std::to_string(p) + " text";
    return cols;
}

void Report(const char* what, long rows, const Measure& m) {
    // The rate prints as 0 when seconds is 0, and any nonzero status appends (FAILED).
    std::printf("  %-34s %9ld rows %8.2f s %10.0f rows/s  peak %7.1f MB%s\n", what, rows, m.seconds,
                m.seconds > 0 ? rows / m.seconds : 0.0, m.peakKb / 1024.0, m.status == 0 ? "" : "  (FAILED)");
}

}  // namespace

int main(int argc, char** argv) {
    long triples = 1000000, subjects = 100000;
    std::string dir;
    bool keep = false;
    std::string program;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A flag whose value is missing falls through to the usage error; std::atol turns a
        // non-numeric value into 0.
        if (a == "--triples" && i + 1 < argc) triples = std::atol(argv[++i]);
        else if (a == "--subjects" && i + 1 < argc) subjects = std::atol(argv[++i]);
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--keep") keep = true;
        else if (a == "--program" && i + 1 < argc) program = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--triples N] [--subjects M] [--dir FOLDER] [--keep] [--program PATH]\n", argv[0]);
            return 2;
        }
    }
    // Without --dir, mkdtemp replaces the XXXXXX to make a fresh folder under /tmp.
    if (dir.empty()) {
        char tmpl[] = "/tmp/loamwick-bench-XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    fs::create_directories(dir);
    WriteSpo(dir, triples);
    WriteRelational(dir, subjects);

    const std::string db = dir + "/bench.db";
    const std::string csvDb = dir + "/csv.db";
    // Removing old databases lets the create table statements succeed when --dir reuses a folder.
    fs::remove(db);
    fs::remove(csvDb);
    // The session's database gets rel with the extra column a from Columns(true); the CSV database
    // gets rel without it, matching rel.csv.
    Shell("sqlite3 '" + db + "' 'create table spo (subject text, predicate text, object text); create table rel (" +
          Columns(true) + ")'");
    Shell("sqlite3 '" + csvDb + "' 'create table spo (subject text, predicate text, object text); create table rel (" +
          Columns(false) + ")'");

    // Both session files load into bench.db while .import loads into csv.db, so the two loads
    // never share a table.
    std::ofstream(dir + "/spo.rif") << "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile="
                                    << dir << "/spo.nt\nRdfDataMode=S-P-O\nDestTable=spo\nLoadType=0\n"
                                    << "ErrorsToAllow=0\n\n[TargetDB]\nDBType=SQLite\nDatabase=" << db << "\n";
    std::ofstream(dir + "/rel.rif") << "[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile="
                                    << dir << "/rel.ttl\nRdfDataMode=Relational\nRdfClassType=ex:Thing\n"
                                    << "DestTable=rel\nLoadType=0\nErrorsToAllow=0\n\n[TargetDB]\nDBType=SQLite\n"
                                    << "Database=" << db << "\n";

    // Each session runs in its own forked child, so its peak memory is measured apart from the
    // driver and the other runs.
    auto session = [&](const std::string& file) {
        return InChild([&] {
            std::string sessionArg = "session=" + file, logArg = "logfile=" + dir + "/bench.log";
            if (!program.empty()) {
                ::execl(program.c_str(), program.c_str(), sessionArg.c_str(), logArg.c_str(), static_cast<char*>(nullptr));
                // Reached only when execl fails; 127 becomes the child's exit status.
                return 127;
            }
            lw::TDebugHelper::Attach();
            return lw::RunSessionCommandLine({sessionArg, logArg});
        });
    };
    // sqlite3 starts through the shell inside a forked child, so the time includes starting the
    // shell and sqlite3.
    auto import = [&](const std::string& csv, const std::string& table) {
        return InChild([&] { return Shell("sqlite3 '" + csvDb + "' '.import --csv " + csv + " " + table + "'"); });
    };

    std::printf("Loamwick import into SQLite (%s)\n", dir.c_str());
    std::printf("S-P-O, N-Triples, %ld triples\n", triples);
    // Within each shape the session runs first and the .import of the same data second.
    Measure spo = session(dir + "/spo.rif");
    Measure spoCsv = import(dir + "/spo.csv", "spo");
    Report("loamwick session (command line)", triples, spo);
    Report("sqlite3 .import of the same CSV", triples, spoCsv);
    // A ratio above 1 means the session was slower than .import; it prints 0 when the import time
    // is 0.
    std::printf("  ratio: %.2fx the time of .import\n", spoCsv.seconds > 0 ? spo.seconds / spoCsv.seconds : 0.0);

    std::printf("Relational, Turtle, %ld subjects x %d predicates\n", subjects, kPredicates);
    Measure rel = session(dir + "/rel.rif");
    Measure relCsv = import(dir + "/rel.csv", "rel");
    Report("loamwick session (command line)", subjects, rel);
    Report("sqlite3 .import of the same CSV", subjects, relCsv);
    std::printf("  ratio: %.2fx the time of .import\n", relCsv.seconds > 0 ? rel.seconds / relCsv.seconds : 0.0);

    // With --keep, the generated files, both databases and bench.log stay in the folder.
    if (!keep) fs::remove_all(dir);
    // Only the two sessions decide the exit code; a failed .import shows only as (FAILED) in its
    // line.
    return spo.status == 0 && rel.status == 0 ? 0 : 1;
}
