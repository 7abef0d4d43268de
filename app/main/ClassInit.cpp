#include "app/main/ClassInit.h"

namespace lw {

void RegisterAllClasses() {}

}  // namespace lw
