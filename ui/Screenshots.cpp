/*
 * Drives the screenshot tour. RunScreenshotTour sizes and shows the main window, captures it
 * logged off, logs on to the sample SQLite database, then walks Entries in order: it opens each
 * window, saves its framed picture and closes it unless it is the main window. Settle keeps the
 * event loop turning for a set time so that layout, painting and the window manager catch up
 * between steps. GrabFramed prefers a screen grab that includes the frame and falls back to the
 * widget's own rendering. A failing entry is reported on stderr and sets the result to 1 without
 * stopping the tour.
 */
#include "ui/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QTabBar>
#include <QThread>
#include <cstdio>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "sessions/DesktopHost.h"
#include "ui/AboutDlg.h"
#include "ui/DBInfoDlg.h"
#include "ui/Desktop.h"
#include "ui/ErrorReportDlg.h"
#include "ui/FormManager.h"
#include "ui/LoadOptionDlg.h"
#include "ui/LogForm.h"
#include "ui/LogonForm.h"
#include "ui/MainForm.h"
#include "ui/SelectConvertTypeDlg.h"
#include "ui/StartTaskDlg.h"
#include "ui/TaskListDlg.h"

namespace lw {

namespace {
// Spins the event loop for at least ms milliseconds, alternating up to 20 ms of event processing
// with 10 ms sleeps. With the default, that is about 150 ms.
void Settle(int ms = 150) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

template <class T>
T* Show(T* w) {
    // WA_DeleteOnClose makes the tour's close() after each capture also free the window.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

TDBLogonForm* LogonForm(TScreenshotContext& c, const char* type) {
    auto* form = new TDBLogonForm;
    // The form is bound to the destination factory's own logon object, the same one Relogon checks
    // and connects.
    TDBLogon& logon = *c.Host.DestFactory().GetDBLogon();
    form->SetLogon(logon);
    form->SetFormUseMode(TFormUseMode::fumSingleLogon);
    // Selects the database type by its display text. A null type leaves the form's initial choice.
    if (type) form->findChild<QComboBox*>("cbbDBType")->setCurrentText(type);
    return Show(form);
}

bool Relogon(TScreenshotContext& c) {
    TDBLogon& logon = *c.Host.DestFactory().GetDBLogon();
    // An existing connection is kept, and LoggedOn is not called again.
    if (logon.IsConnected()) return true;
    if (!logon.LogonFromParams({"dbtype=SQLite", "database=" + c.SampleDatabase.toStdString()})) return false;
    logon.RememberLogon();
    c.Main.LoggedOn();
    return true;
}

// The windows of the tour, in order. Add a window with one line.
std::vector<TScreenshotEntry> Entries() {
    return {
        {"main-window", [](TScreenshotContext& c) -> QWidget* {
             c.Main.FormManager().NewQueryWindow();
             c.Main.FormManager().OpenSqlTextWindow("select * from person");
             Settle(1000);
             return &c.Main;
         }},
        {"main-window-file-menu", [](TScreenshotContext& c) -> QWidget* {
             // The menu is its own window: the picture shows the menu bar's menu over the main window.
             QMenu* file = c.Main.findChild<QMenu*>("mnuFile");
             // Opens the File menu just below its menu bar entry, converted to global coordinates
             // for popup.
             file->popup(c.Main.mapToGlobal(c.Main.menuBar()->actionGeometry(file->menuAction()).bottomLeft()));
             Settle();
             QPixmap shot = c.Main.grab();
             QPixmap menu = file->grab();
             QPainter painter(&shot);
             // The same point, now in the main window's own coordinates, places the menu's picture
             // where the menu appears on screen. The window grab alone does not include the
             // separate menu window.
             painter.drawPixmap(c.Main.menuBar()->actionGeometry(file->menuAction()).bottomLeft(), menu);
             painter.end();
             file->hide();
             auto* label = new QLabel;
             label->setPixmap(shot);
             label->resize(shot.size());
             // The composed picture is returned as a new label, so GrabFramed frames it like any
             // other window. The label is closed and freed after capture.
             return Show(label);
         }},
        {"configure-cli-driver", [](TScreenshotContext&) -> QWidget* { return Show(new TConfigCliDlg); }},
        {"start-dialog", [](TScreenshotContext&) -> QWidget* { return Show(new TStartTaskDlg({})); }},
        {"select-convert-type", [](TScreenshotContext&) -> QWidget* { return Show(new TSelectConvertTypeDlg); }},
        {"database-information", [](TScreenshotContext& c) -> QWidget* {
             return Show(new TDBInfoDlg(QString::fromStdString(c.Host.SourceDBInfo()),
                                        QString::fromStdString(c.Host.DestDBInfo())));
         }},
        {"options", [](TScreenshotContext& c) -> QWidget* {
             return Show(new TLoadOptionDlg(c.Host.DestFactory().GetDBType()));
         }},
        {"rename-tab", [](TScreenshotContext& c) -> QWidget* {
             auto* dlg = new TRenameTabDlg;
             // Index 1 is the second tab, which relies on the main-window entry having opened its
             // SQL tabs earlier in the list.
             dlg->Prepare(c.Main.TabStrip().tabText(1));
             return Show(dlg);
         }},
        {"log", [](TScreenshotContext&) -> QWidget* { return Show(new TLogForm); }},
        {"scheduled-tasks", [](TScreenshotContext&) -> QWidget* { return Show(new TTaskListDlg); }},
        {"about", [](TScreenshotContext& c) -> QWidget* {
             return Show(new TAboutDlg(QString::fromStdString(c.Host.Version())));
         }},
        {"error-report", [](TScreenshotContext& c) -> QWidget* {
             return Show(new TErrorReportDlg("Exception: Cannot open \"/data/missing.ttl\": No such file or directory\n\n"
                                             "System Info: " +
                                             QString::fromStdString(c.Host.SystemInfo()).replace("\r\n", "\n")));
         }},
        // Choosing another database type in the logon window logs off; the
        // dark picture logs on again.
        {"logon-dialog", [](TScreenshotContext& c) -> QWidget* { return LogonForm(c, nullptr); }},
        {"logon-dialog-db2", [](TScreenshotContext& c) -> QWidget* { return LogonForm(c, "DB2"); }},
        {"logon-dialog-postgresql", [](TScreenshotContext& c) -> QWidget* { return LogonForm(c, "PostgreSQL"); }},
        {"main-window-dark", [](TScreenshotContext& c) -> QWidget* {
             // The result is not checked. If logon fails, the dark picture shows the main window
             // as it stands.
             Relogon(c);
             ApplyDarkPalette();
             Settle();
             return &c.Main;
         }},
    };
}
}  // namespace

QPixmap GrabFramed(QWidget* window) {
    // Works on the top-level window, so passing a child widget captures its whole window.
    window = window->window();
    window->raise();
    window->activateWindow();
    Settle(200);
    // The window manager frames a new window a moment after it is shown.
    QElapsedTimer waited;
    // Polls every 50 ms, for up to 2 seconds, until the frame geometry differs from the client
    // geometry.
    waited.start();
    while (window->frameGeometry() == window->geometry() && waited.elapsed() < 2000) Settle(50);
    const QRect frame = window->frameGeometry();
    QScreen* screen = window->screen();
    // A frame still equal to the geometry after the wait means no frame was added, so the widget
    // renders itself.
    if (!screen || frame == window->geometry()) return window->grab();
    QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    // A capture narrower than the window did not get the window's pixels, so the widget's own
    // rendering is used.
    return shot.width() < window->width() ? window->grab() : shot;
}

int RunScreenshotTour(TDesktopHost& host, TMainForm& main, const QString& dir) {
    // mkpath also creates missing parent folders, and succeeds when dir already exists.
    QDir().mkpath(dir);
    // The sample database path is empty when the variable is unset.
    TScreenshotContext context{host, main, qEnvironmentVariable("LOAMWICK_SCREENSHOT_DB")};
    main.resize(1280, 800);
    main.show();
    Settle();
    // Taken before Relogon, so this picture shows the logged-off main window.
    GrabFramed(&main).save(dir + "/main-window-logged-off.png");
    try {
        Relogon(context);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "screenshots: logon failed: %s\n", e.what());
        return 1;
    }
    int status = 0;
    for (auto& entry : Entries()) {
        QWidget* w = nullptr;
        try {
            w = entry.Open(context);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "screenshots: %s: %s\n", qPrintable(entry.Name), e.what());
            status = 1;
            continue;
        }
        Settle(300);
        // A failed save marks the tour as failed, and the loop continues with the next entry.
        if (!GrabFramed(w).save(dir + "/" + entry.Name + ".png")) status = 1;
        // Closing frees the window through the WA_DeleteOnClose set by Show. The main window stays
        // for later entries.
        if (w != &main) w->close();
        Settle(50);
    }
    main.FormManager().CloseAll();
    return status;
}

}  // namespace lw
