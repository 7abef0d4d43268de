// The start dialog "Start a task - Loamwick": the two import wizards, the two
// session openers with their recent sessions, and "Do not show on start".
// Every command runs first and then closes the dialog.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QMenu;
class QToolButton;

namespace lw {

struct TStartTaskCommands {
    std::function<void()> Import1To1;
    std::function<void()> ImportNTo1;
    std::function<void()> Open1To1;  // with the file dialog
    std::function<void()> OpenNTo1;
    std::function<void(const QString&)> Open1To1File;  // a recent session
    std::function<void(const QString&)> OpenNTo1File;
};

class TStartTaskDlg : public QDialog {
    Q_OBJECT
public:
    // Reads the recent session lists now.
    TStartTaskDlg(TStartTaskCommands commands, QWidget* parent = nullptr);
    QMenu& RecentMenu1To1() { return *recent1To1_; }
    QMenu& RecentMenuNTo1() { return *recentNTo1_; }

private:
    void Run(const std::function<void()>& command);
    QWidget* LinkRow(const QString& name, const QString& caption, const QString& icon, std::function<void()> command,
                     QMenu* recent);
    TStartTaskCommands commands_;
    QMenu* recent1To1_;
    QMenu* recentNTo1_;
    QCheckBox* notShow_;
};

}  // namespace lw
