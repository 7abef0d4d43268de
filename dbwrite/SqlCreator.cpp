#include "dbwrite/SqlCreator.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "base/Error.h"
#include "base/Log.h"
#include "base/RttiUtil.h"
#include "base/StrUtil.h"
#include "db/DBHelper.h"
#include "db/DBParam.h"
#include "values/BooleanText.h"
#include "values/DateFormatParser.h"
#include "values/NullText.h"

namespace lw {

namespace {

constexpr std::string_view kParamSpecials = ".-:\"\\?|`~!@#$%^&*()[]<>";

// The characters of a parameter name as the data-access layer reads them.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

bool ContainsName(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); });
}

// Every "'&" becomes "&"; with breaks, every carriage return and line feed
// becomes a blank.
std::string CleanValue(const std::string& value, bool breaksToBlanks) {
    std::string v = ReplaceAll(value, "'&", "&");
    if (breaksToBlanks)
        for (char& c : v)
            if (c == '\r' || c == '\n') c = ' ';
    return v;
}

std::string Pad3(long long n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03lld", n);
    return buf;
}

}  // namespace

std::string ReplaceSqlToken(const std::string& sql, const std::string& target, const std::string& replacement) {
    if (target.empty()) return sql;
    const bool checkEnd = IsNameChar(target.back());
    std::string out;
    out.reserve(sql.size() + replacement.size());
    char quote = 0;  // the quote character of the literal or identifier we are in
    size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        if (quote) {
            if (c == quote) quote = 0;  // a doubled quote closes and reopens
            out += c;
            ++i;
            continue;
        }
        if (sql.compare(i, target.size(), target) == 0) {
            size_t end = i + target.size();
            if (!checkEnd || end >= sql.size() || !IsNameChar(sql[end])) {
                out += replacement;
                i = end;
                continue;
            }
        }
        if (c == '\'' || c == '"') quote = c;
        out += c;
        ++i;
    }
    return out;
}

TSqlCreator::TSqlCreator() = default;
TSqlCreator::~TSqlCreator() = default;

void TSqlCreator::SetTableStruct(TTableStruct* structure) {
    table_ = structure;
    helper_.reset();
    if (table_) helper_ = TRttiUtil::CreateInstanceAs<TDBHelper>(DBClassName(table_->DBType(), "DBHelper"));
}

TDBHelper& TSqlCreator::Helper() const {
    if (!helper_) throw Error("TSqlCreator: no table structure is bound.");
    return *helper_;
}

void TSqlCreator::SetSourceFieldTypes(const std::map<std::string, TFieldType, TextLess>& sourceFieldTypes) {
    sourceNumericNames_.clear();
    for (const auto& [name, type] : sourceFieldTypes)
        if (IsNumericFieldType(type)) sourceNumericNames_.push_back(name);
}

void TSqlCreator::ReadSourceSample(const TSampleRows& rows) {
    table_->ReadSourceSampleForToFile(rows);
    dateFields_.clear();
    for (const auto& [name, format] : table_->DateFormats.Items())
        if (!format.empty()) dateFields_.push_back(name);
}

void TSqlCreator::Prepare() {
    if (!table_) throw Error("TSqlCreator: no table structure is bound.");
    table_->DateParser().ResetCaches();
    BuildParamNames();
    ClassifyFields();
    numberFormats_.assign(table_->SelectedFields.size(), nfUndefined);
    valueExpressions_.clear();
    for (int i = 0; i < static_cast<int>(table_->SelectedFields.size()); ++i) valueExpressions_.push_back(ValueExpression(i));
}

