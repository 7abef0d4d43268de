// Registers the desktop program's classes that lower libraries create by
// name (the logon window). Called from the program's one registration list.
#pragma once

namespace lw {

void RegisterUIClasses();

}  // namespace lw
