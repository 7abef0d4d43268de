// How a predicate becomes the name of a column: every rule that shapes the
// visible name of a predicate (or of a class, as a table name) lives here.
//
// 1. ColumnNameOf gives the short name of a predicate or class written as an
//    IRI or a prefixed name: the text after the last "#"; else after a
//    leading ":" or "@"; else the first ":" becomes "_" (a Turtle prefixed
//    name "foaf:name" becomes "foaf_name"); else after the last "/". In
//    "S-P-O" rows it is the predicate of formats that shorten predicates.
// 2. In "Relational" mode, each column of a predicate gets a caption
//    (ColumnCaptionsOf): its prefixed name ("ex:name") in the formats that show
//    prefixed names, else its short name made unique among the captions.
//    The in-memory select names its columns by ColumnNameOf with SqlColumn.
// 3. A destination table's field names are the captions made fit for the
//    database by its table creator (TTableCreator::CleanFieldName in
//    db/TableCreator.cpp: characters the database forbids, its name length).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rdf/RdfNameLists.h"

namespace lw {

enum class TColumnNameUse {
    Short,      // the short name, as above
    SqlColumn,  // the short name with "-" and "." as "_", and "group", "index" and "from" as "as_group", ...
};

std::string ColumnNameOf(std::string_view predicate, TColumnNameUse use = TColumnNameUse::Short);

// The captions of "Relational" columns (see above); prefixes is null for the
// formats that show short names.
std::vector<std::string> ColumnCaptionsOf(const std::vector<std::string>& columns, const TPrefixList* prefixes);

}  // namespace lw
