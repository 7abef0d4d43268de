#include "rdf/RelationalStrategy.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "base/Error.h"
#include "base/StrUtil.h"
#include "rdf/ColumnNames.h"
#include "rdf/RdfText.h"

namespace lw {

namespace {
std::string QuoteIdentifier(const std::string& name) { return "\"" + ReplaceAll(name, "\"", "\"\"") + "\""; }
}  // namespace

void TRelationalStrategy::AppendListValue(std::string& cell, std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        cell.append(value);
        return;
    }
    cell += '"';
    for (char ch : value) {
        if (ch == '"') cell += '"';
        cell += ch;
    }
    cell += '"';
}

std::vector<std::string> TRelationalStrategy::SplitListValue(std::string_view cell) {
    std::vector<std::string> values;
    size_t i = 0;
    for (;;) {
        std::string& value = values.emplace_back();
        if (i < cell.size() && cell[i] == '"') {
            // A quoted value: "" stands for one double quote.
            for (++i; i < cell.size(); ++i) {
                if (cell[i] == '"') {
                    if (i + 1 < cell.size() && cell[i + 1] == '"') {
                        value += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += cell[i];
            }
            // Anything up to the next "," belongs to the value (not written
            // by AppendListValue, kept rather than lost).
            const size_t comma = std::min(cell.find(',', i), cell.size());
            value.append(cell.substr(i, comma - i));
            i = comma;
        } else {
            const size_t comma = std::min(cell.find(',', i), cell.size());
            value.assign(cell.substr(i, comma - i));
            i = comma;
        }
        if (i >= cell.size()) break;
        ++i;  // the ","
    }
    return values;
}

// Every subject of t_spo in first-seen order with its values per predicate,
// from one pass in file order. Values sit one after another in one text;
// a cell holding several values keeps the second and later ones (each after
// a ",", as AppendListValue writes them) in a text of their own, so that
// most cells need no allocation.
struct TRelationalStrategy::TGathered {
    struct Cell {
        uint32_t Predicate = 0;
        int32_t More = -1;  // index into More, -1: one value only
        int64_t FirstTriple = 0;  // the rowid of the cell's first triple
        size_t Offset = 0;
        size_t Length = 0;
    };
    struct Subject {
        bool Member = false;  // has a triple whose object is the class type
        std::vector<Cell> Cells;
    };
    uint64_t Version = 0;
    std::string ClassType;
    std::deque<std::string> Predicates;  // first-seen order over every triple
    std::deque<std::string> SubjectNames;  // first-seen order
    std::vector<Subject> Subjects;         // in the order of their names
    std::string Values;
    std::vector<std::string> More;

    bool Kept(const Subject& s) const { return ClassType.empty() || s.Member; }

    // The predicates of the kept subjects, in the order of their first triple.
    std::vector<std::string> Columns() const {
        constexpr int64_t kNever = INT64_MAX;
        std::vector<int64_t> first(Predicates.size(), kNever);
        for (const auto& s : Subjects)
            if (Kept(s))
                for (const auto& c : s.Cells) first[c.Predicate] = std::min(first[c.Predicate], c.FirstTriple);
        std::vector<uint32_t> order;
        for (uint32_t p = 0; p < Predicates.size(); ++p)
            if (first[p] != kNever) order.push_back(p);
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return first[a] < first[b]; });
        std::vector<std::string> out;
        out.reserve(order.size());
        for (uint32_t p : order) out.push_back(Predicates[p]);
        return out;
    }

    int64_t KeptCount() const {
        int64_t n = 0;
        for (const auto& s : Subjects) n += Kept(s);
        return n;
    }
};

struct TRelationalStrategy::TServed {
    static constexpr size_t kNoColumn = SIZE_MAX;
    const TGathered* Rows = nullptr;        // serving rows from these when set
    std::vector<size_t> ColumnOf;           // per gathered predicate, its column or kNoColumn
    std::vector<const TGathered::Cell*> Cells;  // the current row's, by column
    size_t Subject = 0;                     // the current row's subject
    int64_t Left = -1;                      // rows still to serve; -1: no limit
};

TRelationalStrategy::TRelationalStrategy() : served_(std::make_unique<TServed>()) {}
TRelationalStrategy::~TRelationalStrategy() {
    // The row query goes before its database.
    Close();
}

