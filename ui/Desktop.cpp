#include "ui/Desktop.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <exception>

#include "sessions/AppSettings.h"
#include "sessions/DesktopHost.h"
#include "ui/Geometry.h"
#include "ui/Icons.h"
#include "ui/MainForm.h"
#include "ui/QtPrompter.h"
#include "ui/Screenshots.h"

namespace lw {

namespace {
// An exception that escapes an event handler ends in the host's handler: it
// is logged at error level (so it reaches the exception log) and shown in the
// error report; the event loop goes on.
class TDesktopApplication : public QApplication {
public:
    TDesktopApplication(int& argc, char** argv, TDesktopHost& host) : QApplication(argc, argv), host_(host) {}
    bool notify(QObject* receiver, QEvent* event) override {
        return NotifyGuarded(host_, [&] { return QApplication::notify(receiver, event); });
    }

private:
    TDesktopHost& host_;
};
}  // namespace

bool NotifyGuarded(TDesktopHost& host, const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (const std::exception& e) {
        host.HandleException(e.what());
    } catch (...) {
        host.HandleException("Unknown exception");
    }
    return false;
}

namespace {
// The platform's style without icons on dialog buttons: those come from the
// style's own set and would meet the icon theme's in one window.
class TPlainButtonsStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};
}  // namespace

void ApplyDarkPalette() {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 48));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 32));
    p.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    p.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(55, 55, 58));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Highlight, QColor(42, 111, 176));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(110, 170, 240));
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    QApplication::setPalette(p);
}

int RunDesktop(TDesktopHost& host) {
    // Qt keeps references to argc and argv for the application's lifetime.
    static int argc = 1;
    static char name[] = "loamwick";
    static char* argv[] = {name, nullptr};
    TDesktopApplication qtApp(argc, argv, host);
    QApplication::setApplicationName(QString::fromStdString(host.AppName()));
    QApplication::setApplicationVersion(QString::fromStdString(host.Version()));
    QApplication::setDesktopFileName("loamwick");
    QApplication::setWindowIcon(AppIcon());
    // Without a desktop icon theme, the bundled one is the theme: one set of
    // icons across the program.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setThemeName("loamwick-fallback");
    if (qEnvironmentVariable("LOAMWICK_PALETTE") == "dark") ApplyDarkPalette();
    QApplication::setStyle(new TPlainButtonsStyle(QApplication::style()->name()));
    KeepWindowsOnScreen();
    TQtPrompterScope prompter;
    TAppSettings::LoadShowLaunch();
    TMainForm mainForm(host);
    QString shots = qEnvironmentVariable("LOAMWICK_SCREENSHOT_DIR");
    if (!shots.isEmpty()) return RunScreenshotTour(host, mainForm, shots);
    mainForm.SetStartUpOnShow(true);
    mainForm.show();
    return QApplication::exec();
}

}  // namespace lw
