#include "ui/Desktop.h"

#include <QApplication>

#include "sessions/DesktopHost.h"
#include "ui/MainForm.h"

namespace lw {

int RunDesktop(TDesktopHost& host) {
    // Qt keeps references to argc and argv for the application's lifetime.
    static int argc = 1;
    static char name[] = "loamwick";
    static char* argv[] = {name, nullptr};
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(host.AppName()));
    TMainForm mainForm(host);
    mainForm.show();
    return QApplication::exec();
}

}  // namespace lw
