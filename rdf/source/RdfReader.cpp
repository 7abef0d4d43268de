#include "rdf/source/RdfReader.h"

#include "base/Error.h"
#include "base/Paths.h"
#include "base/StrUtil.h"

namespace lw {

void TRdfReader::Open() {
    Close();
    // A structure taken from the cache reports its bad statements again.
    skipped_ = {};
    LogFileDetailOnce();
    // The reader's own view of the shared parsed file, kept while the file
    // stays the same (what it worked out for the sample serves the run).
    std::shared_ptr<const TRdfParsedFile> file;
    try {
        file = TRdfFileStructCache::GetParsedFile(FileName());
    } catch (const ParseError& e) {
        // A file read from elsewhere (a claim) is named where it lives.
        if (HomeName() == FileName()) throw;
        ParseError atHome(AtHome(e.what()), AtHome(e.File), e.Line, e.Column);
        atHome.StopsRun = e.StopsRun;
        throw atHome;
    }
    if (!FileStruct || FileStruct->File != file) FileStruct = std::make_shared<TRdfFileStruct>(std::move(file));
    FileStruct->SetDataMode(RdfDataMode);
    if (RdfDataMode == TRdfDataMode::Relational) {
        FileStruct->SetRdfClassType(RdfClassType);
        // A class the file lacks would import nothing, and seem to succeed.
        FileStruct->CompleteClassTypes();
        const std::string unknown = UnknownClassTypeMessage(FileStruct->ClassTypes, RdfClassType, HomeName());
        if (!unknown.empty()) throw Error(unknown);
        columnNames_ = FileStruct->ColumnCaptions;
    } else {
        columnNames_ = FileStruct->Columns;
    }
    FileStruct->RelationalStrategy->MultiValuesTable =
        FileStruct->RdfDataMode == TRdfDataMode::Relational && SameText(MultiValues, kMultiValuesTable);
    Total = FileStruct->GetRowCount();
    FileStruct->Open();
    recNo_ = 1;
    CopyRow();
}

void TRdfReader::Close() {
    StopPrefetch();
    if (FileStruct) {
        FileStruct->Close();
        // The structure is shared through the cache: previews join again.
        FileStruct->RelationalStrategy->MultiValuesTable = false;
    }
}

std::vector<int> TRdfReader::ChildColumns() {
    if (!FileStruct || FileStruct->Strategy != FileStruct->RelationalStrategy.get() ||
        !FileStruct->RelationalStrategy->MultiValuesTable)
        return {};
    // The structure belongs to the reading thread until it stops.
    StopPrefetch();
    std::vector<int> out;
    for (size_t column : FileStruct->RelationalStrategy->MultiValuedColumns()) out.push_back(static_cast<int>(column));
    return out;
}

void TRdfReader::ForEachChildValue(int column, const TChildValueVisit& visit) {
    if (!FileStruct || column < 0) return;
    StopPrefetch();
    FileStruct->RelationalStrategy->ForEachMultiValue(static_cast<size_t>(column), visit);
}

void TRdfReader::StopPrefetch() noexcept { prefetcher_.reset(); }

void TRdfReader::CopyRow() {
    if (FileStruct && FileStruct->HasNext()) {
        FileStruct->GetRowValues(RowValues);
        FileStruct->GetRowNulls(RowNulls);
    } else {
        RowValues.clear();
        RowNulls.clear();
    }
}

void TRdfReader::GotoIndex(int64_t n) {
    if (!IsForwardOnly() && n > Total)
        throw Error("Index out range. Index: " + std::to_string(n) + ", Total: " + std::to_string(Total));
    if (!FileStruct) throw Error("The RDF reader is not open: " + FileName());
    StopPrefetch();
    recNo_ = n;
    FileStruct->Rewind(n - 1);
    CopyRow();
}

void TRdfReader::Next() {
    ++recNo_;
    if (!prefetcher_ && Prefetch && FileStruct && FileStruct->HasNext()) {
        // The row the structure stands on is already copied: the thread
        // starts by moving past it.
        // Up to kPrefetchBlocks blocks wait: enough to keep the parser busy
        // while the writer waits for its database at the end of a batch.
        constexpr size_t kPrefetchBlocks = 64;
        TRdfFileStruct* structure = FileStruct.get();
        prefetcher_ = std::make_unique<TRowPrefetcher>(
            [structure](TRowPrefetcher::Row& row) {
                structure->Next();
                if (!structure->HasNext()) return false;
                structure->GetRowValues(row.Values);
                structure->GetRowNulls(row.Nulls);
                return true;
            },
            256, kPrefetchBlocks);
        prefetchedRow_ = true;
    }
    if (prefetcher_) {
        prefetchedRow_ = false;
        prefetchedRow_ = prefetcher_->Pop(row_);
        if (!prefetchedRow_) {
            row_.Values.clear();
            row_.Nulls.clear();
        }
        RowValues.swap(row_.Values);
        RowNulls.swap(row_.Nulls);
        return;
    }
    FileStruct->Next();
    CopyRow();
}

std::vector<TSkippedInput> TRdfReader::TakeSkippedInput() {
    const TSkippedStatements* skipped = FileStruct ? FileStruct->SkippedStatements() : nullptr;
    if (!skipped) return {};
    std::vector<TSkippedInput> out;
    for (TRdfSkippedStatement& s : skipped->Take(skipped_)) {
        TSkippedInput input;
        input.Position = ExtractFileName(FileName()) + " line " + std::to_string(s.Line);
        input.Message = AtHome(s.Message);
        input.Text = std::move(s.Text);
        out.push_back(std::move(input));
    }
    return out;
}

std::string TRdfReader::ReadValue(int index) const {
    return index >= 0 && index < static_cast<int>(RowValues.size()) ? RowValues[index] : std::string();
}

void TRdfReader::ReadValueInto(int index, std::string& out) const {
    if (index >= 0 && index < static_cast<int>(RowValues.size()))
        out.assign(RowValues[index]);
    else
        out.clear();
}

bool TRdfReader::ReadIsNull(int index) const {
    return index >= 0 && index < static_cast<int>(RowNulls.size()) && RowNulls[index];
}

}  // namespace lw
