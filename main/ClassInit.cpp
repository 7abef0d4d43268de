#include "main/ClassInit.h"

#include "db/ClassInit.h"
#include "db/ssh/ClassInit.h"
#include "dbwrite/ClassInit.h"
#include "rdf/ClassInit.h"
#include "rdf/source/ClassInit.h"
#include "sessions/ClassInit.h"
#include "values/ClassInit.h"

namespace lw {

// Order: a library's classes may look up the classes of the libraries
// registered before it, never after.
void RegisterAllClasses() {
    RegisterValuesClasses();
    RegisterRdfClasses();
    RegisterRdfSourceClasses();
    RegisterTunnelClasses();
    RegisterDBClasses();
    RegisterDBWriteClasses();
    RegisterSessionClasses();
}

}  // namespace lw
