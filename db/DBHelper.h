// Dialect helpers: everything that differs in SQL text between databases.
// TDBHelper is the generic helper; one subclass per database type is
// registered as type + "DBHelper" (TDB2DBHelper, TSqliteDBHelper). Helpers
// have no state.
#pragma once

#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "engine/FieldType.h"

namespace lw {

class TDBConnection;

class TDBHelper : public TObject {
    LW_CLASS(TDBHelper)
public:
    virtual std::string QuoteName(const std::string& name) const { return name; }
    // Every "'" doubled.
    virtual std::string EscapeString(const std::string& text) const;
    virtual bool UseTransaction() const { return true; }
    virtual int GetCommitCount() const { return 1000; }
    // The statement that sets a savepoint of that name inside a transaction
    // (RELEASE SAVEPOINT and ROLLBACK TO SAVEPOINT are the same everywhere).
    virtual std::string GetSavepointSql(const std::string& name) const { return "SAVEPOINT " + name; }
    // The upsert statement writing one row; valueExpressions and fieldNames
    // run in the same order, key is one field name.
    virtual std::string GetUpsertSql(const std::string& schema, const std::string& table,
                                     const std::vector<std::string>& valueExpressions,
                                     const std::vector<std::string>& fieldNames, const std::string& key) const;
    virtual std::string GetParamExpression(const std::string& param, const std::string& dbType) const;
    // A parameter marker given the type the database must read it as, where
    // the database cannot infer one (DB2: in a VALUES row, as a function's
    // argument); the marker as it is by default and for an empty type.
    virtual std::string TypedParamMarker(const std::string& marker, const std::string& /*sqlType*/) const {
        return marker;
    }
    virtual std::string GetBlobParamExpression(const std::string& param, const std::string& dbType) const;
    virtual std::string GetCurrentTimeKeyword() const { return {}; }
    virtual bool HasStringToDateFunction() const { return false; }
    // Raises "Class: <class> Should implement GetStringToDateFunction" when
    // HasStringToDateFunction is true and the class does not override it.
    virtual std::string GetStringToDateFunction(TFieldType type) const;
    // The query proving a connection alive; empty when there is none.
    virtual std::string GetPingSql() const { return {}; }
    virtual std::string AddRowLimit(const std::string& selectSql, int rows) const;
    virtual std::string QuoteFieldName(const std::string& name) const { return QuoteName(name); }
    virtual std::string QuoteTableName(const std::string& name) const { return QuoteName(name); }
    virtual std::string BlobTypeName() const { return "BLOB"; }
    virtual std::string ClobTypeName() const { return "CLOB"; }
    virtual bool SupportsRecordCount(TDBConnection& connection, const std::string& selectSql) const;
    virtual void AdjustTypeList(std::vector<std::string>& typeNames) const;

    // QuoteName(trimmed table), with QuoteName(trimmed schema) + "." before it
    // when the trimmed schema is not empty.
    std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
    // Every name through QuoteName, joined by ",".
    std::string QuoteNameList(const std::vector<std::string>& names) const;
};

// DB2: double-quoted identifiers, MERGE upserts, TIMESTAMP_FORMAT, fetch first.
class TDB2DBHelper : public TDBHelper {
    LW_CLASS(TDB2DBHelper)
public:
    // The name unchanged when it contains a double quote, else in double quotes.
    std::string QuoteName(const std::string& name) const override;
    std::string GetUpsertSql(const std::string& schema, const std::string& table,
                             const std::vector<std::string>& valueExpressions,
                             const std::vector<std::string>& fieldNames, const std::string& key) const override;
    bool HasStringToDateFunction() const override { return true; }
    std::string GetStringToDateFunction(TFieldType) const override { return "TIMESTAMP_FORMAT"; }
    // "CAST(<marker> AS <type>)".
    std::string TypedParamMarker(const std::string& marker, const std::string& sqlType) const override;
    // DB2 asks for the clause.
    std::string GetSavepointSql(const std::string& name) const override {
        return "SAVEPOINT " + name + " ON ROLLBACK RETAIN CURSORS";
    }
    std::string GetPingSql() const override { return "select current time from (values 1) as test"; }
    std::string AddRowLimit(const std::string& selectSql, int rows) const override;
    // False only for a server whose version starts with "6".
    bool SupportsRecordCount(TDBConnection& connection, const std::string& selectSql) const override;
};

// SQLite, the embedded destination: double-quoted identifiers (inner quotes
// doubled), INSERT ... ON CONFLICT upserts, no string-to-timestamp function
// (dates are bound as ISO text), "select 1" as ping, limit.
class TSqliteDBHelper : public TDBHelper {
    LW_CLASS(TSqliteDBHelper)
public:
    std::string QuoteName(const std::string& name) const override;
    std::string GetUpsertSql(const std::string& schema, const std::string& table,
                             const std::vector<std::string>& valueExpressions,
                             const std::vector<std::string>& fieldNames, const std::string& key) const override;
    std::string GetPingSql() const override { return "select 1"; }
    std::string AddRowLimit(const std::string& selectSql, int rows) const override;
    std::string ClobTypeName() const override { return "TEXT"; }
};

// PostgreSQL: double-quoted identifiers (inner quotes doubled), INSERT ...
// ON CONFLICT upserts where the key is unique and MERGE where it is not,
// dates sent as ISO text (the date parser rewrites every layout to it, so
// that COPY and the statements read the same values), "select 1" as ping,
// limit, COPY FROM STDIN for bulk loads.
class TPostgresDBHelper : public TDBHelper {
    LW_CLASS(TPostgresDBHelper)
public:
    std::string QuoteName(const std::string& name) const override;
    std::string GetUpsertSql(const std::string& schema, const std::string& table,
                             const std::vector<std::string>& valueExpressions,
                             const std::vector<std::string>& fieldNames, const std::string& key) const override;
    // The upsert for a key without a unique index: MERGE (PostgreSQL 15)
    // with the values cast to the column types (columnTypes in the order of
    // fieldNames) because a VALUES list gives them no type of its own.
    std::string GetMergeSql(const std::string& schema, const std::string& table,
                            const std::vector<std::string>& valueExpressions, const std::vector<std::string>& fieldNames,
                            const std::vector<std::string>& columnTypes, const std::string& key) const;
    // "COPY <table> (<fields>) FROM STDIN".
    std::string GetCopySql(const std::string& schema, const std::string& table,
                           const std::vector<std::string>& fieldNames) const;
    std::string GetPingSql() const override { return "select 1"; }
    std::string AddRowLimit(const std::string& selectSql, int rows) const override;
    std::string BlobTypeName() const override { return "BYTEA"; }
    std::string ClobTypeName() const override { return "TEXT"; }
};

// Reads the DB2 server's version and counts the rows of a query; never raises.
class TDB2RecordCounter {
public:
    void SetConnection(TDBConnection* connection) { connection_ = connection; }
    // "select VERSIONNUMBER from sysibm.sysversions", first field of the first
    // row, read once; empty when the query fails.
    std::string Version();
    bool IsVersion6() { return Version().rfind('6', 0) == 0; }
    // "select count(1) from (" + selectSql + ")"; 0 on any error.
    int64_t CountRows(const std::string& selectSql);

private:
    TDBConnection* connection_ = nullptr;
    std::string version_;
};

}  // namespace lw
