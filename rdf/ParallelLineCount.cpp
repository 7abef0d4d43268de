/*
 * Counts the statements of an N-Triples or N-Quads file on several threads. The calling thread
 * reads the file, cuts it after the last line break of each block, and queues each block with its
 * index and first line number. Worker threads parse the queued blocks with their own TN3Reader and
 * TStatementCounter and put the results in the done map. addUp then takes those results in index
 * order and sums their rows and skipped statements. A blank node in N-Triples, a failed block, a
 * UTF-16 mark, a single-block file or an overlong line gives nullopt.
 */
#include "rdf/ParallelLineCount.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "base/StrUtil.h"
#include "text/InputStream.h"

namespace lw {

namespace {

// Counts statements; notes a blank node where N-Triples could fold it.
class TStatementCounter : public TRdfSink {
public:
    // Only N-Triples folds blank nodes, so only there does a blank subject or object make the
    // block's count unusable.
    explicit TStatementCounter(bool foldsBlankNodes) : folds_(foldsBlankNodes) {}
    void Statement(const TRdfQuad& quad) override {
        ++rows;
        if (folds_ && (quad.subject.IsBlank() || quad.object.IsBlank())) blankNodes = true;
    }
    int64_t rows = 0;
    bool blankNodes = false;

private:
    bool folds_;
};

struct TJob {
    size_t index = 0;
    std::string text;
    // Lets the block's reader number its lines, and so its messages, as in the whole file.
    int64_t firstLine = 1;
};

struct TBlockResult {
    int64_t rows = 0;
    bool usable = true;  // no blank node to fold, no failure
    std::vector<TRdfSkippedStatement> skipped;
};

// Matches the UTF-8, UTF-16 little-endian and UTF-16 big-endian byte-order marks.
bool StartsWithByteOrderMark(const std::string& text) {
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 || text.compare(0, 2, "\xFF\xFE") == 0 ||
           text.compare(0, 2, "\xFE\xFF") == 0;
}

}  // namespace

unsigned TParallelLineCount::DefaultWorkers() {
    if (const char* text = std::getenv("LOAMWICK_PARSE_WORKERS")) {
        long long n = 0;
        // Values are capped at 64, and a value that is not a number or is below 1 falls back to
        // the core count.
        if (TryStrToInt64(Trim(text), n) && n >= 1) return static_cast<unsigned>(std::min<long long>(n, 64));
    }
    // hardware_concurrency may return 0, hence the minimum of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

std::optional<int64_t> TParallelLineCount::Count(const std::string& fileName, TRdfSyntax syntax,
                                                 const std::string& baseIri, TSkippedStatements& skipped,
                                                 unsigned workers, size_t blockBytes) {
    if (workers < 2 || (syntax != TRdfSyntax::NTriples && syntax != TRdfSyntax::NQuads)) return std::nullopt;
    TInputStream in(fileName);

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<TJob> jobs;
    std::map<size_t, TBlockResult> done;
    bool noMoreJobs = false;
    bool quit = false;

    auto work = [&] {
        for (;;) {
            TJob job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return !jobs.empty() || noMoreJobs || quit; });
                // A worker leaves on quit, or once the queue is empty and no more jobs will come.
                if (quit || jobs.empty()) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            TBlockResult result;
            try {
                // Each block gets its own counter and reader, so workers share only the queue, the
                // done map and the read-only arguments.
                TStatementCounter counter(syntax == TRdfSyntax::NTriples);
                TN3Reader reader(syntax, counter);
                if (!baseIri.empty()) reader.SetBase(baseIri);
                // Skips are collected per block so they can be handed on in file order, not in the
                // order workers finish.
                reader.SetSkipHandler([&](const TRdfSkippedStatement& s) { result.skipped.push_back(s); });
                reader.OpenText(std::move(job.text), fileName, job.firstLine);
                reader.ReadAll();
                result.rows = counter.rows;
                result.usable = !counter.blankNodes;
            } catch (...) {
                // One reader over the file reports it as it should.
                result.usable = false;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                done.emplace(job.index, std::move(result));
            }
            // Wakes addUp, which may be waiting for exactly this block.
            changed.notify_all();
        }
    };

