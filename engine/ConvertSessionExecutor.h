// Runs a whole session item by item: configures the convert item, runs the
// row converter, classifies each item ("Success", "Partly", "Failed") and
// writes the summary through the outputer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ConvertOutputer.h"
#include "engine/ConvertSession.h"
#include "engine/GridDataConverter.h"

namespace lw {

class TSessionExecutor {
public:
    virtual ~TSessionExecutor() = default;
    // The session (not owned).
    virtual void SetSession(TConvertSession* session) { session_ = session; }
    virtual bool Execute() = 0;
    virtual void Stop() = 0;
    // The outputer (not owned).
    void SetOutputer(TOutputer* outputer) { outputer_ = outputer; }

protected:
    TConvertSession* session_ = nullptr;
    TOutputer* outputer_ = nullptr;
};

class TConvertSessionExecutor : public TSessionExecutor {
public:
    // Also hands the session's convert item to the converter.
    void SetSession(TConvertSession* session) override;
    // The outputer must be a TConvertOutputer.
    void SetConvertOutputer(TConvertOutputer* outputer) {
        SetOutputer(outputer);
        convertOutputer_ = outputer;
    }
    // The batch outputer (not owned), or nullptr.
    void SetBatchOutputer(TBatchOutputer* batch) { batch_ = batch; }
    // True when no exception escaped the run.
    bool Execute() override;
    // Asks the run to stop after the record it is on (any thread): the run
    // outputs "Stopped" when it sees the request.
    void Stop() override;
    // The token Stop sets and the run polls, shared with the task that runs
    // it; set before the run. Without one the executor has its own, made
    // ready again after each run.
    void SetCancelToken(std::shared_ptr<TCancelToken> token);
    virtual void ExecuteItems();

    // Run before the items (the interactive "recent." dump); not run when empty.
    std::function<void(TConvertSession&)> BeforeRun;

    TGridDataConverter& Converter() { return converter_; }
    int64_t TotalConverted() const { return total_; }
    const std::vector<std::string>& FailedItems() const { return failed_; }
    const std::vector<std::string>& SucceededItems() const { return succeeded_; }

private:
    void OutputLine(const std::string& text);
    // Writes "Convert Failed", the stage in words ("Setting up item 2
    // failed:") and the message; where (the step's code name) goes only to
    // the debug log.
    void ItemFailed(const std::string& message, const std::string& stage, const std::string& where);
    void BatchItemDone(const std::string& status);
    // The writer of the run took back what it wrote (an all-or-nothing run
    // that did not complete).
    bool RunRolledBack();

    TGridDataConverter converter_;
    TConvertOutputer* convertOutputer_ = nullptr;
    TBatchOutputer* batch_ = nullptr;
    int itemCount_ = 0;
    int64_t total_ = 0;
    TConvertStatus counts_;  // the run's inserted, updated, not matched and refused rows
    // Adds the converter's item counts to the run's.
    void AddCounts();
    std::shared_ptr<TCancelToken> token_ = std::make_shared<TCancelToken>();
    bool ownToken_ = true;
    bool toldStopped_ = false;  // "Stopped" is output
    std::vector<std::string> failed_;
    std::vector<std::string> succeeded_;
};

}  // namespace lw
