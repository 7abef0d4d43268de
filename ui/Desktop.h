// Entry of the desktop program: creates the Qt application, installs the
// prompter that shows dialogs, opens the main window and runs the event loop
// until it closes. Returns the exit status. With LOAMWICK_SCREENSHOT_DIR set
// it takes the screenshot tour instead (see Screenshots.h); with
// LOAMWICK_PALETTE=dark it uses a dark palette.
#pragma once

namespace lw {

class TDesktopHost;

int RunDesktop(TDesktopHost& host);
// Fusion with a dark palette.
void ApplyDarkPalette();

}  // namespace lw
