// Rows of parameter values kept column by column, for a statement that runs
// once for many rows (ODBC parameter arrays, see TDBQuery::ExecuteArray).
// A row is taken from the current values of a fixed list of parameters (the
// query's, bound as for a single execution). Every column holds one kind of
// value for the whole batch (text, wide text, integer, float, boolean,
// bytes), because an array binds one C type per column: a row with a value
// of another kind than its column already holds is refused, and the caller
// runs the batch so far before appending it to an empty one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/FieldType.h"

namespace lw {

class TDBParam;

class TParamArray {
public:
    enum class TKind : uint8_t { None, Text, WideText, Integer, Float, Boolean, Bytes };

    struct TColumn {
        // None while every value of the batch is null.
        TKind Kind = TKind::None;
        // The parameter's data type at the first value (text large objects,
        // the type of the nulls of a column of nulls).
        TFieldType Type = ftUnknown;
        // Text, WideText (UTF-16, native byte order) and Bytes: the values
        // one after another, Ends[r] the end of row r's value.
        std::string Data;
        std::vector<size_t> Ends;
        // Integer and Boolean (0/1) values; Float values.
        std::vector<int64_t> Ints;
        std::vector<double> Floats;
        std::vector<uint8_t> Null;
        // The longest value in bytes (Data kinds): an array binds every
        // value of the column in a slot of this width.
        size_t Widest = 0;

        // The length in bytes of row r's value (Data kinds).
        size_t Length(size_t r) const { return Ends[r] - (r ? Ends[r - 1] : 0); }
        const char* Value(size_t r) const { return Data.data() + (r ? Ends[r - 1] : 0); }
    };

    // Starts over with the parameters (not owned) whose values make a row.
    void Reset(std::vector<const TDBParam*> params);
    // Drops the rows, keeping the parameters.
    void Clear();
    // Appends the parameters' current values as one row. False, with nothing
    // appended, when a value's kind differs from the kind its column holds.
    bool Append();

    size_t Rows() const { return rows_; }
    size_t ColumnCount() const { return columns_.size(); }
    const TDBParam* Param(size_t i) const { return params_[i]; }
    const TColumn& Column(size_t i) const { return columns_[i]; }
    // The bytes the rows take bound as an array (every text in a slot as
    // wide as its column's longest), to bound a batch.
    size_t BoundBytes() const;

private:
    std::vector<const TDBParam*> params_;
    std::vector<TColumn> columns_;
    size_t rows_ = 0;
};

// How an ODBC driver best takes many rows of one INSERT. Some drivers accept
// parameter arrays but run them one row at a time, each row a statement of
// its own: their rows go as one multi-row INSERT ("values (?,?),(?,?)...")
// of at most MaxParams parameters instead. Known by the driver's name
// (SQLGetInfo SQL_DRIVER_NAME).
struct TOdbcRowsForm {
    bool MultiRowInsert = false;
    size_t MaxParams = 0;
};
TOdbcRowsForm OdbcRowsFormOf(const std::string& driverName);

}  // namespace lw
