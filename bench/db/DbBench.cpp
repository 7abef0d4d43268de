// Row writing through the data-access layer: one prepared INSERT with four
// bound parameters per row, a commit every 1000 rows (the writer's rhythm),
// natively and through the SQLite ODBC driver; then the script runner on a
// generated SQL file of INSERT statements next to the sqlite3 shell running
// the same file.
//   db_bench [rows]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "db/DBConnection.h"
#include "db/DBQuery.h"
#include "db/SqlExecutor.h"

using Clock = std::chrono::steady_clock;

// Elapsed wall time in seconds on the monotonic clock.
static double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

static std::unique_ptr<lw::TDBConnection> Open(const std::string& file, bool odbc) {
    // The old database file is deleted first, so every run starts empty and the create table
    // statements do not fail on existing tables.
    std::remove(file.c_str());
    auto c = std::make_unique<lw::TDBConnection>();
    c->SetProviderName("SQLite");
    c->SetDatabase(file);
    // With odbc the connection also gets a ConnectionString option naming the SQLite ODBC driver
    // library and the same file.
    if (odbc) c->SetOption("ConnectionString", "DRIVER=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so;Database=" + file);
    c->Connect();
    return c;
}

static void Exec(lw::TDBConnection& c, const std::string& sql) {
    lw::TDBQuery q(&c);
    q.SetSQL(sql);
    q.Execute();
}

static double InsertRows(bool odbc, long rows) {
    auto c = Open("/tmp/loamwick-db-bench.db", odbc);
    // The table is created before the clock starts, so the timing covers prepare, the row inserts
    // and the commits.
    Exec(*c, "create table t (id integer, name varchar(40), amount double, note text)");
    auto start = Clock::now();
    lw::TDBQuery q(c.get());
    q.SetSQL("insert into t (id, name, amount, note) values (:id, :name, :amount, :note)");
    // Prepared once; each loop pass only rebinds the four parameters and executes.
    q.Prepare();
    c->StartTransaction();
    for (long i = 0; i < rows; ++i) {
        q.ParamByName("id").SetAsInteger(i);
        q.ParamByName("name").SetAsString("name " + std::to_string(i));
        q.ParamByName("amount").SetAsFloat(i * 0.5);
        q.ParamByName("note").SetAsString("a note for row " + std::to_string(i));
        q.Execute();
        // Commits after every 1000th row and opens the next transaction; with 2500 rows the
        // commits fall after rows 1000 and 2000, and the final commit takes the last 500.
        if ((i + 1) % 1000 == 0) {
            c->Commit();
            c->StartTransaction();
        }
    }
    c->Commit();
    return Seconds(start);
}

int main(int argc, char** argv) {
    // 100000 rows when no argument is given.
    long rows = argc > 1 ? std::atol(argv[1]) : 100000;
    double native = InsertRows(false, rows);
    std::printf("prepared insert, native SQLite: %ld rows in %.3f s = %.0f rows/s\n", rows, native, rows / native);
    double odbc = InsertRows(true, rows);
    std::printf("prepared insert, SQLite ODBC:   %ld rows in %.3f s = %.0f rows/s\n", rows, odbc, rows / odbc);

    // A script of single-row INSERT statements, as the SQL file writer produces.
    const std::string script = "/tmp/loamwick-db-bench.sql";
    // A fifth of the rows: 100000 rows give 20000 statements.
    long statements = rows / 5;
    {
        std::ofstream out(script);
        out << "create table s (id integer, name varchar(40));\nbegin;\n";
        for (long i = 0; i < statements; ++i)
            out << "insert into s (id, name) values (" << i << ", 'it''s row " << i << "; ok');\n";
        out << "commit;\n";
    }
    std::ifstream in(script);
    // The whole script is read into memory so the timing below covers only execution.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reopening deletes the database again, so table s is created in an empty file.
    auto c = Open("/tmp/loamwick-db-bench.db", false);
    lw::TUniSqlExecutor ex;
    ex.SetConnection(c.get());
    auto start = Clock::now();
    ex.Execute(text);
    double ours = Seconds(start);
    std::printf("script runner, native SQLite:   %ld statements in %.3f s = %.0f statements/s\n", statements, ours,
                statements / ours);
    std::remove("/tmp/loamwick-db-bench-shell.db");
    start = Clock::now();
    // The shell gets its own database file so it does not meet the table left by the script
    // runner.
    int rc = std::system(("sqlite3 /tmp/loamwick-db-bench-shell.db < " + script).c_str());
    double shell = Seconds(start);
    // The shell line is printed only when the command succeeded, so a missing sqlite3 simply drops
    // it.
    if (rc == 0)
        std::printf("sqlite3 shell, same file:       %ld statements in %.3f s = %.0f statements/s\n", statements,
                    shell, statements / shell);
    return 0;
}
