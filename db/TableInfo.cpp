/*
 * Records a table's columns and indexes. AddColumn appends the name to the ordered column list and
 * stores its type, flags and default in maps keyed by that name. AddIndex stores the index's
 * columns and whether it is unique.
 */
#include "db/TableInfo.h"

namespace lw {

void TTableInfo::AddColumn(const std::string& name, const std::string& type, bool notNull, bool primaryKey,
                           bool autoIncrement, const std::string& defaultValue) {
    Columns.push_back(name);
    ColumnTypes.SetValue(name, type);
    NotNull.SetValue(name, Flag(notNull));
    PrimaryKey.SetValue(name, Flag(primaryKey));
    Generated.SetValue(name, Flag(autoIncrement));
    Defaults.SetValue(name, defaultValue);
}

void TTableInfo::AddIndex(const std::string& name, const std::string& columns, bool unique) {
    IndexColumns.SetValue(name, columns);
    IndexKinds.SetValue(name, unique ? "UNIQUE" : "NON_UNIQUE");
}

}  // namespace lw
