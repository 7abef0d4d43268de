// The screenshot tour (scripts/screenshots): the program logs on to a sample
// database, opens every window and dialog in turn and writes each as a PNG.
// A window joins the tour with one entry in the list in Screenshots.cpp: a
// file name and a function that opens the window (shown, not modal) and
// returns it.
#pragma once

#include <QString>
#include <functional>

class QPixmap;
class QWidget;

namespace lw {

class TDesktopHost;
class TMainForm;

struct TScreenshotContext {
    TDesktopHost& Host;
    TMainForm& Main;
    QString SampleDatabase;  // LOAMWICK_SCREENSHOT_DB
};

struct TScreenshotEntry {
    QString Name;  // the PNG's name without extension
    // Returns the window to capture; a window other than the main window is
    // closed and freed after its picture is taken.
    std::function<QWidget*(TScreenshotContext&)> Open;
};

// The picture of a window as the user sees it: with the window manager's
// frame and title bar when there is a window manager (taken from the screen,
// the window raised first), else the window's own content.
QPixmap GrabFramed(QWidget* window);

// Logs on to LOAMWICK_SCREENSHOT_DB (SQLite) and captures every entry into dir.
// Returns 0, or 1 when a window could not be captured.
int RunScreenshotTour(TDesktopHost& host, TMainForm& main, const QString& dir);

}  // namespace lw
