// Progress reporting. TProgressMonitor is what converters, executors and
// downloads report to; TGUIProgressMonitor keeps the arithmetic and texts of
// the output window's bar and labels (update step, percent, elapsed and
// remaining) and hands every change to a view, so that a window only shows
// them.
#pragma once

#include <cstdint>
#include <string>

namespace lw {

// "%.2d:%.2d:%.2d" of whole hours, whole minutes of the rest and the
// remaining milliseconds / 1000 rounded to the nearest second.
std::string ElapsedText(int64_t milliseconds);
// 1 below 100, the total / 100 rounded up up to 10000, 100 above.
int64_t ProgressUpdateStep(int64_t total);

class TProgressMonitor {
public:
    virtual ~TProgressMonitor() = default;
    virtual void SetMax(int64_t value) = 0;
    virtual void SetPosition(int64_t value) = 0;
    virtual void SetFinished(int64_t value) = 0;
    virtual void Reset() = 0;
    virtual void SetErrorText(const std::string& text) = 0;
    virtual void SetMessage(const std::string& text) = 0;
};

// Reports nowhere: the command line's monitor.
class TMockProgressMonitor : public TProgressMonitor {
public:
    void SetMax(int64_t) override {}
    void SetPosition(int64_t) override {}
    void SetFinished(int64_t) override {}
    void Reset() override {}
    void SetErrorText(const std::string&) override {}
    void SetMessage(const std::string&) override {}
};

// The controls a GUI monitor drives: a bar, a message, a percent and an
// (red) error label.
class TProgressView {
public:
    virtual ~TProgressView() = default;
    virtual void ShowBar(int64_t max, int64_t position) = 0;
    virtual void ShowPercent(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
};

class TGUIProgressMonitor : public TProgressMonitor {
public:
    explicit TGUIProgressMonitor(TProgressView* view = nullptr, std::string unit = "records")
        : view_(view), unit_(std::move(unit)) {}

    // -1 marks the maximum unknown (bar maximum 0).
    void SetMax(int64_t value) override;
    // Acts only on multiples of the update step.
    void SetPosition(int64_t value) override;
    void SetFinished(int64_t value) override;
    void Reset() override;
    void SetErrorText(const std::string& text) override;
    void SetMessage(const std::string& text) override;
    // Current message + "    " + text.
    void AppendMessage(const std::string& text) { SetMessage(message_ + "    " + text); }

    void SetUpdateStep(int64_t step) { step_ = step < 1 ? 1 : step; }
    void SetStartTick(int64_t tick) { startTick_ = tick; }
    int64_t UpdateStep() const { return step_; }
    int64_t Max() const { return max_; }
    int64_t BarMax() const { return barMax_; }
    int64_t BarPosition() const { return barPosition_; }
    const std::string& PercentText() const { return percent_; }
    const std::string& Message() const { return message_; }
    const std::string& ErrorText() const { return error_; }

    // The elapsed milliseconds; a test hook may fix them.
    void SetElapsedForTest(int64_t ms) { fixedElapsed_ = ms; }

private:
    void MoveBar(int64_t value);
    void ShowPercentOf(int64_t value);
    int64_t ElapsedMs() const;
    void ShowBar();

    TProgressView* view_;
    std::string unit_;
    int64_t step_ = 1;
    int64_t startTick_ = 0;
    int64_t max_ = -1;
    int64_t barMax_ = 0;
    int64_t barPosition_ = 0;
    int64_t fixedElapsed_ = -1;
    std::string percent_, message_, error_;
};

}  // namespace lw
