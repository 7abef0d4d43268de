/*
 * Turns a run's status events into lines. TOutputer::Output appends to the log file and stops the
 * run on its first failure. BindStatus points the status's callbacks at virtual handlers, and the
 * log and progress outputers override these to write the descriptions, the summary and the row
 * counts. The progress outputer also drives a monitor and the window's text. The batch outputer
 * moves a second monitor once an item's source, destination and status are all known.
 */
#include "engine/ConvertOutputer.h"

#include "engine/RunContext.h"

#include "base/Error.h"
#include "base/Log.h"

namespace lw {

void TOutputer::Output(const std::string& text) {
    // After a failure logFailure_ is non-empty, so later lines return here without another write
    // attempt and without raising again.
    if (LogFile.empty() || !logFailure_.empty()) return;
    try {
        WriteLogLine(LogFile, text);
    } catch (const std::exception& e) {
        // Said once; the lines after it cannot reach the log either.
        logFailure_ = e.what();
        TLog::Global().Error(std::string("Cannot write the log file: ") + e.what());
        throw Stopping(IoError(e.what()));
    }
}

void TConvertOutputer::BindStatus(TConvertStatus& status) {
    status_ = &status;
    // Each lambda captures this, so the outputer must outlive the status or be rebound before it
    // is destroyed.
    status.OnError = [this](TConvertStatus& s) { OnError(s); };
    status.OnStopMessage = [this](TConvertStatus& s) { OnStopMessage(s); };
    status.OnStart = [this](TConvertStatus& s) { OnStart(s); };
    status.OnEnd = [this](TConvertStatus& s) { OnEnd(s); };
    status.OnProgress = [this](TConvertStatus& s) { OnProgress(s); };
}

std::string LogSummaryLine(const TConvertStatus& status) {
    // For example, 1200 rows and 3 errors give "1200 records    Elapsed: " + elapsed + ".  3 rows
    // can not convert."; with no errors the line ends after the elapsed text.
    std::string line = std::to_string(status.ConvertedRows) + " records" + "    Elapsed: " +
                       ElapsedText(status.EndTick - status.StartTick);
    if (status.ErrorCount > 0) line += ".  " + std::to_string(status.ErrorCount) + " rows can not convert.";
    return line;
}

std::string RowCountsText(int64_t inserted, int64_t updated, int64_t notMatched, int64_t refused) {
    return std::to_string(inserted) + " inserted, " + std::to_string(updated) + " updated, " +
           std::to_string(notMatched) + " not matched, " + std::to_string(refused) + " refused.";
}

void TLogConvertOutputer::OnEnd(TConvertStatus& status) {
    if (!status.ReaderDesc.empty() && !status.WriterDesc.empty()) {
        Output(status.ReaderDesc);
        Output(status.WriterDesc);
    }
    Output(LogSummaryLine(status));
    // The refused count is the status's ErrorCount.
    Output("Rows: " + RowCountsText(status.Inserted, status.Updated, status.NotMatched, status.ErrorCount));
}

void TProgressConvertOutputer::OnStart(TConvertStatus& status) {
    monitor_.SetStartTick(status.StartTick);
    monitor_.SetMax(status.TotalRows);
    monitor_.SetUpdateStep(ProgressUpdateStep(status.TotalRows));
    monitor_.SetPosition(0);
}

void TProgressConvertOutputer::OnEnd(TConvertStatus& status) {
    monitor_.SetMax(status.TotalRows);
    monitor_.SetFinished(status.ConvertedRows);
    // Unlike LogSummaryLine, this message puts a comma before "Elapsed" and always ends with ".
    // ".
    std::string message = std::to_string(status.ConvertedRows) + " records" + ",    Elapsed: " +
                          ElapsedText(status.EndTick - status.StartTick);
    if (!status.ReaderDesc.empty() && !status.WriterDesc.empty())
        message += ".    " + status.ReaderDesc + ",    " + status.WriterDesc;
    message += ".    ";
    if (status.ErrorCount > 0) message += std::to_string(status.ErrorCount) + " rows can not convert.";
    monitor_.SetMessage(message);
    Output(message);
    std::string error;
    // A LastError only adds a pointer to the log, while the stop message itself is shown. The
    // error text is set only when one of the two is present.
    if (!status.LastError.empty()) error = "Error, please see log.    ";
    error += status.StopMessage;
    if (!error.empty()) monitor_.SetErrorText(error);
}

void TProgressConvertOutputer::Output(const std::string& text) {
    // The log line is written first; if it raises, the window does not get the line.
    TOutputer::Output(text);
    if (appendLine_) appendLine_(text);
}

void TProgressConvertOutputer::Clear() {
    if (clearLines_) clearLines_();
    monitor_.Reset();
}

void TProgressBatchOutputer::SetSourceName(const std::string& text) {
    source_ = text;
    dest_.clear();
    status_.clear();
    records_ = 0;
}

void TProgressBatchOutputer::SetStatus(const std::string& text) {
    status_ = text;
    // A "Failed" item does not count. For example, with 3 items where the second fails, done_ ends
    // at 2.
    if (text != "Failed") ++done_;
    MoveWhenNamed();
}

void TProgressBatchOutputer::SetDestName(const std::string& text) {
    dest_ = text;
    MoveWhenNamed();
}

void TProgressBatchOutputer::MoveWhenNamed() {
    // SetSourceName clears the destination and the status, so each new item moves the bar only
    // once both are set again.
    if (!source_.empty() && !dest_.empty() && !status_.empty()) monitor_.SetPosition(done_);
}

void TProgressBatchOutputer::Reset() {
    monitor_.Reset();
    itemCount_ = 0;
    done_ = 0;
    records_ = 0;
    source_.clear();
    dest_.clear();
    status_.clear();
}

void TProgressBatchOutputer::SetItemCount(int64_t n) {
    // The batch starts here: its elapsed time counts from now.
    monitor_.SetStartTick(TickCount());
    itemCount_ = n;
    monitor_.SetUpdateStep(1);
    monitor_.SetMax(n);
}

}  // namespace lw
