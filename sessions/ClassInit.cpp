/*
 * Registers the value classes, then the RDF source classes, for sessions.
 */
#include "sessions/ClassInit.h"

#include "rdf/source/ClassInit.h"
#include "values/ClassInit.h"

namespace lw {

void RegisterSessionClasses() {
    RegisterValuesClasses();
    RegisterRdfSourceClasses();
}

}  // namespace lw
