// Registers the row-writing classes the registry creates by name: the
// database writers ("UDB2Writer.TDB2Writer", "USqliteWriter.TSqliteWriter",
// the generic "UUniDBWriter.TUniDBWriter"), the SQL file writer and the
// table destination options ("UTableDestOptions.TTableDestOptions"). Safe to
// call more than once.
#pragma once

namespace lw {

class TConvertSessionObjectFactory;

void RegisterDBWriteClasses();

// Registers the "Table" destination type with a session object factory:
// "DestOptions" = "TableDestOptions" (the page and controller roles come
// with the desktop window).
void RegisterTableDestClasses(TConvertSessionObjectFactory& factory);

}  // namespace lw
