// The dialogs the main window opens from several places: the start dialog
// (automatically at most once per run), the about box and the update check.
#pragma once

#include <QString>

#include "ui/StartTaskDlg.h"

class QWidget;

namespace lw {

class TDesktopHost;

class TDialogFactory {
public:
    TDialogFactory(TDesktopHost& host, QWidget& parent, TStartTaskCommands commands)
        : host_(host), parent_(parent), commands_(std::move(commands)) {}

    void ShowStartDialog();
    // Only when ShowLaunch is on and this factory has not shown it yet.
    void ShowStartDialogOnce();
    bool StartDialogShown() const { return startShown_; }
    void ShowAbout();
    // Opens the update address from the settings store (empty: nothing).
    void CheckUpdate();

private:
    TDesktopHost& host_;
    QWidget& parent_;
    TStartTaskCommands commands_;
    bool startShown_ = false;
};

}  // namespace lw
