// The SQLite writer's journal handling for the duration of an import.
#include <utility>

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
    if (PragmaValue(*connection, "PRAGMA journal_mode=WAL") != "wal") return;  // not possible for this file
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
        std::string now = PragmaValue(*connection, "PRAGMA journal_mode=" + mode);
        if (now != mode)
            TLog::Global().Warn("The SQLite database stays in journal mode \"" + now + "\": it could not return to \"" +
                                mode + "\".");
    } catch (const std::exception& e) {
        TLog::Global().Warn("The SQLite database could not return to journal mode \"" + mode + "\": " + e.what());
    }
}

}  // namespace lw
