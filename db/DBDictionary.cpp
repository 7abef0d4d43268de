#include "db/DBDictionary.h"

#include "base/Error.h"
#include "base/Log.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"
#include "db/DBHelper.h"
#include "db/DBMetaData.h"
#include "db/DBObjectFactory.h"
#include "db/DBQuery.h"

namespace lw {

namespace {

std::string Figure(int64_t v) { return std::to_string(v); }

bool OneOf(const std::string& t, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (t == n) return true;
    return false;
}

// The declared type text of a column as GetDBFieldTypes writes it.
std::string FieldTypeText(const TColumnMeta& c) {
    std::string t = LowerCase(c.TypeName);
    if (OneOf(t, {"decimal", "numeric"})) return t + "(" + Figure(c.Precision) + "," + Figure(c.Scale) + ")";
    if (OneOf(t, {"varchar", "nvarchar", "char", "nchar", "vargraphic", "varbinary"}) && c.Length != 0)
        return t + "(" + Figure(c.Length) + ")";
    return t;
}

// The declared type text of a column as GetTableInfo writes it.
std::string TableInfoTypeText(const TColumnMeta& c) {
    std::string t = LowerCase(c.TypeName);
    if (OneOf(t, {"decimal", "numeric"})) return t + "(" + Figure(c.Precision) + "," + Figure(c.Scale) + ")";
    if (OneOf(t, {"varchar", "nvarchar", "varchar2", "nvarchar2", "vargraphic", "varbinary"}) && c.Length != 0)
        return t + "(" + (c.Length == -1 ? std::string("MAX") : Figure(c.Length)) + ")";
    if (OneOf(t, {"char", "nchar"}) && c.Length != 0) return t + "(" + Figure(c.Length) + ")";
    return t;
}

TDBConnection& Require(TDBConnection* c) {
    if (!c) throw DatabaseError("The catalogue reader has no connection.");
    return *c;
}

}  // namespace

TDBDictionary::TDBDictionary() = default;
TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TDBConnection* connection) {
    connection_ = connection;
    helper_ = connection ? TDBObjectFactory::CreateDBHelper(connection->ProviderName()) : nullptr;
}

std::string TDBDictionary::GetQualifiedName(const std::string& schema, const std::string& table) const {
    return helper_->GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetSelectSql(const std::string& schema, const std::string& table) const {
    return "select * from " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetCountSql(const std::string& schema, const std::string& table) const {
    return "select count(1) from " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetDropTableSql(const std::string& schema, const std::string& table) {
    return "drop table " + GetQualifiedName(schema, table);
}

bool TDBDictionary::HasSchemas() const {
    std::string p = connection_ ? LowerCase(connection_->ProviderName()) : "";
    return !(p == "access" || p == "sqlite" || p == "dbf");
}

std::vector<std::string> TDBDictionary::GetFieldNames(const std::string& schema, const std::string& table) {
    std::vector<std::string> names;
    std::string sql = GetSelectSql(schema, table) + " where 1=0";
    try {
        TDBQuery q(&Require(connection_));
        q.SetSQL(sql);
        q.Open();
        names = q.FieldNames();
    } catch (const std::exception&) {
    }
    TLog::Global().Info("TDBDictionary.GetFieldNames: " + sql);
    return names;
}

TNameValueList TDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
    std::string s = PrepareName(schema), t = PrepareName(table);
    TLog::Global().Info("TDBDictionary.GetDBFieldTypes: " + s + "." + t);
    TNameValueList types;
    for (const auto& c : TDBMetaData(Require(connection_)).GetColumns(s, t)) types.Add(c.Name, FieldTypeText(c));
    return types;
}

void TDBDictionary::GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info) {
    for (const auto& idx : TDBMetaData(Require(connection_)).GetIndexes(PrepareName(schema), PrepareName(table))) {
        info.IndexKinds.SetValue(idx.Name, idx.Unique ? "UNIQUE" : "NON_UNIQUE");
        info.IndexColumns.SetValue(idx.Name, Join(idx.Columns, ","));
    }
}

void TDBDictionary::GetConstraints(const std::string&, const std::string&, TTableInfo&) {}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
    std::string s = PrepareName(schema), t = PrepareName(table);
    TLog::Global().Info("TDBDictionary.GetTableInfo: " + s + "." + t);
    auto info = std::make_unique<TTableInfo>(schema, table);
    for (const auto& c : TDBMetaData(Require(connection_)).GetColumns(s, t)) {
        info->Columns.push_back(c.Name);
        info->ColumnTypes.SetValue(c.Name, TableInfoTypeText(c));
        info->NotNull.SetValue(c.Name, TTableInfo::Flag(!c.Nullable));
        info->IndexKinds.SetValue(c.Name, "No");
        info->Defaults.SetValue(c.Name, c.Default);
    }
    GetIndexes(schema, table, *info);
    GetConstraints(schema, table, *info);
    return info;
}

std::vector<std::string> TDBDictionary::GetUniqueKeyColumns(const std::string& schema, const std::string& table) {
    TTableInfo info(schema, table);
    GetIndexes(schema, table, info);
    std::vector<std::string> out;
    for (int i = 0; i < info.IndexKinds.Count(); ++i) {
        if (info.IndexKinds.ValueAt(i) != "UNIQUE") continue;
        std::string columns = info.IndexColumns.Value(info.IndexKinds.NameAt(i));
        if (!columns.empty() && columns.find(',') == std::string::npos) out.push_back(columns);
    }
    return out;
}

// ---- through the catalogue service ----

std::string TUniDBDictionary::DatabaseDesc() const {
    if (!connection_) return {};
    return connection_->Description();
}

std::vector<std::string> TUniDBDictionary::GetTables(const std::string& schema) {
    return TDBMetaData(Require(connection_)).GetTables(PrepareName(schema), "TABLE");
}

