// Editing the rows of a query result: whether a select reads plain columns
// of one table (so that each row can be found again by its key), and the
// writing of changed cells back, all rows in one transaction.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lw {

class TDBConnection;

// A select of one table: "select <columns> from <table> [alias] [where ...]
// [order by ...] [limit ...]" with <columns> either "*" or plain column
// names (no expressions, no aliases, no DISTINCT), and no grouping, joins
// or set operations anywhere.
struct TSingleTableSelect {
    std::string Table;   // as written, quotes and schema included
    std::string Schema;  // the schema part without its quotes; "" when none
    std::string Name;    // the table name without its quotes
    std::string AfterSelect;  // the text after the leading "select"
};

// The select's parts, or nothing when the text is not such a select (one
// statement, leading comments and a trailing ";" allowed).
std::optional<TSingleTableSelect> ParseSingleTableSelect(const std::string& sql);

// A name in double quotes, inner double quotes doubled.
std::string QuotedColumnName(const std::string& name);

// One edited row: the values of its key (in key order) as loaded, and the
// new values of its changed columns (nullopt: NULL).
struct TRowEdit {
    int Row = 0;  // the record number shown to the user, for messages
    std::vector<std::optional<std::string>> Key;
    std::vector<std::pair<std::string, std::optional<std::string>>> Values;
};

// Writes every row edit as one UPDATE of the table (as written in the
// select) whose WHERE compares each key expression (a quoted column name, or
// SQLite's "_rowid_") with the row's key values, in one transaction. Each
// UPDATE must change exactly one row; otherwise, or on any error, nothing is
// written and DatabaseError / Error says which row ("Row 3 ...").
void ApplyRowEdits(TDBConnection& connection, const std::string& table, const std::vector<std::string>& keyExpressions,
                   const std::vector<TRowEdit>& edits);

}  // namespace lw
