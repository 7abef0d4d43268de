#include "rdf/RelationalStrategy.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/Error.h"
#include "base/StrUtil.h"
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

std::unordered_set<std::string> TRelationalStrategy::ClassSubjects() {
    std::unordered_set<std::string> subjects;
    if (RdfClassType.empty()) return subjects;
    TMemoryStatement members = Table->Db().Prepare("select distinct subject from t_spo where object=?");
    members.Bind(1, RdfClassType);
    while (members.Step()) subjects.emplace(members.ColumnText(0));
    return subjects;
}

// A Relational row is built in a table of the in-memory database, one
// column per predicate besides the subject, and SQLite tables hold at most
// 2000 columns: say so before any row or header is written.
void TRelationalStrategy::CheckColumnCount() const {
    const size_t predicates = Columns->size() - 1;
    if (predicates <= kMaxRelationalPredicates) return;
    std::string whose = RdfClassType.empty() ? "the subjects" : "the subjects of class \"" + RdfClassType + "\"";
    throw Error("Too many predicates for Relational mode: " + whose + " have " + std::to_string(predicates) +
                    " different predicates, and a row holds at most " + std::to_string(kMaxRelationalPredicates) +
                    " columns besides the subject. Import the file in S-P-O mode, or choose a class with fewer predicates.");
}

std::string TRelationalStrategy::MembersFilter() const {
    return RdfClassType.empty() ? std::string() : " where subject in (select subject from t_spo where object=?1)";
}

void TRelationalStrategy::PrepareOnFile() {
    TMemoryDatabase& db = Table->Db();
    TMemoryStatement columns =
        db.Prepare("select predicate from t_spo" + MembersFilter() + " group by predicate order by min(rowid)");
    if (!RdfClassType.empty()) columns.Bind(1, RdfClassType);
    Columns->assign(1, "subject");
    while (columns.Step()) Columns->emplace_back(columns.ColumnText(0));
    columns.Finalize();
    preparedCount_ = CountSubjects();
    preparedSubjects_.reset();
}

int64_t TRelationalStrategy::CountSubjects() {
    if (RdfClassType.empty()) return Table->Db().QueryInt("select count(distinct subject) from t_spo");
    TMemoryStatement count = Table->Db().Prepare("select count(distinct subject) from t_spo where object=?");
    count.Bind(1, RdfClassType);
    return count.Step() ? count.ColumnInt(0) : 0;
}

void TRelationalStrategy::Prepare() {
    Close();
    Table->Flush();
    if (prepared_ && preparedVersion_ == Table->Version() && preparedClassType_ == RdfClassType) {
        *Columns = preparedColumns_;
        return;
    }
    if (Table->OnFile()) {
        PrepareOnFile();
        CheckColumnCount();
        preparedColumns_ = *Columns;
        preparedVersion_ = Table->Version();
        preparedClassType_ = RdfClassType;
        prepared_ = true;
        return;
    }
    // The predicates of the chosen subjects in the order they first occur:
    // one linear pass in file order (a grouped query over a sub-select
    // costs several times more on large files).
    // The same pass counts the rows: the distinct subjects it keeps.
    std::unordered_set<std::string> classSubjects = ClassSubjects();
    std::unordered_set<std::string> seen, allSubjects;
    Columns->assign(1, "subject");
    TMemoryStatement scan = Table->Db().Prepare("select subject, predicate from t_spo order by rowid");
    while (scan.Step()) {
        std::string subject(scan.ColumnText(0));
        if (!RdfClassType.empty() && !classSubjects.count(subject)) continue;
        if (RdfClassType.empty()) allSubjects.insert(std::move(subject));
        std::string predicate(scan.ColumnText(1));
        if (seen.insert(predicate).second) Columns->push_back(std::move(predicate));
    }
    scan.Finalize();
    CheckColumnCount();
    preparedCount_ = static_cast<int64_t>(RdfClassType.empty() ? allSubjects.size() : classSubjects.size());
    preparedSubjects_ = std::move(classSubjects);
    preparedColumns_ = *Columns;
    preparedVersion_ = Table->Version();
    preparedClassType_ = RdfClassType;
    prepared_ = true;
}

int64_t TRelationalStrategy::GetCount() {
    Close();
    Table->Flush();
    if (prepared_ && preparedVersion_ == Table->Version() && preparedClassType_ == RdfClassType) return preparedCount_;
    return CountSubjects();
}

void TRelationalStrategy::CreateHelperTable(size_t width, TMemoryStatement& add) {
    TMemoryDatabase& db = Table->Db();
    db.Exec("drop table if exists t_relational");
    std::string create = "create table t_relational(c0 text", insert = "insert into t_relational(rowid,c0";
    std::string values = ") values (?,?";
    for (size_t i = 1; i <= width; ++i) {
        create += ",c" + std::to_string(i) + " text";
        insert += ",c" + std::to_string(i);
        values += ",?";
    }
    db.Exec(create + ")");
    add = db.Prepare(insert + values + ")");
}

