// Line counter and block reader on a generated 200 MB N-Triples-like file,
// next to `wc -l` on the same file in the same run.
//   text_bench [file] [megabytes]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/Paths.h"
#include "text/BlockTextReader.h"
#include "text/LineCounter.h"

using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Lines are written until at least megabytes x 1,000,000 bytes, so the last line overshoots
// slightly; the subject changes every ten lines and each line carries non-ASCII bytes.
static void Generate(const std::string& path, long long megabytes) {
    std::ofstream out(path, std::ios::binary);
    long long target = megabytes * 1000000, written = 0;
    for (long long i = 0; written < target; ++i) {
        std::string line = "<http://example.org/subject/" + std::to_string(i / 10) + "> <http://example.org/p" +
                           std::to_string(i % 10) + "> \"value number " + std::to_string(i) + " with caf\xC3\xA9\"@en .\n";
        out << line;
        written += static_cast<long long>(line.size());
    }
}

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "/tmp/loamwick-bench-200mb.nt";
    long long mb = argc > 2 ? std::atoll(argv[2]) : 200;
    // An existing file is used as it is, whatever its size; the megabytes argument matters only
    // when generating.
    if (!lw::FileExists(path)) {
        std::printf("generating %s (%lld MB)\n", path.c_str(), mb);
        Generate(path, mb);
    }
    // Size in decimal MB, 1e6 bytes each, the same unit Generate's target uses.
    double size = double(lw::GetFileStamp(path).size) / 1e6;

    // Warm the page cache so that both counters read from memory.
    std::string wc = "wc -l < '" + path + "' > /dev/null";
    if (std::system(wc.c_str()) != 0) return 1;

    auto t = Clock::now();
    // This second wc run is the timed one, after the first has loaded the file into the page
    // cache.
    if (std::system(wc.c_str()) != 0) return 1;
    double wcSeconds = Seconds(t);

    t = Clock::now();
    long long lines = lw::TTxtFileLineCounter::CountLines(path);
    double countSeconds = Seconds(t);

    t = Clock::now();
    lw::TBlockTextReader reader;
    reader.Open(path);
    long long read = 0, bytes = 0;
    while (reader.HasMore()) {
        bytes += static_cast<long long>(reader.ReadLine().size()) + 1;
        // The reader's own line count, checked against the line counter at exit.
        ++read;
    }
    double readSeconds = Seconds(t);

    std::printf("file: %.1f MB, %lld lines\n", size, lines);
    std::printf("wc -l:                 %.3f s\n", wcSeconds);
    // A ratio above 1 means the line counter took longer than wc -l.
    std::printf("TTxtFileLineCounter:   %.3f s (%.2fx wc -l)\n", countSeconds, countSeconds / wcSeconds);
    std::printf("TBlockTextReader:      %.3f s, %.0f MB/s, %.2f M lines/s (%lld lines)\n", readSeconds,
                size / readSeconds, double(read) / readSeconds / 1e6, read);
    // Exit 0 only when the block reader and the line counter report the same number of lines.
    return read == lines ? 0 : 1;
}
