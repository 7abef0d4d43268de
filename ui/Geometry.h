// Window geometry remembered between runs in the settings store
// ("Software\Kestrova\Loamwick\Windows", one value per window's component
// name). Restore on creation; the geometry is saved when the window hides.
#pragma once

#include <QString>

class QWidget;

namespace lw {

// Restores the stored geometry (nothing when none is stored) and saves it
// again whenever the window is hidden or closed.
void RestoreGeometry(QWidget* window);
void SaveGeometry(const QWidget* window);

// The folder a file dialog of this kind ("SqlFile", "Session") last chose
// from, kept in the same place; empty at first.
QString LastFolder(const char* kind);
// Keeps the folder of the chosen file.
void SetLastFolder(const char* kind, const QString& chosenFile);

}  // namespace lw