namespace {
// Finds the number of a text (a subject, a predicate) among those met so
// far, giving a new one the next number. A file's triples come in runs: the
// same subject again, or the predicate that followed the previous one last
// time (the same order of predicates for every subject); those are checked
// before the hash table.
class TTextNumbers {
public:
    // The texts, in the order of their numbers; a deque, so that the index
    // can point into them.
    explicit TTextNumbers(std::deque<std::string>& names) : names_(names) {}

    // The number of text; added() is called when it is new.
    template <class Added>
    uint32_t Find(std::string_view text, Added added) {
        if (has_ && text == names_[last_]) return last_;
        uint32_t i = kNone;
        if (has_ && next_[last_] != kNone && text == names_[next_[last_]]) {
            i = next_[last_];
        } else if (auto it = index_.find(text); it != index_.end()) {
            i = it->second;
        } else {
            i = static_cast<uint32_t>(names_.size());
            names_.emplace_back(text);
            next_.push_back(kNone);
            index_.emplace(names_.back(), i);
            added();
        }
        if (has_) next_[last_] = i;
        last_ = i;
        has_ = true;
        return i;
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    std::deque<std::string>& names_;
    std::unordered_map<std::string_view, uint32_t> index_;
    std::vector<uint32_t> next_;  // the number met after each one last time
    uint32_t last_ = 0;
    bool has_ = false;
};
}  // namespace

namespace {
// Calls visit(rowid, subject, predicate, object) for every triple in file
// order: from the rows the table holds when none went into t_spo, else
// from t_spo.
template <class Visit>
void ForEachTriple(TTripleTable& table, Visit visit) {
    if (table.OnlyHeldRows()) {
        for (size_t r = 0, n = table.HeldRowCount(); r < n; ++r)
            visit(int64_t(r) + 1, table.HeldValue(r, 0), table.HeldValue(r, 1), table.HeldValue(r, 2));
        return;
    }
    table.Flush();
    TMemoryStatement scan = table.Db().Prepare("select rowid, subject, predicate, object from t_spo order by rowid");
    while (scan.Step()) visit(scan.ColumnInt(0), scan.ColumnText(1), scan.ColumnText(2), scan.ColumnText(3));
}
}  // namespace

std::unique_ptr<TRelationalStrategy::TGathered> TRelationalStrategy::Gather() {
    auto g = std::make_unique<TGathered>();
    g->Version = Table->Version();
    g->ClassType = RdfClassType;
    TTextNumbers subjects(g->SubjectNames), predicates(g->Predicates);
    // A new subject's cells are reserved as many as the subject before it
    // came to have: the subjects of a file mostly have the same shape.
    auto newSubject = [&] {
        const size_t likely = g->Subjects.empty() ? 0 : g->Subjects.back().Cells.size();
        g->Subjects.emplace_back().Cells.reserve(likely);
    };
    auto newPredicate = [] {};
    // The cells of subjects with many predicates (a long list of container
    // members) are found through a map instead of a search of the subject's cells.
    constexpr size_t kSearchedCells = 16;
    std::unordered_map<uint64_t, uint32_t> manyCells;
    ForEachTriple(*Table, [&](int64_t rowid, std::string_view subjectText, std::string_view predicateText,
                              std::string_view object) {
        const uint32_t si = subjects.Find(subjectText, newSubject);
        const uint32_t pi = predicates.Find(predicateText, newPredicate);
        TGathered::Subject& subject = g->Subjects[si];
        if (!g->ClassType.empty() && object == g->ClassType) subject.Member = true;
        TGathered::Cell* cell = nullptr;
        const uint64_t key = (uint64_t(si) << 32) | pi;
        if (subject.Cells.size() <= kSearchedCells) {
            for (auto& c : subject.Cells)
                if (c.Predicate == pi) cell = &c;
        } else if (auto it = manyCells.find(key); it != manyCells.end()) {
            cell = &subject.Cells[it->second];
        }
        if (!cell) {
            TGathered::Cell c;
            c.Predicate = pi;
            c.FirstTriple = rowid;
            c.Offset = g->Values.size();
            c.Length = object.size();
            g->Values.append(object);
            subject.Cells.push_back(c);
            if (subject.Cells.size() == kSearchedCells + 1) {
                for (uint32_t i = 0; i < subject.Cells.size(); ++i)
                    manyCells.emplace((uint64_t(si) << 32) | subject.Cells[i].Predicate, i);
            } else if (subject.Cells.size() > kSearchedCells + 1) {
                manyCells.emplace(key, static_cast<uint32_t>(subject.Cells.size() - 1));
            }
        } else {
            if (cell->More < 0) {
                cell->More = static_cast<int32_t>(g->More.size());
                g->More.emplace_back();
            }
            std::string& more = g->More[cell->More];
            more += ',';
            AppendListValue(more, object);
        }
    });
    return g;
}

TRelationalStrategy::TGathered& TRelationalStrategy::Current() {
    if (!gathered_ || gathered_->Version != Table->Version() || gathered_->ClassType != RdfClassType) {
        gathered_.reset();  // the old rows go before the new ones are gathered
        gathered_ = Gather();
    }
    return *gathered_;
}

// A Relational row of a triple table in a file is built in a table of its
// database, one column per predicate besides the subject, and SQLite tables
// hold at most 2000 columns; rows served from memory keep the same limit, so
// a file gives the same rows whatever its size. Say so before any row or
// header is written.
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
    gathered_.reset();
}

