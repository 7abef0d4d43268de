// How long the GUI thread stalls while the SQL window works. A 2 ms timer
// on the GUI thread records the longest gap between its ticks while
//   1. a select of 1,000,000 rows opens and the grid is scrolled to its end
//      again and again (each scroll fetches a batch), and
//   2. a script of 20,000 inserts runs.
// Usage: gui_stall_bench [rows] [scroll-steps]   (QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "main/ClassInit.h"
#include "sessions/DesktopHost.h"
#include "tests/ui/SqliteDesktopHost.h"
#include "ui/SqlForm.h"
#include "ui/SqlResultModel.h"

namespace {

using TBenchHost = lw::uitest::TSqliteDesktopHost;

// The longest gap between ticks of a 2 ms timer while the condition is false.
qint64 LongestStall(const std::function<bool()>& done, qint64& totalMs) {
    QElapsedTimer clock, total;
    clock.start();
    total.start();
    qint64 worst = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worst = std::max(worst, clock.restart());
    });
    tick.start(2);
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    worst = std::max(worst, clock.elapsed());
    totalMs = total.elapsed();
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 200;
    char tmpl[] = "/tmp/lw-stall-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    QApplication app(argc, argv);
    lw::RegisterAllClasses();
    TBenchHost host(dir + "/bench.db");
    host.DestFactory().GetSqlExecutor()->Execute(
        "pragma journal_mode = memory; pragma synchronous = off;"  // the script's inserts commit one by one
        "create table big (n integer, label text, amount real);"
        "with recursive c(x) as (select 1 union all select x + 1 from c where x < " + std::to_string(rows) + ") "
        "insert into big select x, 'row number ' || x, x * 0.5 from c");

    lw::TSqlForm form(host);
    form.resize(1000, 700);
    form.show();
    auto* grid = form.findChild<QTableView*>("ResultGrid");
    bool finished = false;
    QObject::connect(&form, &lw::TSqlForm::runFinished, [&] { finished = true; });

    // 1. The select, then scrolling to the end step by step.
    form.SetTextAndRun("select n, label, amount from big");
    int scrolled = 0;
    QTimer scroller;
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        if (!finished) return;
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        ++scrolled;
    });
    scroller.start(5);
    qint64 selectMs = 0;
    const qint64 selectStall = LongestStall([&] { return scrolled >= steps; }, selectMs);
    scroller.stop();
    const int fetched = form.ResultModel().rowCount();

    // 2. A long script.
    QString script;
    for (int i = 0; i < 20000; ++i) script += QString("insert into big (n, label) values (%1, 'script');\n").arg(i);
    finished = false;
    form.SetTextAndRun(script);
    qint64 scriptMs = 0;
    const qint64 scriptStall = LongestStall([&] { return finished; }, scriptMs);

    std::printf("select of %d rows, %d scroll steps: %d rows fetched, %lld ms, longest GUI stall %lld ms\n", rows, steps,
                fetched, static_cast<long long>(selectMs), static_cast<long long>(selectStall));
    std::printf("script of 20000 inserts: %lld ms, longest GUI stall %lld ms\n", static_cast<long long>(scriptMs),
                static_cast<long long>(scriptStall));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return selectStall < 100 && scriptStall < 100 ? 0 : 1;
}
