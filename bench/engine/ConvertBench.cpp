// Rows per second through the row converter and the session executor:
//  1. an in-memory source of N rows x 5 columns into the delimited text
//     writer (the engine's own cost: converter, column copies, quoting);
//  2. an N-Triples file of N triples in "S-P-O" mode into the text writer
//     (parse, triple table, row query, converter, writer), next to the time
//     parsing and reading the rows alone takes, so the engine's share can be
//     read off.
//   engine_bench [rows]   (default 1000000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/ConvertSessionExecutor.h"
#include "engine/EngineTestSupport.h"
#include "rdf/RdfFileStruct.h"
#include "rdf/source/ClassInit.h"
#include "rdf/source/RdfSourceOptions.h"

using Clock = std::chrono::steady_clock;
using namespace lw;
using namespace lw::test;

static double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

class TBenchFactory : public TTestSessionFactory {
public:
    TBenchFactory() {
        RegisterRdfSourceClasses();
        RegisterSourceClass("Rdf", "SourceOptions", "RdfSourceOptions");
        RegisterExtension(".rif", "RdfToTxt");
    }
};

static double RunSession(TBenchFactory& factory, TConvertSession& session, int64_t& rows) {
    TConvertSessionExecutor executor;
    TLogConvertOutputer outputer;
    executor.SetSession(&session);
    executor.SetConvertOutputer(&outputer);
    auto start = Clock::now();
    executor.Execute();
    double s = Seconds(start);
    rows = executor.TotalConverted();
    (void)factory;
    return s;
}

int main(int argc, char** argv) {
    int64_t n = argc > 1 ? std::atoll(argv[1]) : 1000000;
    std::string dir = std::filesystem::temp_directory_path() / "loamwick-engine-bench";
    std::filesystem::create_directories(dir);
    TBenchFactory factory;

    {
        MemTable& t = MemTables()[dir + "/mem"];
        t.columns = {"a", "b", "c", "d", "e"};
        for (int64_t i = 0; i < n; ++i) {
            std::string k = std::to_string(i);
            t.rows.push_back({"http://example.org/s" + k, "name", "value " + k, k, "2024-01-01"});
        }
        auto session = factory.NewSession(TConvertTypeOptions::FromKind("MemToTxt"));
        static_cast<TMemSourceOptions&>(session->SourceSet().SourceOptions()).Source = dir + "/mem";
        static_cast<TTxtDestOptions&>(session->DestSet().DestOptions()).DestFile = dir + "/mem.csv";
        int64_t rows = 0;
        double s = RunSession(factory, *session, rows);
        std::printf("memory -> text writer: %lld rows in %.2f s = %.0f rows/s\n", static_cast<long long>(rows), s, rows / s);
        MemTables().clear();
    }
    {
        std::string nt = dir + "/bench.nt";
        {
            std::ofstream out(nt);
            for (int64_t i = 0; i < n; ++i)
                out << "<http://example.org/s" << i / 10 << "> <http://example.org/p" << i % 10 << "> \"value " << i
                    << "\" .\n";
        }
        auto readStart = Clock::now();
        {
            auto parsed = TRdfFileStructCache::GetFileStruct(nt);
            parsed->SetDataMode(TRdfDataMode::SPO);
            parsed->Open();
            std::vector<std::string> values;
            for (; parsed->HasNext(); parsed->Next()) parsed->GetRowValues(values);
            parsed->Close();
        }
        double read = Seconds(readStart);
        auto session = factory.NewSession(TConvertTypeOptions::FromKind("RdfToTxt"));
        auto& source = static_cast<TRdfSourceOptions&>(session->SourceSet().SourceOptions());
        source.SetSourceFile(nt);
        source.RdfDataMode = "S-P-O";
        static_cast<TTxtDestOptions&>(session->DestSet().DestOptions()).DestFile = dir + "/nt.csv";
        TRdfFileStructCache::Clear();
        int64_t rows = 0;
        double s = RunSession(factory, *session, rows);
        std::printf("N-Triples S-P-O -> text writer: %lld rows in %.2f s = %.0f rows/s (parsing and reading the rows alone: %.2f s)\n",
                    static_cast<long long>(rows), s, rows / s, read);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
