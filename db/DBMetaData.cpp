/*
 * Passes each catalogue request to the connection's session, unquoting the schema and table names
 * first so a double-quoted name reaches the catalogue as its exact text.
 */
#include "db/DBMetaData.h"

#include "base/StrUtil.h"
#include "db/DBBackend.h"
#include "db/DBConnection.h"

namespace lw {

std::string UnquoteName(const std::string& name) {
    // For example, "A""B" in quotes becomes A"B, and a bare pair of quotes becomes an empty name.
    // A single quote character, or a name quoted at one end only, passes unchanged.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        return ReplaceAll(name.substr(1, name.size() - 2), "\"\"", "\"");
    return name;
}

std::vector<std::string> TDBMetaData::GetSchemas() { return connection_.Session().Schemas(); }

std::vector<std::string> TDBMetaData::GetTables(const std::string& schema, const std::string& tableType) {
    // tableType is passed through as given.
    return connection_.Session().Tables(UnquoteName(schema), tableType);
}

std::vector<TColumnMeta> TDBMetaData::GetColumns(const std::string& schema, const std::string& table) {
    return connection_.Session().Columns(UnquoteName(schema), UnquoteName(table));
}

std::vector<TIndexMeta> TDBMetaData::GetIndexes(const std::string& schema, const std::string& table) {
    return connection_.Session().Indexes(UnquoteName(schema), UnquoteName(table));
}

std::vector<std::string> TDBMetaData::GetPrimaryKey(const std::string& schema, const std::string& table) {
    return connection_.Session().PrimaryKey(UnquoteName(schema), UnquoteName(table));
}

}  // namespace lw
