// Parse + load throughput of the RDF loaders, next to serdi and rapper on
// the same files, the relational select over the same data, and a
// streaming run for peak-memory measurements.
//
//   rdf_load_bench DATADIR             every format in DATADIR (see generate_data.py)
//   rdf_load_bench --stream FILE       stream FILE in "S-P-O" mode and count the rows
//                                      (run under /usr/bin/time -v for the peak memory)
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "base/Paths.h"
#include "rdf/ClassInit.h"
#include "rdf/RdfFileStruct.h"
#include "rdf/RdfLoader.h"
#include "rdf/RdfText.h"

using namespace lw;

namespace {

struct Timing {
    // wall comes from steady_clock, cpu is user plus system time from getrusage.
    double wall = 0;
    double cpu = 0;
};

// Microseconds are summed before dividing, so 1 s 600000 us user plus 0 s 500000 us system gives
// 2.1 s.
double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

template <class F>
Timing Measure(F&& f, int who = RUSAGE_SELF) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = CpuSeconds(who);
    f();
    Timing t;
    t.cpu = CpuSeconds(who) - c0;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return t;
}

// With whole true one Load reads the file; with false the file is read in parts through LoadNext
// while HasMore holds.
int64_t LoadOnce(const std::string& file, bool whole) {
    // Every run parses the file itself.
    TTripleTable table;
    TPrefixList prefixes;
    TClassTypeList classes;
    // The loader is picked by the format GetRdfFormat reports for the file name.
    auto loader = CreateRdfLoader(GetRdfFormat(file));
    loader->FileName = file;
    loader->Prefixes = &prefixes;
    loader->ClassTypes = &classes;
    loader->Table = &table;
    loader->WholeFile = whole;
    loader->Open();
    loader->Load();
    int64_t triples = table.Count();
    // The streaming total is the sum of the table's count after Load and after each LoadNext.
    while (!whole && loader->HasMore()) {
        loader->LoadNext();
        triples += table.Count();
    }
    return triples;
}

void Report(const std::string& what, int64_t triples, const Timing& t) {
    std::printf("%-34s %9lld triples  wall %6.2f s  cpu %6.2f s  %9.0f triples/s (cpu %9.0f)\n", what.c_str(),
                static_cast<long long>(triples), t.wall, t.cpu, double(triples) / t.wall, double(triples) / t.cpu);
    std::fflush(stdout);
}

void External(const std::string& what, const std::string& command, int64_t triples) {
    int rc = 0;
    // The tool's output goes to /dev/null, and its rate uses the triple count from the loader runs
    // on the same file.
    Timing t = Measure([&] { rc = std::system(command.c_str()); }, RUSAGE_CHILDREN);
    // A nonzero exit, including a tool that is not installed, prints failed instead of a timing.
    if (rc != 0) {
        std::printf("%-34s failed (%s)\n", what.c_str(), command.c_str());
        return;
    }
    Report(what, triples, t);
}

int Stream(const std::string& file) {
    auto fs = TRdfFileStructCache::GetFileStruct(file);
    fs->SetDataMode(TRdfDataMode::SPO);
    int64_t rows = 0;
    std::vector<std::string> values;
    Timing t = Measure([&] {
        // Open is inside the measured lambda, so opening the file counts toward the time.
        for (fs->Open(); fs->HasNext(); fs->Next()) {
            fs->GetRowValues(values);
            ++rows;
        }
    });
    Report("stream S-P-O " + ExtractFileName(file), rows, t);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RegisterRdfClasses();
    // --stream needs exactly one file; any call other than one DATADIR argument is a usage error.
    if (argc == 3 && std::string(argv[1]) == "--stream") return Stream(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: rdf_load_bench DATADIR | --stream FILE\n");
        return 2;
    }
    std::string dir = argv[1];
    // Files absent from DATADIR are skipped.
    for (const char* name : {"data.nt", "data.ttl", "data.nq", "data.rdf", "data.jsonld"}) {
        std::string file = dir + "/" + name;
        if (!FileExists(file)) continue;
        int64_t triples = 0;
        Timing whole = Measure([&] { triples = LoadOnce(file, true); });
        Report(std::string(name) + " whole-file", triples, whole);
        Timing stream = Measure([&] { triples = LoadOnce(file, false); });
        Report(std::string(name) + " streaming", triples, stream);
        std::string format = GetRdfFormat(file);
        // serdi runs only for ntriples and turtle and rapper only for xml; other formats get just
        // the two loader runs.
        if (format == "ntriples" || format == "turtle") {
            External(std::string(name) + " serdi -b", "serdi -b -i " + format + " '" + file + "' > /dev/null", triples);
        }
        if (format == "xml") {
            External(std::string(name) + " rapper -i rdfxml",
                     "rapper -q -i rdfxml -o ntriples '" + file + "' > /dev/null", triples);
        }
    }
    std::string nt = dir + "/data.nt";
    if (FileExists(nt)) {
        auto fs = TRdfFileStructCache::GetFileStruct(nt);
        int64_t rows = 0;
        // Switching to Relational mode is timed apart from the select that follows, and the row
        // count reported for it is the triple table's count.
        Timing prepare = Measure([&] {
            fs->SetDataMode(TRdfDataMode::Relational);
            fs->SetRdfClassType("");
        });
        Report("Relational: load whole + columns", fs->Table->Count(), prepare);
        std::vector<std::string> values;
        Timing select = Measure([&] {
            for (fs->Open(); fs->HasNext(); fs->Next()) {
                fs->GetRowValues(values);
                ++rows;
            }
        });
        // Rows are counted by the select loop; the column count is read from fs->Columns after it.
        std::printf("Relational select: %lld rows x %zu columns  wall %.2f s  cpu %.2f s\n",
                    static_cast<long long>(rows), fs->Columns.size(), select.wall, select.cpu);
    }
    return 0;
}
