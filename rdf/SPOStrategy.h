// Data mode "S-P-O": one row per triple of t_spo, in file order, with the
// columns subject, predicate, object (and graph_name for N-Quads files).
#pragma once

#include "rdf/RdfDataModeStrategy.h"

namespace lw {

class TSPOStrategy : public TRdfDataModeStrategy {
public:
    void Prepare() override;
    int64_t GetCount() override;
    void Preview(int64_t rowLimit) override;
    void Open() override;

private:
    std::string ColumnList() const;
    // The held-row columns of ColumnList, by t_spo's column order.
    std::vector<int> HeldColumns() const;
};

}  // namespace lw
