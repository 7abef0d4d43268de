// The catalogue service of a connection: schemas, tables and views by
// schema, columns with their declared types, indexes with their columns in
// order, and primary keys. Names are given as stored in the catalogue; a name
// in double quotes is taken as the exact name inside them. Errors are raised
// as DatabaseError with the database's own message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lw {

class TDBConnection;

struct TColumnMeta {
    std::string Name;
    std::string TypeName;  // as the catalogue gives it, e.g. "VARCHAR", "decimal"
    int64_t Length = 0;    // characters or bytes of character and binary types
    int64_t Precision = 0;
    int64_t Scale = 0;
    bool Nullable = true;
    bool HasDefault = false;
    std::string Default;   // the default value text as the catalogue gives it
};

struct TIndexMeta {
    std::string Name;
    bool Unique = false;
    std::vector<std::string> Columns;  // in index order
};

class TDBMetaData {
public:
    explicit TDBMetaData(TDBConnection& connection) : connection_(connection) {}

    std::vector<std::string> GetSchemas();
    // tableType: "TABLE" or "VIEW". Names in catalogue order.
    std::vector<std::string> GetTables(const std::string& schema, const std::string& tableType);
    std::vector<TColumnMeta> GetColumns(const std::string& schema, const std::string& table);
    std::vector<TIndexMeta> GetIndexes(const std::string& schema, const std::string& table);
    std::vector<std::string> GetPrimaryKey(const std::string& schema, const std::string& table);

private:
    TDBConnection& connection_;
};

// "\"APP\"" -> APP (doubled quotes inside become one); other names unchanged.
std::string UnquoteName(const std::string& name);

}  // namespace lw
