// The manual the project ships (its README, rendered to HTML once per run
// into the per-user data folder) and the other places the Help menu opens
// with the desktop's default handler.
#pragma once

#include <QString>

namespace lw {

// The README found beside the installed program (share/doc/loamwick) or in
// the source tree the program was built from; empty when neither exists.
QString ManualSource();
// The same for a program in exeDir: exeDir/../share/doc/loamwick (where
// `cmake --install` and the Debian package put it), beside the program, or
// the source tree.
QString ManualSourceFor(const QString& exeDir);
// Renders the manual to HTML and returns the file; empty when there is none.
QString RenderManual();
// Opens the manual (at the anchor when given); false when there is none.
bool OpenManual(const QString& anchor = {});
// Opens a file with the default handler; false when it does not exist.
bool OpenWithDefaultHandler(const QString& file);

}  // namespace lw
