// A typed parameter of a query: a name, a data type and a value that is null
// or one of text, integer, float, boolean or bytes. Setting a value sets the
// data type that goes with it; Clear keeps the type and makes the value null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "engine/FieldType.h"

namespace lw {

enum class TParamDirection { Input, Output, InputOutput };

class TDBParam {
public:
    explicit TDBParam(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType type) { dataType_ = type; }
    TParamDirection Direction() const { return direction_; }
    void SetDirection(TParamDirection d) { direction_ = d; }

    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
    void Clear() { value_ = std::monostate{}; }
    // Null of the given type (the type tells the database what the null is).
    void SetNull(TFieldType type) { dataType_ = type; Clear(); }

    void SetAsString(std::string v) { dataType_ = ftString; value_ = std::move(v); }
    // SetAsString that keeps the storage of a text value already held (the
    // writers set one parameter per column and row).
    void AssignString(std::string_view v) {
        dataType_ = ftString;
        if (auto* text = std::get_if<std::string>(&value_)) text->assign(v);
        else value_ = std::string(v);
    }
    void SetAsWideString(std::string v) { dataType_ = ftWideString; value_ = std::move(v); }  // UTF-8 in memory
    void SetAsInteger(int64_t v) { dataType_ = ftInteger; value_ = v; }
    void SetAsLargeInt(int64_t v) { dataType_ = ftLargeint; value_ = v; }
    void SetAsFloat(double v) { dataType_ = ftFloat; value_ = v; }
    void SetAsBoolean(bool v) { dataType_ = ftBoolean; value_ = v; }
    // Text large objects (ftMemo, ftWideMemo, ftOraClob, ...) and binary ones
    // (ftBlob, ftGraphic, ftOraBlob, ...): the text or bytes with their type.
    void SetAsMemo(std::string text, TFieldType type = ftMemo) { dataType_ = type; value_ = std::move(text); }
    void SetAsBlob(std::string bytes, TFieldType type = ftBlob) { dataType_ = type; value_ = Bytes{std::move(bytes)}; }

    struct Bytes {
        std::string data;
    };
    using Value = std::variant<std::monostate, std::string, int64_t, double, bool, Bytes>;
    const Value& GetValue() const { return value_; }

    // The value as text ("" for null; booleans "True"/"False").
    std::string AsString() const;

private:
    std::string name_;
    TFieldType dataType_ = ftUnknown;
    TParamDirection direction_ = TParamDirection::Input;
    Value value_;
};

// Field-type classes shared by the binders and the SQL builders.
bool IsTextLargeObjectType(TFieldType t);    // ftMemo, ftFmtMemo, ftOraClob, ftWideMemo
bool IsBinaryLargeObjectType(TFieldType t);  // ftVarBytes, ftBlob, ftGraphic, ftOraBlob
bool IsDateTimeType(TFieldType t);           // ftDate, ftTime, ftDateTime, ftTimeStamp, ftTimeStampOffset

}  // namespace lw
