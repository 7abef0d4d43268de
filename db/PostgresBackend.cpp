// The native PostgreSQL backend on libpq: prepared statements with text
// parameters, results read as text, the catalogue from pg_catalog, COPY FROM
// STDIN and pipelined batches. Every failure is a DatabaseError with the
// server's own message and its SQLSTATE; a lost connection is reported as
// such and never retried behind the caller's back.
#include <libpq-fe.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "base/Error.h"
#include "base/StrUtil.h"
#include "db/BulkLoad.h"
#include "db/DBBackend.h"
#include "db/SqlState.h"
#include "engine/RunContext.h"

namespace lw::dbi {

namespace {

struct ConnCloser {
    void operator()(PGconn* c) const noexcept { PQfinish(c); }
};
struct ResultClearer {
    void operator()(PGresult* r) const noexcept { PQclear(r); }
};
using ConnPtr = std::unique_ptr<PGconn, ConnCloser>;
// The session owns the connection; its statements hold it weakly, so that a
// statement left behind by a reconnect never touches a closed connection.
using SharedConn = std::shared_ptr<PGconn>;
using WeakConn = std::weak_ptr<PGconn>;
using ResultPtr = std::unique_ptr<PGresult, ResultClearer>;

std::string Tidy(const char* text) {
    std::string s = Trim(std::string(text ? text : ""));
    return s.empty() ? std::string("unknown error") : s;
}

DatabaseErrorInfo ResultError(PGconn* conn, const PGresult* r) {
    DatabaseErrorInfo e;
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    e.SqlState = state ? state : "";
    e.Message = Tidy(r && *PQresultErrorMessage(r) ? PQresultErrorMessage(r) : PQerrorMessage(conn));
    if (PQstatus(conn) == CONNECTION_BAD) {
        if (e.SqlState.empty()) e.SqlState = kConnectionLostState;
        if (!StartsText("The connection to the PostgreSQL server is lost", e.Message))
            e.Message = "The connection to the PostgreSQL server is lost: " + e.Message;
    }
    return e;
}

[[noreturn]] void Raise(const DatabaseErrorInfo& e) { throw DatabaseError(e.Message, e.SqlState, e.NativeCode); }

// Raises the result's error unless its status is one of the good ones.
ResultPtr Check(PGconn* conn, PGresult* raw, ExecStatusType good = PGRES_COMMAND_OK,
                ExecStatusType alsoGood = PGRES_TUPLES_OK) {
    ResultPtr r(raw);
    ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (r && (st == good || st == alsoGood)) return r;
    Raise(ResultError(conn, r.get()));
}

// Reads every result of the command just sent, keeping the last one; the
// error of the first failing result is raised after the results are drained.
ResultPtr Drain(PGconn* conn) {
    ResultPtr last;
    std::optional<DatabaseErrorInfo> error;
    while (PGresult* raw = PQgetResult(conn)) {
        ResultPtr r(raw);
        ExecStatusType st = PQresultStatus(r.get());
        if ((st == PGRES_FATAL_ERROR || st == PGRES_BAD_RESPONSE) && !error) error = ResultError(conn, r.get());
        last = std::move(r);
        if (PQstatus(conn) == CONNECTION_BAD) break;
    }
    if (error) Raise(*error);
    if (PQstatus(conn) == CONNECTION_BAD) Raise(ResultError(conn, nullptr));
    return last;
}

// The positional "?" of the data-access layer as PostgreSQL's "$n", outside
// literals, quoted identifiers, dollar-quoted texts and comments.
std::string ToDollarParams(const std::string& sql, int& count) {
    std::string out;
    out.reserve(sql.size() + 16);
    count = 0;
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        char c = sql[i];
        size_t end = i + 1;
        if (c == '\'' || c == '"') {
            end = i + 1;
            while (end < n) {
                if (sql[end] == c) {
                    if (end + 1 < n && sql[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            size_t nl = sql.find('\n', i);
            end = nl == std::string::npos ? n : nl;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t close = sql.find("*/", i + 2);
            end = close == std::string::npos ? n : close + 2;
        } else if (c == '$' && (i == 0 || !(std::isalnum(static_cast<unsigned char>(sql[i - 1])) || sql[i - 1] == '_'))) {
            size_t close = sql.find('$', i + 1);
            std::string tag = close == std::string::npos ? "" : sql.substr(i, close - i + 1);
            bool isTag = !tag.empty();
            for (size_t k = 1; isTag && k + 1 < tag.size(); ++k)
                isTag = std::isalnum(static_cast<unsigned char>(tag[k])) || tag[k] == '_';
            if (isTag && !(tag.size() > 2 && std::isdigit(static_cast<unsigned char>(tag[1])))) {
                size_t stop = sql.find(tag, close + 1);
                end = stop == std::string::npos ? n : stop + tag.size();
            }
        } else if (c == '?') {
            out += "$" + std::to_string(++count);
            i = end;
            continue;
        }
        out.append(sql, i, end - i);
        i = end;
    }
    return out;
}

TFieldType TypeFromOid(Oid oid, int typmod, int64_t& size) {
    size = 0;
    switch (oid) {
    case 16: return ftBoolean;
    case 17: return ftBlob;
    case 20: return ftLargeint;
    case 21: return ftSmallint;
    case 23: case 26: return ftInteger;
    case 25: case 114: case 3802: case 142: return ftMemo;
    case 700: case 701: return ftFloat;
    case 1700: {
        if (typmod < 4) return ftFloat;
        int scale = (typmod - 4) & 0xffff;
        return scale == 0 ? ftLargeint : ftFloat;
    }
    case 1082: return ftDate;
    case 1083: case 1266: return ftTime;
    case 1114: case 1184: return ftTimeStamp;
    case 2950: return ftGuid;
    case 1042: case 1043:
        if (typmod >= 4) size = typmod - 4;
        return ftString;
    default: return ftString;
    }
}

// A text as read from the server: booleans as "True"/"False" (the words the
// writers read back), bytea as its bytes.
std::optional<std::string> ReadValue(const PGresult* r, int row, int col) {
    if (PQgetisnull(r, row, col)) return std::nullopt;
    const char* v = PQgetvalue(r, row, col);
    int len = PQgetlength(r, row, col);
    Oid type = PQftype(r, col);
    if (type == 16) return std::string(v[0] == 't' ? "True" : "False");
    if (type == 17) {
        size_t outLen = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &outLen);
        if (!bytes) return std::string(v, len);
        std::string out(reinterpret_cast<char*>(bytes), outLen);
        PQfreemem(bytes);
        return out;
    }
    return std::string(v, len);
}

// Watches the waits of one connection's bulk work from a thread of its own.
// A wait armed for longer than the stall limit without a word from the
// server (each piece sent or result read arms it again) shuts the socket,
// so that the blocked libpq call returns as on a lost connection. A stop
// request during a wait sends the server a cancel request (PQcancel, on a
// connection of its own); a wait that still goes on a few seconds later is
// ended the same way as a silent one.
class Watchdog {
public:
    static constexpr auto kTick = std::chrono::milliseconds(50);
    static constexpr auto kCancelGrace = std::chrono::seconds(5);

    // The cancel object is made here, on the connection's own thread.
    Watchdog(PGconn* conn, int stallSeconds) : conn_(conn), limit_(stallSeconds), cancel_(PQgetCancel(conn)) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_);
            quit_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
        if (canceller_.joinable()) {
            if (cancelDone_) {
                canceller_.join();
                PQfreeCancel(cancel_);
            } else {
                // A cancel request to a server that does not answer: it is
                // left to end with the process, its cancel object with it.
                canceller_.detach();
            }
        } else if (cancel_) {
            PQfreeCancel(cancel_);
        }
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Starts (again) the clock of a wait; without stall, only a stop
    // request ends it (a statement that may rightly run long). A stop
    // requested before the wait began (the rows written so far being
    // committed after a Stop) is not one that ends it.
    void Arm(bool stall = true) {
        std::lock_guard<std::mutex> lock(m_);
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        if (!armed_) stopBefore_ = TRunContext::StopRequested();
        armed_ = true;
        stall_ = stall && limit_.count() > 0;
        socket_ = PQsocket(conn_);
        deadline_ = std::chrono::steady_clock::now() + limit_;
        cv_.notify_all();
    }
    void Disarm() {
        std::lock_guard<std::mutex> lock(m_);
        armed_ = false;
    }
    // The connection was shut because the server stayed silent.
    bool Silent() const { return silent_; }
    // A cancel request was sent for a stop.
    bool Cancelled() const { return cancelSent_; }
    int Seconds() const { return static_cast<int>(limit_.count()); }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_);
        std::chrono::steady_clock::time_point giveUpAt{};
        while (!quit_) {
            if (!armed_) {
                cv_.wait(lock, [this] { return quit_ || armed_; });
                continue;
            }
            cv_.wait_for(lock, kTick);
            if (quit_ || !armed_) continue;
            const auto now = std::chrono::steady_clock::now();
            if (TRunContext::StopRequested() && !stopBefore_ && !cancelSent_) {
                cancelSent_ = true;
                giveUpAt = now + kCancelGrace;
                if (cancel_)
                    canceller_ = std::thread([this] {
                        char error[256];
                        PQcancel(cancel_, error, sizeof error);
                        cancelDone_ = true;
                    });
            }
            const bool stalled = stall_ && now >= deadline_;
            const bool stopOverdue = cancelSent_ && now >= giveUpAt;
            if ((stalled || stopOverdue) && socket_ >= 0) {
                if (stalled) silent_ = true;
                ::shutdown(socket_, SHUT_RDWR);
                armed_ = false;
            }
        }
    }

