// The row source over one RDF file: the rows of its parsed structure (from
// the parsed-file cache) in the chosen data mode, "S-P-O" or "Relational".
// From the second row on, the rows are read on a thread of their own a
// bounded number ahead (a streamed file is parsed there chunk by chunk),
// while the caller converts and writes the rows before; the structure
// belongs to that thread until the reader is closed or repositioned.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/FileReader.h"
#include "engine/RowPrefetcher.h"
#include "rdf/RdfFileStruct.h"

namespace lw {

class TRdfReader : public TFileReader {
    LW_CLASS(TRdfReader)
public:
    TRdfReader() { hasFieldNames_ = true; }

    // Takes the structure from the cache, sets the data mode (and in
    // "Relational" mode the class type), the column names and the total,
    // opens the rows and stands on the first one.
    void Open() override;
    void Close() override;
    // Raises "Index out range. Index: " + n + ", Total: " + total beyond the
    // last row (not in streaming mode).
    void GotoIndex(int64_t n) override;
    bool HasNext() override { return prefetcher_ ? prefetchedRow_ : FileStruct && FileStruct->HasNext(); }
    void Next() override;
    int64_t RecordCount() const override { return Total; }
    // The statements the parser passed over for bad syntax, as they are met.
    std::vector<TSkippedInput> TakeSkippedInput() override;
    bool IsForwardOnly() const override { return FileStruct && FileStruct->IsStreaming(); }
    std::vector<int> ChildColumns() override;
    void ForEachChildValue(int column, const TChildValueVisit& visit) override;

    TRdfDataMode RdfDataMode = TRdfDataMode::SPO;
    std::string RdfClassType;
    // "Table": in "Relational" mode the multi-valued predicates are child
    // columns (see ChildColumns); otherwise their values are joined.
    std::string MultiValues;
    int64_t Total = 0;
    std::shared_ptr<TRdfFileStruct> FileStruct;
    std::vector<std::string> RowValues;
    // Rows are read ahead on a second thread (off: every row on the caller's thread).
    bool Prefetch = true;
    std::vector<char> RowNulls;

protected:
    std::string ReadValue(int index) const override;
    void ReadValueInto(int index, std::string& out) const override;
    // A "Relational" row whose subject lacks the column's predicate.
    bool ReadIsNull(int index) const override;

private:
    void CopyRow();
    void StopPrefetch() noexcept;

    std::unique_ptr<TRowPrefetcher> prefetcher_;
    bool prefetchedRow_ = false;
    TSkippedStatements::Cursor skipped_;
    TRowPrefetcher::Row row_;  // the row taken from the prefetcher, swapped into RowValues and RowNulls
};

}  // namespace lw
