#include "sessions/ClassInit.h"

#include "rdf/source/ClassInit.h"

namespace lw {

void RegisterSessionClasses() { RegisterRdfSourceClasses(); }

}  // namespace lw
