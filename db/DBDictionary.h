// Catalogue readers: which schemas, tables and views exist, which columns a
// table has with their declared types, nullability and defaults, which
// indexes and keys. TDBDictionary is the generic reader, TUniDBDictionary
// adds what the connection's catalogue service gives, and one subclass per
// provider is registered as type + "DBDictionary" (TDB2DBDictionary with the
// DB2 catalogue queries, TSqliteDBDictionary). Lists returned are new objects
// owned by the caller.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "engine/NameValueList.h"
#include "db/TableInfo.h"

namespace lw {

class TDBConnection;
class TDBHelper;

class TDBDictionary : public TObject {
    LW_CLASS(TDBDictionary)
public:
    TDBDictionary();
    ~TDBDictionary() override;

    // Binds the connection and creates the dialect helper of its provider.
    void SetConnection(TDBConnection* connection);
    TDBConnection* Connection() const { return connection_; }
    TDBHelper& Helper() const { return *helper_; }
    std::string CurrentSchema;  // set by the object browser; none of the reader's operations use it
    std::string CurrentTable;   // the table selected in the object browser, empty when none

    // Fills the index columns and kinds of the description.
    virtual void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info);
    // Fills the primary key and generated lists (nothing in the base).
    virtual void GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info);
    // The name as given to catalogue restrictions.
    virtual std::string PrepareName(const std::string& name) const { return name; }
    virtual std::string DatabaseDesc() const = 0;
    // Never raise: empty on failure.
    virtual std::vector<std::string> GetSchemas() = 0;
    virtual std::string GetDefaultSchema() = 0;
    // Raise the database's error.
    virtual std::vector<std::string> GetTables(const std::string& schema) = 0;
    virtual std::vector<std::string> GetViews(const std::string& schema) = 0;
    // name=declared type: decimal(10,2), varchar(50), integer, ...
    virtual TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table);
    virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table);
    // Columns that alone form a unique index.
    virtual std::vector<std::string> GetUniqueKeyColumns(const std::string& schema, const std::string& table);
    // "drop table " + the qualified name.
    virtual std::string GetDropTableSql(const std::string& schema, const std::string& table);

    std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
    std::string GetSelectSql(const std::string& schema, const std::string& table) const;
    std::string GetCountSql(const std::string& schema, const std::string& table) const;
    // The result field names of GetSelectSql + " where 1=0"; what was found
    // before an error (usually nothing) on failure.
    std::vector<std::string> GetFieldNames(const std::string& schema, const std::string& table);
    // False for the providers "access", "sqlite" and "dbf".
    bool HasSchemas() const;

protected:
    TDBConnection* connection_ = nullptr;
    std::unique_ptr<TDBHelper> helper_;
};

class TUniDBDictionary : public TDBDictionary {
    LW_CLASS(TUniDBDictionary)
public:
    // user@ server: port: database, a trailing ":" removed.
    std::string DatabaseDesc() const override;
    std::vector<std::string> GetTables(const std::string& schema) override;
    std::vector<std::string> GetViews(const std::string& schema) override;
    std::vector<std::string> GetSchemas() override;
    std::string GetDefaultSchema() override { return {}; }
};

class TDB2DBDictionary : public TUniDBDictionary {
    LW_CLASS(TDB2DBDictionary)
public:
    static constexpr const char* kSchemasSql = "select name from sysibm.SYSSCHEMATA";
    static constexpr const char* kSchemasFallbackSql = "select distinct table_schema from systables";
    static constexpr const char* kDefaultSchemaSql = "select CURRENT schema from sysibm.sysdummy1";
    // The key and generated columns of a table: schema and table are bound
    // as parameters, never pasted into the text.
    static std::string ConstraintsSql(bool withSchema);

    void GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) override;
    std::string PrepareName(const std::string& name) const override;
    std::vector<std::string> GetSchemas() override;
    std::string GetDefaultSchema() override;
};

class TSqliteDBDictionary : public TUniDBDictionary {
    LW_CLASS(TSqliteDBDictionary)
public:
    // Primary key from the table's columns; an INTEGER PRIMARY KEY of an
    // AUTOINCREMENT table is generated.
    void GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) override;
    // The attached databases ("main" first).
    std::vector<std::string> GetSchemas() override;
    // Without SQLite's own tables ("sqlite_sequence", ...).
    std::vector<std::string> GetTables(const std::string& schema) override;
    std::string GetDefaultSchema() override { return {}; }
};

// PostgreSQL: schemas without the server's own ("pg_*",
// "information_schema"), tables and views of a schema (the current schema
// when none is given), key and identity/serial columns from pg_catalog.
class TPostgresDBDictionary : public TUniDBDictionary {
    LW_CLASS(TPostgresDBDictionary)
public:
    static constexpr const char* kDefaultSchemaSql = "select current_schema()";
    void GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) override;
    std::string GetDefaultSchema() override;
};

}  // namespace lw
