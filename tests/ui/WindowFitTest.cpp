// Every window of the desktop program fits a 1280x800 screen at 100% and at
// 200% scale, with its default button in sight. The scale is fixed when the
// application starts, so each scale runs in a child process of this test
// binary on an offscreen screen of that size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <functional>

#include "../support/TestSupport.h"
#include "UiTestSupport.h"
#include "WizardTestHost.h"
#include "sessions/AppSettings.h"
#include "ui/AboutDlg.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBInfoDlg.h"
#include "ui/ErrorReportDlg.h"
#include "ui/FormManager.h"
#include "ui/Geometry.h"
#include "ui/LoadOptionDlg.h"
#include "ui/LogForm.h"
#include "ui/LogonForm.h"
#include "ui/MainForm.h"
#include "ui/SelectConvertTypeDlg.h"
#include "ui/SqlMessageForm.h"
#include "ui/StartTaskDlg.h"
#include "ui/TaskListDlg.h"
#include "ui/wizard/ImportWizard.h"

namespace lw {
namespace {

// The parent test sets this variable for each child it starts; in any other run the child test
// skips at once, so a plain run of the binary only launches the children.
const char* kChildSwitch = "LOAMWICK_FIT_CHILD";

// The button Enter presses: the default one, else the box's accepting or
// closing button.
QPushButton* DefaultButton(QWidget* window) {
    // A visible button marked default wins even when it also sits in a button box.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isDefault() && b->isVisible()) return b;
    // Otherwise the first visible Accept or Reject button found, in findChildren order over all
    // boxes; nullptr when there is none, which makes the caller's ASSERT_NE fail for that window
    // only.
    for (QDialogButtonBox* box : window->findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons()) {
            auto role = box->buttonRole(b);
            if (b->isVisible() && (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole))
                return qobject_cast<QPushButton*>(b);
        }
    return nullptr;
}

// Chooses the database type through the form's own combo box, so the form lays out the fields of
// that type before it is measured; the caller owns the returned form.
TDBLogonForm* Logon(test::TTestHost& host, const char* type) {
    auto* form = new TDBLogonForm;
    form->SetLogon(*host.DestFactory().GetDBLogon());
    form->SetFormUseMode(TFormUseMode::fumSingleLogon);
    form->findChild<QComboBox*>("cbbDBType")->setCurrentText(type);
    return form;
}

// dir is declared before the SQLite host so the database file's folder lives longer than the host;
// the prompter records any message a window would show.
TEST(WindowFitChild, EveryWindowFitsTheScreenWithItsDefaultButtonInSight) {
    if (qEnvironmentVariableIsEmpty(kChildSwitch)) GTEST_SKIP() << "runs in the child of WindowFit";
    test::TempDir dir;
    test::TTestHost host;
    uitest::TWizardTestHost sqlite(dir.File("fit.db"));
    test::TRecordingPrompter prompter;
    TAppSettings::ShowLaunch = false;
    // availableGeometry is in logical pixels, so with QT_SCALE_FACTOR 2 the configured 1280x800
    // screen gives an area of 640x400, and every window must fit that.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Window {
        const char* name;
        std::function<QWidget*()> make;
        // False skips the default-button checks; only the main window uses it.
        bool hasDefault = true;
    };
    const std::vector<Window> windows = {
        {"main window", [&] { return new TMainForm(host); }, false},
        {"DB2 logon", [&] { return Logon(host, "DB2"); }},
        {"SQLite logon", [&] { return Logon(host, "SQLite"); }},
        {"PostgreSQL logon", [&] { return Logon(host, "PostgreSQL"); }},
        {"CLI driver folder", [] { return new TConfigCliDlg; }},
        {"start", [] { return new TStartTaskDlg({}); }},
        {"convert type", [] { return new TSelectConvertTypeDlg; }},
        {"database information", [] { return new TDBInfoDlg("source\ninfo", "target\ninfo"); }},
        {"options", [] { return new TLoadOptionDlg("SQLite"); }},
        {"rename tab", [] { return new TRenameTabDlg; }},
        {"log", [] { return new TLogForm; }},
        {"log remembered larger than the screen", [] {
             // Saves a 3000x2000 geometry for the log window first, so the fresh form starts from
             // a remembered size larger than the screen and the frame check shows it was brought
             // within the area.
             TLogForm large;
             large.resize(3000, 2000);
             SaveGeometry(&large);
             return new TLogForm;
         }},
        {"scheduled tasks", [] { return new TTaskListDlg; }},
        {"about", [] { return new TAboutDlg("9.9.9"); }},
        {"error report", [] { return new TErrorReportDlg("Exception: something failed"); }},
        {"sql message", [] { return new TSqlMessageForm; }},
        {"create table", [&] { return new TCreateTableDlg(sqlite); }},
        {"1 To 1 wizard", [&] { return new TImportWizard(sqlite, "RdfToTable", "File"); }},
        {"N To 1 wizard", [&] { return new TImportWizard(sqlite, "RdfSetToTable", "File"); }},
    };
    // Each window is shown and events are processed so layout and restored geometry apply before
    // measuring; the unique_ptr deletes it before the next one is made.
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        std::unique_ptr<QWidget> window(w.make());
        window->show();
        QApplication::processEvents();
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << " on " << area.width() << "x" << area.height();
        if (!w.hasDefault) continue;
        QPushButton* button = DefaultButton(window.get());
        ASSERT_NE(button, nullptr);
        // The button's rectangle in window coordinates must lie inside the window, and a non-empty
        // visible region also catches a button that is clipped out of view although its rectangle
        // is inside.
        const QRect at(button->mapTo(window.get(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(window->rect().contains(at)) << button->text().toStdString();
        EXPECT_FALSE(button->visibleRegion().isEmpty()) << button->text().toStdString();
    }
}

TEST(WindowFit, EveryWindowFitsA1280x800ScreenAtScaleOneAndTwo) {
    test::TempDir dir;
    const std::string config = dir.File("screen.json");
    // One 1280x800 screen at 96 dpi with device pixel ratio 1, so the scale factor alone sets the
    // logical size.
    test::WriteBytes(config, R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280, "height": 800,
                                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Each scale needs its own process because Qt fixes the scale at application start; the child
    // is this same binary filtered to WindowFitChild.
    for (const char* scale : {"1", "2"}) {
        SCOPED_TRACE(scale);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildSwitch, "1");
        env.insert("QT_SCALE_FACTOR", scale);
        env.insert("QT_QPA_PLATFORM", QString::fromStdString("offscreen:configfile=" + config));
        child.setProcessEnvironment(env);
        // Merged channels put the child's stdout and stderr into one text for the failure
        // messages.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=WindowFitChild.*"});
        // waitForFinished returns false when the child runs past 60 s.
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // A skipped child also exits 0, with "[  PASSED  ] 0 tests"; requiring exactly one passed
        // test catches a child that skipped or whose filter matched nothing.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    }
}

}  // namespace
}  // namespace lw
