// The write stage alone: rows already in memory go through the table writer
// an import uses (the factory's writer for the connection, binding and
// converting every value, committing every 1000 rows) into a fresh table.
// Only the writer's time is measured, from BeforeWork to the end of
// AfterWork, so the figure is the rate of the write stage, not the import's.
//
//   write_stage_bench --dest native|odbc|pg [--shape spo|rel] [--rows N]
//                     [--file DB] [--pg-port P --pg-password-file F]
//
// native: the SQLite library; odbc: the same kind of file through Debian's
// SQLite ODBC driver; pg: a PostgreSQL server on 127.0.0.1 (user lwtest,
// database postgres) through Debian's PostgreSQL ODBC driver. The ODBC
// writer's form is chosen as an import chooses it; the environment
// variables LOAMWICK_ODBC_ARRAY_ROWS and LOAMWICK_ODBC_ROWS_FORM change it.
// Shapes: "spo" is three text columns a row (subject, predicate, object),
// "rel" ten typed columns a row (texts, an integer, a real, a date-time).
// Prints one line "write_seconds=S rows=N refused=R form=F".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/Error.h"
#include "db/ClassInit.h"
#include "db/DBConnection.h"
#include "db/DBQuery.h"
#include "dbwrite/ClassInit.h"
#include "dbwrite/DBConvertObjectFactory.h"
#include "dbwrite/DBWriter.h"
#include "engine/TableStruct.h"
#include "values/ClassInit.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
constexpr const char* kPgDriver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

struct Shape {
    std::string table;
    std::vector<std::string> columns;
    std::string sqliteColumns, pgColumns;
    std::vector<std::vector<std::string>> rows;
};

// The rows of subjects x 10 triples as an "S-P-O" import reads them.
Shape SpoRows(long rows) {
    static const char* predicates[] = {"type", "name", "label", "age", "homepage",
                                       "knows", "email", "score", "created", "description"};
    Shape s;
    s.table = "spo";
    s.columns = {"subject", "predicate", "object"};
    s.sqliteColumns = "subject text, predicate text, object text";
    s.pgColumns = s.sqliteColumns;
    s.rows.reserve(static_cast<size_t>(rows));
    for (long i = 0; i < rows; ++i) {
        const long subject = i / 10;
        s.rows.push_back({"http://example.org/s" + std::to_string(subject), predicates[i % 10],
                          "value of " + std::to_string(subject) + " number " + std::to_string(i % 10)});
    }
    return s;
}

// One row a subject with one column a predicate, as a "Relational" import
// reads them, into typed columns.
Shape RelRows(long rows) {
    Shape s;
    s.table = "rel";
    s.columns = {"subject", "name", "label", "age", "homepage", "knows", "email", "score", "created", "description"};
    s.sqliteColumns =
        "subject text, name text, label text, age integer, homepage text, knows text, email text, score real, "
        "created datetime, description text";
    s.pgColumns =
        "subject text, name text, label text, age integer, homepage text, knows text, email text, "
        "score double precision, created timestamp, description text";
    s.rows.reserve(static_cast<size_t>(rows));
    for (long i = 0; i < rows; ++i) {
        char score[32], created[32];
        std::snprintf(score, sizeof score, "%ld.%02ld", i % 100, i % 97);
        std::snprintf(created, sizeof created, "2024-%02ld-%02ldT10:00:00", 1 + i % 12, 1 + i % 28);
        const std::string n = std::to_string(i);
        s.rows.push_back({"http://example.org/s" + n, "Person " + n, "Label of " + n + "@en", std::to_string(20 + i % 60),
                          "http://example.org/home/" + n, "http://example.org/s" + std::to_string((i * 7919) % rows),
                          "person" + n + "@example.org", score, created,
                          "Synthetic subject number " + n + ", with a comma and some text"});
    }
    return s;
}

void Exec(lw::TDBConnection& c, const std::string& sql) {
    lw::TDBQuery q(&c);
    q.SetSQL(sql);
    q.Execute();
}

std::string ReadLine(const std::string& file) {
    std::ifstream f(file);
    std::string line;
    std::getline(f, line);
    return line;
}

int Usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s --dest native|odbc|pg [--shape spo|rel] [--rows N] [--file DB] "
                 "[--pg-port P --pg-password-file F]\n",
                 self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dest, shapeName = "spo", file = "/tmp/loamwick-write-stage.db", pgPort, pgPasswordFile;
    long rows = 1000000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--dest") dest = next();
        else if (a == "--shape") shapeName = next();
        else if (a == "--rows") rows = std::atol(next().c_str());
        else if (a == "--file") file = next();
        else if (a == "--pg-port") pgPort = next();
        else if (a == "--pg-password-file") pgPasswordFile = next();
        else return Usage(argv[0]);
    }
    if ((dest != "native" && dest != "odbc" && dest != "pg") || (shapeName != "spo" && shapeName != "rel") || rows < 1 ||
        (dest == "pg" && pgPort.empty()))
        return Usage(argv[0]);

    lw::RegisterValuesClasses();
    lw::RegisterDBClasses();
    lw::RegisterDBWriteClasses();
    const Shape shape = shapeName == "spo" ? SpoRows(rows) : RelRows(rows);

    try {
        auto connection = std::make_unique<lw::TDBConnection>();
        if (dest == "pg") {
            connection->SetProviderName("PostgreSQL");
            connection->SetOption("UseUnicode", "True");
            // The connection text an import through the driver uses.
            connection->SetOption("ConnectionString", std::string("DRIVER=") + kPgDriver +
                                                          ";Servername=127.0.0.1;Port=" + pgPort +
                                                          ";Database=postgres;UID=lwtest;PWD=" +
                                                          lw::OdbcValue(ReadLine(pgPasswordFile)) +
                                                          ";Protocol=7.4-2;BoolsAsChar=0;");
        } else {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file + suffix);
            connection->SetProviderName("SQLite");
            connection->SetDatabase(file);
            if (dest == "odbc")
                connection->SetOption("ConnectionString", std::string("DRIVER=") + kSqliteDriver + ";Database=" + file);
        }
        connection->Connect();
        if (dest == "pg") Exec(*connection, "drop table if exists " + shape.table);
        Exec(*connection, "create table " + shape.table + " (" + (dest == "pg" ? shape.pgColumns : shape.sqliteColumns) +
                              ")");

        // The table's fields and types as the destination reads them.
        lw::TTableStruct table;
        table.SetDBType(dest == "pg" ? "Postgres" : "Sqlite");
        table.Table = shape.table;
        table.LoadType = "Append";
        {
            lw::TDBQuery q(connection.get());
            q.SetSQL("select * from " + shape.table + " where 1=0");
            q.Open();
            for (size_t i = 0; i < q.FieldCount(); ++i) {
                table.TableFields.push_back(q.Field(i).FieldName());
                table.SelectedFields.push_back(q.Field(i).FieldName());
                table.FieldTypes[q.Field(i).FieldName()] = q.Field(i).DataType();
            }
        }
        if (shapeName == "rel") table.DateFormats.SetValue("created", "yyyy-mm-ddThh24:mi:ss");

        lw::TDBConvertObjectFactory factory(connection.get());
        auto writer = factory.CreateWriter();
        writer->SetTableStruct(&table);
        long refused = 0;
        const auto start = Clock::now();
        writer->BeforeWork();
        for (const auto& row : shape.rows) {
            writer->BeginRow();
            for (int c = 0; c < static_cast<int>(row.size()); ++c) writer->SetValue(c, row[c]);
            try {
                writer->Write();
            } catch (const lw::DatabaseError& e) {
                if (!refused) std::fprintf(stderr, "refused: %s\n", e.what());
                ++refused;
            }
            for (const auto& r : writer->TakeRejectedRows()) {
                if (!refused) std::fprintf(stderr, "refused: %s\n", r.Message.c_str());
                ++refused;
            }
        }
        writer->AfterWork();
        refused += static_cast<long>(writer->TakeRejectedRows().size());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        auto* uni = dynamic_cast<lw::TUniDBWriter*>(writer.get());
        std::printf("write_seconds=%.4f rows=%ld refused=%ld form=%s\n", seconds, rows, refused,
                    uni ? uni->ExecutorName().c_str() : "?");
        lw::TDBQuery count(connection.get());
        count.SetSQL("select count(*) from " + shape.table);
        count.Open();
        if (count.Field(0).AsInteger() != rows - refused) {
            std::fprintf(stderr, "the table holds %lld rows, not %ld\n",
                         static_cast<long long>(count.Field(0).AsInteger()), rows - refused);
            return 1;
        }
        return refused == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
