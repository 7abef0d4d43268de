// The import wizard on a large file, next to the command line.
//
// Each round drives a fresh 1 To 1 wizard offscreen by its controls' names
// into a fresh SQLite file: the N-Triples benchmark file (SUBJECTS x 10
// triples, written by bench/rdf/generate_data.py when missing), "S-P-O", the
// table, "Auto Map", the log file, "Convert". A 1 ms timer on the GUI thread
// records the longest gap between its ticks while the pages are filled and
// from the click on "Convert" to the end of the run, with the GUI thread's
// own processor time in the gaps. The first round saves the session; every
// round then runs `loamwick session=SAVED` on it into another fresh SQLite
// file. The rounds alternate wizard, command line, wizard, command line
// (A B A B); the medians and their ratios are printed. The command line
// parses the file within its time; the wizard reads it while its pages are
// filled (a "Relational" file whole, so its run reuses the parsed triples),
// so "pages and convert" is printed too: it holds the bench's own driving of
// the pages as well, and is an upper bound.
//
// Usage: wizard_bench [--subjects N] [--rounds R] [--dir FOLDER] [--relational]
//   --relational adds "Relational" rounds (the class
//   http://example.org/Class0, a fifth of the subjects) after the "S-P-O"
//   ones, on a file of at most 20,000 subjects (about 19 MiB): the source
//   page offers "Relational" only for a file it reads whole (up to 20 MiB).
// Exit status 0 when every round succeeded with the same row count both
// ways, no gap during the conversions held the window up for 100 ms or more
// beyond the time the GUI thread waited for a processor (the kernel's
// run-queue figure: on a machine with more busy threads than processors the
// scheduler, not the program, makes the rest of a gap; the wall figure is
// printed beside it), and the wizard's conversion median is no more than the
// command line's median times 1.10 (the margin a shared machine needs).
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/DBQuery.h"
#include "db/SqlExecutor.h"
#include "dbwrite/DBConvertObjectFactory.h"
#include "dbwrite/DestFactories.h"
#include "main/ClassInit.h"
#include "rdf/RdfFileStruct.h"
#include "sessions/DesktopHost.h"
#include "sessions/LoamframeSessionObjectFactory.h"
#include "tests/ui/SqliteDesktopHost.h"
#include "ui/wizard/ImportWizard.h"

namespace {

namespace fs = std::filesystem;

// The SQLite host, which can also count a table's rows.
class TBenchHost : public lw::uitest::TSqliteDesktopHost {
public:
    using TSqliteDesktopHost::TSqliteDesktopHost;
    long long Count(const std::string& table) {
        lw::TDBQuery q(DestFactory().UnlockedConnection());
        q.SetSQL("select count(*) from " + table);
        q.Open();
        return q.Field(0).AsInteger();
    }
};

template <class T>
T* Get(QWidget* w, const char* name) {
    T* found = w->findChild<T*>(name);
    if (!found) throw std::runtime_error(std::string("no control ") + name);
    return found;
}

void Spin(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) throw std::runtime_error("timed out");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
}

// Acts on the next modal window with the object name from inside its loop.
void WhenModal(const QString& name, std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->objectName() != name) return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start(20);
}

// Time the calling thread has spent waiting for a processor while ready to
// run, in milliseconds (the kernel's scheduler statistics; 0 where absent).
qint64 ThreadRunQueueMs() {
    std::ifstream in("/proc/thread-self/schedstat");
    long long onCpu = 0, waiting = 0;
    in >> onCpu >> waiting;
    return waiting / 1000000;
}

// Processor time of the calling thread, in milliseconds.
qint64 ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void RemoveDb(const std::string& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file + suffix);
}

struct TMode {
    std::string Name;   // "S-P-O" or "Relational"
    std::string Class;  // the class type of "Relational"
    std::string Data;   // the N-Triples file
    std::string Ddl;    // the target table
};

