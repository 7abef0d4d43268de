// Field type names ("ftString", "ftMemo", ...) to the column types of a
// destination database, one table per database type.
#pragma once

#include <map>
#include <string>

namespace lw {

class TFieldTypeNameMap {
public:
    TFieldTypeNameMap();
    // The type is normalised and lower-cased: "access", "mssql", "oracle",
    // "mysql", "db2", "postgres", "sqlite" and "dbf" select their table; any
    // other type selects none.
    void SelectDatabase(const std::string& dbType);
    // Empty with no table selected; "string" gives the configured default
    // field type when one is set; a name without an entry gives "unknown"'s.
    std::string MapFieldType(const std::string& fieldTypeName) const;

private:
    std::map<std::string, std::map<std::string, std::string>> tables_;
    const std::map<std::string, std::string>* selected_ = nullptr;
};

}  // namespace lw
