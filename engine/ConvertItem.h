// One item of a session prepared for the row converter: the reader (the
// source's, possibly wrapped in a column selection and a row window), the
// destination's writer and the bad-row file.
#pragma once

#include <memory>

#include "engine/BadFileCreator.h"
#include "engine/ConvertMiscOptions.h"
#include "engine/ConvertRowsSelectOptions.h"
#include "engine/ConvertTypeOptions.h"
#include "engine/DestOptions.h"
#include "engine/PartRowDataReader.h"
#include "engine/SourceOptions.h"

namespace lw {

class TConvertItem {
public:
    TConvertItem();
    ~TConvertItem();
    TConvertItem(const TConvertItem&) = delete;
    TConvertItem& operator=(const TConvertItem&) = delete;

    // The session's objects for the current item (not owned).
    void Configure(bool multiItem, TConvertTypeOptions* type, TSourceOptions* source, TDestOptions* dest,
                   TConvertRowsSelectOptions* rows, TConvertMiscOptions* misc);

    // The misc options' "ErrorsToAllow".
    long long ErrorLimit() const { return misc_->ErrorsToAllow; }
    bool IsEnabled() const { return dest_->IsItemEnabled(); }
    // Prepares source and destination, wraps the reader in the row window
    // and initialises the writer from the source (each step logged).
    void Prepare();
    // Sets up the bad-row file over the opened reader; raises when the writer
    // has fewer columns than the reader.
    void DoAfterDataReaderOpen();

    TDataReader* DataReader() const { return reader_; }
    TDataWriter* DataWriter() const { return writer_; }
    TBadFileCreator& BadFileCreator() { return badFileCreator_; }
    TSourceOptions* SourceOptions() const { return source_; }
    TDestOptions* DestOptions() const { return dest_; }
    bool MultiItem() const { return multiItem_; }

    // A batch of items shares one writer. A batch whose first items failed
    // before their writer was prepared or started prepares and starts it with
    // the next item, and a batch that ends early (a failed last item, a stop)
    // is finished by FinishWork, so that the writer always completes.
    bool WorkStarted() const { return workStarted_; }
    void SetWorkStarted(bool value) { workStarted_ = value; }
    // Forgets the writer of an earlier run: called before a run's first item.
    void ResetBatch();
    // Runs the writer's AfterWork when it was started and not finished yet.
    void FinishWork();
    // An all-or-nothing writer that was started and not finished takes back
    // what it wrote (the run failed or stopped); others are left as they are.
    void AbandonWork();

private:
    bool multiItem_ = false;
    TConvertTypeOptions* type_ = nullptr;
    TSourceOptions* source_ = nullptr;
    TDestOptions* dest_ = nullptr;
    TConvertRowsSelectOptions* rows_ = nullptr;
    TConvertMiscOptions* misc_ = nullptr;
    TDataReader* reader_ = nullptr;
    TDataWriter* writer_ = nullptr;
    bool writerPrepared_ = false;
    bool workStarted_ = false;
    std::unique_ptr<TPartRowDataReader> rowWindow_;
    TBadFileCreator badFileCreator_;
};

}  // namespace lw