// Watches the GUI thread with a 1 ms timer: the longest gap between its
// ticks and the thread's own processor time within gaps. On a loaded
// machine a long gap in which the thread did little is the scheduler's
// doing, not the window's work.
class TWatchdog {
public:
    TWatchdog() {
        tick_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick_, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        longest_ = longestCpu_ = longestQueued_ = longestAt_ = busiest_ = charged_ = 0;
        over16_ = 0;
        cpu_ = ThreadCpuMs();
        queued_ = ThreadRunQueueMs();
        since_.start();
        total_.start();
        tick_.start(1);
    }
    void Stop() {
        Tick();
        tick_.stop();
    }
    qint64 Longest() const { return longest_; }
    qint64 LongestCpu() const { return longestCpu_; }
    qint64 LongestAt() const { return longestAt_; }
    qint64 Busiest() const { return busiest_; }
    // The longest gap less the time the thread waited for a processor in it:
    // what the program's own work or locks held the window up.
    qint64 Charged() const { return charged_; }
    int Over16() const { return over16_; }
    double Seconds() const { return total_.elapsed() / 1000.0; }
    std::string Text() const {
        char buf[400];
        std::snprintf(buf, sizeof buf,
                      "longest GUI stall %lld ms (at %.2f s; GUI thread busy %lld ms of it, waiting for a processor "
                      "%lld ms), %d gaps over 16 ms, most GUI work in one gap %lld ms, longest gap not spent waiting "
                      "for a processor %lld ms",
                      static_cast<long long>(longest_), longestAt_ / 1000.0, static_cast<long long>(longestCpu_),
                      static_cast<long long>(longestQueued_), over16_, static_cast<long long>(busiest_),
                      static_cast<long long>(charged_));
        return buf;
    }

private:
    void Tick() {
        qint64 gap = since_.restart();
        qint64 cpu = ThreadCpuMs(), queued = ThreadRunQueueMs();
        qint64 used = cpu - cpu_, waited = queued - queued_;
        cpu_ = cpu;
        queued_ = queued;
        over16_ += gap > 16;
        busiest_ = std::max(busiest_, used);
        charged_ = std::max(charged_, gap - waited);
        if (gap > longest_) {
            longest_ = gap;
            longestCpu_ = used;
            longestQueued_ = waited;
            longestAt_ = total_.elapsed();
        }
    }
    QTimer tick_;
    QElapsedTimer since_, total_;
    qint64 cpu_ = 0, queued_ = 0, charged_ = 0, longest_ = 0, longestCpu_ = 0, longestQueued_ = 0, longestAt_ = 0, busiest_ = 0;
    int over16_ = 0;
};

struct TWizardRun {
    double SetupSeconds = 0;    // picking the file to the summary page
    double ConvertSeconds = 0;  // "Convert" to the end of the run
    std::string SetupStalls, ConvertStalls;
    qint64 ConvertStall = 0, ConvertBusiest = 0, ConvertCharged = 0;
    long long Rows = 0;
    bool Ok = false;
};