void TSqlCreator::BuildParamNames() {
    paramNames_.clear();
    for (const auto& field : table_->SelectedFields) {
        std::string s;
        for (char c : field) {
            if (c == ' ' || kParamSpecials.find(c) != std::string_view::npos || c == '\'')
                s += '_';
            else if (c == '\n' || c == '\r')
                continue;
            else
                // Any other character that cannot stand in a parameter name
                // (",", letters beyond ASCII, ...) would cut the name short
                // when the statement is read: it becomes "_" as well.
                s += (IsNameChar(c) || c == '/') ? c : '_';
        }
        size_t slash = s.find('/');
        if (slash != std::string::npos) s.resize(slash);
        std::string name = "p_" + s;
        if (Utf8Length(name) > 28) name = Utf8Left(name, 28);
        name += "_0";
        while (ContainsName(paramNames_, name)) {
            std::string kept = Utf8Left(name, 26);
            long long counter = 1;
            if (Utf8Length(name) > 26) {
                std::string rest = name.substr(kept.size());
                long long n = 0;
                if (rest.size() > 1 && rest[0] == '_' && TryStrToInt64(rest.substr(1), n)) counter = n + 1;
            }
            name = kept + "_" + Pad3(counter);
        }
        paramNames_.push_back(name);
    }
}

void TSqlCreator::ClassifyFields() {
    dateFields_.clear();
    numericFields_.clear();
    largeObjectFields_.clear();
    if (table_->FieldTypes.empty()) {
        for (const auto& [name, format] : table_->DateFormats.Items()) dateFields_.push_back(name);
        numericFields_ = sourceNumericNames_.empty() ? table_->NumericFields : sourceNumericNames_;
        return;
    }
    for (const auto& field : table_->SelectedFields) {
        TFieldType type = table_->FieldType(field);
        if (IsDateTimeType(type))
            dateFields_.push_back(field);
        else if (IsNumericFieldType(type))
            numericFields_.push_back(field);
        else if (IsTextLargeObjectType(type) || IsBinaryLargeObjectType(type))
            largeObjectFields_.push_back(field);
    }
}

bool TSqlCreator::IsDateField(const std::string& name) const { return ContainsName(dateFields_, name); }
bool TSqlCreator::IsNumericField(const std::string& name) const { return ContainsName(numericFields_, name); }
bool TSqlCreator::IsLargeObjectField(const std::string& name) const { return ContainsName(largeObjectFields_, name); }

TFieldType TSqlCreator::GetFieldType(int column) const { return table_->FieldType(FieldName(column)); }

std::string TSqlCreator::PlainExpression(int column) const {
    std::string dbType = table_->DBTypes.Value(FieldName(column));
    const std::string& p = paramNames_.at(column);
    return dbType.empty() ? ":" + p : helper_->GetParamExpression(p, dbType);
}

std::string TSqlCreator::DateExpression(int column) const {
    if (!helper_->HasStringToDateFunction()) return PlainExpression(column);
    const std::string& name = FieldName(column);
    TFieldType type = table_->FieldTypes.empty() ? ftDateTime : table_->FieldType(name);
    std::string f = table_->DateParser().ToDBFormat(table_->DateFormats.Value(name), static_cast<int>(type));
    if (Trim(f).empty() || LowerCase(f) == "auto detect") return PlainExpression(column);
    std::string placeholder = ":" + paramNames_.at(column);
    if (f.find("ParamName") != std::string::npos) return ReplaceAll(f, "ParamName", placeholder);
    // The function's text argument: DB2 cannot type a bare marker there.
    if (typedMarkers_) placeholder = helper_->TypedParamMarker(placeholder, "VARCHAR(254)");
    // The format sits inside a string literal: its quotes are escaped.
    return helper_->GetStringToDateFunction(type) + "(" + placeholder + ",'" + helper_->EscapeString(f) + "')";
}

std::string TSqlCreator::ValueExpression(int column) const {
    const std::string& name = FieldName(column);
    if (IsLargeObjectField(name)) {
        std::string dbType = table_->DBTypes.Value(name);
        const std::string& p = paramNames_.at(column);
        return dbType.empty() ? ":" + p : helper_->GetBlobParamExpression(p, dbType);
    }
    if (IsDateField(name)) return DateExpression(column);
    return PlainExpression(column);
}

