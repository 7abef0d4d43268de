// Renders every page of the import wizards, the save window and the batch
// file window with sample data into PNG files (not a test).
// Usage: wizard_shots OUTPUT_FOLDER   (run under Xvfb by scripts/wizard-shots)
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "dbwrite/DBConvertObjectFactory.h"
#include "dbwrite/DestFactories.h"
#include "main/ClassInit.h"
#include "sessions/DesktopHost.h"
#include "tests/ui/SqliteDesktopHost.h"
#include "sessions/LoamframeSessionObjectFactory.h"
#include "tests/rdfsource/ServerFixture.h"
#include "ui/Desktop.h"
#include "ui/wizard/ImportWizard.h"
#include "ui/wizard/SessionDialogs.h"
#include "ui/Geometry.h"
#include "ui/Screenshots.h"

namespace {

using TShotHost = lw::uitest::TSqliteDesktopHost;

// Processes events for a fixed time rather than until a condition, so loading and painting finish
// before a capture; the wait loops below call it with 50 ms as their polling step.
void Settle(int ms = 300) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Counts pictures that could not be written; main returns 1 when it is above zero.
int failures = 0;

// Prints each written path on stdout and each failure on stderr, after 300 ms of settling.
void Save(QWidget* w, const QString& file) {
    Settle();
    if (!lw::GrabFramed(w).save(file)) {
        std::fprintf(stderr, "can not write %s\n", qPrintable(file));
        ++failures;
    } else {
        std::printf("%s\n", qPrintable(file));
    }
}

// Fills the next modal window with the object name, captures it, then
// runs done on it.
void CaptureModal(const QString& name, const QString& file, std::function<void(QWidget*)> fill,
                  std::function<void(QWidget*)> done) {
    // The timer polls from whatever event loop is running, including a modal window's own, so it
    // must be armed before the call that opens the window, because that call blocks until the
    // window closes.
    auto* timer = new QTimer;
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->objectName() != name) return;
        timer->stop();
        timer->deleteLater();
        // fill, then Save, then done: done closes the window, so the capture has to come before
        // it.
        fill(w);
        Save(w, file);
        done(w);
    });
    timer->start();
}