    std::vector<std::thread> threads;
    // Set up on every way out, early returns and exceptions included. It sets quit and joins each
    // thread before the threads vector and the shared state are destroyed.
    struct TJoin {
        std::vector<std::thread>& threads;
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& quit;
        ~TJoin() {
            {
                std::lock_guard<std::mutex> lock(mutex);
                quit = true;
            }
            changed.notify_all();
            for (std::thread& t : threads) t.join();
        }
    } join{threads, mutex, changed, quit};

    size_t given = 0, added = 0;
    int64_t total = 0;
    bool usable = true;
    std::vector<TRdfSkippedStatement> found;
    // Adds up the finished blocks that are next in file order; with
    // `untilIndex`, waits until the blocks before it are added.
    auto addUp = [&](size_t untilIndex) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            auto it = done.find(added);
            if (it != done.end()) {
                TBlockResult& r = it->second;
                usable = usable && r.usable;
                total += r.rows;
                for (auto& s : r.skipped) found.push_back(std::move(s));
                done.erase(it);
                ++added;
                continue;
            }
            // For example, if blocks 1 and 2 are done but block 0 is not, nothing is added until 0
            // arrives, and then all three are added.
            if (added >= untilIndex || !usable) return;
            changed.wait(lock);
        }
    };

    // Bounds the blocks held in memory: with 4 workers, once block 8 is ready while block 0 is not
    // added, addUp(1) waits for block 0.
    const size_t maxAhead = size_t(workers) * 2;
    std::string pending;
    int64_t line = 1;
    bool end = false;
    while (!end && usable) {
        const size_t have = pending.size();
        pending.resize(have + blockBytes);
        const size_t n = in.Read(pending.data() + have, blockBytes);
        pending.resize(have + n);
        end = n < blockBytes;
        // Only the first read is checked, since a file that ends in it fits in one block.
        if (given == 0 && have == 0) {
            // A file of one block is read faster by one reader; UTF-16 is
            // not cut at byte 0x0A.
            if (end || pending.compare(0, 2, "\xFF\xFE") == 0 || pending.compare(0, 2, "\xFE\xFF") == 0)
                return std::nullopt;
        }
        size_t cut = end ? pending.size() : pending.rfind('\n');
        if (cut == std::string::npos) {
            // With no line break yet, reading goes on and the block grows, up to kMaxLineBytes.
            if (pending.size() > kMaxLineBytes) return std::nullopt;
            continue;
        }
        if (!end) ++cut;
        // Only at the end with nothing pending, e.g. when the file ends with the previous block's
        // line break.
        if (cut == 0) continue;
        std::string rest = pending.substr(cut);
        pending.resize(cut);
        // A later block that begins like a byte-order mark would lose it.
        if (given > 0 && StartsWithByteOrderMark(pending)) return std::nullopt;
        // The line breaks in this block give the first line number of the next one.
        const int64_t lines = std::count(pending.begin(), pending.end(), '\n');
        if (given >= added + maxAhead) addUp(given - maxAhead + 1);
        if (!usable) break;
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(TJob{given++, std::move(pending), line});
            while (threads.size() < workers && threads.size() < given) threads.emplace_back(work);
        }
        changed.notify_all();
        line += lines;
        pending = std::move(rest);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Lets idle workers return once the queue drains.
        noMoreJobs = true;
    }
    changed.notify_all();
    addUp(given);
    if (!usable) return std::nullopt;
    // Skips are handed on only when a count comes back, so a fallback single reader does not
    // report them twice.
    for (const auto& s : found) skipped.Add(s);
    return total;
}

}  // namespace lw
