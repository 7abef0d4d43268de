#include "db/DBHelper.h"

#include "base/Error.h"
#include "base/StrUtil.h"
#include "db/DBQuery.h"

namespace lw {

std::string TDBHelper::EscapeString(const std::string& text) const { return ReplaceAll(text, "'", "''"); }

std::string TDBHelper::GetUpsertSql(const std::string&, const std::string&, const std::vector<std::string>&,
                                    const std::vector<std::string>&, const std::string&) const {
    throw Error(std::string("Class: ") + ClassName() + " Should implement GetUpsertSql");
}

std::string TDBHelper::GetParamExpression(const std::string& param, const std::string&) const { return ":" + param; }

std::string TDBHelper::GetBlobParamExpression(const std::string& param, const std::string&) const {
    return ":" + param;
}

std::string TDBHelper::GetStringToDateFunction(TFieldType) const {
    if (HasStringToDateFunction())
        throw Error(std::string("Class: ") + ClassName() + " Should implement GetStringToDateFunction");
    return {};
}

std::string TDBHelper::AddRowLimit(const std::string& selectSql, int) const { return selectSql; }

bool TDBHelper::SupportsRecordCount(TDBConnection&, const std::string&) const { return true; }

void TDBHelper::AdjustTypeList(std::vector<std::string>&) const {}

std::string TDBHelper::GetQualifiedName(const std::string& schema, const std::string& table) const {
    std::string result = QuoteName(Trim(table));
    std::string s = Trim(schema);
    if (!s.empty()) result = QuoteName(s) + "." + result;
    return result;
}

std::string TDBHelper::QuoteNameList(const std::vector<std::string>& names) const {
    std::vector<std::string> quoted;
    for (const auto& n : names) quoted.push_back(QuoteName(n));
    return Join(quoted, ",");
}

namespace {
// One quoted identifier: quotes at both ends, every quote inside doubled.
bool IsQuotedIdentifier(const std::string& name) {
    if (name.size() < 2 || name.front() != '"' || name.back() != '"') return false;
    for (size_t i = 1; i + 1 < name.size(); ++i) {
        if (name[i] != '"') continue;
        if (i + 2 >= name.size() || name[i + 1] != '"') return false;
        ++i;
    }
    return true;
}
}  // namespace

std::string TDB2DBHelper::QuoteName(const std::string& name) const {
    // A name quoted by hand stays as it is; any other quote in a name is
    // doubled, so no name can end the identifier and add SQL of its own.
    if (IsQuotedIdentifier(name)) return name;
    return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
}

std::string TDB2DBHelper::TypedParamMarker(const std::string& marker, const std::string& sqlType) const {
    if (Trim(sqlType).empty()) return marker;
    return "CAST(" + marker + " AS " + Trim(sqlType) + ")";
}

std::string TDB2DBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                       const std::vector<std::string>& valueExpressions,
                                       const std::vector<std::string>& fieldNames, const std::string& key) const {
    std::vector<std::string> columns, sources, assignments;
    for (const auto& f : fieldNames) {
        columns.push_back(QuoteName(f));
        sources.push_back("merge." + QuoteName(f));
        assignments.push_back("tab." + QuoteName(f) + "=" + "merge." + QuoteName(f));
    }
    const std::string nl = "\r\n";
    return "MERGE INTO " + GetQualifiedName(schema, table) + " AS tab" + nl +
           "USING (VALUES" + nl +
           "\t(" + Join(valueExpressions, ",") + ")" + nl +
           ") AS merge (" + Join(columns, ",") + ")" + nl +
           "ON tab." + QuoteName(key) + " = merge." + QuoteName(key) + nl +
           "WHEN MATCHED THEN" + nl +
           "\tUPDATE SET " + Join(assignments, ",") + nl +
           "WHEN NOT MATCHED THEN" + nl +
           "\tINSERT (" + Join(columns, ",") + ")" + nl +
           "\tVALUES (" + Join(sources, ",") + ")";
}

std::string TDB2DBHelper::AddRowLimit(const std::string& selectSql, int rows) const {
    return selectSql + " fetch first " + std::to_string(rows) + " rows only";
}

bool TDB2DBHelper::SupportsRecordCount(TDBConnection& connection, const std::string&) const {
    TDB2RecordCounter counter;
    counter.SetConnection(&connection);
    return !counter.IsVersion6();
}

std::string TSqliteDBHelper::QuoteName(const std::string& name) const {
    return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
}