    PGconn* conn_;
    std::chrono::seconds limit_;
    std::mutex m_;
    std::condition_variable cv_;
    std::thread thread_;
    bool armed_ = false, quit_ = false, stall_ = false, stopBefore_ = false;
    int socket_ = -1;
    std::chrono::steady_clock::time_point deadline_{};
    std::atomic<bool> silent_{false}, cancelSent_{false}, cancelDone_{false};
    PGcancel* cancel_;
    std::thread canceller_;
};

class PgSession;

class PgStatement : public TStatement {
public:
    PgStatement(const SharedConn& conn, std::string name, int paramCount, std::weak_ptr<Watchdog> watchdog)
        : owner_(conn), name_(std::move(name)), paramCount_(paramCount), watchdog_(std::move(watchdog)) {}
    ~PgStatement() override {
        SharedConn conn = owner_.lock();
        if (conn && PQstatus(conn.get()) == CONNECTION_OK && PQtransactionStatus(conn.get()) == PQTRANS_IDLE) {
            std::string sql = "DEALLOCATE " + name_;
            PQclear(PQexec(conn.get(), sql.c_str()));
        }
    }

    void Execute(const std::vector<const TDBParam*>& params) override {
        SharedConn conn = owner_.lock();
        if (!conn) throw DatabaseError("The statement's connection is closed.");
        PGconn* pg = conn.get();
        result_.reset();
        columns_.clear();
        row_ = 0;
        std::vector<std::optional<std::string>> texts;
        texts.reserve(paramCount_);
        for (int i = 0; i < paramCount_; ++i)
            texts.push_back(i < static_cast<int>(params.size()) && params[i] ? ServerText(*params[i]) : std::nullopt);
        std::vector<const char*> values;
        for (const auto& t : texts) values.push_back(t ? t->c_str() : nullptr);
        {
            // A stop request cancels the statement (a wait for a lock, a
            // long catalogue query); its length alone does not.
            std::shared_ptr<Watchdog> watchdog = watchdog_.lock();
            if (watchdog) watchdog->Arm(false);
            struct Disarm {
                Watchdog* w;
                ~Disarm() {
                    if (w) w->Disarm();
                }
            } disarm{watchdog.get()};
            result_ = Check(pg, PQexecPrepared(pg, name_.c_str(), paramCount_, values.data(), nullptr, nullptr, 0));
        }
        int fields = PQnfields(result_.get());
        for (int i = 0; i < fields; ++i) {
            TColumnInfo c;
            c.Name = PQfname(result_.get(), i);
            c.Type = TypeFromOid(PQftype(result_.get(), i), PQfmod(result_.get(), i), c.Size);
            columns_.push_back(std::move(c));
        }
        rows_ = 0;
        if (fields == 0) {
            long long n = 0;
            if (TryStrToInt64(PQcmdTuples(result_.get()), n)) rows_ = n;
        }
    }

