// The main window: menu, toolbar, the tab strip of SQL windows, the logon
// state in the title and the status bar.
#pragma once

#include <QMainWindow>

namespace lw {

class TDesktopHost;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TDesktopHost& host, QWidget* parent = nullptr);

private:
    TDesktopHost& host_;
};

}  // namespace lw
