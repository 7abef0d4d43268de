// The command-line switches of JSON-LD reading, accepted anywhere on the
// command line:
//   --map-iri PREFIX=FOLDER   documents whose IRI starts with PREFIX are read
//                             from FOLDER (repeatable; also keeps contexts offline)
//   --offline                 never download; a context that is not local,
//                             mapped or cached is an error naming its IRI
//   --rdf-direction i18n-datatype|compound-literal
//                             how values with a base direction become statements
//   --generalized-rdf         keep statements whose predicate is a blank node
#pragma once

#include <string>
#include <vector>

namespace lw::jsonld {

// Applies the switches to the loader settings and removes them from args.
// Returns "" or the problem with the arguments.
std::string TakeJsonLdSwitches(std::vector<std::string>& args);

// The lines that describe the switches in --help.
const char* JsonLdSwitchesUsage();

}  // namespace lw::jsonld
