// Entry of the desktop program: creates the Qt application, installs the
// prompter that shows dialogs, opens the main window and runs the event loop
// until it closes. Returns the exit status.
#pragma once

namespace lw {

class TDesktopHost;

int RunDesktop(TDesktopHost& host);

}  // namespace lw
