/*
 * A producer thread fills blocks of rows and queues them under one mutex. The consumer drains one
 * block at a time without locking, and emptied blocks return to the producer as spares so their
 * strings are reused. Stop requests, free queue space, new blocks and completion all notify the
 * same condition variable.
 */
#include "engine/RowPrefetcher.h"

#include <utility>

namespace lw {

TRowPrefetcher::TRowPrefetcher(Source source, size_t blockRows, size_t maxBlocks)
    : source_(std::move(source)),
      blockRows_(blockRows ? blockRows : 1),
      maxBlocks_(maxBlocks ? maxBlocks : 1),
      thread_([this] { Run(); }) {}

TRowPrefetcher::~TRowPrefetcher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so that a Push waiting for room sees it and returns false, which lets
        // the join below finish.
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void TRowPrefetcher::Run() {
    std::vector<Row> block;
    size_t filled = 0;
    std::exception_ptr error;
    try {
        for (;;) {
            if (filled == block.size()) block.emplace_back();
            // The strings of a reused row keep their storage.
            if (!source_(block[filled])) break;
            if (++filled < blockRows_) continue;
            block.resize(filled);
            if (!Push(block)) return;
            filled = 0;
        }
    } catch (...) {
        error = std::current_exception();
    }
    // A partial last block, or the rows read before a failure, is queued before done_ is set. This
    // makes the error surface only after those rows.
    block.resize(filled);
    if (!block.empty() && !Push(block)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    // Moved, not copied: the worker keeps no share of the failure once the
    // reader may have it (the share count lives in the C++ runtime).
    error_ = std::move(error);
    changed_.notify_all();
}

bool TRowPrefetcher::Push(std::vector<Row>& block) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stop_ || blocks_.size() < maxBlocks_; });
    if (stop_) return false;
    blocks_.push_back(std::move(block));
    block.clear();
    if (!spare_.empty()) {
        block = std::move(spare_.back());
        spare_.pop_back();
    }
    changed_.notify_all();
    return true;
}

bool TRowPrefetcher::Pop(Row& row) {
    while (next_ == current_.size()) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The used-up block becomes a spare that Push hands back to the producer.
        if (!current_.empty()) spare_.push_back(std::move(current_));
        current_.clear();
        next_ = 0;
        changed_.wait(lock, [&] { return !blocks_.empty() || done_; });
        if (blocks_.empty()) {
            // The exchange clears the stored failure, so a later Pop returns false instead of
            // raising it again.
            if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
            return false;
        }
        current_ = std::move(blocks_.front());
        blocks_.pop_front();
        changed_.notify_all();
    }
    // The swap gives the caller its row and hands the caller's previous strings back into the
    // block, where the source will refill them.
    row.swap(current_[next_++]);
    return true;
}

}  // namespace lw
