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
};

// Milliseconds of a monotonic clock: the tick counter of elapsed times.
int64_t TickCount();

}  // namespace lw
