// The command-line preview of an RDF file, without a database:
//   --preview FILE [--mode S-P-O|Relational] [--class CLASS] [--limit N]
//       the column names, then the rows, as RFC 4180 CSV;
//   --classes FILE   the class types, one a line;
//   --count FILE [--mode S-P-O|Relational] [--class CLASS]   the row count;
//   --nquads FILE [--base IRI]   the statements as parsed, as N-Quads.
// --class alone selects "Relational". Exit status: 0 done, 1 the file could
// not be read or parsed (the message on err names the file and the line or
// position), 2 unusable arguments (with a usage hint).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lw {

// args are the program arguments after the program name.
int RunRdfCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// Writes the statements of an RDF file as N-Quads; 0, or 1 with the message on err.
int WriteNQuads(const std::string& file, const std::string& base, std::ostream& out, std::ostream& err);
// The lines that describe these commands in --help.
const char* RdfCommandUsage();

}  // namespace lw
