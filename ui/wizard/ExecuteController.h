// The convert page's controller: runs the session with the same executor as
// the command line, on a worker thread, and shows its lines, progress and
// errors on the page as queued calls. Stop reaches the executor's stop flag,
// which the converter checks per row.
#pragma once

#include <functional>
#include <memory>

#include "ui/wizard/DataConvertController.h"

namespace lw {

class TBatchOutputer;
class TConvertExecuteUIPackage;
class TConvertSession;
class TConvertSessionExecutor;
class TDesktopHost;
class TGUIProgressMonitor;
class TProgressView;
class TTaskRunner;
class TWizardOutputer;
struct TRunOutcome;

class TConvertSessionExecuteController : public TDataConvertController {
public:
    explicit TConvertSessionExecuteController(TDesktopHost& host);
    ~TConvertSessionExecuteController() override;
    const char* ClassName() const override { return "TConvertSessionExecuteController"; }
    void InitUI() override;
    // The model of this controller is the session itself.
    void SetSession(TConvertSession* session) { session_ = session; }

    // Checks the target connection, clears the page, writes "Converting..."
    // and starts the run; done(ok) comes on the GUI thread when it ends. A
    // run that cannot start calls done(false) at once.
    void RunConvert(std::function<void(bool ok)> done);
    // Stops a running conversion; the page shows "Stopped".
    void StopConvert();
    bool IsRunning() const;
    // Waits for a running conversion (GUI events keep flowing).
    void WaitFinished(int timeoutMs);

protected:
    virtual void BindBatch() {}
    // Just before the run starts (the files bar's clock starts here).
    virtual void BeforeRun() {}
    TConvertSession& Session() const;
    // A run that did not succeed: the errors label says "failed" (or
    // "stopped"), the notify label why.
    void ShowFailure(TConvertExecuteUIPackage& package, const TRunOutcome& outcome, const std::string& error);
    TDesktopHost& host_;
    bool stopped_ = false;  // Stop was pressed during this run
    TConvertSession* session_ = nullptr;
    std::unique_ptr<TConvertSessionExecutor> executor_;
    std::unique_ptr<TWizardOutputer> outputer_;
    TTaskRunner* worker_ = nullptr;
    TBatchOutputer* batch_ = nullptr;
};

// N To 1: a second bar counts the files.
class TNItemConvertSessionExecuteController : public TConvertSessionExecuteController {
public:
    explicit TNItemConvertSessionExecuteController(TDesktopHost& host);
    ~TNItemConvertSessionExecuteController() override;
    const char* ClassName() const override { return "TNItemConvertSessionExecuteController"; }

protected:
    void BindBatch() override;
    void BeforeRun() override;

private:
    std::unique_ptr<TProgressView> batchView_;
    std::unique_ptr<TGUIProgressMonitor> batchMonitor_;
    std::unique_ptr<TBatchOutputer> batchOutputer_;
};

}  // namespace lw