    int64_t RowsAffected() override { return rows_; }
    const std::vector<TColumnInfo>& Columns() override { return columns_; }

    bool Fetch(TRow& row) override {
        if (!result_ || row_ >= PQntuples(result_.get())) return false;
        int n = PQnfields(result_.get());
        row.assign(n, std::nullopt);
        for (int i = 0; i < n; ++i) row[i] = ReadValue(result_.get(), row_, i);
        ++row_;
        return true;
    }

    void Close() override {
        result_.reset();
        row_ = 0;
    }

private:
    WeakConn owner_;
    std::string name_;
    int paramCount_;
    std::weak_ptr<Watchdog> watchdog_;
    ResultPtr result_;
    std::vector<TColumnInfo> columns_;
    int row_ = 0;
    int64_t rows_ = 0;
};

class PgSession : public TSession {
public:
    PgSession(ConnPtr conn, int stallSeconds)
        : conn_(conn.release(), ConnCloser()),
          cancel_(PQgetCancel(conn_.get())),
          watchdog_(std::make_shared<Watchdog>(conn_.get(), stallSeconds)) {}
    ~PgSession() override {
        watchdog_.reset();
        if (cancel_) PQfreeCancel(cancel_);
    }

    // PQcancel on a cancel object made beforehand is safe from another thread.
    void Interrupt() noexcept override {
        if (!cancel_) return;
        char error[256];
        PQcancel(cancel_, error, sizeof error);
    }

