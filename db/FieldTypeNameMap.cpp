/*
 * Maps data-access field type names to column type texts for one destination database. The
 * constructor builds one fixed table per database type. SelectDatabase points selected_ at one of
 * them, and MapFieldType reads only from that table, so SelectDatabase must be called first or
 * every lookup comes back empty.
 */
#include "db/FieldTypeNameMap.h"

#include "base/RttiUtil.h"
#include "base/StrUtil.h"
#include "db/DBImportSettings.h"

namespace lw {

namespace {
using Table = std::map<std::string, std::string>;
// Keys in the order: integer largeint bytes boolean string datetime date time
// float blob widestring memo unknown timestamp.
Table Make(std::initializer_list<const char*> types) {
    // Make pairs these keys with its arguments by position, so each list below needs fourteen
    // types in this order.
    static const char* keys[] = {"integer", "largeint", "bytes", "boolean", "string", "datetime", "date",
                                 "time", "float", "blob", "widestring", "memo", "unknown", "timestamp"};
    Table t;
    size_t i = 0;
    for (const char* type : types) t[keys[i++]] = type;
    return t;
}
}  // namespace

TFieldTypeNameMap::TFieldTypeNameMap() {
    // Each row below must list its types in the key order of Make, with "unknown" as the
    // thirteenth entry, which MapFieldType uses as its fallback.
    tables_["db2"] = Make({"integer", "bigint", "graphic(127)", "smallint", "varchar(255)", "date", "date", "time",
                           "double", "blob", "vargraphic(255)", "blob", "varchar(255)", "timestamp"});
    tables_["sqlite"] = Make({"INTEGER", "INTEGER", "BLOB", "BOOLEAN", "TEXT", "DATE", "DATE", "TIME", "REAL",
                              "BLOB", "TEXT", "TEXT", "TEXT", "TIMESTAMP"});
    tables_["access"] = Make({"long", "long", "binary", "bit", "text(255)", "datetime", "datetime", "datetime",
                              "double", "longbinary", "text(255)", "memo", "text(255)", "datetime"});
    tables_["mssql"] = Make({"int", "bigint", "varbinary(255)", "bit", "varchar(255)", "datetime", "date", "time",
                             "float", "varbinary(max)", "nvarchar(255)", "text", "varchar(255)", "datetime"});
    tables_["oracle"] = Make({"number(10)", "number(19)", "raw(255)", "number(1)", "varchar2(255)", "date", "date",
                              "date", "binary_double", "blob", "nvarchar2(255)", "clob", "varchar2(255)", "timestamp"});
    tables_["mysql"] = Make({"int", "bigint", "varbinary(255)", "tinyint(1)", "varchar(255)", "datetime", "date",
                             "time", "double", "longblob", "varchar(255)", "longtext", "varchar(255)", "timestamp"});
    tables_["postgres"] = Make({"integer", "bigint", "bytea", "boolean", "varchar(255)", "timestamp", "date", "time",
                                "double precision", "bytea", "varchar(255)", "text", "varchar(255)", "timestamp"});
    tables_["dbf"] = Make({"numeric(10,0)", "numeric(19,0)", "char(254)", "logical", "char(254)", "date", "date",
                           "char(8)", "numeric(20,6)", "memo", "char(254)", "memo", "char(254)", "date"});
}

void TFieldTypeNameMap::SelectDatabase(const std::string& dbType) {
    auto it = tables_.find(LowerCase(NormalizeDBType(dbType)));
    // selected_ points into tables_; a std::map keeps that pointer valid as long as the entry is
    // not erased.
    selected_ = it == tables_.end() ? nullptr : &it->second;
}

std::string TFieldTypeNameMap::MapFieldType(const std::string& fieldTypeName) const {
    if (!selected_) return {};
    // Removes every "ft" after lowering case: "ftDateTime" becomes "datetime"; "ftSmallint"
    // becomes "smallint", which has no key and so falls back to "unknown".
    std::string key = ReplaceAll(LowerCase(fieldTypeName), "ft", "");
    // The configured default applies to "string" for every database type, but only once a table is
    // selected.
    if (key == "string" && !TDBImportSettings::DefaultFieldType().empty()) return TDBImportSettings::DefaultFieldType();
    auto it = selected_->find(key);
    if (it != selected_->end()) return it->second;
    // Every table has an "unknown" key, so at() finds it here.
    return selected_->at("unknown");
}

}  // namespace lw
