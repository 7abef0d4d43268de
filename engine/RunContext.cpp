#include "engine/RunContext.h"

#include <chrono>

namespace lw {

namespace {
bool gCommandLine = true;
std::function<void()>& Handler() {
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

int64_t TickCount() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace lw
