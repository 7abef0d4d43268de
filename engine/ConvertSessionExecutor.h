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
    TConvertSession* Session() const { return session_; }

protected:
    TConvertSession* session_ = nullptr;
    TOutputer* outputer_ = nullptr;
};

// What the items of a run came to; the runs of the workers of one session
// add up into one.
struct TRunTally {
    int64_t Total = 0;  // rows converted (committed)
    int64_t Inserted = 0, Updated = 0, NotMatched = 0, Refused = 0;
    int Attempted = 0;  // items taken on (not those other loaders had claimed)
    int Skipped = 0;    // items another loader had claimed
    std::vector<std::string> Failed, Succeeded;

    void Add(const TRunTally& other);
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

    // The items run in order; when set, the run takes its items from here
    // instead, by name (the set's ItemName), until it gives an empty name.
    // The workers of one session share one such queue.
    std::function<std::string()> NextItemName;
    // Every item is a unit of its own: the writer commits at the item's end
    // (instead of once for the batch), so that a converted item's file can
    // move on at once; an item whose all-or-nothing writer rolled back is a
    // failed item and the run goes on. Off for "Replace" and all-or-nothing runs.
    bool ItemsCommitAlone = false;
    // Stale claims of the source set go back before the run (once per
    // session: off for the workers that share a run).
    bool ReturnStaleClaims = true;
    // One writer, two readers: while an item is written the next one is
    // read on another thread (a run in order, without claims).
    bool ReadAhead = false;
    // The closing lines (totals, the items that failed) after the items;
    // the workers of a session leave them to whoever adds their tallies up.
    bool WriteSummary = true;
    // The closing lines of the tally (the "Total ..." lines and the failed items).
    void OutputSummary(const TRunTally& tally);
    const TRunTally& Tally() const { return tally_; }

    TGridDataConverter& Converter() { return converter_; }
    int64_t TotalConverted() const { return tally_.Total; }
    const std::vector<std::string>& FailedItems() const { return tally_.Failed; }
    const std::vector<std::string>& SucceededItems() const { return tally_.Succeeded; }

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
    // Says so when the item's own unit of work was taken back.
    void ItemRolledBack(const std::string& name);

    // The items themselves, FinishWork, and the moves of claimed files.
    void RunItems(std::vector<std::string>& convertedFiles);
    // The next item's index: -1 when there is none.
    int NextIndex(int& sequential);
    // Ends the claim of an item (see TSourceSetOptions::ReleaseItem); a
    // converted file that cannot move on makes the item a failed one.
    void Release(int index, bool converted, const std::string& name);

    TGridDataConverter converter_;
    TConvertOutputer* convertOutputer_ = nullptr;
    TBatchOutputer* batch_ = nullptr;
    int itemCount_ = 0;
    TRunTally tally_;
    // Adds the converter's item counts to the run's.
    void AddCounts();
    std::shared_ptr<TCancelToken> token_ = std::make_shared<TCancelToken>();
    bool ownToken_ = true;
    bool toldStopped_ = false;  // "Stopped" is output
    bool claims_ = false;       // the source set's items are claimed
    // Claimed items of a batch wait for the batch's commit: index, converted, name.
    struct TPendingClaim {
        int Index;
        bool Converted;
        std::string Name;
    };
    std::vector<TPendingClaim> pending_;
};

}  // namespace lw
