// Runs a row source on a thread of its own, a bounded number of rows ahead
// of its caller: while the caller converts and writes one block of rows,
// the source parses the next ones on another core. Rows come out in the
// order the source gives them, every one exactly once; a failure of the
// source comes out where it happened, after every row before it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lw {

class TRowPrefetcher {
public:
    // One row: its values, and which of them are NULL (empty when none is).
    struct Row {
        std::vector<std::string> Values;
        std::vector<char> Nulls;
        void swap(Row& other) noexcept {
            Values.swap(other.Values);
            Nulls.swap(other.Nulls);
        }
    };
    // Fills the row and returns true, or returns false at the end of the
    // rows. It runs on the prefetch thread only, so whatever it reads must
    // not be used by anyone else until the prefetcher is stopped.
    using Source = std::function<bool(Row& row)>;

    // Starts the thread. At most maxBlocks blocks of blockRows rows wait.
    explicit TRowPrefetcher(Source source, size_t blockRows = 256, size_t maxBlocks = 8);
    // Stops the source after the row it is producing and joins the thread.
    ~TRowPrefetcher();
    TRowPrefetcher(const TRowPrefetcher&) = delete;
    TRowPrefetcher& operator=(const TRowPrefetcher&) = delete;

    // Moves the next row into row (waiting for it); false after the last
    // row. Raises the source's failure once, in its place among the rows.
    bool Pop(Row& row);

private:
    void Run();
    // Hands a full block over, waiting for room; false when stopped.
    bool Push(std::vector<Row>& block);

    Source source_;
    const size_t blockRows_;
    const size_t maxBlocks_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<Row>> blocks_;
    std::vector<std::vector<Row>> spare_;  // emptied blocks, returned for reuse
    bool done_ = false;
    bool stop_ = false;
    std::exception_ptr error_;
    std::vector<Row> current_;  // the caller's block
    size_t next_ = 0;
    std::thread thread_;  // last: starts when everything above is ready
};

}  // namespace lw
