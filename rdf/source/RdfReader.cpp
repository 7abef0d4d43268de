#include "rdf/source/RdfReader.h"

#include "base/Error.h"

namespace lw {

void TRdfReader::Open() {
    Close();
    LogFileDetailOnce();
    FileStruct = TRdfFileStructCache::GetFileStruct(FileName());
    FileStruct->SetDataMode(RdfDataMode);
    if (FileStruct->RdfDataMode == kModeRelational) {
        FileStruct->SetRdfClassType(RdfClassType);
        columnNames_ = FileStruct->ColumnCaptions;
    } else {
        columnNames_ = FileStruct->Columns;
    }
    Total = FileStruct->GetRowCount();
    FileStruct->Open();
    recNo_ = 1;
    CopyRow();
}

void TRdfReader::Close() {
    if (FileStruct) FileStruct->Close();
}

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
    recNo_ = n;
    FileStruct->Rewind(n - 1);
    CopyRow();
}

void TRdfReader::Next() {
    ++recNo_;
    FileStruct->Next();
    CopyRow();
}

std::string TRdfReader::ReadValue(int index) const {
    return index >= 0 && index < static_cast<int>(RowValues.size()) ? RowValues[index] : std::string();
}

bool TRdfReader::ReadIsNull(int index) const {
    return index >= 0 && index < static_cast<int>(RowNulls.size()) && RowNulls[index];
}

}  // namespace lw