void TRelationalStrategy::BuildOnFile(const std::unordered_map<std::string, size_t>& predicateColumn) {
    // The triples sorted by subject (SQLite's sorter spills to disk, so the
    // memory stays bounded), each subject's triples in file order; a
    // subject's row takes the row number of its first triple, so the row
    // query's "order by rowid" keeps first-seen order.
    TMemoryDatabase& db = Table->Db();
    const size_t width = Columns->size() - 1;
    TMemoryTransaction tx(db);
    TMemoryStatement add;
    CreateHelperTable(width, add);
    TMemoryStatement scan =
        db.Prepare("select rowid, subject, predicate, object from t_spo" + MembersFilter() + " order by subject, rowid");
    if (!RdfClassType.empty()) scan.Bind(1, RdfClassType);
    std::string subject;
    std::vector<std::string> cells(width);
    std::vector<char> present(width, 0);
    bool open = false;
    auto writeRow = [&] {
        add.BindStatic(2, subject);
        for (size_t c = 0; c < width; ++c) {
            if (present[c])
                add.BindStatic(int(c) + 3, cells[c]);
            else
                add.BindNull(int(c) + 3);
        }
        add.Execute();
    };
    while (scan.Step()) {
        std::string_view s = scan.ColumnText(1);
        if (!open || s != subject) {
            if (open) writeRow();
            subject.assign(s);
            add.BindInt(1, scan.ColumnInt(0));
            std::fill(present.begin(), present.end(), 0);
            open = true;
        }
        auto column = predicateColumn.find(std::string(scan.ColumnText(2)));
        if (column == predicateColumn.end()) continue;
        std::string_view object = scan.ColumnText(3);
        if (present[column->second]) {
            cells[column->second] += ',';
            cells[column->second] += object;
        } else {
            cells[column->second].assign(object);
            present[column->second] = 1;
        }
    }
    if (open) writeRow();
    scan.Finalize();
    add.Finalize();
    tx.Commit();
}

void TRelationalStrategy::BuildHelperTables() {
    Table->Flush();
    if (built_ && builtVersion_ == Table->Version() && builtClassType_ == RdfClassType && builtColumns_ == *Columns) {
        return;
    }
    TMemoryDatabase& db = Table->Db();
    const size_t width = Columns->size() - 1;  // predicate columns
    std::unordered_map<std::string, size_t> predicateColumn;
    for (size_t i = 1; i < Columns->size(); ++i) predicateColumn.emplace((*Columns)[i], i - 1);
    if (Table->OnFile()) {
        preparedSubjects_.reset();
        BuildOnFile(predicateColumn);
        builtVersion_ = Table->Version();
        builtClassType_ = RdfClassType;
        builtColumns_ = *Columns;
        built_ = true;
        return;
    }

    // The class members found by Prepare serve once; later builds look again.
    bool fresh = preparedSubjects_ && prepared_ && preparedVersion_ == Table->Version() &&
                 preparedClassType_ == RdfClassType;
    std::unordered_set<std::string> classSubjects = fresh ? std::move(*preparedSubjects_) : ClassSubjects();
    preparedSubjects_.reset();

    // One pass in file order: subjects in first-seen order, the values of
    // one predicate joined with "," in file order.
    std::unordered_map<std::string, size_t> subjectRow;
    std::vector<std::string> subjects;
    std::vector<std::string> cells;
    std::vector<char> present;
    TMemoryStatement scan = db.Prepare("select subject, predicate, object from t_spo order by rowid");
    while (scan.Step()) {
        std::string_view subject = scan.ColumnText(0);
        auto column = predicateColumn.find(std::string(scan.ColumnText(1)));
        std::string key(subject);
        if (!RdfClassType.empty() && !classSubjects.count(key)) continue;
        auto [it, added] = subjectRow.try_emplace(std::move(key), subjects.size());
        if (added) {
            subjects.emplace_back(subject);
            cells.resize(cells.size() + width);
            present.resize(present.size() + width, 0);
        }
        if (column == predicateColumn.end()) continue;
        size_t cell = it->second * width + column->second;
        std::string_view object = scan.ColumnText(2);
        if (present[cell]) {
            cells[cell] += ',';
            cells[cell] += object;
        } else {
            cells[cell].assign(object);
            present[cell] = 1;
        }
    }
    scan.Finalize();

    TMemoryTransaction tx(db);
    db.Exec("drop table if exists t_relational");
    std::string create = "create table t_relational(c0 text", insert = "insert into t_relational values (?";
    for (size_t i = 1; i <= width; ++i) {
        create += ",c" + std::to_string(i) + " text";
        insert += ",?";
    }
    db.Exec(create + ")");
    TMemoryStatement add = db.Prepare(insert + ")");
    for (size_t row = 0; row < subjects.size(); ++row) {
        add.BindStatic(1, subjects[row]);
        for (size_t c = 0; c < width; ++c) {
            size_t cell = row * width + c;
            if (present[cell]) {
                add.BindStatic(int(c) + 2, cells[cell]);
            } else {
                add.BindNull(int(c) + 2);
            }
        }
        add.Execute();
    }
    tx.Commit();
    builtVersion_ = Table->Version();
    builtClassType_ = RdfClassType;
    builtColumns_ = *Columns;
    built_ = true;
}

void TRelationalStrategy::PrepareSelect(bool withLimit) {
    Close();
    BuildHelperTables();
    std::string sql = "select c0 as subject";
    for (size_t i = 1; i < Columns->size(); ++i) {
        sql += ",c" + std::to_string(i) + " as " + QuoteIdentifier(ColumnName((*Columns)[i]));
    }
    sql += " from t_relational order by rowid";
    if (withLimit) sql += " limit ?";
    Query = Table->Db().Prepare(sql);
}

void TRelationalStrategy::Preview(int64_t rowLimit) {
    PrepareSelect(true);
    Query.BindInt(1, rowLimit);
    CopyToPreview();
}

void TRelationalStrategy::Open() {
    PrepareSelect(false);
    OpenQuery();
}

}  // namespace lw
