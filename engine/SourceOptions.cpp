/*
 * Keeps a source's column selection, both as 0-based numbers and as names, together with a sample
 * of the column names and up to kSampleRows rows. The reader and the table structure are created
 * lazily on first use. PrepareConvert fixes the order: the sample is loaded first, then the
 * selection is checked and completed from it, then it is pushed into the table structure and the
 * reader is configured. DataReader then hands out either the whole reader or a column-selecting
 * adapter over it.
 */
#include "engine/SourceOptions.h"

#include <algorithm>

#include "base/StrUtil.h"

namespace lw {

TSourceOptions::TSourceOptions() = default;
TSourceOptions::~TSourceOptions() = default;

void TSourceOptions::SaveToFile(TIniFile& file, const std::string& section) {
    std::vector<std::string> numbers;
    // Numbers are stored 1-based, so selected columns {0, 2} are written as "1|3"; LoadFromFile
    // subtracts the 1 again.
    for (int c : SelectedColumns) numbers.push_back(std::to_string(c + 1));
    file.WriteString(section, "Columns", Join(numbers, "|"));
    file.WriteString(section, "SelectedColumnNames", Join(SelectedColumnNames, "|"));
    file.WriteBool(section, "MapColumns", MapColumns);
}

void TSourceOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    SelectedColumns.clear();
    std::string columns = Trim(file.ReadString(section, "Columns"));
    if (!columns.empty())
        for (const auto& part : Split(columns, '|')) {
            long long n = 0;
            // Parts that are not integers are skipped, so "1|x|3" loads as {0, 2}.
            if (TryStrToInt64(Trim(part), n)) SelectedColumns.push_back(static_cast<int>(n - 1));
        }
    SelectedColumnNames.clear();
    std::string names = file.ReadString(section, "SelectedColumnNames");
    if (!names.empty()) SelectedColumnNames = Split(names, '|');
    MapColumns = file.ReadBool(section, "MapColumns", false);
}

bool TSourceOptions::SameSelection(const TSourceOptions& o) const {
    return SelectedColumns == o.SelectedColumns && SelectedColumnNames == o.SelectedColumnNames &&
           MapColumns == o.MapColumns;
}

bool TSourceOptions::IsEqual(const TDataConvertModel& other) const {
    // SameClass yields null when the other model is of a different class, and then the result is
    // false.
    const auto* o = SameClass(*this, other);
    return o && SameSelection(*o);
}

std::string TSourceOptions::Description() const {
    return TDataConvertModel::Description() + "\r\n" + "Source:" + SourceDesc();
}

TDataReader* TSourceOptions::Reader() {
    if (!reader_) CreateReader();
    return reader_.get();
}

TTableStruct& TSourceOptions::TableStruct() {
    if (!tableStruct_) CreateTableStruct();
    return *tableStruct_;
}

void TSourceOptions::CreateTableStruct() { tableStruct_ = std::make_unique<TTableStruct>(); }

void TSourceOptions::LoadSample() {
    ColumnNames.clear();
    SampleRows.clear();
    TableStruct().Clear();
    ConfigReaderForSample();
    TDataReader* r = Reader();
    // Row count is the smaller of the reported record count and kSampleRows. Next is called only
    // between rows, so the reader is never moved past the last sampled row.
    r->OpenSample(kSampleRows);
    // Closes the reader on failure and rethrows, so the reader is closed on both paths.
    try {
        int64_t count = r->RecordCount();
        int fields = r->FieldCount();
        for (int i = 0; i < fields; ++i) ColumnNames.push_back(r->FieldName(i));
        int64_t rows = std::min<int64_t>(count, kSampleRows);
        for (int64_t k = 0; k < rows && r->HasNext(); ++k) {
            std::vector<std::string> row;
            row.reserve(fields);
            for (int i = 0; i < fields; ++i) row.push_back(r->FieldValue(i));
            SampleRows.push_back(std::move(row));
            if (k + 1 < rows) r->Next();
        }
    } catch (...) {
        r->Close();
        throw;
    }
    r->Close();
}

