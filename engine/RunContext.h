// How the program runs: from the command line or with a window, and the
// hook through which long actions (conversions, downloads) let the user
// interface process pending events, which is how Stop buttons arrive.
#pragma once

#include <cstdint>
#include <functional>

namespace lw {

class TRunContext {
public:
    // True unless the desktop window says otherwise at start-up: without a
    // window nobody can be asked and a session's download always runs.
    static bool IsCommandLine();
    static void SetCommandLine(bool value);
    // Lets the user interface process its pending events (nothing by default).
    static void ProcessPendingEvents();
    // Installs the handler; an empty function removes it.
    static void SetPendingEventsHandler(std::function<void()> handler);

    // A request to stop the run as the Stop button does (rows written are
    // committed, the log says what was kept). Safe to call from a signal
    // handler: it only sets a lock-free flag that conversions check per row.
    static void RequestStop() noexcept;
    static bool StopRequested() noexcept;
    // The signal that asked for the stop, 0 for none; cleared by ResetStop.
    static int StopSignal() noexcept;
    static void RequestStopBySignal(int signal) noexcept;
    static void ResetStop() noexcept;
};

// While alive, SIGTERM, SIGINT and SIGHUP request a stop instead of killing
// the process; a second such signal kills it as usual.
class TStopOnSignals {
public:
    TStopOnSignals();
    ~TStopOnSignals();
    TStopOnSignals(const TStopOnSignals&) = delete;
    TStopOnSignals& operator=(const TStopOnSignals&) = delete;
};

// Milliseconds of a monotonic clock: the tick counter of elapsed times.
int64_t TickCount();

}  // namespace lw
