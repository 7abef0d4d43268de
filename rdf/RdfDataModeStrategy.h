// A data-mode strategy turns the triple table t_spo into rows (with SQL, or
// from the rows the table still holds in memory):
// Prepare fills the column list, GetCount counts the rows, Preview(n) copies
// the first n rows into the preview list, Open runs the row query with the
// cursor on its first row, Next moves it on, Close ends it. The lists and
// the table belong to the view of the parsed file, which wires them in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rdf/MemoryDb.h"
#include "rdf/RdfFormat.h"
#include "rdf/RdfNameLists.h"
#include "rdf/TripleTable.h"

namespace lw {

using TRowList = std::vector<std::vector<std::string>>;

class TRdfDataModeStrategy {
public:
    virtual ~TRdfDataModeStrategy() = default;

    TRdfFormat Format = TRdfFormat::RdfXml;
    TClassTypeList* ClassTypes = nullptr;
    std::vector<std::string>* Columns = nullptr;
    TRowList* PreviewRows = nullptr;
    TTripleTable* Table = nullptr;

    virtual void Prepare() = 0;
    virtual int64_t GetCount() = 0;
    virtual void Preview(int64_t rowLimit) = 0;
    virtual void Open() = 0;
    virtual void Close() {
        Query.Finalize();
        hasRow_ = false;
        heldColumns_.clear();
    }

    bool HasRow() const { return hasRow_; }
    virtual void Next() {
        if (!heldColumns_.empty())
            hasRow_ = ++heldRow_ < Table->HeldRowCount();
        else
            hasRow_ = Query.Step();
    }
    // The texts of the current row's fields, in field order (NULL as "").
    // The strings of values are reused from row to row.
    virtual void GetRowValues(std::vector<std::string>& values) const {
        if (!heldColumns_.empty()) {
            values.resize(heldColumns_.size());
            for (size_t i = 0; i < heldColumns_.size(); ++i) values[i].assign(Table->HeldValue(heldRow_, heldColumns_[i]));
            return;
        }
        const int n = Query.ColumnCount();
        values.resize(n);
        for (int i = 0; i < n; ++i) values[i].assign(Query.ColumnText(i));
    }
    virtual void GetRowNulls(std::vector<char>& nulls) const {
        if (!heldColumns_.empty()) {
            nulls.assign(heldColumns_.size(), 0);  // t_spo holds no NULL
            return;
        }
        nulls.clear();
        for (int i = 0, n = Query.ColumnCount(); i < n; ++i) nulls.push_back(Query.ColumnIsNull(i) ? 1 : 0);
    }

protected:
    // Runs the prepared Query and copies every row into PreviewRows.
    void CopyToPreview() {
        PreviewRows->clear();
        std::vector<std::string> row;
        while (Query.Step()) {
            GetRowValues(row);
            PreviewRows->push_back(row);
        }
        Close();
    }
    void OpenQuery() { hasRow_ = Query.Step(); }
    // Reads the table's held rows in order (columns by t_spo's order)
    // instead of running a query.
    void OpenHeld(std::vector<int> columns) {
        heldColumns_ = std::move(columns);
        heldRow_ = 0;
        hasRow_ = Table->HeldRowCount() > 0;
    }

    TMemoryStatement Query;
    bool hasRow_ = false;
    std::vector<int> heldColumns_;  // reading held rows when not empty
    size_t heldRow_ = 0;
};

}  // namespace lw