std::string TSqlCreator::GetTableName() const { return Helper().GetQualifiedName(table_->Schema, table_->Table); }
std::string TSqlCreator::GetTruncateSql() const { return "truncate table " + GetTableName(); }
std::string TSqlCreator::GetDeleteSql() const { return "delete from " + GetTableName(); }

std::string TSqlCreator::GetWriteSql() {
    Prepare();
    std::string loadType = LowerCase(table_->LoadType);
    if (loadType == "update") return GetUpdateSql();
    if (loadType == "upsert") return GetUpsertSql();
    return GetInsertSql();
}

std::string TSqlCreator::GetInsertSql() const {
    return "insert into " + GetTableName() + " (" + Helper().QuoteNameList(table_->SelectedFields) + ") " + "\r\n" +
           "  values (" + Join(valueExpressions_, ",") + ") ";
}

bool TSqlCreator::WritesByInsert() const {
    const std::string loadType = table_ ? LowerCase(table_->LoadType) : std::string();
    return loadType != "update" && loadType != "upsert";
}

std::string TSqlCreator::GetMultiRowInsertSql(size_t rows) const {
    const std::string row = "(" + Join(valueExpressions_, ",") + ")";
    std::string sql = "insert into " + GetTableName() + " (" + Helper().QuoteNameList(table_->SelectedFields) + ") " +
                      "\r\n" + "  values ";
    sql.reserve(sql.size() + rows * (row.size() + 1));
    for (size_t r = 0; r < rows; ++r) {
        if (r) sql += ',';
        sql += row;
    }
    return sql;
}

namespace {
void RequireKeyField(const TTableStruct& table, const std::string& tableName) {
    if (!ContainsName(table.SelectedFields, table.UpdateKey))
        throw Error("The update key \"" + table.UpdateKey + "\" is not among the written fields of " + tableName +
                    "; a " + table.LoadType + " without its key would change every row, so it is not run.");
}
}  // namespace

std::string TSqlCreator::GetUpdateSql() const {
    RequireKeyField(*table_, GetTableName());
    const TDBHelper& helper = Helper();
    std::string items, condition;
    for (size_t i = 0; i < table_->SelectedFields.size(); ++i) {
        const std::string& field = table_->SelectedFields[i];
        if (SameText(field, table_->UpdateKey))
            condition = "where " + helper.QuoteName(field) + "=" + valueExpressions_.at(i) + " ";
        else
            items += helper.QuoteName(field) + "=" + valueExpressions_.at(i) + ",";
    }
    if (!items.empty() && items.back() == ',') items.pop_back();
    return "update " + GetTableName() + " set " + items + "\r\n" + condition;
}

std::string TSqlCreator::GetUpsertSql() const {
    RequireKeyField(*table_, GetTableName());
    std::vector<std::string> values = valueExpressions_;
    if (typedMarkers_) {
        // A bare marker in the VALUES row takes its column's declared type.
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i] == ":" + paramNames_.at(i))
                values[i] = Helper().TypedParamMarker(values[i], table_->DBTypes.Value(table_->SelectedFields[i]));
    }
    return Helper().GetUpsertSql(table_->Schema, table_->Table, values, table_->SelectedFields, table_->UpdateKey);
}

bool TSqlCreator::IsNullIfValue(const std::string& fieldName, const std::string& value) const {
    if (!table_ || table_->NullIfs.IndexOfName(fieldName) < 0) return false;
    return SameText(table_->NullIfs.Value(fieldName), value);
}

bool TSqlCreator::IsNullDateText(const std::string& value) {
    static const char* const kExact[] = {"",           "-",          "--",
                                         "null",       "1899-12-31", "1899-12-31 00:00:00",
                                         "1900-01-01", "1900-01-01 00:00:00", "0000-00-00 00:00:00.0",
                                         "00-00-0000", "0/0/0 0:0:0.0"};
    for (const char* t : kExact)
        if (value == t) return true;
    return SameText(value, "N/A");
}

