// Window geometry remembered between runs in the settings store
// ("Software\Kestrova\Loamwick\Windows", one value per window's component
// name). Restore on creation; the geometry is saved when the window hides.
#pragma once

#include <QScrollArea>
#include <QString>

class QWidget;

namespace lw {

// Restores the stored geometry (nothing when none is stored) and saves it
// again whenever the window is hidden or closed.
void RestoreGeometry(QWidget* window);
void SaveGeometry(const QWidget* window);

// Keeps a top-level window inside the available area of its screen: a
// larger size shrinks to the area (as far as the window's minimum size
// allows) and the window moves so that its frame, title bar included, lies
// inside. Maximized and full-screen windows are left alone.
void FitOnScreen(QWidget* window);
// Sizes a window to what its content asks for, within the available screen
// (QWidget::adjustSize stops at two thirds of the screen).
void SizeToContent(QWidget* window);
// From now on every window and dialog of the program is fitted to its
// screen as it is shown (restored sizes included).
void KeepWindowsOnScreen();

// A frameless scroll area that asks for the whole size of its content, so a
// window opens as large as it needs where the screen allows, and scrolls
// instead of running off a smaller screen.
class TFittingScrollArea : public QScrollArea {
public:
    explicit TFittingScrollArea(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// The folder a file dialog of this kind ("SqlFile", "Session") last chose
// from, kept in the same place; empty at first.
QString LastFolder(const char* kind);
// Keeps the folder of the chosen file.
void SetLastFolder(const char* kind, const QString& chosenFile);

}  // namespace lw
