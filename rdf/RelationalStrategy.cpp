#include "rdf/RelationalStrategy.h"

#include "app/StrUtil.h"
#include "rdf/RdfText.h"

namespace lw {

namespace {
std::string QuoteIdentifier(const std::string& name) { return "\"" + ReplaceAll(name, "\"", "\"\"") + "\""; }
}  // namespace

std::string TRelationalStrategy::ColumnName(const std::string& predicate) {
    std::string name = ReplaceAll(ReplaceAll(LocalName(predicate), "-", "_"), ".", "_");
    std::string lower = LowerCase(name);
    if (lower == "group" || lower == "index" || lower == "from") name = "as_" + name;
    return name;
}

void TRelationalStrategy::Prepare() {
    Close();
    Table->Flush();
    Columns->assign(1, "subject");
    if (RdfClassType.empty()) {
        Query = Table->Db().Prepare("select predicate from t_spo group by predicate order by min(rowid)");
    } else {
        Query = Table->Db().Prepare(
            "select predicate from t_spo where subject in (select subject from t_spo where object=?) "
            "group by predicate order by min(rowid)");
        Query.Bind(1, RdfClassType);
    }
    while (Query.Step()) Columns->emplace_back(Query.ColumnText(0));
    Close();
}

int64_t TRelationalStrategy::GetCount() {
    Close();
    Table->Flush();
    if (RdfClassType.empty()) return Table->Db().QueryInt("select count(distinct subject) from t_spo");
    TMemoryStatement count = Table->Db().Prepare("select count(distinct subject) from t_spo where object=?");
    count.Bind(1, RdfClassType);
    return count.Step() ? count.ColumnInt(0) : 0;
}

void TRelationalStrategy::BuildHelperTables() {
    Table->Flush();
    TMemoryDatabase& db = Table->Db();
    if (!built_ || builtVersion_ != Table->Version()) {
        db.Exec(
            "drop table if exists t_group;"
            "create table t_group(subject text, predicate text, object text, primary key(subject, predicate)) "
            "without rowid;"
            "insert into t_group select subject, predicate, group_concat(object) from "
            "(select subject, predicate, object from t_spo order by subject, predicate, rowid) "
            "group by subject, predicate");
        builtClassType_ = "\x01";  // subjects must be listed again
    }
    if (!built_ || builtVersion_ != Table->Version() || builtClassType_ != RdfClassType) {
        db.Exec("drop table if exists t_subject; create table t_subject(n integer primary key, subject text)");
        TMemoryStatement fill = db.Prepare(
            RdfClassType.empty()
                ? "insert into t_subject(subject) select subject from t_spo group by subject order by min(rowid)"
                : "insert into t_subject(subject) select subject from t_spo where object=? group by subject "
                  "order by min(rowid)");
        if (!RdfClassType.empty()) fill.Bind(1, RdfClassType);
        fill.Execute();
        builtClassType_ = RdfClassType;
    }
    builtVersion_ = Table->Version();
    built_ = true;
}

void TRelationalStrategy::PrepareSelect(bool withLimit) {
    Close();
    BuildHelperTables();
    std::string sql = "select s.subject";
    int param = 0;
    for (size_t i = 1; i < Columns->size(); ++i) {
        sql += ",(select g.object from t_group g where g.subject=s.subject and g.predicate=?" +
               std::to_string(++param) + ") as " + QuoteIdentifier(ColumnName((*Columns)[i]));
    }
    sql += " from t_subject s order by s.n";
    if (withLimit) sql += " limit ?" + std::to_string(++param);
    Query = Table->Db().Prepare(sql);
    for (size_t i = 1; i < Columns->size(); ++i) Query.Bind(int(i), (*Columns)[i]);
}

void TRelationalStrategy::Preview(int64_t rowLimit) {
    PrepareSelect(true);
    Query.BindInt(int(Columns->size()), rowLimit);
    CopyToPreview();
}

void TRelationalStrategy::Open() {
    PrepareSelect(false);
    OpenQuery();
}

}  // namespace lw