std::vector<std::string> TUniDBDictionary::GetViews(const std::string& schema) {
    return TDBMetaData(Require(connection_)).GetTables(PrepareName(schema), "VIEW");
}

std::vector<std::string> TUniDBDictionary::GetSchemas() {
    try {
        return TDBMetaData(Require(connection_)).GetSchemas();
    } catch (const std::exception&) {
        return {};
    }
}

// ---- DB2 ----

std::string TDB2DBDictionary::ConstraintsSql(bool withSchema) {
    return std::string("SELECT COLNAME, KEYSEQ, GENERATED FROM syscat.COLUMNS WHERE ") +
           (withSchema ? "tabschema=:schema and " : "") + "tabname=:table " + "ORDER BY COLNO";
}

std::string TDB2DBDictionary::PrepareName(const std::string& name) const { return helper_->QuoteName(name); }

void TDB2DBDictionary::GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) {
    TLog::Global().Info("TDB2DBDictionary.GetConstraints: " + schema + "." + table);
    TDBQuery q(&Require(connection_));
    q.SetSQL(ConstraintsSql(!schema.empty()));
    if (!schema.empty()) q.ParamByName("schema").SetAsString(schema);
    q.ParamByName("table").SetAsString(table);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        std::string column = q.FieldByName("COLNAME").AsString();
        long long keySeq = 0;
        if (!TryStrToInt64(Trim(q.FieldByName("KEYSEQ").AsString()), keySeq)) keySeq = 0;
        info.PrimaryKey.SetValue(column, TTableInfo::Flag(keySeq > 0));
        info.Generated.SetValue(column, TTableInfo::Flag(q.FieldByName("GENERATED").AsString() == "D"));
    }
}

std::vector<std::string> TDB2DBDictionary::GetSchemas() {
    std::vector<std::string> names;
    auto collect = [&](const char* sql, const char* field) {
        try {
            TDBQuery q(&Require(connection_));
            q.SetSQL(sql);
            q.Open();
            for (; !q.Eof(); q.Next()) names.push_back(Trim(q.FieldByName(field).AsString()));
        } catch (const std::exception&) {
        }
    };
    collect(kSchemasSql, "NAME");
    if (names.empty()) collect(kSchemasFallbackSql, "TABLE_SCHEMA");
    return names;
}

std::string TDB2DBDictionary::GetDefaultSchema() {
    try {
        TDBQuery q(&Require(connection_));
        q.SetSQL(kDefaultSchemaSql);
        q.Open();
        return q.Eof() ? std::string() : Trim(q.Field(0).AsString());
    } catch (const std::exception&) {
        return {};
    }
}

// ---- SQLite ----

void TSqliteDBDictionary::GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) {
    TDBMetaData meta(Require(connection_));
    auto key = meta.GetPrimaryKey(schema, table);
    bool autoIncrement = false;
    try {
        TDBQuery q(connection_);
        std::string master = (Trim(schema).empty() ? std::string("main") : schema);
        q.SetSQL("select sql from " + helper_->QuoteName(master) + ".sqlite_master where type = 'table' and name = :t");
        q.ParamByName("t").SetAsString(table);
        q.Open();
        autoIncrement = !q.Eof() && ContainsText(q.Field(0).AsString(), "autoincrement");
    } catch (const DatabaseError&) {
    }
    for (const auto& c : meta.GetColumns(schema, table)) {
        bool inKey = false;
        for (const auto& k : key) inKey = inKey || k == c.Name;
        info.PrimaryKey.SetValue(c.Name, TTableInfo::Flag(inKey));
        bool generated = inKey && key.size() == 1 && autoIncrement && SameText(c.TypeName, "integer");
        info.Generated.SetValue(c.Name, TTableInfo::Flag(generated));
    }
}

std::vector<std::string> TSqliteDBDictionary::GetSchemas() { return TUniDBDictionary::GetSchemas(); }

std::vector<std::string> TSqliteDBDictionary::GetTables(const std::string& schema) {
    std::vector<std::string> out;
    for (auto& name : TUniDBDictionary::GetTables(schema))
        if (!StartsText("sqlite_", name)) out.push_back(name);
    return out;
}

// ---- PostgreSQL ----

void TPostgresDBDictionary::GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) {
    TDBMetaData meta(Require(connection_));
    auto key = meta.GetPrimaryKey(schema, table);
    for (const auto& c : meta.GetColumns(schema, table)) {
        bool inKey = false;
        for (const auto& k : key) inKey = inKey || k == c.Name;
        info.PrimaryKey.SetValue(c.Name, TTableInfo::Flag(inKey));
        // Identity columns show no default; serial columns take nextval().
        bool generated = StartsText("nextval(", c.Default);
        info.Generated.SetValue(c.Name, TTableInfo::Flag(generated));
    }
    try {
        TDBQuery q(connection_);
        q.SetSQL("select a.attname from pg_catalog.pg_attribute a where a.attrelid = to_regclass(:rel) "
                 "and a.attidentity <> '' and a.attnum > 0 and not a.attisdropped");
        q.ParamByName("rel").SetAsString(Trim(schema).empty() ? helper_->QuoteName(table)
                                                              : helper_->GetQualifiedName(schema, table));
        q.Open();
        for (; !q.Eof(); q.Next()) info.Generated.SetValue(q.Field(0).AsString(), TTableInfo::Flag(true));
    } catch (const DatabaseError&) {
    }
}

std::string TPostgresDBDictionary::GetDefaultSchema() {
    try {
        TDBQuery q(&Require(connection_));
        q.SetSQL(kDefaultSchemaSql);
        q.Open();
        return q.Eof() ? std::string() : q.Field(0).AsString();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace lw
