// Registers the row-writing classes the registry creates by name: the
// database writers ("UDB2Writer.TDB2Writer", "USqliteWriter.TSqliteWriter",
// the generic "UUniDBWriter.TUniDBWriter"), the SQL file writer and the
// table destination options ("UTableDestOptions.TTableDestOptions"). Safe to
// call more than once.
#pragma once

namespace lw {

void RegisterDBWriteClasses();

}  // namespace lw