int64_t TRelationalStrategy::CountSubjects() {
    if (RdfClassType.empty()) return Table->Db().QueryInt("select count(distinct subject) from t_spo");
    TMemoryStatement count = Table->Db().Prepare("select count(distinct subject) from t_spo where object=?");
    count.Bind(1, RdfClassType);
    return count.Step() ? count.ColumnInt(0) : 0;
}

void TRelationalStrategy::Prepare() {
    Close();
    if (prepared_ && preparedVersion_ == Table->Version() && preparedClassType_ == RdfClassType) {
        *Columns = preparedColumns_;
        return;
    }
    if (Table->OnFile()) {
        Table->Flush();
        gathered_.reset();
        PrepareOnFile();
        CheckColumnCount();
        preparedColumns_ = *Columns;
        preparedVersion_ = Table->Version();
        preparedClassType_ = RdfClassType;
        prepared_ = true;
        return;
    }
    // One pass in file order gathers the columns, the count and the values
    // the rows are served from.
    TGathered& g = Current();
    Columns->assign(1, "subject");
    for (auto& predicate : g.Columns()) Columns->push_back(std::move(predicate));
    if (Columns->size() - 1 > kMaxRelationalPredicates) {
        gathered_.reset();  // refused: nothing to serve
        CheckColumnCount();
    }
    preparedCount_ = g.KeptCount();
    preparedColumns_ = *Columns;
    preparedVersion_ = Table->Version();
    preparedClassType_ = RdfClassType;
    prepared_ = true;
}

int64_t TRelationalStrategy::GetCount() {
    Close();
    if (prepared_ && preparedVersion_ == Table->Version() && preparedClassType_ == RdfClassType) return preparedCount_;
    if (!Table->OnFile()) return Current().KeptCount();
    Table->Flush();
    return CountSubjects();
}

TMemoryDatabase& TRelationalStrategy::HelperDb() {
    if (!helperDb_) helperDb_ = std::make_unique<TMemoryDatabase>(TMemoryDatabase::OpenTemporaryFile());
    return *helperDb_;
}

void TRelationalStrategy::CreateHelperTable(size_t width, TMemoryStatement& add) {
    TMemoryDatabase& db = HelperDb();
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
    const size_t width = Columns->size() - 1;
    TMemoryTransaction tx(HelperDb());
    TMemoryStatement add;
    CreateHelperTable(width, add);
    TMemoryStatement scan =
        Table->Db().Prepare("select rowid, subject, predicate, object from t_spo" + MembersFilter() + " order by subject, rowid");
    if (!RdfClassType.empty()) scan.Bind(1, RdfClassType);
    std::string subject;
    std::vector<std::string> cells(width);
    std::vector<char> present(width, 0);  // 0: no value, 1: one, 2: several
    builtMulti_.assign(width, 0);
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
            std::string& cell = cells[column->second];
            if (present[column->second] == 1) {
                const std::string first = std::move(cell);
                cell.clear();
                AppendListValue(cell, first);
                present[column->second] = 2;
                builtMulti_[column->second] = 1;
            }
            cell += ',';
            AppendListValue(cell, object);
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
    std::unordered_map<std::string, size_t> predicateColumn;
    for (size_t i = 1; i < Columns->size(); ++i) predicateColumn.emplace((*Columns)[i], i - 1);
    BuildOnFile(predicateColumn);
    builtVersion_ = Table->Version();
    builtClassType_ = RdfClassType;
    builtColumns_ = *Columns;
    built_ = true;
}