// One wizard round into a fresh database; saves the session when asked.
TWizardRun RunWizard(const std::string& dir, const TMode& mode, int round,
                     const std::string& saveAs) {
    std::string db = dir + "/wizard-" + std::to_string(round) + ".db";
    RemoveDb(db);
    lw::TRdfFileStructCache::Clear();  // every round parses the file itself
    TBenchHost host(db);
    host.Exec(mode.Ddl);
    TWizardRun run;
    lw::TImportWizard wizard(host, "RdfToTable", "File");
    wizard.resize(1280, 800);
    wizard.show();
    QCoreApplication::processEvents();

    // The pages up to the summary, as a user fills them.
    TWatchdog watch;
    watch.Start();
    auto* file = Get<QLineEdit>(&wizard, "edtDataFile");
    file->setText(QString::fromStdString(mode.Data));
    emit file->editingFinished();
    Spin([&] { return wizard.SourceLoaded(); }, 600000);
    if (mode.Name == lw::kModeRelational) {
        if (!Get<QWidget>(&wizard, "rgDataViewAs")->isEnabled())
            throw std::runtime_error("the source page does not offer \"Relational\" for " + mode.Data);
        Get<QRadioButton>(&wizard, "rbRelational")->setChecked(true);
        auto* classes = Get<QComboBox>(&wizard, "cbbRdfClassType");
        int at = classes->findText(QString::fromStdString(mode.Class));
        if (at < 0) {
            std::string offered;
            for (int i = 0; i < classes->count(); ++i) offered += " [" + classes->itemText(i).toStdString() + "]";
            throw std::runtime_error("no class " + mode.Class + " among" + offered);
        }
        classes->setCurrentIndex(at);
    } else {
        Get<QRadioButton>(&wizard, "rbSPO")->setChecked(true);
    }
    QCoreApplication::processEvents();
    Get<QPushButton>(&wizard, "btnNext")->click();
    if (wizard.CurrentStep() != 1) throw std::runtime_error("the source page did not pass");
    QCoreApplication::processEvents();
    auto* table = Get<QComboBox>(&wizard, "cbbDestTable");
    table->setCurrentIndex(table->findText("target"));
    Get<QPushButton>(&wizard, "btnAutoMap")->click();
    QCoreApplication::processEvents();
    Get<QPushButton>(&wizard, "btnNext")->click();
    if (wizard.CurrentStep() != 2) throw std::runtime_error("the target page did not pass");
    Get<QLineEdit>(&wizard, "edtLogFile")->setText(QString::fromStdString(dir + "/wizard.log"));
    QCoreApplication::processEvents();
    watch.Stop();
    run.SetupSeconds = watch.Seconds();
    run.SetupStalls = watch.Text();

    // The run: "Convert" is clicked from inside the event loop the watchdog ticks in.
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        watch.Start();
        Get<QPushButton>(&wizard, "btnNext")->click();  // "Convert"
        clicked = true;
    });
    Spin([&] { return clicked && !wizard.IsConverting(); }, 3600000);
    // The end of the run reaches the page as queued calls: let them land.
    QCoreApplication::processEvents();
    watch.Stop();
    run.ConvertSeconds = watch.Seconds();
    run.ConvertStalls = watch.Text();
    run.ConvertStall = watch.Longest();
    run.ConvertBusiest = watch.Busiest();
    run.ConvertCharged = watch.Charged();
    run.Ok = wizard.LastRunOk();
    run.Rows = host.Count("target");

    if (!saveAs.empty()) {
        fs::remove(saveAs);
        WhenModal("SaveSessionDlg", [saveAs](QWidget* dlg) {
            Get<QLineEdit>(dlg, "edtFileName")->setText(QString::fromStdString(saveAs));
            Get<QPushButton>(dlg, "btnOK")->click();
        });
        Get<QPushButton>(&wizard, "btnSaveSession")->click();
        if (!fs::exists(saveAs)) throw std::runtime_error("the session was not saved");
    }
    return run;
}

struct TCliRun {
    double Seconds = 0;
    long long Rows = 0;
    bool Ok = false;
};

TCliRun RunCommandLine(const std::string& dir, const std::string& session, const TMode& mode, int round) {
    std::string db = dir + "/cli-" + std::to_string(round) + ".db";
    RemoveDb(db);
    {
        TBenchHost host(db);
        host.Exec(mode.Ddl);
    }
    TCliRun run;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QString::fromStdString(dir + "/cli.out"));
    QStringList args{QString::fromStdString("session=" + session), QString::fromStdString("logfile=" + dir + "/cli.log"),
                     "dbtype=SQLite", QString::fromStdString("database=" + db)};
    QElapsedTimer t;
    t.start();
    process.start(LOAMWICK_BINARY, args);
    process.waitForFinished(-1);
    run.Seconds = t.elapsed() / 1000.0;
    run.Ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    TBenchHost host(db);
    run.Rows = host.Count("target");
    return run;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Times(const std::vector<double>& v) {
    std::ostringstream s;
    s.precision(2);
    s << std::fixed;
    for (size_t i = 0; i < v.size(); ++i) s << (i ? " " : "") << v[i];
    return s.str();
}