    std::unique_ptr<TStatement> Prepare(const std::string& positionalSql) override {
        int count = 0;
        std::string sql = ToDollarParams(positionalSql, count);
        std::string name = "lw_s" + std::to_string(++statements_);
        Check(conn_.get(), PQprepare(conn_.get(), name.c_str(), sql.c_str(), 0, nullptr));
        return std::make_unique<PgStatement>(conn_, name, count, watchdog_);
    }

    void Begin() override { ExecDirect("BEGIN"); }
    void Commit() override {
        // COMMIT of a failed transaction answers "ROLLBACK": that is no success.
        ResultPtr r = Watched([&] { return Check(conn_.get(), PQexec(conn_.get(), "COMMIT")); });
        if (std::strcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
            throw DatabaseError("The transaction was rolled back by the server: an earlier statement in it failed.",
                                "25P02");
    }
    void Rollback() override { ExecDirect("ROLLBACK"); }

    void ExecDirect(const std::string& sql) override {
        Watched([&] { Check(conn_.get(), PQexec(conn_.get(), sql.c_str())); });
    }

    bool Alive() override {
        if (PQstatus(conn_.get()) != CONNECTION_OK) return false;
        // A server that went away is noticed only on the next exchange.
        PGresult* r = PQexec(conn_.get(), "");
        PQclear(r);
        return PQstatus(conn_.get()) == CONNECTION_OK;
    }

    void CopyStart(const std::string& copySql) override {
        PGconn* c = conn_.get();
        Watched([&] { Check(c, PQexec(c, copySql.c_str()), PGRES_COPY_IN, PGRES_COPY_IN); });
        copying_ = true;
    }

    void CopySend(std::string_view data) override {
        PGconn* c = conn_.get();
        // In pieces: libpq takes an int length. A blocking send waits while
        // the server is behind, which keeps the caller at the server's pace;
        // each piece taken is a word from the server.
        constexpr size_t kPiece = 64 << 10;
        Watched([&] {
            for (size_t at = 0; at < data.size(); at += kPiece) {
                watchdog_->Arm();
                size_t len = std::min(kPiece, data.size() - at);
                if (PQputCopyData(c, data.data() + at, static_cast<int>(len)) != 1) CopyFailed();
            }
        });
    }

    int64_t CopyFinish() override {
        PGconn* c = conn_.get();
        return Watched([&]() -> int64_t {
            if (PQputCopyEnd(c, nullptr) != 1) CopyFailed();
            copying_ = false;
            ResultPtr r = Drain(c);
            long long n = 0;
            return r && TryStrToInt64(PQcmdTuples(r.get()), n) ? n : 0;
        });
    }

    void CopyCancel() noexcept override {
        if (!copying_) return;
        copying_ = false;
        PGconn* c = conn_.get();
        if (PQstatus(c) != CONNECTION_OK) return;
        // The server discards the rows sent and answers with an error.
        Armed armed(*watchdog_);
        if (PQputCopyEnd(c, "the import stopped before its batch was complete") != 1) return;
        while (PGresult* r = PQgetResult(c)) {
            PQclear(r);
            if (PQstatus(c) == CONNECTION_BAD) break;
        }
    }

    size_t ExecuteBatch(const std::string& positionalSql, const std::vector<TRow>& rows, size_t& failedRow,
                        std::optional<DatabaseErrorInfo>& error, std::vector<int64_t>* affected) override {
        return Watched([&] { return RunBatch(positionalSql, rows, failedRow, error, affected); });
    }

    size_t RunBatch(const std::string& positionalSql, const std::vector<TRow>& rows, size_t& failedRow,
                    std::optional<DatabaseErrorInfo>& error, std::vector<int64_t>* affected) {
        PGconn* c = conn_.get();
        error.reset();
        failedRow = 0;
        if (affected) affected->clear();
        auto& [name, count] = Prepared(positionalSql);
        if (PQenterPipelineMode(c) != 1) Raise(ResultError(c, nullptr));
        struct PipelineExit {
            PGconn* c;
            ~PipelineExit() { PQexitPipelineMode(c); }
        } exitGuard{c};
        std::vector<const char*> values(count);
        for (const auto& row : rows) {
            for (int i = 0; i < count; ++i)
                values[i] = i < static_cast<int>(row.size()) && row[i] ? row[i]->c_str() : nullptr;
            if (PQsendQueryPrepared(c, name.c_str(), count, values.data(), nullptr, nullptr, 0) != 1)
                Raise(ResultError(c, nullptr));
        }
        if (PQpipelineSync(c) != 1) Raise(ResultError(c, nullptr));
        size_t done = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            // Each statement's results end with a null result.
            watchdog_->Arm();
            while (PGresult* raw = PQgetResult(c)) {
                ResultPtr r(raw);
                ExecStatusType st = PQresultStatus(r.get());
                if (st == PGRES_FATAL_ERROR && !error) {
                    error = ResultError(c, r.get());
                    failedRow = i;
                } else if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
                    if (!error) done = i + 1;
                    if (!error && affected) affected->push_back(std::atoll(PQcmdTuples(r.get())));
                }
                if (PQstatus(c) == CONNECTION_BAD) Raise(ResultError(c, r.get()));
            }
            if (PQstatus(c) == CONNECTION_BAD) Raise(ResultError(c, nullptr));
        }
        // The pipeline's end.
        for (;;) {
            PGresult* raw = PQgetResult(c);
            if (!raw) {
                if (PQstatus(c) == CONNECTION_BAD) Raise(ResultError(c, nullptr));
                continue;
            }
            ResultPtr r(raw);
            if (PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC) break;
        }
        if (error && SqlErrorKind(error->SqlState) == TSqlErrorKind::ConnectionLost) Raise(*error);
        return done;
    }

