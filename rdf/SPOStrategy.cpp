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
    Table->Flush();
    Query = Table->Db().Prepare("select " + ColumnList() + " from t_spo order by rowid");
    OpenQuery();
}

}  // namespace lw