std::string TSqlCreator::ToDBDateText(const std::string& fieldName, const std::string& value) {
    static const std::string kNoFormat;
    const int index = table_->DateFormats.IndexOfName(fieldName);
    const std::string& format = index < 0 ? kNoFormat : table_->DateFormats.ValueAt(index);
    // A value the database would store as it is (SQLite keeps any text) or
    // misread is refused here, naming the value.
    table_->DateParser().CheckValue(value, format);
    return table_->DateParser().NormalizeValue(value, format);
}

std::string TSqlCreator::ParseNumber(int column, const std::string& value, const std::string& target) {
    if (numberFormats_.size() < paramNames_.size()) numberFormats_.resize(paramNames_.size(), nfUndefined);
    // Each value is read in its own format: "1,5" is the same number
    // whatever the row before it looked like.
    const TNumberFormat kind = numberParser_.DetectNumberFormat(value);
    TNumberFormat& first = numberFormats_.at(column);
    if (first == nfUndefined) {
        first = kind;
        TLog::Global().Debug("In TSqlCreator.ParseNumber, " + FieldName(column) + " => " + NumberFormatName(kind));
    }
    return numberParser_.ConvertNumber(value, kind, target);
}

std::string TSqlCreator::BooleanLiteral(int /*column*/, const std::string& value) {
    return BooleanFromText(value) ? "1" : "0";
}

std::string TSqlCreator::NumberLiteral(int column, const std::string& name, const std::string& value) {
    std::string n = ParseNumber(column, value, "SQL");
    // Placed unquoted into the statement: only a plain number may go there.
    if (!TNumberFormatParser::IsPlainNumber(n))
        throw ConversionError("'" + value + "' is not a valid number for the field " + name);
    return n;
}

std::string TSqlCreator::FillNull(const std::string& sql, int column) {
    // A date column's place is its whole value expression (a function call).
    const std::string target =
        IsDateField(FieldName(column)) ? valueExpressions_.at(column) : ":" + paramNames_.at(column);
    return ReplaceSqlToken(sql, target, "null");
}

std::string TSqlCreator::FillValue(const std::string& sql, int column, const std::string& value) {
    const std::string& name = FieldName(column);
    const TDBHelper& helper = Helper();
    std::string target = ":" + paramNames_.at(column);
    const bool nullIf = IsNullIfValue(name, value);
    std::string v = nullIf ? std::string("null") : value;
    std::string literal;
    if (IsDateField(name)) {
        v = CleanValue(v, true);
        std::string r = LowerCase(Trim(v));
        std::string timeKeyword = helper.GetCurrentTimeKeyword();
        if (IsNullDateText(r)) {
            target = valueExpressions_.at(column);
            literal = "null";
        } else if (!timeKeyword.empty() && r == timeKeyword) {
            target = valueExpressions_.at(column);
            literal = r;
        } else {
            // Normalised first, escaped last, so the literal is always closed.
            literal = "'" + helper.EscapeString(ToDBDateText(name, v)) + "'";
        }
    } else if (GetFieldType(column) == ftBoolean) {
        literal = (IsNullBooleanText(value) || nullIf) ? "null" : BooleanLiteral(column, value);
    } else if (IsNumericField(name)) {
        v = CleanValue(v, true);
        std::string r = LowerCase(Trim(v));
        v = TNumberFormatParser::Unwrapped(v);
        if (IsNullNumberText(r))
            literal = "null";
        else
            literal = NumberLiteral(column, name, v);
    } else {
        if (IsNullText(v))
            literal = "null";
        else
            literal = "'" + helper.EscapeString(CleanValue(v, false)) + "'";
    }
    return ReplaceSqlToken(sql, target, literal);
}

}  // namespace lw
