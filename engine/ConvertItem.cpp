/*
 * Prepares one item of a convert run. Configure stores the session's option objects, and Prepare
 * readies the source and the destination, keeps or re-creates the batch's shared writer, wraps the
 * reader in a row window when only part of the rows is chosen, and initialises the writer from the
 * source. FinishWork and AbandonWork each end a started writer at most once, because they clear
 * workStarted_ before calling it. DoAfterDataReaderOpen runs over the opened reader and checks
 * that the writer has enough columns.
 */
#include "engine/ConvertItem.h"

#include <cstdio>

#include "base/Error.h"
#include "base/Log.h"

namespace lw {

TConvertItem::TConvertItem() = default;
TConvertItem::~TConvertItem() = default;

void TConvertItem::Configure(bool multiItem, TConvertTypeOptions* type, TSourceOptions* source, TDestOptions* dest,
                             TConvertRowsSelectOptions* rows, TConvertMiscOptions* misc) {
    multiItem_ = multiItem;
    type_ = type;
    source_ = source;
    dest_ = dest;
    rows_ = rows;
    misc_ = misc;
}

void TConvertItem::Prepare() {
    TLogger& log = TLog::Global();
    log.Debug("SourceOptions.PrepareConvert");
    TLog::GetLogger("cmdline").Debug("SourceOptions.PrepareConvert");
    source_->PrepareConvert();

    log.Debug("SourceOptions.DataReader");
    reader_ = source_->DataReader();

    // A new writer is made when the item is not in a batch, is the batch's first item, or has no
    // prepared writer yet; otherwise the batch keeps its writer. A writer that was started earlier
    // is finished first, so it completes before it is replaced.
    if (!dest_->InBatch || dest_->FirstItem || !writerPrepared_) {
        if (workStarted_) FinishWork();
        log.Debug("DestOptions.PrepareConvert");
        dest_->PrepareConvert();
        log.Debug("DestOptions.DataWriter");
        writer_ = dest_->DataWriter();
        writerPrepared_ = writer_ != nullptr;
    }
    if (!writer_) throw Error("The destination has no writer.");

    log.Debug("ConfigDataReaderWithConvertRowsSelectOptions");
    // The previous window is freed only after reader_ was set back to the source's reader, so
    // reader_ never points at a freed wrapper.
    rowWindow_.reset();
    if (rows_->IsPart()) {
        int64_t total = reader_->RecordCount();
        // Only a known total is checked; a count of zero or less skips the test. For example,
        // SkipRows 10 over 10 rows gives 10 < 11 and raises.
        if (total > 0 && total < rows_->SkipRows + 1)
            throw Error("Error: Skip rows (" + std::to_string(rows_->SkipRows) + ") >= Total rows (" +
                        std::to_string(total) + ")");
        // The window's start is one-based: SkipRows 10 makes it start at row 11. rowWindow_ owns
        // the wrapper, and reader_ only borrows it.
        rowWindow_ = std::make_unique<TPartRowDataReader>(reader_, rows_->LoadRows, rows_->SkipRows + 1);
        reader_ = rowWindow_.get();
    }

    if (writer_->NeedInitBySourceTableStruct()) {
        log.Debug("FDataWriter.InitBySourceTableStruct");
        writer_->InitBySourceTableStruct(source_->TableStruct());
    }
    if ((multiItem_ || type_->DestType == "Table") && writer_->NeedReadSourceSample()) {
        log.Debug("FDataWriter.ReadSourceSample");
        // The writer looks columns up by the written field's position.
        writer_->ReadSourceSample(source_->SelectedSampleRows());
    }
    log.Debug(source_->Description());
    log.Debug(dest_->Description());
    log.Debug(reader_->Description());
    log.Debug(writer_->ClassDescription());
}

void TConvertItem::ResetBatch() {
    writerPrepared_ = false;
    workStarted_ = false;
    writer_ = nullptr;
}

void TConvertItem::FinishWork() {
    if (!workStarted_ || !writer_) return;
    // The flag is cleared before AfterWork, so a second call, or a call after AfterWork threw,
    // does not run it again.
    workStarted_ = false;
    TLog::Global().Debug("TConvertItem.FinishWork DataWriter.AfterWork");
    writer_->AfterWork();
}

void TConvertItem::AbandonWork() {
    if (!workStarted_ || !writer_ || !writer_->AllOrNothing()) return;
    workStarted_ = false;
    TLog::Global().Debug("TConvertItem.AbandonWork DataWriter.AbandonWork");
    writer_->AbandonWork();
}

void TConvertItem::DoAfterDataReaderOpen() {
    badFileCreator_.Setup(reader_);
    int readCount = reader_->FieldCount();
    int writeCount = writer_->WriteColumnCount();
    if (writeCount == 0 && readCount > 0)
        throw Error("The destination has no columns to write to (" + writer_->WriterDesc() +
                    "): is the destination table named (DestTable) and does it have the columns?");
    // For example, 5 read columns against 3 write columns raises with both counts; more write
    // columns than read columns passes.
    if (writeCount < readCount) {
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
                      "SourceOptions.OriginColumnCount: %d. ",
                      readCount, writeCount, static_cast<int>(source_->SelectedColumns.size()),
                      static_cast<int>(source_->ColumnNames.size()));
        throw Error(buf);
    }
}

}  // namespace lw
