// Data mode "Relational": one row per distinct subject (only subjects with
// a triple whose object is the chosen class type, when one is set), in
// first-seen order, with one column per distinct predicate in first-seen
// order. All values of one predicate for one subject, whatever their
// datatype, language or graph, are joined with "," in file order.
//
// The rows are built in one pass over the triples in file order (TGathered:
// the subjects, their class membership and their values), taken from the
// rows the triple table holds in memory, or from t_spo when they went into
// it; the rows are served from what was gathered, which is kept until the
// triples or the class type change. The work grows linearly with the number
// of triples. When the triple table lives in a temporary file, the same rows
// come from SQL passes sorted by subject into the helper table t_relational
// of a temporary database file of the strategy's own
// (one row per subject, one column per predicate), in bounded memory; class
// types are bound there as parameters, never pasted into the SQL.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "rdf/RdfDataModeStrategy.h"

namespace lw {

class TRelationalStrategy : public TRdfDataModeStrategy {
public:
    std::string RdfClassType;
    // Multi-values "Table": a predicate with several values for a subject is
    // multi-valued, and its cells are left NULL in the rows; its values are
    // served one by one by ForEachMultiValue instead (for a child table).
    bool MultiValuesTable = false;

    void Prepare() override;
    int64_t GetCount() override;
    void Preview(int64_t rowLimit) override;
    void Open() override;
    void Close() override;
    void Next() override;
    void GetRowValues(std::vector<std::string>& values) const override;
    void GetRowNulls(std::vector<char>& nulls) const override;

    // Appends one value of a multi-valued cell: the values are joined with
    // ",", and a value holding a ",", a double quote or a line break is
    // written quoted as in CSV ("x,1",y), so the cell splits back into its
    // values. A cell with one value holds it as written.
    static void AppendListValue(std::string& cell, std::string_view value);
    // The values of a cell AppendListValue wrote (several values joined):
    // the reverse of it.
    static std::vector<std::string> SplitListValue(std::string_view cell);

    // The columns (indexes into Columns, the subject being 0) of the
    // predicates with several values for some kept subject, in column
    // order. Call after Prepare.
    std::vector<size_t> MultiValuedColumns();
    // Calls visit(subject, value, position) for every value of the column's
    // predicate of every kept subject, a subject's values in file order with
    // positions from 1.
    void ForEachMultiValue(size_t column,
                           const std::function<void(std::string_view, std::string_view, int64_t)>& visit);

    // The most predicates a Relational row can have (the subject takes one
    // more column).
    static constexpr size_t kMaxRelationalPredicates = 1999;

    // Defined in the source file.
    struct TGathered;
    struct TServed;

    TRelationalStrategy();
    ~TRelationalStrategy() override;

private:
    // The pass over the triples of a table in memory.
    std::unique_ptr<TGathered> Gather();
    // The gathered triples of the current version and class type.
    TGathered& Current();
    // Serving rows from the gathered triples: the cursor on the first kept
    // subject (rowLimit rows at most; -1: all).
    void OpenServed(int64_t rowLimit);
    void NextServed();
    // The helper table of a triple table in a temporary file.
    void BuildHelperTables();
    // The ways of a triple table in a temporary file: sorted SQL passes
    // instead of maps of every subject in memory.
    void PrepareOnFile();
    void BuildOnFile(const std::unordered_map<std::string, size_t>& predicateColumn);
    void CreateHelperTable(size_t width, TMemoryStatement& add);
    // The strategy's own temporary database file that holds the helper
    // table (the triple table may be shared with other readers).
    TMemoryDatabase& HelperDb();
    std::unique_ptr<TMemoryDatabase> helperDb_;
    std::string MembersFilter() const;
    void CheckColumnCount() const;
    int64_t CountSubjects();
    void PrepareSelect(bool withLimit);

    // The columns found by the last Prepare, kept until the triples or the
    // class type change (the reader prepares once for its sample and again
    // for the conversion).
    uint64_t preparedVersion_ = ~uint64_t(0);
    std::string preparedClassType_;
    std::vector<std::string> preparedColumns_;
    int64_t preparedCount_ = 0;
    std::unique_ptr<TGathered> gathered_;  // of a table in memory, until the triples or the class type change
    bool prepared_ = false;

    // The cursor over the gathered rows; Rows is set while serving.
    std::unique_ptr<TServed> served_;

    uint64_t builtVersion_ = ~uint64_t(0);
    std::string builtClassType_;
    std::vector<std::string> builtColumns_;
    bool built_ = false;
    std::vector<char> builtMulti_;  // per column: it has several values for some subject

    // Multi-values "Table": per column of the rows served, 1 when it is left NULL.
    std::vector<char> nulledColumns_;
    void SetNulledColumns();
};

}  // namespace lw
