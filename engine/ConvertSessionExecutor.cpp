#include "engine/ConvertSessionExecutor.h"

#include <csignal>
#include <cstdio>

#include "base/Error.h"
#include "base/Log.h"
#include "base/StrUtil.h"
#include "engine/RunContext.h"

namespace lw {

void TConvertSessionExecutor::SetSession(TConvertSession* session) {
    TSessionExecutor::SetSession(session);
    converter_.SetConvertItem(session ? &session->Item() : nullptr);
}

void TConvertSessionExecutor::Stop() { token_->Cancel(); }

void TConvertSessionExecutor::SetCancelToken(std::shared_ptr<TCancelToken> token) {
    ownToken_ = !token;
    token_ = token ? std::move(token) : std::make_shared<TCancelToken>();
}

void TConvertSessionExecutor::OutputLine(const std::string& text) {
    if (outputer_) outputer_->Output(text);
    TLog::Global().Debug(text);
}

bool TConvertSessionExecutor::Execute() {
    if (BeforeRun && session_) BeforeRun(*session_);
    try {
        itemCount_ = session_->ItemCount();
        if (batch_) {
            batch_->Reset();
            batch_->SetItemCount(itemCount_);
        }
        if (convertOutputer_) convertOutputer_->BindStatus(converter_.Status());
        ExecuteItems();
    } catch (const std::exception& e) {
        if (outputer_) outputer_->Output(e.what());
        TLog::Global().Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
        return false;
    }
    return true;
}

void TConvertSessionExecutor::ExecuteItems() {
    std::string noun = SetTypeNoun(session_->TypeOptions().SourceType);
    total_ = 0;
    counts_ = TConvertStatus();
    failed_.clear();
    succeeded_.clear();
    std::vector<std::string> convertedFiles;
    TConvertItem& item = session_->Item();
    item.ResetBatch();
    converter_.SetCancelToken(token_);
    toldStopped_ = false;
    converter_.OnStopRequest = [this] {
        if (outputer_ && !toldStopped_) outputer_->Output("Stopped");
        toldStopped_ = true;
    };
    OutputLine("Start Convert");
    int i = 0;
    for (; i < itemCount_ && !token_->Cancelled() && !TRunContext::StopRequested(); ++i) {
        std::string name;
        try {
            session_->ConfigOne(i);
            name = session_->SourceSet().SourceOptions().SourceDesc();
        } catch (const std::exception& e) {
            // An item of a folder is named by its file, in the message too.
            if (name.empty() && itemCount_ > 1) name = session_->ItemName(i);
            std::string message = e.what();
            if (!name.empty() && !StartsText(name + ": ", message)) message = name + ": " + message;
            ItemFailed(message, "Setting up item " + std::to_string(i + 1) + " failed:",
                       "ConvertSession.ConfigOne(" + std::to_string(i) + ")");
            if (name.empty()) name = "Item on index: " + std::to_string(i);
            failed_.push_back(name);
            item.AbandonWork();
            if (RunRolledBack()) {
                ++i;
                break;
            }
            continue;
        }
        if (session_->IsItemEnabled()) {
            try {
                converter_.Execute();
            } catch (const std::exception& e) {
                std::string reason = converter_.StepName().empty() ? e.what() : converter_.StepName();
                char buf[1024];
                std::snprintf(buf, sizeof buf, "MaybeExceptReason: %s , DataIndex: %lld. ", reason.c_str(),
                              static_cast<long long>(converter_.Rounds()));
                TLog::Global().Debug(buf);
                ItemFailed(e.what(), "Converting the rows stopped with an error:", "GridDataConverter.Execute");
                if (convertOutputer_) convertOutputer_->OnItemFailed(e.what());
                // Rows written before the failure stay written (the writer
                // commits them), so the total counts them too.
                total_ += converter_.Status().ConvertedRows;
                AddCounts();
                failed_.push_back(name);
                // A full disk or a lost destination: later items cannot be
                // written either; an all-or-nothing run rolled back has ended.
                if (StopsRun(e) || RunRolledBack()) {
                    ++i;
                    break;
                }
                continue;
            }
        }
        try {
            session_->AfterConvertOne(i);
        } catch (const std::exception& e) {
            TLog::Global().Debug("ConvertSession.AfterConvertOne(" + std::to_string(i) + "): " + e.what());
        }
        TConvertStatus& status = converter_.Status();
        total_ += status.ConvertedRows;
        AddCounts();
        std::string itemStatus;
        if (converter_.IsStopped() || status.ErrorCount > 0) {
            itemStatus = "Partly";
            failed_.push_back(name);
        } else {
            itemStatus = "Success";
            succeeded_.push_back(name);
            convertedFiles.push_back(session_->SourceSet().SourceOptions().GetSourceFile());
        }
        BatchItemDone(itemStatus);
        if (RunRolledBack()) {
            ++i;
            break;
        }
    }
    // A batch whose last item failed or was never reached still finishes its writer.
    try {
        item.FinishWork();
    } catch (const std::exception& e) {
        OutputLine(e.what());
        TLog::Global().Error(std::string("In ConvertItem.FinishWork, ") + e.what());
    }
    if (token_->Cancelled()) {
        converter_.OnStopRequest();  // stopped between items: said here
        // A stop ends this run; the executor's own token is ready for the next.
        if (ownToken_) token_->Reset();
    }
    if (RunRolledBack()) {
        // Nothing of the run stays: no item succeeded and no file is done.
        total_ = 0;
        counts_.Inserted = counts_.Updated = counts_.NotMatched = 0;
        convertedFiles.clear();
        for (auto& name : succeeded_) failed_.push_back(std::move(name));
        succeeded_.clear();
        if (convertOutputer_) convertOutputer_->OnRolledBack();
        OutputLine("Rolled back: the run is all-or-nothing and did not complete, so " + session_->DestItemName() +
                   " keeps the rows it had before the run.");
    }
    if (TRunContext::StopRequested()) {
        // Stopped from outside (a signal): the log keeps what was committed,
        // so a rerun with "Append" knows where this one stood.
        int signal = TRunContext::StopSignal();
        std::string by = signal == SIGTERM ? " by SIGTERM" : signal == SIGINT ? " by SIGINT" : signal == SIGHUP ? " by SIGHUP" : "";
        OutputLine("Stopped" + by + ": " + std::to_string(total_) + " records committed.");
    }
    OutputLine("Total Convert Records: " + std::to_string(total_));
    OutputLine("Total: " +
               std::to_string(counts_.Inserted + counts_.Updated + counts_.NotMatched + counts_.ErrorCount) +
               " rows: " + RowCountsText(counts_.Inserted, counts_.Updated, counts_.NotMatched, counts_.ErrorCount));
    OutputLine("End Convert");
    if (itemCount_ > 1) {
        int failed = static_cast<int>(failed_.size());
        OutputLine("Total " + std::to_string(itemCount_) + " " + noun);
        OutputLine("Converted " + std::to_string(i) + " " + noun);
        OutputLine("Succeeded " + std::to_string(i - failed) + " " + noun);
        OutputLine("Failed (partly) " + std::to_string(failed) + " " + noun);
        if (failed > 0) {
            OutputLine("Failed (partly) " + noun + ":");
            for (const auto& n : failed_) OutputLine(n);
        }
    }
    if (batch_) batch_->SetTotalRecords(total_);
    session_->SourceSet().ItemsConverted(convertedFiles);
}

void TConvertSessionExecutor::AddCounts() {
    const TConvertStatus& status = converter_.Status();
    counts_.Inserted += status.Inserted;
    counts_.Updated += status.Updated;
    counts_.NotMatched += status.NotMatched;
    counts_.ErrorCount += status.ErrorCount;
}

bool TConvertSessionExecutor::RunRolledBack() {
    TDataWriter* writer = session_->Item().DataWriter();
    return writer && writer->RolledBack();
}

void TConvertSessionExecutor::ItemFailed(const std::string& message, const std::string& stage,
                                         const std::string& where) {
    if (outputer_) {
        outputer_->Output("Convert Failed");
        outputer_->Output(stage);
        outputer_->Output(message);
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
    if (status != "Failed") batch_->SetRecordCount(converter_.Status().ConvertedRows);
    batch_->SetDestName(session_->DestItemName());
}

}  // namespace lw
