// Registers what loading and running sessions create by name: the date
// format parsers (table structures pick theirs by database type) and the
// RDF source classes with the RDF loaders. The session object factory
// registers the RDF source classes itself when it is created. Safe to call
// more than once.
#pragma once

namespace lw {

void RegisterSessionClasses();

}  // namespace lw
