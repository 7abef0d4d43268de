#include "main/ClassInit.h"

#include "db/ClassInit.h"
#include "db/ssh/ClassInit.h"
#include "dbwrite/ClassInit.h"
#include "rdf/ClassInit.h"
#include "rdf/source/ClassInit.h"
#include "sessions/ClassInit.h"
#include "values/ClassInit.h"
#ifdef LOAMWICK_WITH_GUI
#include "ui/ClassInit.h"
#endif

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
#ifdef LOAMWICK_WITH_GUI
    RegisterUIClasses();
#endif
}

}  // namespace lw
