// Entry of the desktop program: creates the Qt application, installs the
// prompter that shows dialogs, opens the main window and runs the event loop
// until it closes. Returns the exit status. With LOAMWICK_SCREENSHOT_DIR set
// it takes the screenshot tour instead (see Screenshots.h); with
// LOAMWICK_PALETTE=dark it uses a dark palette.
#pragma once

#include <functional>

namespace lw {

class TDesktopHost;

int RunDesktop(TDesktopHost& host);
// Delivers one event; an exception that escapes its handler goes to the
// host's handler (logged at error level, so it reaches the exception log, and
// shown in the error report) and the event loop goes on.
bool NotifyGuarded(TDesktopHost& host, const std::function<bool()>& deliver);
// Fusion with a dark palette.
void ApplyDarkPalette();

}  // namespace lw
