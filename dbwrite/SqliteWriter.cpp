// The SQLite writer's journal handling for the duration of an import.
#include <chrono>
#include <thread>
#include <utility>

#include "base/Error.h"
#include "base/Log.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"
#include "db/DBQuery.h"
#include "dbwrite/DBWriter.h"

namespace lw {

namespace {

std::string PragmaValue(TDBConnection& connection, const std::string& sql) {
    TDBQuery query(&connection);
    query.SetSQL(sql);
    query.Open();
    std::string value = query.Eof() ? std::string() : LowerCase(query.Field(0).AsString());
    query.Close();
    return value;
}

void ExecPragma(TDBConnection& connection, const std::string& sql) {
    TDBQuery query(&connection);
    query.SetSQL(sql);
    query.Open();
    query.Close();
}

// How long the switch back from write-ahead logging is tried while another
// program holds a read transaction on the file.
constexpr auto kJournalRetry = std::chrono::seconds(2);

// The journal modes that pay for durable commits with several fsyncs each.
bool IsRollbackJournal(const std::string& mode) { return mode == "delete" || mode == "truncate" || mode == "persist"; }

}  // namespace

TSqliteWriter::~TSqliteWriter() {
    // The rows of an unfinished import are committed before the journal
    // mode can change back.
    FinishLeftover();
    RestoreJournal();
}

void TSqliteWriter::BeforeClearTable() {
    RestoreJournal();
    TDBConnection* connection = Connection();
    if (!connection || connection->UsesOdbc() || connection->InTransaction()) return;
    const std::string mode = PragmaValue(*connection, "PRAGMA journal_mode");
    if (!IsRollbackJournal(mode)) return;  // WAL already, in memory, or the user turned it off
    const std::string synchronous = PragmaValue(*connection, "PRAGMA synchronous");
    // The switch needs the file to itself and fails at once, without the
    // busy wait, while another program writes: it is tried again until that
    // program is done, for as long as any other wait for a lock may take.
    std::string wal;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(connection->LockTimeoutSeconds());
    for (;;) {
        try {
            wal = PragmaValue(*connection, "PRAGMA journal_mode=WAL");
            break;
        } catch (const DatabaseError& e) {
            if ((e.NativeCode & 0xff) != 5 || std::chrono::steady_clock::now() >= until) throw;  // not SQLITE_BUSY
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (wal != "wal") return;  // not possible for this file
    savedJournalMode_ = mode;
    // 2 is FULL, 3 EXTRA; NORMAL (1) and OFF (0) stay as they are.
    if (synchronous == "2" || synchronous == "3") {
        TDBQuery query(connection);
        query.SetSQL("PRAGMA synchronous=NORMAL");
        query.Execute();
        savedSynchronous_ = synchronous;
    }
}

void TSqliteWriter::AfterFinish() { RestoreJournal(); }

void TSqliteWriter::RestoreJournal() noexcept {
    if (savedJournalMode_.empty()) return;
    TDBConnection* connection = Connection();
    const std::string mode = std::exchange(savedJournalMode_, std::string());
    const std::string synchronous = std::exchange(savedSynchronous_, std::string());
    if (!connection || !connection->Connected()) return;
    try {
        if (!synchronous.empty()) {
            TDBQuery query(connection);
            query.SetSQL("PRAGMA synchronous=" + synchronous);
            query.Execute();
        }
        // Leaving write-ahead logging checkpoints the log into the file; it
        // needs the file to itself and fails while another program reads it.
        // A reader's transaction is often short: the switch is tried again
        // for a moment, each try waiting briefly, before the file is left so.
        const std::string busy = PragmaValue(*connection, "PRAGMA busy_timeout");
        std::string now, why;
        const auto until = std::chrono::steady_clock::now() + kJournalRetry;
        for (;;) {
            try {
                ExecPragma(*connection, "PRAGMA busy_timeout=100");
                now = PragmaValue(*connection, "PRAGMA journal_mode=" + mode);
                why.clear();
            } catch (const std::exception& e) {
                now = "wal";
                why = e.what();
            }
            if (now == mode || std::chrono::steady_clock::now() >= until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!busy.empty()) ExecPragma(*connection, "PRAGMA busy_timeout=" + busy);
        if (now != mode)
            TLog::GetLogger(kCommitsLogger)
                .Warn("The SQLite database \"" + connection->Database() + "\" is left in journal mode \"" + now +
                      "\" (write-ahead logging), not its own \"" + mode +
                      "\": another program kept a read transaction open on it, and leaving write-ahead logging "
                      "needs the file to itself" +
                      (why.empty() ? std::string() : " (" + why + ")") +
                      ". Every row is in the database; its \"-wal\" file must stay beside it. The mode returns to \"" +
                      mode + "\" at the end of a later import that has the file to itself, or with PRAGMA journal_mode=" +
                      mode + ".");
    } catch (const std::exception& e) {
        TLog::GetLogger(kCommitsLogger)
            .Warn("The SQLite database could not return to journal mode \"" + mode + "\": " + e.what());
    }
}

}  // namespace lw