    std::vector<std::string> Schemas() override {
        std::vector<std::string> out;
        for (auto& row : Query("select nspname from pg_catalog.pg_namespace where nspname not like 'pg\\_%' "
                               "and nspname <> 'information_schema' order by nspname",
                               {}))
            out.push_back(row[0].value_or(""));
        return out;
    }

    std::vector<std::string> Tables(const std::string& schema, const std::string& tableType) override {
        std::string kinds = SameText(tableType, "VIEW") ? "'v','m'" : "'r','p','f'";
        std::vector<std::string> out;
        for (auto& row : Query("select c.relname from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = "
                               "c.relnamespace where n.nspname = coalesce(nullif($1, ''), current_schema()) and "
                               "c.relkind in (" + kinds + ") order by c.relname",
                               {schema}))
            out.push_back(row[0].value_or(""));
        return out;
    }

    std::vector<TColumnMeta> Columns(const std::string& schema, const std::string& table) override {
        std::vector<TColumnMeta> out;
        for (auto& row : Query("select a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), a.attnotnull, "
                               "pg_catalog.pg_get_expr(d.adbin, d.adrelid) from pg_catalog.pg_attribute a "
                               "left join pg_catalog.pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
                               "where a.attrelid = $1::regclass and a.attnum > 0 and not a.attisdropped "
                               "order by a.attnum",
                               {RelationText(schema, table)})) {
            TColumnMeta c;
            c.Name = row[0].value_or("");
            int64_t a = 0, b = 0;
            int count = 0;
            ParseDeclaredType(ShortTypeName(row[1].value_or("")), c.TypeName, a, b, count);
            if (count >= 1) c.Length = c.Precision = a;
            if (count >= 2) c.Scale = b;
            c.Nullable = row[2].value_or("False") != "True";
            c.HasDefault = row[3].has_value();
            c.Default = row[3].value_or("");
            out.push_back(std::move(c));
        }
        return out;
    }

