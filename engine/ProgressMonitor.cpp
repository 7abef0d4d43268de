/*
 * Computes the GUI monitor's bar range, percent and status text. Each value is stored in a field
 * before it goes to the optional view, so the getters report what a window would show. SetPosition
 * acts only on multiples of the update step and estimates the remaining time from the elapsed time
 * and the share of records done.
 */
#include "engine/ProgressMonitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/RunContext.h"

namespace lw {

std::string ElapsedText(int64_t ms) {
    if (ms < 0) ms = 0;
    int64_t hours = ms / 3600000;
    int64_t minutes = (ms % 3600000) / 60000;
    // Example: 3,725,400 ms gives 1 hour, (125,400 / 60,000) = 2 minutes and round(5.4) = 5
    // seconds, so "01:02:05".
    auto seconds = static_cast<int64_t>(std::llround(static_cast<double>(ms % 60000) / 1000.0));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2lld:%.2lld:%.2lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds));
    return buf;
}

int64_t ProgressUpdateStep(int64_t total) {
    if (total < 100) return 1;
    // Example: a total of 250 gives (250 + 99) / 100 = 3, so the text updates every third record;
    // a total of 10,000 gives 100, the same as the step above it.
    if (total <= 10000) return (total + 99) / 100;
    return 100;
}

void TGUIProgressMonitor::ShowBar() {
    if (view_) view_->ShowBar(barMax_, barPosition_);
}

void TGUIProgressMonitor::SetMax(int64_t value) {
    max_ = value;
    // With an unknown maximum the bar starts at 0, and MoveBar grows it as positions arrive.
    barMax_ = value == -1 ? 0 : value;
    ShowBar();
}

int64_t TGUIProgressMonitor::ElapsedMs() const { return fixedElapsed_ >= 0 ? fixedElapsed_ : TickCount() - startTick_; }

void TGUIProgressMonitor::MoveBar(int64_t value) {
    // With an unknown maximum the bar is kept one past the position: position 41 makes the bar
    // maximum 42. The clamp keeps the position between 0 and the bar maximum.
    if (max_ == -1 && barMax_ < value + 1) barMax_ = value + 1;
    barPosition_ = std::clamp<int64_t>(value, 0, std::max<int64_t>(barMax_, 0));
    ShowBar();
}

void TGUIProgressMonitor::ShowPercentOf(int64_t value) {
    if (max_ <= 0) return;
    char buf[32];
    // Example: 50 of a maximum of 200 gives "25 %".
    std::snprintf(buf, sizeof buf, "%.0f %%", static_cast<double>(value) * 100.0 / static_cast<double>(max_));
    percent_ = buf;
    if (view_) view_->ShowPercent(percent_);
}

void TGUIProgressMonitor::SetPosition(int64_t value) {
    if (value % step_ != 0) return;
    MoveBar(value);
    ShowPercentOf(value);
    bool known = max_ > 0;
    int64_t elapsed = ElapsedMs();
    int64_t remaining = 0;
    // The estimate is elapsed / done-fraction - elapsed: 30,000 ms at 100 of 400 gives 120,000 -
    // 30,000 = 90,000 ms. It stays 0 at position 0 or with an unknown maximum, which also avoids
    // dividing by zero.
    if (value != 0 && known)
        remaining = static_cast<int64_t>(static_cast<double>(elapsed) /
                                         (static_cast<double>(value) / static_cast<double>(max_))) -
                    elapsed;
    std::string total = known ? std::to_string(max_) : "> " + std::to_string(value);
    SetMessage(std::to_string(value) + " " + unit_ + " / " + total + " " + unit_ + "    Elapsed: " +
               ElapsedText(elapsed) + "    Remaining: " + ElapsedText(remaining));
}

void TGUIProgressMonitor::SetFinished(int64_t value) {
    MoveBar(value);
    // With an unknown maximum, the final bar is sized to the final value so that it ends full.
    if (max_ == -1) {
        barMax_ = value;
        ShowBar();
    }
    ShowPercentOf(value);
}

void TGUIProgressMonitor::Reset() {
    barPosition_ = 0;
    percent_.clear();
    message_.clear();
    error_.clear();
    ShowBar();
    if (view_) {
        view_->ShowPercent("");
        view_->ShowMessage("");
        view_->ShowError("");
    }
}

void TGUIProgressMonitor::SetErrorText(const std::string& text) {
    error_ = text;
    if (view_) view_->ShowError(text);
}

void TGUIProgressMonitor::SetMessage(const std::string& text) {
    message_ = text;
    if (view_) view_->ShowMessage(text);
}

}  // namespace lw
