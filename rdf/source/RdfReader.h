// The row source over one RDF file: the rows of its parsed structure (from
// the parsed-file cache) in the chosen data mode, "S-P-O" or "Relational".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/FileReader.h"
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
    bool HasNext() override { return FileStruct && FileStruct->HasNext(); }
    void Next() override;
    int64_t RecordCount() const override { return Total; }
    bool IsForwardOnly() const override { return FileStruct && FileStruct->IsStreaming(); }

    std::string RdfDataMode;
    std::string RdfClassType;
    int64_t Total = 0;
    std::shared_ptr<TRdfFileStruct> FileStruct;
    std::vector<std::string> RowValues;
    std::vector<char> RowNulls;

protected:
    std::string ReadValue(int index) const override;
    // A "Relational" row whose subject lacks the column's predicate.
    bool ReadIsNull(int index) const override;

private:
    void CopyRow();
};

}  // namespace lw
