/*
 * Drives one conversion item row by row from its reader to its writer. Execute runs Init and
 * StartConvert, loops HasNext, ConvertOneRecord and Next until the reader runs out or ShouldStop
 * says so, then runs EndConvert. On any exception it runs Abandon and Finalize and rethrows. Read
 * errors, refused values, failed writes, rows the writer refuses later and input the reader
 * skipped each raise ErrorCount and are reported through status_ events. Within a batch, only the
 * first item starts the writer and only the last finishes it.
 */
#include "engine/GridDataConverter.h"

#include <algorithm>

#include "base/Error.h"
#include "base/Log.h"
#include "base/StrUtil.h"

namespace lw {

namespace {
void Step(const std::string& text) { TLog::Global().Debug(text); }
}  // namespace

bool TIterativeConverter::Execute() {
    // The step name tracks the phase of the loop, and rounds_ counts completed passes.
    stepName_.clear();
    rounds_ = 0;
    try {
        Init();
        StartConvert();
        stepName_ = "HasNext";
        while (HasNext() && !ShouldStop()) {
            stepName_ = "ConvertOneRecord";
            ConvertOneRecord();
            stepName_ = "DoAfterConvertOneRecord";
            // Rows converted are rows reached minus the errors that were not skipped input: index
            // 10 with 3 errors, 1 of them skipped, gives 10 - (3 - 1) = 8, never below 0.
            status_.ConvertedRows = std::max<int64_t>(0, CurrentIndex() - (status_.ErrorCount - skippedInput_));
            status_.Fire(status_.OnProgress);
            TRunContext::ProcessPendingEvents();
            stepName_ = "Next";
            Next();
            ++rounds_;
        }
        EndConvert();
    } catch (...) {
        try {
            Abandon();
        } catch (...) {
        }
        try {
            Finalize();
        } catch (...) {
        }
        throw;
    }
    Finalize();
    return true;
}

void TIterativeConverter::StartConvert() {
    stopped_ = false;
    skippedInput_ = 0;
    loggedErrors_ = 0;
    CalcTotalRows();
    status_.Start();
}

bool TIterativeConverter::ShouldStop() {
    // A stop is sticky: once set, every later call answers true without checking again.
    if (stopped_) return true;
    if (token_->Cancelled()) {
        stopped_ = true;
        // Only cancellation through the token fires OnStopRequest; a stop asked through the run
        // context only sets the flag.
        if (OnStopRequest) OnStopRequest();
        return true;
    }
    if (TRunContext::StopRequested()) stopped_ = true;
    if (stopped_) return true;
    // An exceeded budget stops the loop without setting stopped_, so EndConvert still writes child
    // rows and lets the writer finish.
    if (BudgetExceeded()) {
        ReportBudgetStop();
        return true;
    }
    // A reader that is not forward-only also stops once its index passes the counted total.
    return !IsForwardOnly() && status_.TotalRows < CurrentIndex();
}

void TIterativeConverter::ReportBudgetStop() {
    status_.StopMessage = "Maxinum error count (" + std::to_string(errorLimit_) + ") exceeded. ";
    TLog::Global().Info(status_.StopMessage);
    status_.Fire(status_.OnStopMessage);
}

void TIterativeConverter::RecordError(const std::string& message) {
    std::string index;
    try {
        // The index may be unavailable after a failure; "0" stands in so the error is still
        // reported.
        index = std::to_string(CurrentIndex());
    } catch (...) {
        index = "0";
    }
    status_.LastError = "On record index " + index + ", " + message;
    status_.Fire(status_.OnError);
    TLog::Global().Error(message);
}

void TIterativeConverter::RecordFailure(const std::string& description, const std::string& message) {
    status_.LastError = description + "\r\n" + message;
    status_.Fire(status_.OnError);
    // Events fire for every failure, but only the first five messages per run go to the log;
    // RecordError, by contrast, logs every time.
    if (loggedErrors_ < 5) {
        ++loggedErrors_;
        TLog::Global().Error(message);
    }
}

bool TGridDataConverter::FirstOfBatch() const {
    const TDestOptions* dest = item_->DestOptions();
    // The writer is started when the item is not in a batch, is its first item, or no earlier item
    // of the batch has started the work.
    return !dest->InBatch || dest->FirstItem || !item_->WorkStarted();
}

bool TGridDataConverter::LastOfBatch() const {
    const TDestOptions* dest = item_->DestOptions();
    return !dest->InBatch || dest->LastItem;
}

void TGridDataConverter::Init() {
    // Pointers are cleared first, so a Finalize after a failing Init only touches what Init
    // obtained.
    reader_ = nullptr;
    writer_ = nullptr;
    badFile_ = nullptr;
    Step("TGridDataConverter.Init ConvertItem.Prepare");
    item_->Prepare();
    Step("TGridDataConverter.Init DataReader");
    reader_ = item_->DataReader();
    Step("TGridDataConverter.Init DataWriter");
    writer_ = item_->DataWriter();
    Step("TGridDataConverter.Init BadFileCreator");
    badFile_ = &item_->BadFileCreator();
    errorLimit_ = item_->ErrorLimit();
    status_.ReaderDesc = reader_->SourceDesc();
    status_.WriterDesc = writer_->WriterDesc();
    // Record-level debugging is always off here, and the step log reports "0".
    recordDebug_ = false;
    Step(std::string("TGridDataConverter.SetupNeedDebugOnRecordLevel: ") + (recordDebug_ ? "-1" : "0"));
    Step("TGridDataConverter.Init DataReader.Open");
    reader_->Open();
    Step("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
    item_->DoAfterDataReaderOpen();
    Step("TGridDataConverter.Init BadFileCreator.StartCreate");
    badFile_->StartCreate();
    // The column count is read after Open and DoAfterDataReaderOpen, when the reader knows its
    // columns.
    columnCount_ = reader_->FieldCount();
}

void TGridDataConverter::CalcTotalRows() {
    status_.TotalRows = reader_->RecordCount();
    Step("CalcTotalRows: " + std::to_string(status_.TotalRows));
}

void TGridDataConverter::StartConvert() {
    TIterativeConverter::StartConvert();
    try {
        if (FirstOfBatch()) {
            Step("TGridDataConverter.StartConvert DataWriter.BeforeWork");
            writer_->BeforeWork();
            item_->SetWorkStarted(true);
        }
        // Baselines are taken after BeforeWork, so the counts of a writer shared by a batch are
        // measured as differences for this item alone.
        committedBase_ = std::max<int64_t>(0, writer_->CommittedRows());
        countsBase_ = writer_->WriteCounts();
        Step("TGridDataConverter.StartConvert DataReader.GotoIndex");
        // Forward-only or empty readers are left where they are; others are placed on index 1, the
        // first record.
        if (!reader_->IsForwardOnly() && reader_->RecordCount() > 0) reader_->GotoIndex(1);
        Step("TGridDataConverter.StartConvert Done");
    } catch (const std::exception& e) {
        RecordError(e.what());
        // The failure keeps its kind (a database's codes, a file's line).
        if (dynamic_cast<const Error*>(&e)) throw;
        // Exceptions that are not Error are rethrown as Error with the same message.
        throw Error(e.what());
    }
}

bool TGridDataConverter::HasNext() {
    const bool more = reader_->HasNext();
    // Asked after the reader: at its end every bad statement has been met.
    TakeSkippedInput();
    return more;
}

void TGridDataConverter::TakeSkippedInput() {
    // Each skipped input counts both as an error and as skipped, so it is excluded from the
    // converted rows; the bad file gets a "# " line with the message, then the raw text.
    for (const TSkippedInput& input : reader_->TakeSkippedInput()) {
        ++status_.ErrorCount;
        ++skippedInput_;
        badFile_->WriteText("# " + input.Message);
        badFile_->WriteText(input.Text);
        RecordFailure("Read Data Error, at: " + input.Position, input.Message);
    }
}

void TGridDataConverter::EndConvert() {
    // Catches skipped input met after the last HasNext.
    TakeSkippedInput();
    // Child rows are written only when the run was not stopped and the writer is not broken; a
    // stop for the error budget still writes them.
    if (!stopped_ && !TRunContext::StopRequested() && !writer_->Broken()) {
        // The values the reader keeps apart from its rows go into child
        // tables, in the same transaction as the rows.
        try {
            Step("TGridDataConverter.EndConvert DataWriter.WriteChildRows");
            writer_->WriteChildRows(*reader_);
        } catch (const std::exception& e) {
            RecordError(e.what());
            if (writer_->AllOrNothing() && item_->WorkStarted()) Abandon();
            StopOnFailure(e);
        }
    }
    // The writer gets the remaining allowance before flushing or finishing, so refusals in this
    // last step are measured against it.
    writer_->SetErrorAllowance(ErrorAllowance());
    if (!LastOfBatch() || writer_->AllOrNothing()) {
        // The writer goes on with the next item: the rows it holds are sent
        // now, so that the rows it refuses count in this item. An
        // all-or-nothing writer learns of its last refusals before it commits.
        try {
            writer_->FlushRows();
            TakeRejectedRows();
        } catch (const std::exception& e) {
            TakeRejectedRows();
            StopOnFailure(e);
        }
    }
    if (writer_->AllOrNothing() && item_->WorkStarted() &&
        (stopped_ || TRunContext::StopRequested() || BudgetExceeded())) {
        // An incomplete run keeps nothing, whichever item of a batch it stopped in.
        Step("TGridDataConverter.EndConvert DataWriter.AbandonWork");
        Abandon();
    } else if (LastOfBatch()) {
        Step("TGridDataConverter.EndConvert DataWriter.AfterWork");
        // The started flag is cleared before AfterWork, so it stays cleared even when AfterWork
        // throws.
        item_->SetWorkStarted(false);
        try {
            writer_->AfterWork();
            TakeRejectedRows();
            // A writer shared by the items of a batch commits for all of them.
            if (!item_->DestOptions()->InBatch) UseCommittedCount();
        } catch (const std::exception& e) {
            // The last commit or the file's close failed: what was counted
            // as written is not all there.
            TakeRejectedRows();
            StopOnFailure(e);
        }
    }
    // Rows refused when the last batch went out can use up the budget too.
    if (!stopped_ && status_.StopMessage.empty() && BudgetExceeded()) ReportBudgetStop();
    Step("TGridDataConverter.EndConvert Done");
    // The bad-row file is complete on disk before the log points to it.
    badFile_->Finish();
    // The message points at the file only when something was written to it.
    if (badFile_->Written()) RecordError("Please see the Bad File: " + badFile_->FileName() + ".");
    SetWriteCounts();
    // After a stop, the total stays as counted instead of being fixed to the rows reached.
    if (!stopped_) status_.FixTotal();
    status_.End();
}

void TGridDataConverter::SetWriteCounts() {
    // By default every converted row counts as inserted; this stands when there is no writer, the
    // writer rolled back, or its counts cannot be read.
    status_.Inserted = status_.ConvertedRows;
    status_.Updated = status_.NotMatched = 0;
    if (!writer_ || writer_->RolledBack()) return;
    std::optional<TWriteCounts> counts;
    try {
        counts = writer_->WriteCounts();
    } catch (const std::exception& e) {
        Step(std::string("TGridDataConverter.SetWriteCounts: ") + e.what());
    }
    if (!counts) return;
    const TWriteCounts base = countsBase_.value_or(TWriteCounts());
    // A negative Updated marks upsert counts: 10 converted, with Inserted going from 100 to 104,
    // gives 4 inserted and 6 updated.
    if (counts->Updated < 0) {
        // "Upsert": the rows the table gained are inserted, the rest updated.
        status_.Inserted = std::min(status_.ConvertedRows, counts->Inserted - base.Inserted);
        status_.Updated = status_.ConvertedRows - status_.Inserted;
        return;
    }
    // "Update": a row whose key matched nothing changed nothing.
    status_.Inserted = 0;
    // 10 converted, with Updated going from 50 to 57, gives 7 updated; the converted count then
    // becomes 7 as well.
    status_.Updated = std::min(status_.ConvertedRows, counts->Updated - base.Updated);
    status_.NotMatched = counts->NotMatched - base.NotMatched;
    status_.ConvertedRows = status_.Updated;
}

void TGridDataConverter::StopOnFailure(const std::exception& e) {
    // The committed count replaces the rows counted so far, since rows not committed were not
    // written.
    if (writer_) UseCommittedCount();
    SetWriteCounts();
    // An Error already marked as stopping the run is rethrown unchanged; anything else is wrapped
    // by ThrowStopping.
    if (auto* error = dynamic_cast<const Error*>(&e); error && error->StopsRun) throw;
    ThrowStopping(e);
}

void TGridDataConverter::Abandon() {
    item_->AbandonWork();
    // Counts are zeroed only when the writer reports a rollback.
    if (item_->DataWriter() && item_->DataWriter()->RolledBack())
        status_.ConvertedRows = status_.Inserted = status_.Updated = status_.NotMatched = 0;
}

void TGridDataConverter::Finalize() {
    // Both null checks let Finalize run after a partial Init.
    if (badFile_) badFile_->Finish();
    if (reader_) reader_->Close();
}

void TGridDataConverter::Next() {
    try {
        reader_->Next();
    } catch (const ParseError&) {
        // A syntax error in a streamed file ends the item as it does when the
        // whole file is parsed up front: the rest of the file cannot be read.
        throw;
    } catch (const std::exception& e) {
        // Any other read failure counts as a row error, and the loop goes on with the next record.
        ReadError(e.what());
    }
}

void TGridDataConverter::ConvertOneRecord() {
    writer_->BeginRow();
    // One buffer serves every column of every row, so its storage is reused.
    std::string& text = text_;
    for (int i = 0; i < columnCount_; ++i) {
        try {
            reader_->ReadFilteredValue(i, text);
        } catch (const std::exception& e) {
            Step("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
            ReadError(e.what());
            // A failed read ends the row at that column: Write is not called and the row is
            // dropped.
            return;
        }
        try {
            if (reader_->FieldIsNull(i))
                writer_->SetNull(i);
            else
                writer_->SetValue(i, text);
        } catch (const std::exception& e) {
            Step("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
            SetValueError(i, text, e.what());
            return;
        }
    }
    try {
        // The allowance is refreshed before each Write, so the writer knows how many more refusals
        // the budget allows.
        writer_->SetErrorAllowance(ErrorAllowance());
        writer_->Write();
        TakeRejectedRows();
    } catch (const std::exception& e) {
        TakeRejectedRows();
        // A destination that can take no more rows ends the run.
        if (writer_->Broken() || StopsRun(e)) StopOnFailure(e);
        // Step lines are written for the first 20 errors, one notice at exactly 20, and nothing
        // after that.
        if (status_.ErrorCount < 20)
            Step("TGridDataConverter.ConvertOneRecord DataWriter.Write " + reader_->RowPositionText() + ": " + e.what());
        else if (status_.ErrorCount == 20)
            Step("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
        WriteError(e.what());
    }
}

void TGridDataConverter::TakeRejectedRows() {
    // Refused rows are described from the values the writer kept, not from the reader's current
    // record, which may have moved on.
    for (auto& row : writer_->TakeRejectedRows()) {
        ++status_.ErrorCount;
        badFile_->WriteRecord(row.Values);
        // Told as a row refused at its own Write is: the same lines by every route.
        RecordFailure(WriteErrorDescription(" Row " + std::to_string(row.Row), row.Values), row.Text());
    }
}

void TGridDataConverter::UseCommittedCount() {
    int64_t committed = writer_->CommittedRows();
    // A negative count means the writer cannot tell, and the converted count is kept; committed
    // 120 over base 100 gives 20.
    if (committed >= 0) status_.ConvertedRows = std::max<int64_t>(0, committed - committedBase_);
}

void TGridDataConverter::ReadError(const std::string& message) {
    ++status_.ErrorCount;
    RecordFailure("Read Data Error, at: " + reader_->RowPositionText(), message);
}

void TGridDataConverter::SetValueError(int index, const std::string& text, const std::string& message) {
    ++status_.ErrorCount;
    std::string name;
    try {
        // If the name cannot be read, it stays empty, and the description is still built.
        name = reader_->FieldName(index);
    } catch (...) {
    }
    std::string description = "Set Value Error, at " + reader_->RowPositionText() + ", Col: " + std::to_string(index) +
                              " [" + name + "]" + ", Value: " + text;
    badFile_->WriteCurrentRecord();
    RecordFailure(description, message);
}

std::string TGridDataConverter::WriteErrorDescription(const std::string& position, const std::vector<std::string>& values) {
    std::string description = "Write Data Error, at: " + position + "\r\n";
    for (size_t i = 0; i < values.size(); ++i) {
        // Each value is trimmed before it is shown, and its length is measured with Utf8Length on
        // the trimmed value.
        const std::string value = Trim(values[i]);
        description += "Col: " + std::to_string(i) + "  Value: " + value + "  Length: " +
                       std::to_string(Utf8Length(value)) + "\r\n";
    }
    return description;
}

void TGridDataConverter::WriteError(const std::string& message) {
    ++status_.ErrorCount;
    std::vector<std::string> values;
    for (int i = 0; i < columnCount_; ++i) {
        std::string& value = values.emplace_back();
        try {
            // A column whose value cannot be read stays empty, so the description still lists
            // every column.
            value = reader_->FieldValue(i);
        } catch (...) {
        }
    }
    const std::string description = WriteErrorDescription(reader_->RowPositionText(), values);
    // The reader's current record goes to the bad file before the failure is reported.
    badFile_->WriteCurrentRecord();
    RecordFailure(description, message);
}

}  // namespace lw
