// The statements of one file that were passed over for bad syntax, in the
// order they were met. The loader that parses the file (maybe on a thread
// that reads rows ahead) adds them; readers of the rows take the ones they
// have not yet reported. Clear starts a new pass over the file: a reader
// that took entries before it starts again at the first.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "rdf/N3Reader.h"

namespace lw {

class TSkippedStatements {
public:
    // A reader's place in the list.
    struct Cursor {
        uint64_t Pass = 0;
        size_t Taken = 0;
    };

    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.clear();
        size_ = 0;
        ++pass_;
    }
    void Add(const TRdfSkippedStatement& statement) {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(statement);
        size_ = items_.size();
    }
    size_t Count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.size();
    }
    // The entries after the cursor; moves the cursor past them.
    std::vector<TRdfSkippedStatement> Take(Cursor& cursor) const {
        // Called for every row: nothing new costs no lock.
        if (cursor.Pass == pass_ && cursor.Taken == size_) return {};
        std::lock_guard<std::mutex> lock(mutex_);
        if (cursor.Pass != pass_) cursor = Cursor{pass_, 0};
        std::vector<TRdfSkippedStatement> out;
        if (cursor.Taken < items_.size()) out.assign(items_.begin() + std::ptrdiff_t(cursor.Taken), items_.end());
        cursor.Taken = items_.size();
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<TRdfSkippedStatement> items_;
    std::atomic<uint64_t> pass_{0};
    std::atomic<size_t> size_{0};
};

}  // namespace lw
