#include "rdf/SPOStrategy.h"

#include "base/StrUtil.h"

namespace lw {

std::string TSPOStrategy::ColumnList() const {
    std::string list = "subject,predicate,object";
    if (Format == "nquads") list += ",graph_name";
    return list;
}

void TSPOStrategy::Prepare() { *Columns = Split(ColumnList(), ','); }

int64_t TSPOStrategy::GetCount() {
    Close();
    return Table->Count();
}

void TSPOStrategy::Preview(int64_t rowLimit) {
    Close();
    Table->Flush();
    Query = Table->Db().Prepare("select " + ColumnList() + " from t_spo order by rowid limit ?");
    Query.BindInt(1, rowLimit);
    CopyToPreview();
}

void TSPOStrategy::Open() {
    Close();
    // A chunk of a streamed file that never went into t_spo is read as it
    // came, in file order, as the query would give it.
    if (Table->OnlyHeldRows()) {
        std::vector<int> columns = {0, 1, 2};  // subject, predicate, object
        if (Format == "nquads") columns.push_back(3);  // graph_name
        OpenHeld(std::move(columns));
        return;
    }
    Table->Flush();
    Query = Table->Db().Prepare("select " + ColumnList() + " from t_spo order by rowid");
    OpenQuery();
}

}  // namespace lw