void Write(const std::string& file, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // The temporary stream writes and closes at the end of this statement.
    std::ofstream(file) << text;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 for a usage error, apart from 1 for failed pictures.
    if (argc < 2) {
        std::fprintf(stderr, "usage: wizard_shots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + "/";
    // A fixed folder: the paths the pictures show stay the same from one
    // rendering to the next.
    const std::string dir = "/tmp/loamwick-wizard-shots";
    // Clearing the folder first matters: the person table is created unconditionally below, which
    // would fail on a library.db left by an earlier run.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    // The environment is set before QApplication so Qt and the settings use folders under dir.
    QApplication app(argc, argv);
    lw::KeepWindowsOnScreen();
    lw::RegisterAllClasses();
    // The constructor throws when the logon fails, which ends the program.
    TShotHost host(dir + "/library.db");
    host.DestFactory().GetSqlExecutor()->Execute(
        "create table person (subject varchar(200), a varchar(200), foaf_name varchar(100), schema_birthDate date, foaf_mbox varchar(120))");
    // Twelve persons and one organization, so the data holds more than one class.
    std::string people = dir + "/people.ttl";
    std::string text =
        "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n@prefix ex: <http://example.org/people/> .\n"
        "@prefix schema: <http://schema.org/> .\n\n";
    const char* names[] = {"Alice Marsh", "Bob Keller", "Carla Nunes", "David Okafor", "Eva Lindqvist", "Farid Haddad",
                           "Greta Vogel", "Hiro Tanaka", "Ines Duarte", "Jonas Berg", "Kira Ivanova", "Liam Walsh"};
    for (int i = 0; i < 12; ++i) {
        std::string id = "p" + std::to_string(i + 1);
        // Year 1970 plus i, month 1+i%9 after a "0", day 10+i%9: for i below 12 each part stays
        // two digits, since i%9 is at most 8.
        text += "ex:" + id + " a foaf:Person ;\n    foaf:name \"" + names[i] + "\" ;\n    schema:birthDate \"19" +
                std::to_string(70 + i) + "-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 9) +
                "\" ;\n    foaf:mbox \"" + id + "@example.org\" .\n";
    }
    text += "ex:acme a foaf:Organization ;\n    foaf:name \"Acme Tools\" .\n";
    Write(people, text);
    // A day of meter readings per file: enough rows for the first file's preview.
    for (int day = 1; day <= 3; ++day) {
        std::string nt;
        for (int i = 0; i < 8; ++i) {
            // Subjects join day and i, e.g. day 2 and i 5 give m25; unique because i stays below
            // 10.
            std::string s = "<http://example.org/meter/m" + std::to_string(day) + std::to_string(i) + ">";
            nt += s + " <http://example.org/ns#site> \"Site " + std::string(1, char('A' + i % 4)) + "\" .\n";
            // kWh is 120+day*7+i*3, e.g. day 2 and i 5 give 149, written "149.5" as a typed
            // decimal.
            nt += s + " <http://example.org/ns#kwh> \"" + std::to_string(120 + day * 7 + i * 3) +
                  ".5\"^^<http://www.w3.org/2001/XMLSchema#decimal> .\n";
            // The hour is "0" followed by i, two digits because i stays below 8.
            nt += s + " <http://example.org/ns#readAt> \"2026-12-0" + std::to_string(day) + "T0" + std::to_string(i) +
                  ":00:00\" .\n";
        }
        // One file per day in inbox, the folder the N To 1 wizard later scans with *.nt.
        Write(dir + "/inbox/2026-12-0" + std::to_string(day) + ".nt", nt);
    }

    {
        // The page after a download from a server on loopback.
        lw::test::FixtureServer server(dir);
        // The server serves dir, so people.ttl is reachable at /files/people.ttl; "Save To" keeps
        // the name the page proposes.
        lw::TImportWizard wizard(host, "RdfToTable", "Url");
        wizard.resize(1280, 800);
        wizard.show();
        wizard.findChild<QLineEdit*>("edtUrl")->setText(QString::fromStdString(server.Url("/files/people.ttl")));
        wizard.findChild<QPushButton*>("btnSaveFile")->click();
        QElapsedTimer t;
        t.start();
        while (!wizard.findChild<QPushButton*>("btnSaveFile")->isEnabled() && t.elapsed() < 10000) Settle(50);
        Save(&wizard, out + "wizard-1to1-url.png");
    }
    {
        lw::TImportWizard wizard(host, "RdfToTable", "File");
        wizard.resize(1280, 800);
        wizard.show();
        wizard.PresetSourceFile(QString::fromStdString(people));
        QElapsedTimer t;
        t.start();
        while (!wizard.SourceLoaded() && t.elapsed() < 10000) Settle(50);
        // Relational mode with foaf:Person chosen; the combo box is disabled while the page works
        // and the loop waits until it is enabled again.
        wizard.findChild<QRadioButton*>("rbRelational")->setChecked(true);
        auto* classes = wizard.findChild<QComboBox*>("cbbRdfClassType");
        classes->setCurrentIndex(classes->findText("foaf:Person"));
        t.restart();
        while (!classes->isEnabled() && t.elapsed() < 10000) Settle(50);
        Save(&wizard, out + "wizard-1to1-source.png");
        wizard.GoNext();
        auto* table = wizard.findChild<QComboBox*>("cbbDestTable");
        t.restart();
        while (table->count() == 0 && t.elapsed() < 10000) Settle(50);
        table->setCurrentIndex(table->findText("person"));
        Save(&wizard, out + "wizard-1to1-target.png");
        wizard.GoNext();
        // The log goes under dir so the final removal deletes it.
        wizard.findChild<QLineEdit*>("edtLogFile")->setText(QString::fromStdString(dir + "/people.log"));
        Save(&wizard, out + "wizard-1to1-summary.png");
        wizard.GoNext();
        t.restart();
        while (wizard.IsConverting() && t.elapsed() < 20000) Settle(50);
        Save(&wizard, out + "wizard-1to1-convert.png");
        // Armed before the click because btnView opens DestinationView modally and click() returns
        // only after it is accepted; the 1.5 s in fill lets its contents load before the capture.
        CaptureModal(
            "DestinationView", out + "wizard-view.png", [](QWidget*) { Settle(1500); },
            [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        wizard.findChild<QPushButton*>("btnView")->click();
        // Fills the file name and presses OK, so SaveSession returns with people.rif written for
        // the batch window below.
        CaptureModal(
            "SaveSessionDlg", out + "wizard-save-session.png",
            [&](QWidget* dlg) {
                dlg->findChild<QLineEdit*>("edtFileName")->setText(QString::fromStdString(dir + "/people.rif"));
            },
            [](QWidget* dlg) { dlg->findChild<QPushButton*>("btnOK")->click(); });
        wizard.SaveSession();
        lw::TBatchFileDlg batch(host, QString::fromStdString(dir + "/people.rif"));
        batch.resize(900, 460);
        batch.show();
        Save(&batch, out + "wizard-batch-file.png");
        // "Create && Schedule Task" into a stand-in crontab that already
        // holds a line of the user's own.
        Write(dir + "/crontab.table", "MAILTO=\"\"\n15 1 * * * /usr/local/bin/backup-home\n");
        // The script prints the table file for -l and otherwise overwrites it from standard input;
        // LOAMWICK_CRONTAB names it only for the click below.
        Write(dir + "/crontab.sh", "#!/bin/sh\nif [ \"$1\" = -l ]; then cat '" + dir + "/crontab.table'; else cat > '" + dir +
                                       "/crontab.table'; fi\n");
        // owner_all sets read, write and execute for the owner only, making the script runnable.
        std::filesystem::permissions(dir + "/crontab.sh", std::filesystem::perms::owner_all);
        ::setenv("LOAMWICK_CRONTAB", (dir + "/crontab.sh").c_str(), 1);
        CaptureModal(
            "TaskListDlg", out + "wizard-scheduled-task.png", [](QWidget*) {},
            [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        batch.findChild<QPushButton*>("btnCreateAndSchedule")->click();
        ::unsetenv("LOAMWICK_CRONTAB");
    }
    {
        // A run that fails: the table went away after it was chosen.
        host.DestFactory().GetSqlExecutor()->Execute(
            "create table spo_old (subject varchar(200), predicate varchar(200), object varchar(200))");
        // The spo_old table is chosen on the target page and dropped once the summary is filled
        // in, so the conversion started by the next GoNext runs against a table that no longer
        // exists.
        lw::TImportWizard wizard(host, "RdfToTable", "File");
        wizard.resize(1280, 800);
        wizard.show();
        wizard.PresetSourceFile(QString::fromStdString(people));
        QElapsedTimer t;
        t.start();
        while (!wizard.SourceLoaded() && t.elapsed() < 10000) Settle(50);
        wizard.GoNext();
        auto* table = wizard.findChild<QComboBox*>("cbbDestTable");
        t.restart();
        while (table->count() == 0 && t.elapsed() < 10000) Settle(50);
        table->setCurrentIndex(table->findText("spo_old"));
        wizard.GoNext();
        wizard.findChild<QLineEdit*>("edtLogFile")->setText(QString::fromStdString(dir + "/failed.log"));
        host.DestFactory().GetSqlExecutor()->Execute("drop table spo_old");
        wizard.GoNext();
        t.restart();
        while (wizard.IsConverting() && t.elapsed() < 20000) Settle(50);
        Save(&wizard, out + "wizard-1to1-convert-failed.png");
    }
    {
        lw::TImportWizard wizard(host, "RdfSetToTable", "File");
        wizard.resize(1280, 800);
        wizard.show();
        // The scan runs on the click, so the folder page is captured with the files already
        // listed; Next then waits for the source preview.
        wizard.findChild<QLineEdit*>("edtDataFolder")->setText(QString::fromStdString(dir + "/inbox"));
        wizard.findChild<QLineEdit*>("edtFilter")->setText("*.nt");
        wizard.findChild<QPushButton*>("btnScanFolder")->click();
        Save(&wizard, out + "wizard-nto1-folder.png");
        wizard.GoNext();
        QElapsedTimer t;
        t.start();
        while (!wizard.SourceLoaded() && t.elapsed() < 10000) Settle(50);
        Save(&wizard, out + "wizard-nto1-source.png");
    }
    {
        // The dark palette, with a failed download's error text.
        lw::ApplyDarkPalette();
        lw::test::FixtureServer server(dir);
        lw::TImportWizard wizard(host, "RdfToTable", "Url");
        wizard.resize(1280, 800);
        wizard.show();
        // missing.ttl does not exist under dir, so the download fails and the page shows its error
        // text.
        wizard.findChild<QLineEdit*>("edtUrl")->setText(QString::fromStdString(server.Url("/files/missing.ttl")));
        wizard.findChild<QPushButton*>("btnSaveFile")->click();
        QElapsedTimer t;
        t.start();
        while (!wizard.findChild<QPushButton*>("btnSaveFile")->isEnabled() && t.elapsed() < 10000) Settle(50);
        Save(&wizard, out + "wizard-1to1-url-dark.png");
    }
    // The error_code overload keeps a failed removal from throwing; the exit code reflects only
    // pictures that could not be written.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return failures ? 1 : 0;
}
