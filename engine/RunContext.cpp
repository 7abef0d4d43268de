/*
 * Keeps process-wide run state in file-scope globals: the command-line flag, the pending-events
 * handler, and lock-free atomic stop flags that a signal handler may set. TStopOnSignals points
 * three signals at that handler and restores the saved dispositions when destroyed.
 */
#include "engine/RunContext.h"

#include <atomic>
#include <chrono>
#include <csignal>

namespace lw {

namespace {
bool gCommandLine = true;
std::atomic<bool> gStopRequested{false};
std::atomic<int> gStopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the stop flags are set from a signal handler");
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Indexed in parallel with kStopSignals.
struct sigaction gPrevious[3];

// Given C linkage so it can be passed to sigaction; it only stores to the atomics.
extern "C" void OnStopSignal(int signal) { TRunContext::RequestStopBySignal(signal); }
std::function<void()>& Handler() {
    // A function-local static, so the handler object exists on first use whatever the order of
    // static initialisation.
    static std::function<void()> handler;
    return handler;
}
}  // namespace

bool TRunContext::IsCommandLine() { return gCommandLine; }
void TRunContext::SetCommandLine(bool value) { gCommandLine = value; }

void TRunContext::ProcessPendingEvents() {
    if (Handler()) Handler()();
}

void TRunContext::SetPendingEventsHandler(std::function<void()> handler) { Handler() = std::move(handler); }

void TRunContext::RequestStop() noexcept { gStopRequested = true; }
bool TRunContext::StopRequested() noexcept { return gStopRequested; }
int TRunContext::StopSignal() noexcept { return gStopSignal; }

void TRunContext::RequestStopBySignal(int signal) noexcept {
    // The signal is stored before the flag, so a reader that sees the stop request also sees which
    // signal made it.
    gStopSignal = signal;
    gStopRequested = true;
}

void TRunContext::ResetStop() noexcept {
    gStopRequested = false;
    gStopSignal = 0;
}

TStopOnSignals::TStopOnSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // A second signal finds the default action again and ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &action, &gPrevious[i]);
}

TStopOnSignals::~TStopOnSignals() {
    // Restores the dispositions the constructor saved.
    for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &gPrevious[i], nullptr);
}

int64_t TickCount() {
    using namespace std::chrono;
    // The steady clock never goes backwards, so differences between ticks are not affected by
    // changes to the wall clock.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace lw
