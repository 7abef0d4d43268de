// A request to stop, shared between the thread that asks (a Stop button, a
// window closing) and the worker that polls it per row and per chunk. Only
// the worker acts on it, and only the worker writes the log.
#pragma once

#include <atomic>

namespace lw {

class TCancelToken {
public:
    void Cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }
    // Ready for another run.
    void Reset() noexcept { cancelled_.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> cancelled_{false};
};

}  // namespace lw
