// The row converter: copies the records of one convert item from its reader
// to its writer, column by column. A record that cannot be read, set or
// written is counted, described, copied to the bad-row file when it reached
// the writer, and skipped. The run ends when the source is exhausted, the
// user stops it, the error budget is exceeded or the record window ends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/CancelToken.h"

#include "engine/ConvertItem.h"
#include "engine/ConvertStatus.h"

namespace lw {

class TIterativeConverter {
public:
    virtual ~TIterativeConverter() = default;

    // Init, StartConvert, the loop, EndConvert; Finalize always. Failures of
    // Init and StartConvert propagate. Returns true.
    bool Execute();
    // Asks the run to stop after the record it is on; any thread may call it.
    void Stop() noexcept { token_->Cancel(); }
    // The token the run polls (set before the run, never during it).
    void SetCancelToken(std::shared_ptr<TCancelToken> token) { token_ = std::move(token); }
    // The last run stopped at a stop request (worker thread).
    bool IsStopped() const { return stopped_; }
    // Called once on the worker thread when the run first sees a stop request
    // of the token (not a signal's).
    std::function<void()> OnStopRequest;
    TConvertStatus& Status() { return status_; }
    // The step the loop was in: "HasNext", "ConvertOneRecord",
    // "DoAfterConvertOneRecord" or "Next"; empty before the loop.
    const std::string& StepName() const { return stepName_; }
    // Loop rounds completed in this run.
    int64_t Rounds() const { return rounds_; }

protected:
    virtual void Init() = 0;
    virtual void StartConvert();
    virtual void EndConvert() = 0;
    // The run ends with a failure (called before Finalize).
    virtual void Abandon() {}
    virtual void Finalize() = 0;
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual void ConvertOneRecord() = 0;
    virtual bool IsForwardOnly() { return status_.TotalRows == -1; }
    virtual void CalcTotalRows() = 0;
    virtual int64_t CurrentIndex() = 0;

    bool ShouldStop();
    bool BudgetExceeded() const { return errorLimit_ > 0 && status_.ErrorCount > errorLimit_; }
    // The further failures the budget allows before the run stops; -1: no budget.
    int64_t ErrorAllowance() const { return errorLimit_ > 0 ? std::max<int64_t>(0, errorLimit_ - status_.ErrorCount) : -1; }
    // The stop message of an exceeded budget: logged, OnStopMessage.
    void ReportBudgetStop();
    // A failure outside the record loop: the last error, OnError, the error log.
    void RecordError(const std::string& message);
    // A failed record: the last error, OnError, the error log for the first five.
    void RecordFailure(const std::string& description, const std::string& message);

    bool stopped_ = false;
    std::shared_ptr<TCancelToken> token_ = std::make_shared<TCancelToken>();
    long long errorLimit_ = 0;
    TConvertStatus status_;
    int loggedErrors_ = 0;
    bool recordDebug_ = false;
    int64_t rounds_ = 0;
    // Failed records that are not rows of the reader (input it passed over):
    // counted as errors, never subtracted from the rows read.
    int64_t skippedInput_ = 0;
    std::string stepName_;
};

class TGridDataConverter : public TIterativeConverter {
public:
    // The convert item (not owned), set by the executor.
    void SetConvertItem(TConvertItem* item) { item_ = item; }
    TConvertItem* ConvertItem() const { return item_; }

protected:
    void Init() override;
    void StartConvert() override;
    void EndConvert() override;
    // An all-or-nothing writer takes back what the run wrote: nothing of it
    // is counted as converted.
    void Abandon() override;
    void Finalize() override;
    bool HasNext() override;
    void Next() override;
    void ConvertOneRecord() override;
    bool IsForwardOnly() override { return reader_->IsForwardOnly(); }
    void CalcTotalRows() override;
    int64_t CurrentIndex() override { return reader_->RecNo(); }

private:
    void ReadError(const std::string& message);
    // Counts the input the reader passed over as failed records and copies
    // each to the bad-row file, as "# " + the reader's message, then its text.
    void TakeSkippedInput();
    void SetValueError(int index, const std::string& text, const std::string& message);
    void WriteError(const std::string& message);
    // "Write Data Error, at: " + position, then a line per value.
    static std::string WriteErrorDescription(const std::string& position, const std::vector<std::string>& values);
    // Counts and copies the rows the writer refused after their Write.
    void TakeRejectedRows();
    // The converted count becomes the rows the writer committed during this
    // item, when the writer counts them.
    void UseCommittedCount();
    // Splits the converted rows into inserted, updated and not matched.
    void SetWriteCounts();
    // Ends the item on a failure after which nothing more can be written
    // (called inside the handler of e): the rows counted become the rows the
    // destination kept, and the error is raised again as one that stops the run.
    [[noreturn]] void StopOnFailure(const std::exception& e);
    bool FirstOfBatch() const;
    bool LastOfBatch() const;

    TConvertItem* item_ = nullptr;
    TDataReader* reader_ = nullptr;
    TDataWriter* writer_ = nullptr;
    TBadFileCreator* badFile_ = nullptr;
    int columnCount_ = 0;
    int64_t committedBase_ = 0;
    std::optional<TWriteCounts> countsBase_;  // the writer's counts when the item started
    std::string text_;  // the value being copied, its storage kept from value to value
};

}  // namespace lw