void TRelationalStrategy::PrepareSelect(bool withLimit) {
    Close();
    BuildHelperTables();
    SetNulledColumns();
    std::string sql = "select c0 as subject";
    for (size_t i = 1; i < Columns->size(); ++i) {
        const bool nulled = i < nulledColumns_.size() && nulledColumns_[i];
        sql += (nulled ? std::string(",null") : ",c" + std::to_string(i)) + " as " + QuoteIdentifier(ColumnNameOf((*Columns)[i], TColumnNameUse::SqlColumn));
    }
    sql += " from t_relational order by rowid";
    if (withLimit) sql += " limit ?";
    Query = HelperDb().Prepare(sql);
}

void TRelationalStrategy::OpenServed(int64_t rowLimit) {
    Close();
    TGathered& g = Current();
    SetNulledColumns();
    // The column of each gathered predicate; predicates outside the columns
    // are left out.
    const size_t width = Columns->size() - 1;
    std::unordered_map<std::string_view, size_t> predicateColumn;
    for (size_t i = 1; i < Columns->size(); ++i) predicateColumn.emplace((*Columns)[i], i - 1);
    served_->ColumnOf.assign(g.Predicates.size(), TServed::kNoColumn);
    for (size_t p = 0; p < g.Predicates.size(); ++p) {
        auto column = predicateColumn.find(g.Predicates[p]);
        if (column != predicateColumn.end()) served_->ColumnOf[p] = column->second;
    }
    served_->Rows = &g;
    served_->Cells.assign(width, nullptr);
    served_->Subject = SIZE_MAX;
    served_->Left = rowLimit;
    NextServed();
}

void TRelationalStrategy::NextServed() {
    const TGathered& g = *served_->Rows;
    hasRow_ = false;
    if (served_->Left == 0) return;
    size_t s = served_->Subject + 1;  // SIZE_MAX + 1: the first subject
    while (s < g.Subjects.size() && !g.Kept(g.Subjects[s])) ++s;
    served_->Subject = s;
    if (s >= g.Subjects.size()) return;
    if (served_->Left > 0) --served_->Left;
    std::fill(served_->Cells.begin(), served_->Cells.end(), nullptr);
    for (const auto& cell : g.Subjects[s].Cells)
        if (const size_t column = served_->ColumnOf[cell.Predicate]; column != TServed::kNoColumn) served_->Cells[column] = &cell;
    hasRow_ = true;
}

void TRelationalStrategy::Preview(int64_t rowLimit) {
    if (Table->OnFile()) {
        PrepareSelect(true);
        Query.BindInt(1, rowLimit);
        CopyToPreview();
        return;
    }
    OpenServed(rowLimit < 0 ? 0 : rowLimit);
    PreviewRows->clear();
    std::vector<std::string> row;
    for (; hasRow_; NextServed()) {
        GetRowValues(row);
        PreviewRows->push_back(row);
    }
    Close();
}

void TRelationalStrategy::Open() {
    if (Table->OnFile()) {
        PrepareSelect(false);
        OpenQuery();
        return;
    }
    OpenServed(-1);
}

void TRelationalStrategy::Close() {
    served_->Rows = nullptr;
    TRdfDataModeStrategy::Close();
}

void TRelationalStrategy::Next() {
    if (served_->Rows)
        NextServed();
    else
        TRdfDataModeStrategy::Next();
}

void TRelationalStrategy::GetRowValues(std::vector<std::string>& values) const {
    if (!served_->Rows) return TRdfDataModeStrategy::GetRowValues(values);
    const TGathered& g = *served_->Rows;
    values.resize(served_->Cells.size() + 1);
    values[0].assign(g.SubjectNames[served_->Subject]);
    for (size_t c = 0; c < served_->Cells.size(); ++c) {
        const TGathered::Cell* cell = served_->Cells[c];
        std::string& value = values[c + 1];
        if (!cell || (c + 1 < nulledColumns_.size() && nulledColumns_[c + 1])) {
            value.clear();
            continue;
        }
        if (cell->More < 0) {
            value.assign(g.Values, cell->Offset, cell->Length);
            continue;
        }
        value.clear();
        AppendListValue(value, std::string_view(g.Values).substr(cell->Offset, cell->Length));
        value += g.More[cell->More];
    }
}

