// Data mode "Relational": one row per distinct subject (only subjects with
// a triple whose object is the chosen class type, when one is set), in
// first-seen order, with one column per distinct predicate in first-seen
// order. All values of one predicate for one subject, whatever their
// datatype, language or graph, are joined with "," in file order.
//
// The rows are built in one pass over t_spo in file order into the helper
// table t_relational (one row per subject, one column per predicate), and
// the row query selects from it; the work grows linearly with the number
// of triples. The helper table is kept until the triples, the class type
// or the columns change. Class types are bound as parameters, never pasted
// into the SQL. When the triple table lives in a temporary file, the same
// rows come from SQL passes sorted by subject, in bounded memory.
#pragma once

#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "rdf/RdfDataModeStrategy.h"

namespace lw {

class TRelationalStrategy : public TRdfDataModeStrategy {
public:
    std::string RdfClassType;

    void Prepare() override;
    int64_t GetCount() override;
    void Preview(int64_t rowLimit) override;
    void Open() override;

    // The column alias of a predicate: its short name with "-" and "." as
    // "_"; group, index and from (any case) become as_group, as_index, as_from.
    static std::string ColumnName(const std::string& predicate);

    // The most predicates a Relational row can have (the subject takes one
    // more column).
    static constexpr size_t kMaxRelationalPredicates = 1999;

private:
    void BuildHelperTables();
    // The ways of a triple table in a temporary file: sorted SQL passes
    // instead of maps of every subject in memory.
    void PrepareOnFile();
    void BuildOnFile(const std::unordered_map<std::string, size_t>& predicateColumn);
    void CreateHelperTable(size_t width, TMemoryStatement& add);
    std::string MembersFilter() const;
    void CheckColumnCount() const;
    int64_t CountSubjects();
    void PrepareSelect(bool withLimit);
    // The subjects of the class type (all subjects when none is set: empty).
    std::unordered_set<std::string> ClassSubjects();

    // The columns found by the last Prepare, kept until the triples or the
    // class type change (the reader prepares once for its sample and again
    // for the conversion).
    uint64_t preparedVersion_ = ~uint64_t(0);
    std::string preparedClassType_;
    std::vector<std::string> preparedColumns_;
    int64_t preparedCount_ = 0;
    std::optional<std::unordered_set<std::string>> preparedSubjects_;  // until the next build takes them
    bool prepared_ = false;

    uint64_t builtVersion_ = ~uint64_t(0);
    std::string builtClassType_;
    std::vector<std::string> builtColumns_;
    bool built_ = false;
};

}  // namespace lw
