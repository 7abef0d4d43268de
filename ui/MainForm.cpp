#include "ui/MainForm.h"

#include "sessions/DesktopHost.h"

namespace lw {

TMainForm::TMainForm(TDesktopHost& host, QWidget* parent) : QMainWindow(parent), host_(host) {
    setObjectName("MainForm");
    setWindowTitle(QString::fromStdString(host_.AppName()));
    resize(1100, 720);
}

}  // namespace lw