void TRelationalStrategy::GetRowNulls(std::vector<char>& nulls) const {
    if (!served_->Rows) return TRdfDataModeStrategy::GetRowNulls(nulls);
    nulls.resize(served_->Cells.size() + 1);
    nulls[0] = 0;
    for (size_t c = 0; c < served_->Cells.size(); ++c) nulls[c + 1] = served_->Cells[c] ? 0 : 1;
    for (size_t c = 1; c < nulledColumns_.size() && c < nulls.size(); ++c)
        if (nulledColumns_[c]) nulls[c] = 1;
}

void TRelationalStrategy::SetNulledColumns() {
    nulledColumns_.clear();
    if (!MultiValuesTable) return;
    nulledColumns_.assign(Columns->size(), 0);
    for (size_t column : MultiValuedColumns()) nulledColumns_[column] = 1;
}

std::vector<size_t> TRelationalStrategy::MultiValuedColumns() {
    std::vector<size_t> out;
    if (Table->OnFile()) {
        BuildHelperTables();
        for (size_t i = 0; i < builtMulti_.size(); ++i)
            if (builtMulti_[i]) out.push_back(i + 1);
        return out;
    }
    const TGathered& g = Current();
    std::unordered_map<std::string_view, size_t> columnOf;
    for (size_t i = 1; i < Columns->size(); ++i) columnOf.emplace((*Columns)[i], i);
    std::vector<char> multi(Columns->size(), 0);
    std::vector<char> checked(g.Predicates.size(), 0);
    for (const auto& s : g.Subjects) {
        if (!g.Kept(s)) continue;
        for (const auto& cell : s.Cells) {
            if (cell.More < 0 || checked[cell.Predicate]) continue;
            checked[cell.Predicate] = 1;
            if (auto it = columnOf.find(g.Predicates[cell.Predicate]); it != columnOf.end()) multi[it->second] = 1;
        }
    }
    for (size_t i = 1; i < multi.size(); ++i)
        if (multi[i]) out.push_back(i);
    return out;
}

void TRelationalStrategy::ForEachMultiValue(
    size_t column, const std::function<void(std::string_view, std::string_view, int64_t)>& visit) {
    if (column == 0 || column >= Columns->size()) return;
    const std::string predicate = (*Columns)[column];
    if (Table->OnFile()) {
        Table->Flush();
        std::string sql = "select subject, object from t_spo where predicate=?1";
        if (!RdfClassType.empty()) sql += " and subject in (select subject from t_spo where object=?2)";
        TMemoryStatement scan = Table->Db().Prepare(sql + " order by subject, rowid");
        scan.Bind(1, predicate);
        if (!RdfClassType.empty()) scan.Bind(2, RdfClassType);
        std::string subject;
        int64_t position = 0;
        while (scan.Step()) {
            std::string_view s = scan.ColumnText(0);
            if (position == 0 || s != subject) {
                subject.assign(s);
                position = 0;
            }
            visit(subject, scan.ColumnText(1), ++position);
        }
        return;
    }
    const TGathered& g = Current();
    const auto found = std::find(g.Predicates.begin(), g.Predicates.end(), predicate);
    if (found == g.Predicates.end()) return;
    const auto p = static_cast<uint32_t>(found - g.Predicates.begin());
    for (size_t si = 0; si < g.Subjects.size(); ++si) {
        const auto& s = g.Subjects[si];
        if (!g.Kept(s)) continue;
        for (const auto& cell : s.Cells) {
            if (cell.Predicate != p) continue;
            const std::string_view subject = g.SubjectNames[si];
            visit(subject, std::string_view(g.Values).substr(cell.Offset, cell.Length), 1);
            if (cell.More >= 0) {
                int64_t position = 1;
                // The later values follow a ",".
                for (const std::string& value : SplitListValue(std::string_view(g.More[cell.More]).substr(1)))
                    visit(subject, value, ++position);
            }
        }
    }
}

}  // namespace lw
