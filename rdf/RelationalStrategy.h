// Data mode "Relational": one row per distinct subject (only subjects with
// a triple whose object is the chosen class type, when one is set), in
// first-seen order, with one column per distinct predicate in first-seen
// order. All values of one predicate for one subject, whatever their
// datatype, language or graph, are joined with "," in file order.
//
// The triples are grouped once into t_group (keyed by subject and
// predicate) and each predicate column is an indexed lookup into it, so
// the row query grows linearly with subjects x predicates. Class types and
// predicates are bound as parameters, never pasted into the SQL.
#pragma once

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

private:
    void BuildHelperTables();
    void PrepareSelect(bool withLimit);

    uint64_t builtVersion_ = ~uint64_t(0);
    std::string builtClassType_;
    bool built_ = false;
};

}  // namespace lw