    std::vector<TIndexMeta> Indexes(const std::string& schema, const std::string& table) override {
        std::vector<TIndexMeta> out;
        for (auto& row : Query("select ic.relname, ix.indisunique, a.attname from pg_catalog.pg_index ix "
                               "join pg_catalog.pg_class ic on ic.oid = ix.indexrelid "
                               "cross join lateral unnest(ix.indkey) with ordinality as k(attnum, n) "
                               "join pg_catalog.pg_attribute a on a.attrelid = ix.indrelid and a.attnum = k.attnum "
                               "where ix.indrelid = $1::regclass order by ic.relname, k.n",
                               {RelationText(schema, table)})) {
            std::string name = row[0].value_or("");
            if (out.empty() || out.back().Name != name) {
                out.push_back({});
                out.back().Name = name;
                out.back().Unique = row[1].value_or("False") == "True";
            }
            out.back().Columns.push_back(row[2].value_or(""));
        }
        return out;
    }

    std::vector<std::string> PrimaryKey(const std::string& schema, const std::string& table) override {
        std::vector<std::string> out;
        for (auto& row : Query("select a.attname from pg_catalog.pg_index ix "
                               "cross join lateral unnest(ix.indkey) with ordinality as k(attnum, n) "
                               "join pg_catalog.pg_attribute a on a.attrelid = ix.indrelid and a.attnum = k.attnum "
                               "where ix.indrelid = $1::regclass and ix.indisprimary order by k.n",
                               {RelationText(schema, table)}))
            out.push_back(row[0].value_or(""));
        return out;
    }

    // Rows of a catalogue query with text parameters ($1, $2, ...).
    std::vector<TRow> Query(const std::string& sql, const std::vector<std::string>& args) {
        std::vector<const char*> values;
        for (const auto& a : args) values.push_back(a.c_str());
        ResultPtr r = Check(conn_.get(), PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                                                      values.data(), nullptr, nullptr, 0));
        std::vector<TRow> rows;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            TRow row(PQnfields(r.get()));
            for (int j = 0; j < PQnfields(r.get()); ++j) row[j] = ReadValue(r.get(), i, j);
            rows.push_back(std::move(row));
        }
        return rows;
    }

