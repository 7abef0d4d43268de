// The field map's rules without the grid: which table field each source
// column takes when mapping automatically, and the checks before the target
// page may be left. Plain data in, plain data out.
#pragma once

#include <string>
#include <vector>

namespace lw {

struct TFieldMapRow {
    bool Included = true;
    std::string FileColumn;
    std::string TableField;  // empty: none chosen
    std::string Format;
    std::string NullIf;
};

// The table field for each source column, "" where none fits: the trimmed
// name; then the name with ".", ":", "\" and "/" made "_"; then, when there
// are exactly as many fields as columns, the field at the same position.
// Nothing is mapped when the table has no fields.
std::vector<std::string> AutoMapFields(const std::vector<std::string>& columns, const std::vector<std::string>& tableFields);

struct TFieldMapProblem {
    std::string Message;  // empty: the map is valid
    int Row = -1;         // the row to select, -1 for none
};

// The first failing check of the map, in the order the page shows them.
// updateKey is empty unless the load type is "Update" or "Upsert".
TFieldMapProblem CheckFieldMap(const std::vector<TFieldMapRow>& rows, const std::string& updateKey);

// The check of the target table choice: "select table name", "select load
// type", "select update key"; empty when valid.
std::string CheckTargetTable(const std::string& table, const std::string& loadType, const std::string& updateKey);

// The field type name ("ftDate", "ftTimeStamp", "ftInteger", "ftLargeint",
// "ftFloat", "ftBoolean" or "ftString") a new table's column is offered for
// a source column's sample values: the narrowest type every non-empty value
// fits. Dates are "yyyy-mm-dd" or "dd.mm.yyyy", a time after them
// ("T" or a blank, "hh:mm[:ss[.fff]]", a zone) makes a timestamp; "1" and "0"
// are integers, words such as "true" and "no" booleans. No value: "ftString".
std::string ProposeFieldType(const std::vector<std::string>& values);

// The download page's proposed "Save To" name for an address: the text after
// the last "/", cut before "?", "a" when empty, its extension removed, then
// folder + name + "." + extension. A name ending in an RDF file extension
// (".ttl", ".nt", ".jsonld", ...) is kept as it is, so the file is read in
// the syntax its name gives.
std::string ProposedDownloadName(const std::string& url, const std::string& folder, const std::string& extension);

}  // namespace lw
