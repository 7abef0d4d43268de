#include "rdf/SPOStrategy.h"

#include <algorithm>

#include "base/StrUtil.h"

namespace lw {

std::string TSPOStrategy::ColumnList() const {
    std::string list = "subject,predicate,object";
    if (Format == "nquads" || Format == "trig") list += ",graph_name";
    return list;
}

void TSPOStrategy::Prepare() { *Columns = Split(ColumnList(), ','); }

int64_t TSPOStrategy::GetCount() {
    Close();
    return Table->Count();
}

std::vector<int> TSPOStrategy::HeldColumns() const {
    std::vector<int> columns = {0, 1, 2};  // subject, predicate, object
    if (Format == "nquads" || Format == "trig") columns.push_back(3);  // graph_name
    return columns;
}

void TSPOStrategy::Preview(int64_t rowLimit) {
    Close();
    if (Table->OnlyHeldRows()) {
        // The first rows as the table holds them, without writing them all to t_spo.
        PreviewRows->clear();
        const std::vector<int> columns = HeldColumns();
        const size_t rows = std::min(Table->HeldRowCount(), size_t(std::max<int64_t>(rowLimit, 0)));
        for (size_t r = 0; r < rows; ++r) {
            auto& row = PreviewRows->emplace_back();
            for (int column : columns) row.emplace_back(Table->HeldValue(r, column));
        }
        return;
    }
    Table->Flush();
    Query = Table->Db().Prepare("select " + ColumnList() + " from t_spo order by rowid limit ?");
    Query.BindInt(1, rowLimit);
    CopyToPreview();
}

void TSPOStrategy::Open() {
    Close();
    // Rows that never went into t_spo (a table in memory, a chunk of a
    // streamed file) are read as they came, in file order, as the query
    // would give them.
    if (Table->OnlyHeldRows()) {
        OpenHeld(HeldColumns());
        return;
    }
    Table->Flush();
    Query = Table->Db().Prepare("select " + ColumnList() + " from t_spo order by rowid");
    OpenQuery();
}

}  // namespace lw