double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int subjects = 100000, rounds = 2;
    bool relational = false;
    std::string dir = fs::current_path().string() + "/wizard-bench";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--subjects" && i + 1 < argc) subjects = std::atoi(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--relational") relational = true;
        else {
            std::fprintf(stderr, "usage: wizard_bench [--subjects N] [--rounds R] [--dir FOLDER] [--relational]\n");
            return 2;
        }
    }
    dir = fs::absolute(dir).string();
    fs::create_directories(dir);
    // The data stays for the next run; the settings go to a home of their own.
    auto ensureData = [](const std::string& folder, int count) {
        fs::create_directories(folder);
        std::string file = folder + "/data.nt", stamp = folder + "/subjects", written;
        std::ifstream(stamp) >> written;
        if (fs::exists(file) && written == std::to_string(count)) return file;
        std::printf("writing %d subjects x 10 triples to %s\n", count, file.c_str());
        std::fflush(stdout);
        std::string cmd = "python3 '" LOAMWICK_SOURCE_DIR "/bench/rdf/generate_data.py' '" + folder + "' " +
                          std::to_string(count) + " nt";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("cannot write the data");
        std::ofstream(stamp) << count;
        return file;
    };
    std::string data = ensureData(dir, subjects);
    // The source page offers "Relational" only for a file it reads whole
    // (up to 20 MiB): 20,000 subjects make about 19 MiB.
    const int relationalSubjects = std::min(subjects, 20000);
    std::string relationalData = relational ? ensureData(dir + "/whole", relationalSubjects) : std::string();
    std::string home = dir + "/home";
    fs::remove_all(home);
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    QApplication app(argc, argv);
    lw::RegisterAllClasses();

    std::vector<TMode> modes{
        {lw::kModeSPO, "", data, "create table target (subject text, predicate text, object text)"}};
    if (relational)
        modes.push_back({lw::kModeRelational, "http://example.org/Class0", relationalData,
                         "create table target (subject text, type text, name text, label text, age text, homepage text, "
                         "knows text, email text, score text, created text, description text)"});

    std::printf("wizard_bench --subjects %d --rounds %d%s; load average %.2f\n", subjects, rounds,
                relational ? " --relational" : "", LoadAverage());
    bool good = true;
    try {
        for (const auto& mode : modes) {
            std::string session = dir + "/wizard-" + (mode.Name == lw::kModeSPO ? "spo" : "relational") + ".rif";
            std::vector<double> convertTimes, wholeTimes, cliTimes;
            qint64 worstStall = 0, worstBusy = 0, worstCharged = 0;
            std::printf("\n== \"%s\"%s%s, %s (%lld MiB) into a fresh SQLite file, wizard (A) and command line (B) "
                        "alternating\n",
                        mode.Name.c_str(), mode.Class.empty() ? "" : " of ", mode.Class.c_str(), mode.Data.c_str(),
                        static_cast<long long>(fs::file_size(mode.Data) >> 20));
            for (int r = 0; r < rounds; ++r) {
                TWizardRun w = RunWizard(dir, mode, r, r == 0 ? session : std::string());
                std::printf("   round %d A wizard        %7.2f s to convert (%.2f s with the pages before)  %lld rows%s\n"
                            "       pages before: %s\n       convert:      %s\n",
                            r + 1, w.ConvertSeconds, w.SetupSeconds + w.ConvertSeconds, w.Rows, w.Ok ? "" : "  FAILED",
                            w.SetupStalls.c_str(), w.ConvertStalls.c_str());
                std::fflush(stdout);
                TCliRun c = RunCommandLine(dir, session, mode, r);
                std::printf("   round %d B command line  %7.2f s  %lld rows%s\n", r + 1, c.Seconds, c.Rows,
                            c.Ok ? "" : "  FAILED");
                std::fflush(stdout);
                convertTimes.push_back(w.ConvertSeconds);
                wholeTimes.push_back(w.SetupSeconds + w.ConvertSeconds);
                cliTimes.push_back(c.Seconds);
                worstStall = std::max(worstStall, w.ConvertStall);
                worstBusy = std::max(worstBusy, w.ConvertBusiest);
                worstCharged = std::max(worstCharged, w.ConvertCharged);
                good = good && w.Ok && c.Ok && w.Rows == c.Rows && w.Rows > 0;
            }
            double a = Median(convertTimes), whole = Median(wholeTimes), b = Median(cliTimes);
            std::printf("   wizard, convert           median %7.2f s  (%s)\n", a, Times(convertTimes).c_str());
            std::printf("   wizard, pages and convert median %7.2f s  (%s)\n", whole, Times(wholeTimes).c_str());
            std::printf("   command line              median %7.2f s  (%s)\n", b, Times(cliTimes).c_str());
            std::printf("   ratio to the command line: convert %.2f, pages and convert %.2f\n", b > 0 ? a / b : 0,
                        b > 0 ? whole / b : 0);
            std::printf("   during the conversions: longest GUI stall %lld ms, of which not waiting for a processor "
                        "at most %lld ms (limit 100); most GUI work in one gap %lld ms\n",
                        static_cast<long long>(worstStall), static_cast<long long>(worstCharged),
                        static_cast<long long>(worstBusy));
            good = good && worstCharged < 100 && a <= b * 1.10;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wizard_bench: %s\n", e.what());
        return 1;
    }
    std::printf("\nload average %.2f at the end\n", LoadAverage());
    return good ? 0 : 1;
}
