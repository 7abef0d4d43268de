// Runs the items of one N-item session on several workers at once. Each
// worker is an executor over its own copy of the session (and so its own
// destination connection and writer); the workers take the items from one
// queue, so each item runs once, and each item stays an item of its own:
// its log lines, its bad-row file, its error budget, its move to the done
// folder. A Stop (the shared token, or a signal) stops every worker after
// its current row; each commits what it wrote. When all have ended the
// first worker writes the closing lines of the tallies added up.
#pragma once

#include <memory>
#include <vector>

#include "base/CancelToken.h"
#include "engine/ConvertSessionExecutor.h"

namespace lw {

class TSessionWorkers {
public:
    // The executors are set up with their sessions and outputers; the first
    // one's session lists the items. Returns false when a worker's run
    // raised (its message is in the log); the items' own outcomes are in Tally.
    bool Run(const std::vector<TConvertSessionExecutor*>& executors);
    // Stops every worker (any thread).
    void Stop() { token_->Cancel(); }
    const TRunTally& Tally() const { return tally_; }

private:
    std::shared_ptr<TCancelToken> token_ = std::make_shared<TCancelToken>();
    TRunTally tally_;
};

// The number of workers a "Workers" value asks for: 0 is the number of
// cores (at least 1); negative values are 1.
int ResolveWorkers(long long value);

}  // namespace lw
