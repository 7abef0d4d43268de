// The SQL statement builder: turns the destination table structure into the
// text that writes one row (INSERT, UPDATE or the dialect's upsert) with one
// ":name" placeholder per written field, and turns one source value into the
// SQL literal of that value. Everything database-specific comes from the
// dialect helper of the structure's database type; dates go through the
// structure's date parser, numbers through the number format parser.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/FieldType.h"
#include "engine/TableStruct.h"
#include "values/NumberFormatParser.h"

namespace lw {

class TDBHelper;

class TSqlCreator {
public:
    TSqlCreator();
    ~TSqlCreator();
    TSqlCreator(const TSqlCreator&) = delete;
    TSqlCreator& operator=(const TSqlCreator&) = delete;

    // Binds the structure (not owned) and creates the dialect helper of its
    // database type through the class registry.
    void SetTableStruct(TTableStruct* structure);
    TTableStruct* TableStruct() const { return table_; }
    TDBHelper& Helper() const;

    // The names of the source columns whose type is numeric.
    void SetSourceFieldTypes(const std::map<std::string, TFieldType, TextLess>& sourceFieldTypes);
    // Date formats and numeric fields from the sample (SQL files only).
    void ReadSourceSample(const TSampleRows& rows);

    // Rebuilds parameter names, field classes, the number format cache and
    // the value expressions.
    void Prepare();
    // Statements run with bound parameters (the table writer) give markers
    // the database cannot type a CAST (DB2); statements filled with literals
    // (the SQL file writer, the default) keep bare markers.
    void SetTypedMarkers(bool on) { typedMarkers_ = on; }

    // Prepares, then the statement of the load type: "update" gives the
    // UPDATE, "upsert" the dialect's upsert, anything else the INSERT.
    std::string GetWriteSql();
    std::string GetInsertSql() const;
    // True when GetWriteSql gives the INSERT (every load type but "Update"
    // and "Upsert").
    bool WritesByInsert() const;
    // The INSERT of rows rows in one statement: the VALUES row of
    // GetInsertSql, with its placeholders, repeated rows times.
    std::string GetMultiRowInsertSql(size_t rows) const;
    // Raises Error naming the key when the update key is not a written
    // field: such a statement would change every row of the table.
    std::string GetUpdateSql() const;
    std::string GetUpsertSql() const;
    std::string GetTruncateSql() const;
    std::string GetDeleteSql() const;
    std::string GetTableName() const;

    const std::string& GetParamName(int column) const { return paramNames_.at(column); }
    TFieldType GetFieldType(int column) const;
    const std::string& FieldName(int column) const { return table_->SelectedFields.at(column); }
    const std::vector<std::string>& ParamNames() const { return paramNames_; }
    const std::vector<std::string>& ValueExpressions() const { return valueExpressions_; }
    const std::vector<std::string>& DateFields() const { return dateFields_; }
    const std::vector<std::string>& NumericFields() const { return numericFields_; }
    const std::vector<std::string>& LargeObjectFields() const { return largeObjectFields_; }
    bool HasLargeObjectFields() const { return !largeObjectFields_.empty(); }
    bool IsDateField(const std::string& name) const;
    bool IsNumericField(const std::string& name) const;
    bool IsLargeObjectField(const std::string& name) const;

    // The statement text with the column's placeholder replaced by the value
    // as an SQL literal. A placeholder is replaced only where it stands as a
    // whole parameter token outside quoted literals and identifiers, so a
    // value holding placeholder-like text, or a placeholder that starts
    // another one (:p_a_0 and :p_a_0_0), is never touched.
    std::string FillValue(const std::string& sql, int column, const std::string& value);
    // The column's place in the statement filled with null.
    std::string FillNull(const std::string& sql, int column);
    // The value as number text for target "SQL" (statement text) or "DB"
    // (typed binding); the column's number kind is detected on first use.
    std::string ParseNumber(int column, const std::string& value, const std::string& target);
    // The decimal separator of ParseNumber's "DB" texts: the user's, read
    // when the builder was made.
    const std::string& NumberDecimalSeparator() const { return numberParser_.DecimalSeparator(); }

    bool IsNullIfValue(const std::string& fieldName, const std::string& value) const;
    static bool IsNullDateText(const std::string& value);
    std::string ToDBDateText(const std::string& fieldName, const std::string& value);

private:
    void BuildParamNames();
    void ClassifyFields();
    std::string ValueExpression(int column) const;
    std::string DateExpression(int column) const;
    std::string PlainExpression(int column) const;
    std::string NumberLiteral(int column, const std::string& name, const std::string& value);
    std::string BooleanLiteral(int column, const std::string& value);

    TTableStruct* table_ = nullptr;
    std::unique_ptr<TDBHelper> helper_;
    std::vector<std::string> paramNames_;
    std::vector<std::string> dateFields_;
    std::vector<std::string> numericFields_;
    std::vector<std::string> largeObjectFields_;
    std::vector<std::string> valueExpressions_;
    bool typedMarkers_ = false;
    std::vector<std::string> sourceNumericNames_;
    std::vector<TNumberFormat> numberFormats_;
    TNumberFormatParser numberParser_;
};

// Replaces target by replacement wherever it stands as a whole token outside
// single-quoted literals and double-quoted identifiers: when target ends in
// a name character, the character after it must not be one.
std::string ReplaceSqlToken(const std::string& sql, const std::string& target, const std::string& replacement);

}  // namespace lw
