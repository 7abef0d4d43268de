// A query of the data-access layer: SQL text with ":name" placeholders, typed
// parameters found by name, explicit or automatic preparation, execution with
// the count of affected rows, and a forward-only result set whose fields have
// names, TFieldTypes and text values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/DBParam.h"
#include "engine/FieldType.h"

namespace lw {

class TDBConnection;
class TParamArray;
namespace dbi {
class TStatement;
}

// One field of the current row.
class TDBField {
public:
    TDBField(std::string name, TFieldType type, int64_t size) : name_(std::move(name)), type_(type), size_(size) {}
    const std::string& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int64_t Size() const { return size_; }
    bool IsNull() const { return !value_.has_value(); }
    // The value as text; "" for null.
    std::string AsString() const { return value_.value_or(std::string()); }
    // Raises ConversionError naming the field and the value when not a number.
    int64_t AsInteger() const;
    double AsFloat() const;

    void SetValue(std::optional<std::string> v) { value_ = std::move(v); }

private:
    std::string name_;
    TFieldType type_;
    int64_t size_;
    std::optional<std::string> value_;
};

class TDBQuery {
public:
    explicit TDBQuery(TDBConnection* connection = nullptr);
    ~TDBQuery();
    TDBQuery(const TDBQuery&) = delete;
    TDBQuery& operator=(const TDBQuery&) = delete;

    void SetConnection(TDBConnection* connection);
    TDBConnection* Connection() const { return connection_; }

    // Sets the text; closes and unprepares. Parameters whose names remain keep
    // their values; the list follows the order of first appearance.
    void SetSQL(const std::string& sql);
    const std::string& SQL() const { return sql_; }

    size_t ParamCount() const { return params_.size(); }
    TDBParam& Param(size_t i) { return *params_[i]; }
    // Names compare without regard to case; raises Error "Parameter '<name>' not found".
    TDBParam& ParamByName(const std::string& name);
    TDBParam* FindParam(const std::string& name);

    // Explicit preparation; Execute prepares on demand when not prepared.
    void Prepare();
    void Unprepare();
    bool Prepared() const;

    // Runs the statement with the bound parameters. A statement with a result
    // leaves it open at its first row. Returns the affected rows (0 for a query).
    int64_t Execute();
    // Runs the statement (which returns no result) once for each of count
    // rows of the array from first, in one call: the array's parameters are
    // this query's, in any order (see TParamArray). Raises DatabaseError
    // when a row fails, failedAt then naming the first failed row (counted
    // from first) when the driver tells, else -1; rows before it may have
    // run. Only ODBC connections have arrays (UsesOdbc); others raise.
    void ExecuteArray(const TParamArray& rows, size_t first, size_t count, int64_t& failedAt);
    // Runs the statement (which returns no result) once with count rows of
    // the array from first: its text holds one row's placeholders repeated
    // count times (a multi-row INSERT built for that count), and the
    // array's parameters, which may belong to another query, are matched
    // to its placeholders by name. Raises DatabaseError when the statement
    // fails; it does not tell which row failed. ODBC connections only.
    void ExecuteRowsAsOne(const TParamArray& rows, size_t first, size_t count);
    // Execute that requires a result set.
    void Open();
    void Close();
    bool Active() const { return active_; }
    int64_t RowsAffected() const { return rowsAffected_; }

    bool Eof() const { return eof_; }
    void Next();
    size_t FieldCount() const { return fields_.size(); }
    TDBField& Field(size_t i) { return fields_[i]; }
    // Raises Error "Field '<name>' not found" when missing.
    TDBField& FieldByName(const std::string& name);
    TDBField* FindField(const std::string& name);
    std::vector<std::string> FieldNames() const;

private:
    void FetchRow();

    TDBConnection* connection_ = nullptr;
    std::string sql_;
    std::string positional_;
    std::vector<std::string> placeholderNames_;
    std::vector<std::unique_ptr<TDBParam>> params_;
    std::vector<const TDBParam*> bound_;  // one per placeholder, resolved by SetSQL
    std::unique_ptr<dbi::TStatement> statement_;
    uint64_t preparedGeneration_ = 0;
    std::vector<TDBField> fields_;
    bool active_ = false;
    bool eof_ = true;
    int64_t rowsAffected_ = 0;
};

}  // namespace lw