namespace {
// INSERT ... ON CONFLICT (key) DO UPDATE, as SQLite and PostgreSQL write it.
std::string OnConflictUpsertSql(const TDBHelper& h, const std::string& schema, const std::string& table,
                                const std::vector<std::string>& valueExpressions,
                                const std::vector<std::string>& fieldNames, const std::string& key) {
    std::vector<std::string> assignments;
    for (const auto& f : fieldNames)
        if (!SameText(f, key)) assignments.push_back(h.QuoteName(f) + "=excluded." + h.QuoteName(f));
    const std::string nl = "\r\n";
    std::string sql = "INSERT INTO " + h.GetQualifiedName(schema, table) + " (" + h.QuoteNameList(fieldNames) + ")" +
                      nl + "VALUES (" + Join(valueExpressions, ",") + ")" + nl + "ON CONFLICT (" + h.QuoteName(key) +
                      ")" + nl;
    sql += assignments.empty() ? "DO NOTHING" : "DO UPDATE SET " + Join(assignments, ",");
    return sql;
}
}  // namespace

std::string TSqliteDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                          const std::vector<std::string>& valueExpressions,
                                          const std::vector<std::string>& fieldNames, const std::string& key) const {
    return OnConflictUpsertSql(*this, schema, table, valueExpressions, fieldNames, key);
}

std::string TSqliteDBHelper::AddRowLimit(const std::string& selectSql, int rows) const {
    return selectSql + " limit " + std::to_string(rows);
}

std::string TPostgresDBHelper::QuoteName(const std::string& name) const {
    return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
}

std::string TPostgresDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                            const std::vector<std::string>& valueExpressions,
                                            const std::vector<std::string>& fieldNames, const std::string& key) const {
    return OnConflictUpsertSql(*this, schema, table, valueExpressions, fieldNames, key);
}

std::string TPostgresDBHelper::GetMergeSql(const std::string& schema, const std::string& table,
                                           const std::vector<std::string>& valueExpressions,
                                           const std::vector<std::string>& fieldNames,
                                           const std::vector<std::string>& columnTypes, const std::string& key) const {
    std::vector<std::string> values, sources, assignments;
    for (size_t i = 0; i < fieldNames.size(); ++i) {
        const std::string type = i < columnTypes.size() ? columnTypes[i] : std::string();
        values.push_back(type.empty() ? valueExpressions.at(i) : "CAST(" + valueExpressions.at(i) + " AS " + type + ")");
        sources.push_back("src." + QuoteName(fieldNames[i]));
        if (!SameText(fieldNames[i], key))
            assignments.push_back(QuoteName(fieldNames[i]) + "=src." + QuoteName(fieldNames[i]));
    }
    const std::string nl = "\r\n";
    std::string sql = "MERGE INTO " + GetQualifiedName(schema, table) + " AS tab" + nl + "USING (VALUES (" +
                      Join(values, ",") + ")) AS src (" + QuoteNameList(fieldNames) + ")" + nl + "ON tab." +
                      QuoteName(key) + " = src." + QuoteName(key) + nl;
    if (!assignments.empty()) sql += "WHEN MATCHED THEN" + nl + "\tUPDATE SET " + Join(assignments, ",") + nl;
    sql += "WHEN NOT MATCHED THEN" + nl + "\tINSERT (" + QuoteNameList(fieldNames) + ")" + nl + "\tVALUES (" +
           Join(sources, ",") + ")";
    return sql;
}

std::string TPostgresDBHelper::GetCopySql(const std::string& schema, const std::string& table,
                                          const std::vector<std::string>& fieldNames) const {
    return "COPY " + GetQualifiedName(schema, table) + " (" + QuoteNameList(fieldNames) + ") FROM STDIN";
}

std::string TPostgresDBHelper::AddRowLimit(const std::string& selectSql, int rows) const {
    return selectSql + " limit " + std::to_string(rows);
}

std::string TDB2RecordCounter::Version() {
    if (!version_.empty() || !connection_) return version_;
    TDBQuery q(connection_);
    try {
        q.SetSQL("select VERSIONNUMBER from sysibm.sysversions");
        q.Open();
        if (!q.Eof() && q.FieldCount() > 0) version_ = q.Field(0).AsString();
    } catch (const std::exception&) {
        version_.clear();
    }
    q.Close();
    return version_;
}

int64_t TDB2RecordCounter::CountRows(const std::string& selectSql) {
    if (!connection_) return 0;
    try {
        TDBQuery q(connection_);
        q.SetSQL("select count(1) from (" + selectSql + ")");
        q.Open();
        return q.Eof() ? 0 : q.Field(0).AsInteger();
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace lw