private:
    // Arms the watchdog for the scope of a wait.
    struct Armed {
        explicit Armed(Watchdog& w) : w(w) { w.Arm(); }
        ~Armed() { w.Disarm(); }
        Watchdog& w;
    };

    // Runs work under the watchdog; a failure it caused says so.
    template <class F>
    auto Watched(F&& work) -> decltype(work()) {
        Armed armed(*watchdog_);
        try {
            return work();
        } catch (const DatabaseError& e) {
            if (watchdog_->Silent())
                throw DatabaseError("The connection to the PostgreSQL server is lost: the server sent nothing for " +
                                        std::to_string(watchdog_->Seconds()) +
                                        " seconds (StallTimeout), so the connection was given up. " + e.what(),
                                    kConnectionLostState);
            if (watchdog_->Cancelled() && TRunContext::StopRequested()) {
                DatabaseError stopped("The import was stopped: the statement the server was running was cancelled. " +
                                          std::string(e.what()),
                                      e.SqlState, e.NativeCode);
                stopped.StopsRun = true;
                throw stopped;
            }
            throw;
        }
    }

    // A COPY whose data could not be sent: the server's own error when it
    // sent one, else libpq's.
    [[noreturn]] void CopyFailed() {
        PGconn* c = conn_.get();
        copying_ = false;
        DatabaseErrorInfo e = ResultError(c, nullptr);
        Drain(c);  // raises the server's own error when it sent one
        Raise(e);
    }

    // The relation as regclass input: each name quoted, the schema defaulting
    // to the current one. A missing relation raises the server's error.
    std::string RelationText(const std::string& schema, const std::string& table) {
        auto rows = Query("select coalesce(quote_ident(nullif($1, '')) || '.', '') || quote_ident($2)", {schema, table});
        return rows.at(0)[0].value_or("");
    }

    static std::string ShortTypeName(const std::string& formatted) {
        static const std::pair<const char*, const char*> kShort[] = {
            {"character varying", "varchar"}, {"character", "char"},
            {"timestamp without time zone", "timestamp"}, {"timestamp with time zone", "timestamptz"},
            {"time without time zone", "time"}, {"time with time zone", "timetz"}};
        std::string t = formatted;
        // "timestamp(3) without time zone": the figures go to the end.
        size_t open = t.find('(');
        std::string figures;
        if (open != std::string::npos) {
            size_t close = t.find(')', open);
            if (close != std::string::npos) {
                figures = t.substr(open, close - open + 1);
                t = Trim(t.erase(open, close - open + 1));
                t = ReplaceAll(t, "  ", " ");
            }
        }
        for (const auto& [longName, shortName] : kShort)
            if (t == longName) t = shortName;
        return t + figures;
    }

    std::pair<std::string, int>& Prepared(const std::string& positionalSql) {
        auto it = prepared_.find(positionalSql);
        if (it != prepared_.end()) return it->second;
        int count = 0;
        std::string sql = ToDollarParams(positionalSql, count);
        std::string name = "lw_b" + std::to_string(prepared_.size() + 1);
        Check(conn_.get(), PQprepare(conn_.get(), name.c_str(), sql.c_str(), 0, nullptr));
        return prepared_.emplace(positionalSql, std::make_pair(name, count)).first->second;
    }

    SharedConn conn_;
    PGcancel* cancel_ = nullptr;
    int statements_ = 0;
    std::map<std::string, std::pair<std::string, int>> prepared_;
    bool copying_ = false;  // a COPY FROM STDIN is open
    std::shared_ptr<Watchdog> watchdog_;
};

}  // namespace

std::unique_ptr<TSession> OpenPostgresSession(const std::vector<std::pair<std::string, std::string>>& keywords,
                                              const std::vector<std::string>& setup, int stallSeconds) {
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : keywords) {
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    ConnPtr conn(PQconnectdbParams(keys.data(), values.data(), 1));
    if (!conn) throw DatabaseError("Out of memory while connecting to PostgreSQL.");
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        std::string message = Tidy(PQerrorMessage(conn.get()));
        if (message.find("timeout expired") != std::string::npos) {
            std::string seconds;
            if (PQconninfoOption* used = PQconninfo(conn.get())) {
                for (PQconninfoOption* o = used; o->keyword; ++o)
                    if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val) seconds = o->val;
                PQconninfoFree(used);
            }
            if (!seconds.empty())
                message = "The PostgreSQL server did not answer the logon within " + seconds +
                          " seconds (connect_timeout): " + message;
        }
        throw DatabaseError(message, kConnectionLostState);
    }
    // Notices (such as "there is no transaction in progress") are not shown.
    PQsetNoticeProcessor(conn.get(), [](void*, const char*) {}, nullptr);
    Check(conn.get(), PQexec(conn.get(), "SET client_encoding = 'UTF8'"));
    for (const auto& sql : setup) Check(conn.get(), PQexec(conn.get(), sql.c_str()));
    return std::make_unique<PgSession>(std::move(conn), stallSeconds);
}

}  // namespace lw::dbi
