// Line sinks of a run that also listen to the converter's status: the log
// outputer of the command line and the progress outputer of the output
// window; the batch outputer contract fills one row per item.
#pragma once

#include <functional>
#include <string>

#include "engine/ConvertStatus.h"
#include "engine/ProgressMonitor.h"

namespace lw {

class TOutputer {
public:
    virtual ~TOutputer() = default;
    virtual void BindStatus(TConvertStatus& status) = 0;
    virtual void Clear() {}
    // Appends the text as one timestamped line to the log file when one is
    // set. A log file that cannot be written (a full disk) stops the run: the
    // first failure raises IoError with StopsRun set, later lines are dropped.
    virtual void Output(const std::string& text);
    // The log file's write failure, empty while it is written.
    const std::string& LogFailure() const { return logFailure_; }

    std::string LogFile;

private:
    std::string logFailure_;
};

class TConvertOutputer : public TOutputer {
public:
    // Routes the status's events to the virtual handlers below.
    void BindStatus(TConvertStatus& status) override;
    virtual void OnError(TConvertStatus& /*status*/) {}
    virtual void OnStopMessage(TConvertStatus& /*status*/) {}
    virtual void OnStart(TConvertStatus& /*status*/) {}
    virtual void OnEnd(TConvertStatus& /*status*/) {}
    virtual void OnProgress(TConvertStatus& /*status*/) {}
    // An item ended with an exception (its message already output); the
    // status still holds the rows it wrote before.
    virtual void OnItemFailed(const std::string& /*message*/) {}
    // An all-or-nothing run was rolled back: none of the rows counted so
    // far stays in the destination.
    virtual void OnRolledBack() {}

protected:
    TConvertStatus* status_ = nullptr;
};

// The end-of-item summary line: converted rows + " records" +
// "    Elapsed: " + elapsed text, then ".  " + errors + " rows can not
// convert." when errors were counted.
std::string LogSummaryLine(const TConvertStatus& status);

// The split of an item's rows: inserted + " inserted, " + updated +
// " updated, " + not matched + " not matched, " + refused + " refused.".
std::string RowCountsText(int64_t inserted, int64_t updated, int64_t notMatched, int64_t refused);

class TLogConvertOutputer : public TConvertOutputer {
public:
    void OnError(TConvertStatus& status) override { Output(status.LastError); }
    void OnStopMessage(TConvertStatus& status) override { Output(status.StopMessage); }
    // The reader and writer descriptions (when both are set), then the summary line.
    void OnEnd(TConvertStatus& status) override;
};

class TProgressConvertOutputer : public TConvertOutputer {
public:
    // The monitor (not owned) and the output window's text area.
    explicit TProgressConvertOutputer(TGUIProgressMonitor& monitor, std::function<void(const std::string&)> appendLine = {},
                                      std::function<void()> clearLines = {})
        : monitor_(monitor), appendLine_(std::move(appendLine)), clearLines_(std::move(clearLines)) {}

    void OnError(TConvertStatus& status) override { Output(status.LastError); }
    void OnStart(TConvertStatus& status) override;
    void OnEnd(TConvertStatus& status) override;
    void OnProgress(TConvertStatus& status) override { monitor_.SetPosition(status.ConvertedRows); }
    void Output(const std::string& text) override;
    void Clear() override;

private:
    TGUIProgressMonitor& monitor_;
    std::function<void(const std::string&)> appendLine_;
    std::function<void()> clearLines_;
};

class TBatchOutputer {
public:
    virtual ~TBatchOutputer() = default;
    virtual void SetSourceName(const std::string& text) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetRecordCount(int64_t n) = 0;
    virtual void SetDestName(const std::string& text) = 0;
    virtual void Reset() = 0;
    virtual void SetItemCount(int64_t n) = 0;
    virtual void SetTotalRecords(int64_t n) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
};

// The second progress bar of an "N To 1" run: one step per item that did
// not fail, moved once the item's source and destination names are known.
class TProgressBatchOutputer : public TBatchOutputer {
public:
    explicit TProgressBatchOutputer(TGUIProgressMonitor& monitor) : monitor_(monitor) {}
    // Starts a new item.
    void SetSourceName(const std::string& text) override;
    void SetStatus(const std::string& text) override;
    void SetRecordCount(int64_t n) override { records_ = n; }
    void SetDestName(const std::string& text) override;
    void Reset() override;
    void SetItemCount(int64_t n) override;
    // Appends "Total Records: " + n to the message.
    void SetTotalRecords(int64_t n) override { monitor_.AppendMessage("Total Records: " + std::to_string(n)); }
    void ShowMessage(const std::string& text) override { monitor_.SetErrorText(text); }

    int64_t ItemCount() const { return itemCount_; }
    int64_t DoneCount() const { return done_; }

private:
    void MoveWhenNamed();

    TGUIProgressMonitor& monitor_;
    int64_t itemCount_ = 0;
    int64_t done_ = 0;
    int64_t records_ = 0;
    std::string source_, dest_, status_;
};

}  // namespace lw