TSampleRows TSourceOptions::SelectedSampleRows() const {
    TSampleRows out;
    out.reserve(SampleRows.size());
    for (const auto& row : SampleRows) {
        std::vector<std::string> selected;
        selected.reserve(SelectedColumns.size());
        for (int c : SelectedColumns)
            selected.push_back(c >= 0 && c < static_cast<int>(row.size()) ? row[c] : std::string());
        out.push_back(std::move(selected));
    }
    return out;
}

void TSourceOptions::ValidateSelection() {
    int n = static_cast<int>(ColumnNames.size());
    for (int c : SelectedColumns)
        if (c >= n) {
            SelectedColumns.clear();
            SelectedColumnNames.clear();
            return;
        }
}

void TSourceOptions::SetTableStructFields() {
    // Names take precedence; the names are derived from the numbers only when no names are set.
    TableStruct().SetFieldNames(SelectedColumnNames.empty() ? SelectedColumnNameList() : SelectedColumnNames);
}

std::vector<std::string> TSourceOptions::SelectedColumnNameList() const {
    std::vector<std::string> names;
    for (int c : SelectedColumns)
        names.push_back(c >= 0 && c < static_cast<int>(ColumnNames.size()) ? ColumnNames[c] : std::string());
    return names;
}

int TSourceOptions::IndexOfColumn(const std::string& name) const {
    // An exact match wins first; only then is a match that ignores case accepted.
    for (size_t i = 0; i < ColumnNames.size(); ++i)
        if (ColumnNames[i] == name) return static_cast<int>(i);
    for (size_t i = 0; i < ColumnNames.size(); ++i)
        if (SameText(ColumnNames[i], name)) return static_cast<int>(i);
    return -1;
}

void TSourceOptions::RefreshTableStruct() {
    SelectedColumns.clear();
    for (size_t i = 0; i < ColumnNames.size(); ++i) SelectedColumns.push_back(static_cast<int>(i));
    SelectedColumnNames = ColumnNames;
    TableStruct().SetFieldNames(ColumnNames);
    TableStruct().ReadSourceSampleForFieldTypes(SampleRows);
}

void TSourceOptions::PrepareConvert() {
    BeforePrepare();
    LoadSample();
    ValidateSelection();
    // With nothing selected, every column is selected. With only names, the numbers are rebuilt
    // from the names, and a name that is not found gives -1.
    if (SelectedColumns.empty() && SelectedColumnNames.empty()) {
        for (size_t i = 0; i < ColumnNames.size(); ++i) SelectedColumns.push_back(static_cast<int>(i));
        SelectedColumnNames = ColumnNames;
    } else if (SelectedColumns.empty()) {
        for (const auto& name : SelectedColumnNames) SelectedColumns.push_back(IndexOfColumn(name));
    }
    SetTableStructFields();
    ConfigReader();
}

TDataReader* TSourceOptions::DataReader() {
    bool whole;
    // By name, the two lists are compared as trimmed, CRLF-joined texts; names {"a","b"} against
    // columns {"a","b"} select the whole source.
    if (SelectByName() && !SelectedColumnNames.empty())
        whole = Trim(Join(SelectedColumnNames, "\r\n")) == Trim(Join(ColumnNames, "\r\n"));
    else
        whole = SelectedColumns.size() == ColumnNames.size();
    if (whole) return Reader();
    if (!SelectedColumnNames.empty()) {
        // The names are authoritative here: the numbers are recomputed from them so that the
        // adapter picks the columns in name order.
        SelectedColumns.clear();
        for (const auto& name : SelectedColumnNames) SelectedColumns.push_back(IndexOfColumn(name));
    }
    return adapter_.GetReader(Reader(), SelectedColumns);
}

}  // namespace lw
