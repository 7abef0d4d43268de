/*
 * Drives a conversion session item by item. Execute resets the batch outputer, if one is set, and
 * calls ExecuteItems, which runs RunItems, writes the summary and, in runs without claims, hands
 * the converted files to the source set. RunItems takes each index from NextIndex, may claim it
 * from the source set, configures it with ConfigOne, runs the converter and records the item in
 * tally_ as succeeded or failed. A claimed item is released at once when items commit alone; in a
 * batch its claim waits in pending_ until FinishWork shows whether the batch committed. The cancel
 * token and the process-wide stop request are checked before each item.
 */
#include "engine/ConvertSessionExecutor.h"

#include <algorithm>
#include <csignal>
#include <future>
#include <cstdio>

#include "base/Error.h"
#include "base/Log.h"
#include "base/StrUtil.h"
#include "engine/RunContext.h"

namespace lw {

void TConvertSessionExecutor::SetSession(TConvertSession* session) {
    TSessionExecutor::SetSession(session);
    // The converter works on the session's own convert item; a null session clears it.
    converter_.SetConvertItem(session ? &session->Item() : nullptr);
}

void TConvertSessionExecutor::Stop() { token_->Cancel(); }

void TConvertSessionExecutor::SetCancelToken(std::shared_ptr<TCancelToken> token) {
    // ownToken_ marks a token the executor made itself, so RunItems resets it after a stopped run.
    // A token passed in stays cancelled for its owner to see.
    ownToken_ = !token;
    token_ = token ? std::move(token) : std::make_shared<TCancelToken>();
}

void TConvertSessionExecutor::OutputLine(const std::string& text) {
    if (outputer_) outputer_->Output(text);
    TLog::Global().Debug(text);
}

// Sums a worker's tally into this one. For example, Total 300 plus 200 gives 500. The name lists
// are appended, not merged, so a name in both tallies appears twice.
void TRunTally::Add(const TRunTally& other) {
    Total += other.Total;
    Inserted += other.Inserted;
    Updated += other.Updated;
    NotMatched += other.NotMatched;
    Refused += other.Refused;
    Attempted += other.Attempted;
    Skipped += other.Skipped;
    Failed.insert(Failed.end(), other.Failed.begin(), other.Failed.end());
    Succeeded.insert(Succeeded.end(), other.Succeeded.begin(), other.Succeeded.end());
}

bool TConvertSessionExecutor::Execute() {
    // BeforeRun is called outside the try, so an exception from it leaves Execute instead of
    // making it return false.
    if (BeforeRun && session_) BeforeRun(*session_);
    try {
        if (ReturnStaleClaims) session_->SourceSet().ReturnStaleClaims();
        itemCount_ = session_->ItemCount();
        if (batch_) {
            batch_->Reset();
            batch_->SetItemCount(itemCount_);
        }
        // The outputer is bound to the converter's status object, which each item's conversion
        // fills in.
        if (convertOutputer_) convertOutputer_->BindStatus(converter_.Status());
        ExecuteItems();
    } catch (const std::exception& e) {
        if (outputer_) outputer_->Output(e.what());
        TLog::Global().Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
        return false;
    }
    return true;
}

// Without a queue, sequential counts up. With itemCount_ 3 the calls return 0, 1, 2, then -1. With
// a queue, a name that matches no item is passed over and the next name is taken; an empty name
// ends the run.
int TConvertSessionExecutor::NextIndex(int& sequential) {
    if (!NextItemName) return sequential < itemCount_ ? sequential++ : -1;
    for (;;) {
        std::string name = NextItemName();
        if (name.empty()) return -1;
        // The workers listed the folder each for itself: an item is found by its name.
        for (int i = 0; i < itemCount_; ++i)
            if (session_->ItemName(i) == name) return i;
    }
}

void TConvertSessionExecutor::ExecuteItems() {
    std::vector<std::string> convertedFiles;
    RunItems(convertedFiles);
    if (WriteSummary) OutputSummary(tally_);
    if (batch_) batch_->SetTotalRecords(tally_.Total);
    // With claims, files move on through Release instead, so ItemsConverted is called only for
    // runs without claims.
    if (!claims_) session_->SourceSet().ItemsConverted(convertedFiles);
}

// Errors are caught here, so one failed release neither ends the run nor skips later items.
void TConvertSessionExecutor::Release(int index, bool converted, const std::string& name) {
    try {
        session_->SourceSet().ReleaseItem(index, converted);
    } catch (const std::exception& e) {
        OutputLine(e.what());
        TLog::Global().Error(std::string("In SourceSet.ReleaseItem, ") + e.what());
        // Committed, yet not moved on: the run says so and fails.
        auto& ok = tally_.Succeeded;
        if (auto it = std::find(ok.begin(), ok.end(), name); it != ok.end()) ok.erase(it);
        if (std::find(tally_.Failed.begin(), tally_.Failed.end(), name) == tally_.Failed.end())
            tally_.Failed.push_back(name);
    }
}

// Each run starts from an empty tally and no pending claims. The convert item's batch state is
// reset before the first item.
void TConvertSessionExecutor::RunItems(std::vector<std::string>& convertedFiles) {
    tally_ = TRunTally();
    pending_.clear();
    claims_ = session_->SourceSet().ClaimsItems();
    TConvertItem& item = session_->Item();
    item.ResetBatch();
    converter_.SetCancelToken(token_);
    toldStopped_ = false;
    // The flag makes "Stopped" appear once per run, whether the converter sees the stop inside an
    // item or the run sees it after the loop.
    converter_.OnStopRequest = [this] {
        if (outputer_ && !toldStopped_) outputer_->Output("Stopped");
        toldStopped_ = true;
    };
    // Claimed files not yet released go back when the run ends early.
    auto returnPending = [this] {
        // Every pending claim is returned as not converted. A failed release is only logged, so
        // the other files are still returned.
        for (const auto& p : pending_) {
            try {
                session_->SourceSet().ReleaseItem(p.Index, false);
            } catch (const std::exception& e) {
                TLog::Global().Error(std::string("In SourceSet.ReleaseItem, ") + e.what());
            }
        }
        pending_.clear();
    };
    OutputLine("Start Convert");
    int sequential = 0;
    int held = -1;  // the claimed item in hand, not yet released
    std::future<void> ahead;  // the next item, read while this one is written
    try {
        // The checks run before each item, so a stop takes effect between items. i is assigned
        // only when neither stop check has fired.
        for (int i; !token_->Cancelled() && !TRunContext::StopRequested() && (i = NextIndex(sequential)) >= 0;) {
            std::string name;
            if (claims_) {
                bool claimed = false;
                try {
                    // A false result means another loader holds the file: it counts as Skipped,
                    // not Attempted. An exception counts as an attempt and a failure.
                    claimed = session_->SourceSet().ClaimItem(i);
                } catch (const std::exception& e) {
                    ++tally_.Attempted;
                    name = session_->ItemName(i);
                    ItemFailed(name + ": " + e.what(), "Claiming the file failed:", "SourceSet.ClaimItem(" + std::to_string(i) + ")");
                    tally_.Failed.push_back(name);
                    continue;
                }
                if (!claimed) {
                    ++tally_.Skipped;
                    OutputLine("Claimed by another loader: " + session_->ItemName(i));
                    continue;
                }
                // held lets the catch-all below return this claim if an exception escapes before
                // the claim is released or queued.
                held = i;
            }
            ++tally_.Attempted;
            // The previous item's read-ahead must end before ConfigOne reconfigures the source set
            // it reads from.
            if (ahead.valid()) ahead.wait();
            try {
                session_->ConfigOne(i);
                // With InBatch off, the writer commits at this item's end instead of once for the
                // batch.
                if (ItemsCommitAlone) session_->DestSet().DestOptions().InBatch = false;
                name = session_->SourceSet().SourceOptions().SourceDesc();
            } catch (const std::exception& e) {
                // An item of a folder is named by its file, in the message too.
                if (name.empty() && itemCount_ > 1) name = session_->ItemName(i);
                std::string message = e.what();
                // For name "a.csv" and message "bad header", the result is "a.csv: bad header". A
                // message that already starts with "a.csv: " is kept as it is.
                if (!name.empty() && !StartsText(name + ": ", message)) message = name + ": " + message;
                ItemFailed(message, "Setting up item " + std::to_string(i + 1) + " failed:",
                           "ConvertSession.ConfigOne(" + std::to_string(i) + ")");
                if (name.empty()) name = "Item on index: " + std::to_string(i);
                tally_.Failed.push_back(name);
                if (claims_) Release(i, false, name);
                item.AbandonWork();
                // In a batch run, a rolled-back writer means nothing more can commit, so the loop
                // ends. When items commit alone, the next item still runs.
                if (!ItemsCommitAlone && RunRolledBack()) break;
                continue;
            }
            // Reading ahead is done only in order, without claims or a queue, where the next item
            // is surely i + 1 and no other worker takes it.
            if (ReadAhead && !claims_ && !NextItemName && i + 1 < itemCount_)
                ahead = std::async(std::launch::async, [this, next = i + 1] { session_->SourceSet().ReadAhead(next); });
            // A disabled item skips the converter but still goes through AfterConvertOne and the
            // classification below.
            if (session_->IsItemEnabled()) {
                try {
                    converter_.Execute();
                } catch (const std::exception& e) {
                    // The log prefers the converter's step name over the exception text and adds
                    // the converter's Rounds count.
                    std::string reason = converter_.StepName().empty() ? e.what() : converter_.StepName();
                    char buf[1024];
                    std::snprintf(buf, sizeof buf, "MaybeExceptReason: %s , DataIndex: %lld. ", reason.c_str(),
                                  static_cast<long long>(converter_.Rounds()));
                    TLog::Global().Debug(buf);
                    ItemFailed(e.what(), "Converting the rows stopped with an error:", "GridDataConverter.Execute");
                    if (convertOutputer_) convertOutputer_->OnItemFailed(e.what());
                    // Rows written before the failure stay written (the writer
                    // commits them), so the total counts them too.
                    tally_.Total += converter_.Status().ConvertedRows;
                    AddCounts();
                    tally_.Failed.push_back(name);
                    ItemRolledBack(name);
                    if (claims_) Release(i, false, name);
                    // A full disk or a lost destination: later items cannot be
                    // written either; an all-or-nothing run rolled back has ended.
                    if (StopsRun(e) || (!ItemsCommitAlone && RunRolledBack())) break;
                    continue;
                }
            }
            try {
                session_->AfterConvertOne(i);
            } catch (const std::exception& e) {
                // A failure here is only logged at debug level and does not change the item's
                // outcome.
                TLog::Global().Debug("ConvertSession.AfterConvertOne(" + std::to_string(i) + "): " + e.what());
            }
            TConvertStatus& status = converter_.Status();
            tally_.Total += status.ConvertedRows;
            AddCounts();
            std::string itemStatus;
            // An item counts as converted only if it was not stopped and refused no rows. For
            // example, 100 rows with 2 refused gives "Partly" and an entry in Failed, while the
            // converted rows still go into Total.
            const bool converted = !converter_.IsStopped() && status.ErrorCount == 0;
            if (!converted) {
                itemStatus = "Partly";
                tally_.Failed.push_back(name);
                ItemRolledBack(name);
            } else {
                itemStatus = "Success";
                tally_.Succeeded.push_back(name);
                convertedFiles.push_back(session_->SourceSet().SourceOptions().GetSourceFile());
            }
            if (claims_) {
                if (ItemsCommitAlone)
                    // The item's rows are committed (refused rows within its
                    // budget are in its bad-row file) unless its unit was
                    // rolled back: a committed file moves on, for a file
                    // read again would add its rows twice.
                    Release(i, !RunRolledBack(), name);
                else if (!converted)
                    Release(i, false, name);
                else
                    pending_.push_back({i, converted, name});  // a batch commits at its end
            }
            // Failed items have already been reported through ItemFailed; this records "Success"
            // or "Partly" with the item's row count.
            BatchItemDone(itemStatus);
            if (!ItemsCommitAlone && RunRolledBack()) break;
        }
    } catch (...) {
        // On any escaping exception, the held claim is queued once as not converted. Every pending
        // claim is then returned before the rethrow.
        if (held >= 0 && std::none_of(pending_.begin(), pending_.end(), [&](const TPendingClaim& p) { return p.Index == held; }))
            pending_.push_back({held, false, {}});
        returnPending();
        throw;
    }
    // A batch whose last item failed or was never reached still finishes its writer.
    bool finished = true;
    try {
        // This runs after a break or the end of the items alike, so the writer always gets its
        // closing step.
        item.FinishWork();
    } catch (const std::exception& e) {
        finished = false;
        OutputLine(e.what());
        TLog::Global().Error(std::string("In ConvertItem.FinishWork, ") + e.what());
    }
    // A cancel seen only by the loop condition has not called OnStopRequest yet. The toldStopped_
    // flag keeps the call from printing "Stopped" twice.
    if (token_->Cancelled()) {
        converter_.OnStopRequest();  // stopped between items: said here
        // A stop ends this run; the executor's own token is ready for the next.
        if (ownToken_) token_->Reset();
    }
    // For example, if 2 of 3 items succeeded with 500 rows before the rollback, Total becomes 0
    // and all 3 names end up in Failed.
    if (!ItemsCommitAlone && RunRolledBack()) {
        // Nothing of the run stays: no item succeeded and no file is done.
        tally_.Total = 0;
        tally_.Inserted = tally_.Updated = tally_.NotMatched = 0;
        convertedFiles.clear();
        for (auto& n : tally_.Succeeded) tally_.Failed.push_back(std::move(n));
        tally_.Succeeded.clear();
        if (convertOutputer_) convertOutputer_->OnRolledBack();
        OutputLine("Rolled back: the run is all-or-nothing and did not complete, so " + session_->DestItemName() +
                   " keeps the rows it had before the run.");
        finished = false;
    }
    if (claims_) {
        // If FinishWork failed or the run rolled back, every pending claim is returned as not
        // converted and pending_ is emptied. Otherwise each pending claim is released with its own
        // converted flag.
        if (!finished) returnPending();
        for (const auto& p : pending_) Release(p.Index, p.Converted, p.Name);
        pending_.clear();
        // EndClaims is skipped when items come from a shared queue.
        if (!NextItemName) session_->SourceSet().EndClaims();
    }
}

void TConvertSessionExecutor::OutputSummary(const TRunTally& tally) {
    std::string noun = SetTypeNoun(session_->TypeOptions().SourceType);
    if (TRunContext::StopRequested()) {
        // Stopped from outside (a signal): the log keeps what was committed,
        // so a rerun with "Append" knows where this one stood.
        int signal = TRunContext::StopSignal();
        // Only SIGTERM, SIGINT and SIGHUP are named; any other signal leaves the text empty.
        std::string by = signal == SIGTERM ? " by SIGTERM" : signal == SIGINT ? " by SIGINT" : signal == SIGHUP ? " by SIGHUP" : "";
        OutputLine("Stopped" + by + ": " + std::to_string(tally.Total) + " records committed.");
    }
    OutputLine("Total Convert Records: " + std::to_string(tally.Total));
    // The row total sums the four counts. For example, 10 inserted, 5 updated, 0 not matched and 2
    // refused give "Total: 17 rows".
    OutputLine("Total: " + std::to_string(tally.Inserted + tally.Updated + tally.NotMatched + tally.Refused) +
               " rows: " + RowCountsText(tally.Inserted, tally.Updated, tally.NotMatched, tally.Refused));
    OutputLine("End Convert");
    // The per-item lines appear only when the session has more than one item.
    if (itemCount_ > 1) {
        int failed = static_cast<int>(tally.Failed.size());
        OutputLine("Total " + std::to_string(itemCount_) + " " + noun);
        OutputLine("Converted " + std::to_string(tally.Attempted) + " " + noun);
        // Succeeded is derived, not counted: 5 attempted with 2 failed gives 3. Skipped items
        // count in neither number.
        OutputLine("Succeeded " + std::to_string(tally.Attempted - failed) + " " + noun);
        OutputLine("Failed (partly) " + std::to_string(failed) + " " + noun);
        if (tally.Skipped > 0) OutputLine("Claimed by other loaders " + std::to_string(tally.Skipped) + " " + noun);
        if (failed > 0) {
            OutputLine("Failed (partly) " + noun + ":");
            for (const auto& n : tally.Failed) OutputLine(n);
        }
    }
}

void TConvertSessionExecutor::AddCounts() {
    const TConvertStatus& status = converter_.Status();
    tally_.Inserted += status.Inserted;
    tally_.Updated += status.Updated;
    tally_.NotMatched += status.NotMatched;
    // Refused rows come from the converter's ErrorCount, the same value that makes an item
    // "Partly".
    tally_.Refused += status.ErrorCount;
}

void TConvertSessionExecutor::ItemRolledBack(const std::string& name) {
    // This speaks only when items commit alone. A rollback of a whole batch is reported once after
    // the loop.
    if (ItemsCommitAlone && RunRolledBack())
        OutputLine("Rolled back: " + name + " is one unit and did not complete, so none of its rows stay in " +
                   session_->DestItemName() + ".");
}

bool TConvertSessionExecutor::RunRolledBack() {
    TDataWriter* writer = session_->Item().DataWriter();
    // Without a writer there is nothing to roll back, so the result is false.
    return writer && writer->RolledBack();
}

void TConvertSessionExecutor::ItemFailed(const std::string& message, const std::string& stage,
                                         const std::string& where) {
    if (outputer_) {
        outputer_->Output("Convert Failed");
        outputer_->Output(stage);
        outputer_->Output(message);
        // The hint is added only when the whole trimmed message is exactly "I/O error 32".
        if (Trim(message) == "I/O error 32") outputer_->Output("Please close data file if it is opened in other application.");
    }
    BatchItemDone("Failed");
    // The user's logs say what failed in words; the step's code name is for debugging.
    TLog::Global().Debug("In " + where + ", " + message);
    TLog::Global().Error(stage + " " + message);
}

void TConvertSessionExecutor::BatchItemDone(const std::string& status) {
    if (!batch_) return;
    batch_->SetSourceName(session_->SourceItemName());
    batch_->SetStatus(status);
    // A failed item records no record count; "Success" and "Partly" record the converter's
    // ConvertedRows.
    if (status != "Failed") batch_->SetRecordCount(converter_.Status().ConvertedRows);
    batch_->SetDestName(session_->DestItemName());
}

}  // namespace lw
