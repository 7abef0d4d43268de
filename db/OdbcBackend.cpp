// The ODBC backend through the unixODBC driver manager. Every ODBC call goes
// through Call(), the one checked path: it can trace every call (set the
// environment variable LOAMWICK_ODBC_TRACE) and turns a failure into a
// DatabaseError that keeps every diagnostic record as
// "[SQLSTATE]message(native code)".
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/Codec.h"
#include "base/Error.h"
#include "base/Log.h"
#include "base/StrUtil.h"
#include "db/DBBackend.h"
#include "db/DBConnection.h"
#include "db/ParamArray.h"
#include "db/SqlState.h"

namespace lw::dbi {

namespace {

// The variable is read once, on the first call, into a function-local static, so setting or
// clearing it later in the process changes nothing. Only its presence is tested: any value, even
// an empty one, turns tracing on.
bool TraceOn() {
    static const bool on = std::getenv("LOAMWICK_ODBC_TRACE") != nullptr;
    return on;
}

// A handle freed by its type in a noexcept destructor.
class Handle {
public:
    Handle() = default;
    Handle(SQLSMALLINT type, SQLHANDLE h) : type_(type), h_(h) {}
    // The moved-from object is left holding a null handle, so its destructor frees nothing.
    Handle(Handle&& o) noexcept : type_(o.type_), h_(o.h_) { o.h_ = SQL_NULL_HANDLE; }
    // The handle held now is freed before the other one is taken over. Self-assignment is skipped
    // so that a handle is not freed while this object still owns it.
    Handle& operator=(Handle&& o) noexcept {
        if (this != &o) {
            Free();
            type_ = o.type_;
            h_ = o.h_;
            o.h_ = SQL_NULL_HANDLE;
        }
        return *this;
    }
    ~Handle() { Free(); }
    SQLHANDLE get() const { return h_; }
    SQLSMALLINT type() const { return type_; }

private:
    // A connection handle is disconnected before it is freed, because ODBC does not free a
    // connection that is still connected. Return codes are ignored because this runs in noexcept
    // destructors.
    void Free() noexcept {
        if (h_ == SQL_NULL_HANDLE) return;
        if (type_ == SQL_HANDLE_DBC) SQLDisconnect(h_);
        SQLFreeHandle(type_, h_);
        h_ = SQL_NULL_HANDLE;
    }
    SQLSMALLINT type_ = 0;
    SQLHANDLE h_ = SQL_NULL_HANDLE;
};

// Reads every diagnostic record of a handle.
DatabaseError Diagnostics(SQLSMALLINT type, SQLHANDLE h, const std::string& what, const std::string& secret) {
    std::string text;
    std::string firstState;
    int64_t firstNative = 0;
    // Records are numbered from 1. The loop ends at the first number for which SQLGetDiagRec does
    // not succeed, which is SQL_NO_DATA after the last record.
    for (SQLSMALLINT rec = 1;; ++rec) {
        // state holds the five SQLSTATE characters plus a terminator. A longer message is cut by
        // the driver to fit the 2048 bytes, terminator included.
        SQLCHAR state[6] = {0};
        SQLINTEGER native = 0;
        SQLCHAR msg[2048] = {0};
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLGetDiagRec(type, h, rec, state, &native, msg, sizeof msg, &len);
        if (!SQL_SUCCEEDED(rc)) break;
        // For example, state 08S01, message "Communication link failure" and native 10054 give
        // "[08S01]Communication link failure(10054)".
        std::string one = "[" + std::string(reinterpret_cast<char*>(state)) + "]" +
                          std::string(reinterpret_cast<char*>(msg)) + "(" + std::to_string(native) + ")";
        if (!text.empty()) text += "\n";
        text += one;
        // Only the first record supplies the error's state and native code; later records appear
        // only in the joined text.
        if (rec == 1) {
            firstState = reinterpret_cast<char*>(state);
            firstNative = native;
        }
    }
    // With no record at all, the text is the call's name plus " failed", such as "SQLExecute
    // failed", and the state stays empty.
    if (text.empty()) text = what + " failed";
    // A driver may echo the connection text: its password field is masked.
    (void)secret;
    text = MaskPasswordFields(text);
    DatabaseError error(text, firstState, firstNative);
    // A lost connection (08), a transaction the server rolled back (40), a
    // resource the server has run out of (57, 58: a full table space) or
    // memory: the rows of the open transaction are gone and no further row
    // can be written.
    error.StopsRun = StopsRun(SqlErrorKind(firstState));
    return error;
}

// Traces a call whose failure the caller handles itself.
SQLRETURN Traced(SQLRETURN rc, const char* what) {
    // The return code passes through unchanged, so the call can be wrapped inline. A traced line
    // reads, for example, "ODBC SQLExecute -> -1".
    if (TraceOn()) TLog::Global().Debug(std::string("ODBC ") + what + " -> " + std::to_string(rc));
    return rc;
}

// The one checked path of every ODBC call.
SQLRETURN Call(SQLRETURN rc, const char* what, SQLSMALLINT type, SQLHANDLE h, const std::string& secret = {}) {
    Traced(rc, what);
    // SQL_NO_DATA counts as success, so callers see it (the end of a fetch, or an update matching
    // nothing). Every other code, such as SQL_ERROR, SQL_INVALID_HANDLE or SQL_NEED_DATA, throws
    // with the handle's diagnostics.
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return rc;
    throw Diagnostics(type, h, what, secret);
}

// Maps a described column's SQL type to a field type. Any type not listed becomes ftString, and
// GetData reads every non-binary column as text anyway.
TFieldType TypeFromSql(SQLSMALLINT t, SQLULEN size, SQLSMALLINT digits) {
    switch (t) {
    case SQL_CHAR: case SQL_VARCHAR: return ftString;
    case SQL_WCHAR: case SQL_WVARCHAR: return ftWideString;
    case SQL_LONGVARCHAR: return ftMemo;
    case SQL_WLONGVARCHAR: return ftWideMemo;
    case SQL_SMALLINT: case SQL_TINYINT: return ftSmallint;
    case SQL_INTEGER: return ftInteger;
    case SQL_BIGINT: return ftLargeint;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: return ftFloat;
    // Exact numerics with no fractional digits and a precision of up to 18 fit a signed 64-bit
    // integer. So DECIMAL(18,0) becomes ftLargeint, while DECIMAL(19,0) and DECIMAL(10,2) become
    // ftBCD.
    case SQL_DECIMAL: case SQL_NUMERIC: return (digits == 0 && size <= 18) ? ftLargeint : ftBCD;
    case SQL_BIT: return ftBoolean;
    case SQL_TYPE_DATE: case SQL_DATE: return ftDate;
    case SQL_TYPE_TIME: case SQL_TIME: return ftTime;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return ftTimeStamp;
    case SQL_BINARY: case SQL_VARBINARY: return ftVarBytes;
    case SQL_LONGVARBINARY: return ftBlob;
    case SQL_GUID: return ftGuid;
    default: return ftString;
    }
}

// Only these three types make GetData read raw bytes; SQL_GUID and every other type are read as
// text.
bool IsBinarySql(SQLSMALLINT t) { return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY; }

// The environment and connection handles, shared by the session and its
// statements, so that a statement never outlives its connection handle.
struct Link {
    Handle env;
    Handle dbc;
    // The statement running now, for Interrupt on another thread (SQLCancel
    // is the one ODBC call meant for that); cleared before the handle goes.
    std::mutex runningLock;
    // Guarded by runningLock. It holds the statement that is inside a driver call, or null between
    // calls.
    SQLHSTMT running = SQL_NULL_HSTMT;
    ~Link() { dbc = Handle(); }  // disconnect and free before the environment
};

// Marks a statement as running for the scope of one driver call.
class TRunning {
public:
    // The lock is held only while storing the handle, not during the driver call, so Interrupt can
    // take it while the call blocks.
    TRunning(Link& link, SQLHSTMT stmt) : link_(link) {
        std::lock_guard lock(link_.runningLock);
        link_.running = stmt;
    }
    // This also runs when the wrapped Check throws, so Interrupt never cancels a statement after
    // its call has ended.
    ~TRunning() {
        std::lock_guard lock(link_.runningLock);
        link_.running = SQL_NULL_HSTMT;
    }
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

private:
    Link& link_;
};

// One column of a parameter array bound column-wise: count values of one
// width each, and their indicators; kept alive until the next execution.
struct ArrayBuffer {
    // data holds count slots of width bytes, with row r at offset r * width. indicators holds each
    // row's byte length, or SQL_NULL_DATA. columnSize is the SQL column size declared to the
    // driver.
    std::vector<char> data;
    std::vector<SQLLEN> indicators;
    SQLSMALLINT ctype = SQL_C_CHAR;
    SQLSMALLINT sqltype = SQL_VARCHAR;
    SQLULEN columnSize = 1;
    SQLLEN width = 0;
};

// Fills b with rows [first, first + count) of column c.
void FillArrayBuffer(const TParamArray::TColumn& c, size_t first, size_t count, ArrayBuffer& b) {
    using K = TParamArray::TKind;
    // Every row starts as null. Only non-null rows get their indicator overwritten below, so a
    // K::None column binds as all nulls.
    b.indicators.assign(count, SQL_NULL_DATA);
    // Sets the binding types and zero-fills count * width bytes. For example, 3 rows of SQLBIGINT
    // take 24 bytes.
    auto fixed = [&](SQLSMALLINT ctype, SQLSMALLINT sqltype, SQLULEN size, size_t width) {
        b.ctype = ctype, b.sqltype = sqltype, b.columnSize = size, b.width = static_cast<SQLLEN>(width);
        b.data.assign(count * width, 0);
    };
    const TFieldType t = c.Type;
    switch (c.Kind) {
    case K::None:
        // A column of nulls binds as the single-row binder binds a null.
        if (IsBinaryLargeObjectType(t)) fixed(SQL_C_BINARY, SQL_LONGVARBINARY, 1, 8);
        else if (t == ftInteger || t == ftSmallint || t == ftWord || t == ftAutoInc || t == ftLargeint || t == ftShortint)
            fixed(SQL_C_SBIGINT, SQL_BIGINT, 19, sizeof(SQLBIGINT));
        else if (t == ftFloat || t == ftCurrency || t == ftBCD) fixed(SQL_C_DOUBLE, SQL_DOUBLE, 15, sizeof(double));
        else if (t == ftBoolean) fixed(SQL_C_SSHORT, SQL_SMALLINT, 5, sizeof(SQLSMALLINT));
        else fixed(SQL_C_CHAR, IsTextLargeObjectType(t) ? SQL_LONGVARCHAR : SQL_VARCHAR, 1, 8);
        return;
    case K::Integer:
    case K::Boolean: {
        const bool boolean = c.Kind == K::Boolean;
        if (boolean) fixed(SQL_C_SSHORT, SQL_SMALLINT, 5, sizeof(SQLSMALLINT));
        else fixed(SQL_C_SBIGINT, SQL_BIGINT, 19, sizeof(SQLBIGINT));
        for (size_t r = 0; r < count; ++r) {
            // A null row keeps SQL_NULL_DATA and its zeroed slot.
            if (c.Null[first + r]) continue;
            b.indicators[r] = 0;
            if (boolean) {
                // Any nonzero integer stored for a boolean is sent as 1.
                SQLSMALLINT v = c.Ints[first + r] ? 1 : 0;
                std::memcpy(b.data.data() + r * sizeof v, &v, sizeof v);
            } else {
                SQLBIGINT v = c.Ints[first + r];
                std::memcpy(b.data.data() + r * sizeof v, &v, sizeof v);
            }
        }
        return;
    }
    case K::Float:
        fixed(SQL_C_DOUBLE, SQL_DOUBLE, 15, sizeof(double));
        for (size_t r = 0; r < count; ++r) {
            if (c.Null[first + r]) continue;
            b.indicators[r] = 0;
            std::memcpy(b.data.data() + r * sizeof(double), &c.Floats[first + r], sizeof(double));
        }
        return;
    case K::Text:
    case K::WideText:
    case K::Bytes: {
        size_t widest = 0;
        // The slot width is the longest value over every row of the range, so every value fits its
        // slot.
        for (size_t r = 0; r < count; ++r) widest = std::max(widest, c.Length(first + r));
        if (c.Kind == K::WideText) {
            // A wide slot is at least 2 bytes, one UTF-16 unit, so a column of empty values still
            // has width 2 and column size 1. A widest value of 10 bytes gives a column size of 5
            // characters.
            widest = std::max<size_t>(widest, 2);
            fixed(SQL_C_WCHAR, t == ftWideMemo ? SQL_WLONGVARCHAR : SQL_WVARCHAR, widest / 2, widest);
        } else if (c.Kind == K::Bytes) {
            // Binary and 8-bit text slots are at least 1 byte wide, so a column of empty values
            // still binds with a nonzero width.
            fixed(SQL_C_BINARY, SQL_LONGVARBINARY, std::max<size_t>(widest, 1), std::max<size_t>(widest, 1));
        } else {
            fixed(SQL_C_CHAR, IsTextLargeObjectType(t) ? SQL_LONGVARCHAR : SQL_VARCHAR, std::max<size_t>(widest, 1),
                  std::max<size_t>(widest, 1));
        }
        for (size_t r = 0; r < count; ++r) {
            if (c.Null[first + r]) continue;
            const size_t len = c.Length(first + r);
            // The indicator is the byte length, so no terminator is needed. A short value in a
            // wide slot is read only up to its length; for example, "ab" in a 5-byte slot sends 2
            // bytes.
            b.indicators[r] = static_cast<SQLLEN>(len);
            // An empty value copies nothing but keeps indicator 0, which sends an empty value
            // rather than a null.
            if (len) std::memcpy(b.data.data() + r * static_cast<size_t>(b.width), c.Value(first + r), len);
        }
        return;
    }
    }
}

// One bound parameter's buffer; kept alive until the next Execute.
struct ParamBuffer {
    std::string bytes;
    std::u16string wide;
    int64_t i = 0;
    double d = 0;
    SQLSMALLINT s = 0;
    SQLLEN indicator = 0;
};

// Wraps one statement handle and keeps a share of the Link, so the connection handle outlives it.
// Parameter buffers, array buffers and the status array are members so that their addresses stay
// valid while the driver reads or writes them during SQLExecute.
class OdbcStatement : public TStatement {
public:
    OdbcStatement(std::shared_ptr<Link> link, Handle stmt, std::string secret)
        : link_(std::move(link)), stmt_(std::move(stmt)), secret_(std::move(secret)) {}

    // A statement prepared from SQL text.
    void PrepareText(const std::string& sql) {
        // The length is passed explicitly rather than as SQL_NTS, so the driver takes exactly
        // sql.size() bytes of text.
        Check(SQLPrepare(h(), (SQLCHAR*)sql.c_str(), static_cast<SQLINTEGER>(sql.size())), "SQLPrepare");
        prepared_ = true;
    }

    // The previous cursor is closed, old bindings are dropped and new ones bound, the statement is
    // executed while marked as running, and AfterRun then describes the result set or reads the
    // row count.
    void Execute(const std::vector<const TDBParam*>& params) override {
        // A statement with an open cursor cannot be executed again, so any earlier result set is
        // closed first.
        Close();
        // Drops earlier bindings, whose pointers would otherwise refer to buffers that are about
        // to be replaced.
        Check(SQLFreeStmt(h(), SQL_RESET_PARAMS), "SQLFreeStmt");
        // buffers_ is sized once, before any binding, so no later growth moves a buffer whose
        // address the driver holds.
        buffers_.assign(params.size(), ParamBuffer());
        // Parameters are numbered from 1. A null entry in params binds as a null of unknown type
        // (see Bind).
        for (size_t i = 0; i < params.size(); ++i) Bind(static_cast<SQLUSMALLINT>(i + 1), params[i], buffers_[i]);
        // The lambda's scope ends TRunning before AfterRun. If Check throws, the destructor still
        // clears the running mark.
        SQLRETURN rc = [&] {
            TRunning running(*link_, h());
            return Check(SQLExecute(h()), "SQLExecute");
        }();
        AfterRun(rc);
    }

    // Runs rows [first, first + count) of the array in one SQLExecute. failedAt receives the
    // failed row's index counted from first, or stays -1 when no row can be named.
    void ExecuteArray(const TParamArray& rows, const std::vector<size_t>& columnOf, size_t first, size_t count,
                      int64_t& failedAt) override {
        Close();
        failedAt = -1;
        rows_ = 0;
        Check(SQLFreeStmt(h(), SQL_RESET_PARAMS), "SQLFreeStmt");
        // There is one buffer per column of the array, not per placeholder; columnOf maps
        // placeholder i to its column.
        arrays_.assign(rows.ColumnCount(), ArrayBuffer());
        std::vector<bool> filled(rows.ColumnCount(), false);
        for (size_t i = 0; i < columnOf.size(); ++i) {
            const size_t c = columnOf[i];
            // A column used by several placeholders is filled once and bound to each of them. For
            // example, columnOf {0, 2, 0} fills columns 0 and 2 and binds column 0's buffer as
            // parameters 1 and 3.
            if (!filled[c]) FillArrayBuffer(rows.Column(c), first, count, arrays_[c]);
            filled[c] = true;
            ArrayBuffer& b = arrays_[c];
            // With column-wise binding, the buffer length b.width is also each element's length,
            // so the driver finds row r at r * width.
            Check(SQLBindParameter(h(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, b.ctype, b.sqltype,
                                   b.columnSize, 0, b.data.data(), b.width, b.indicators.data()),
                  "SQLBindParameter");
        }
        // A value no driver writes: tells which entries the driver filled.
        constexpr SQLUSMALLINT kUnset = 0xFFFF;
        // Entries the driver never writes keep kUnset. That includes every entry when count is 1,
        // because no status pointer is set then.
        status_.assign(count, kUnset);
        SQLULEN processed = 0;
        // A single row needs no array attributes. When the driver refuses arrays of this size, the
        // already filled buffers are run one row at a time instead.
        if (count > 1 && !SetArrayAttributes(count, status_.data(), &processed)) {
            ExecuteRowByRow(columnOf, count, failedAt);
            return;
        }
        SQLRETURN rc = [&] {
            TRunning running(*link_, h());
            // Traced rather than Check, so that a failure does not throw before the status array
            // has been read and the statement reset to single rows.
            return Traced(SQLExecute(h()), "SQLExecute(array)");
        }();
        // A driver that goes on after a failed row returns success with info
        // and marks the row in the status array.
        int64_t firstError = -1, firstUnfinished = -1;
        // firstError is the first row marked SQL_PARAM_ERROR. firstUnfinished is the first row not
        // marked as a success, whether it is unused, without diagnostics or still kUnset.
        for (size_t r = 0; r < count; ++r) {
            const SQLUSMALLINT st = status_[r];
            if (st == SQL_PARAM_ERROR && firstError < 0) firstError = static_cast<int64_t>(r);
            if (st != SQL_PARAM_SUCCESS && st != SQL_PARAM_SUCCESS_WITH_INFO && firstUnfinished < 0)
                firstUnfinished = static_cast<int64_t>(r);
        }
        // Success needs both a successful return and no row marked as an error.
        if ((rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) && firstError < 0) {
            SQLLEN affected = 0;
            // A negative row count, meaning the driver cannot tell, becomes 0. After SQL_NO_DATA
            // no row was affected.
            if (rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(h(), &affected))) rows_ = affected < 0 ? 0 : affected;
            SQLFreeStmt(h(), SQL_CLOSE);
            // Restores single-row execution and clears the status and processed pointers, which
            // point at status_ and a local variable that do not outlive this call.
            SetArrayAttributes(1, nullptr, nullptr);
            return;
        }
        // The diagnostics are read before SQLFreeStmt, because a later call on the handle replaces
        // its diagnostic records. For example, with count 5: status {ok, ok, error, …} gives
        // failedAt 2; {ok, ok, unset, unset, unset} gives 2; an untouched array with processed 3
        // gives 3; otherwise failedAt stays -1.
        DatabaseError error = Diagnostics(SQL_HANDLE_STMT, h(), "SQLExecute", secret_);
        // The failed row: marked in the status array; else the first row the
        // driver left without a result, when it filled any; else the count
        // of rows it ran (a driver that stops at the failed row).
        if (firstError >= 0) failedAt = firstError;
        else if (firstUnfinished > 0 && status_[0] != kUnset) failedAt = firstUnfinished;
        else if (processed < count && status_[0] == kUnset) failedAt = static_cast<int64_t>(processed);
        // The failure path also closes the statement and restores single rows before the error
        // leaves.
        SQLFreeStmt(h(), SQL_CLOSE);
        SetArrayAttributes(1, nullptr, nullptr);
        throw error;
    }

    // Binds every row of the range to one statement whose placeholders cover all the rows, laid
    // out row after row, and executes it once.
    void ExecuteRowsAsOne(const TParamArray& rows, const std::vector<size_t>& columnOf, size_t first,
                          size_t count) override {
        Close();
        rows_ = 0;
        Check(SQLFreeStmt(h(), SQL_RESET_PARAMS), "SQLFreeStmt");
        arrays_.assign(rows.ColumnCount(), ArrayBuffer());
        std::vector<bool> filled(rows.ColumnCount(), false);
        for (size_t c : columnOf)
            if (!filled[c]) {
                FillArrayBuffer(rows.Column(c), first, count, arrays_[c]);
                filled[c] = true;
            }
        // Each placeholder points into its column's buffer at its row's slot.
        const size_t perRow = columnOf.size() / count;
        for (size_t i = 0; i < columnOf.size(); ++i) {
            ArrayBuffer& b = arrays_[columnOf[i]];
            const size_t r = i / perRow;
            // This is ordinary single-row binding: each placeholder points at its own row's slot
            // and at that row's own indicator.
            Check(SQLBindParameter(h(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, b.ctype, b.sqltype,
                                   b.columnSize, 0, b.data.data() + r * static_cast<size_t>(b.width), b.width,
                                   &b.indicators[r]),
                  "SQLBindParameter");
        }
        SQLRETURN rc = [&] {
            TRunning running(*link_, h());
            return Traced(SQLExecute(h()), "SQLExecute(rows)");
        }();
        // The diagnostics are read before closing, which would replace them.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            DatabaseError error = Diagnostics(SQL_HANDLE_STMT, h(), "SQLExecute", secret_);
            SQLFreeStmt(h(), SQL_CLOSE);
            throw error;
        }
        SQLLEN affected = 0;
        if (rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(h(), &affected))) rows_ = affected < 0 ? 0 : affected;
        SQLFreeStmt(h(), SQL_CLOSE);
    }

    // Runs a catalogue function instead of a prepared statement.
    template <class F>
    void RunCatalog(F&& f, const char* what) {
        Close();
        SQLRETURN rc = [&] {
            TRunning running(*link_, h());
            return Check(f(h()), what);
        }();
        AfterRun(rc);
    }

    int64_t RowsAffected() override { return rows_; }
    const std::vector<TColumnInfo>& Columns() override { return columns_; }

    // Returns false without calling the driver once the cursor is closed or when there was no
    // result set.
    bool Fetch(TRow& row) override {
        if (!open_) return false;
        SQLRETURN rc = [&] {
            TRunning running(*link_, h());
            return Check(SQLFetch(h()), "SQLFetch");
        }();
        // The end of the rows closes the cursor, so every later Fetch returns false at once.
        if (rc == SQL_NO_DATA) {
            Close();
            return false;
        }
        row.assign(columns_.size(), std::nullopt);
        // Columns are read in increasing order from 1 through SQLGetData, the order every driver
        // accepts for unbound columns.
        for (size_t i = 0; i < columns_.size(); ++i) row[i] = GetData(static_cast<SQLUSMALLINT>(i + 1), binary_[i]);
        return true;
    }

    // SQL_CLOSE closes only the cursor; the prepared statement stays.
    void Close() override {
        if (open_) SQLFreeStmt(h(), SQL_CLOSE);
        open_ = false;
    }

private:
    SQLHSTMT h() const { return stmt_.get(); }
    // Statement errors carry this handle's diagnostics.
    SQLRETURN Check(SQLRETURN rc, const char* what) { return Call(rc, what, SQL_HANDLE_STMT, h(), secret_); }

    // Column-wise parameter arrays of size rows, or single rows again (1).
    // False when the driver does not take arrays of that size (it may
    // quietly keep 1).
    bool SetArrayAttributes(size_t size, SQLUSMALLINT* status, SQLULEN* processed) {
        if (size > 1)
            Traced(SQLSetStmtAttr(h(), SQL_ATTR_PARAM_BIND_TYPE, (SQLPOINTER)SQL_PARAM_BIND_BY_COLUMN, 0),
                   "SQLSetStmtAttr(PARAM_BIND_TYPE)");
        // Only the set-size call's code decides the outcome; failures of the other attribute calls
        // are just traced.
        SQLRETURN rc = Traced(SQLSetStmtAttr(h(), SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)(SQLULEN)size, 0),
                              "SQLSetStmtAttr(PARAMSET_SIZE)");
        // The status array and the processed count are optional to a driver.
        Traced(SQLSetStmtAttr(h(), SQL_ATTR_PARAM_STATUS_PTR, status, 0), "SQLSetStmtAttr(PARAM_STATUS_PTR)");
        Traced(SQLSetStmtAttr(h(), SQL_ATTR_PARAMS_PROCESSED_PTR, processed, 0), "SQLSetStmtAttr(PARAMS_PROCESSED_PTR)");
        if (!SQL_SUCCEEDED(rc)) return false;
        SQLULEN now = 0;
        // When the size cannot be read back, only a reset to 1 is trusted. A request for 100 then
        // returns false, and the rows run one at a time.
        if (!SQL_SUCCEEDED(SQLGetStmtAttr(h(), SQL_ATTR_PARAMSET_SIZE, &now, 0, nullptr))) return size == 1;
        // Catches a driver that reports success but quietly keeps a different size.
        return now == size;
    }

    // For a driver without arrays: the array's rows one execution each,
    // stopping at the first that fails.
    void ExecuteRowByRow(const std::vector<size_t>& columnOf, size_t count, int64_t& failedAt) {
        // Single rows are restored first, so that the attributes of the failed array attempt do
        // not apply to these executions.
        SetArrayAttributes(1, nullptr, nullptr);
        int64_t affected = 0;
        for (size_t r = 0; r < count; ++r) {
            for (size_t i = 0; i < columnOf.size(); ++i) {
                ArrayBuffer& b = arrays_[columnOf[i]];
                // Every parameter is rebound to row r's slot and indicator in the buffers already
                // filled, so no value is copied again.
                Check(SQLBindParameter(h(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, b.ctype, b.sqltype,
                                       b.columnSize, 0, b.data.data() + r * static_cast<size_t>(b.width), b.width,
                                       &b.indicators[r]),
                      "SQLBindParameter");
            }
            SQLRETURN rc = [&] {
                TRunning running(*link_, h());
                return Traced(SQLExecute(h()), "SQLExecute");
            }();
            if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
                // The index counts from the first row of the range, as in ExecuteArray.
                failedAt = static_cast<int64_t>(r);
                DatabaseError error = Diagnostics(SQL_HANDLE_STMT, h(), "SQLExecute", secret_);
                SQLFreeStmt(h(), SQL_CLOSE);
                throw error;
            }
            SQLLEN n = 0;
            // Only positive counts are added; -1, meaning unknown, and SQL_NO_DATA add nothing.
            if (rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(h(), &n)) && n > 0) affected += n;
            SQLFreeStmt(h(), SQL_CLOSE);
        }
        rows_ = affected;
    }

    // Resets the description and row count of the previous run before reading the new ones.
    void AfterRun(SQLRETURN executeRc) {
        columns_.clear();
        binary_.clear();
        rows_ = 0;
        SQLSMALLINT n = 0;
        // Zero result columns means no result set, so the row count is read and the statement is
        // closed.
        Check(SQLNumResultCols(h(), &n), "SQLNumResultCols");
        if (n == 0) {
            SQLLEN count = 0;
            // After SQL_NO_DATA, such as an update matching no row, SQLRowCount is skipped and the
            // count stays 0.
            if (executeRc != SQL_NO_DATA) Check(SQLRowCount(h(), &count), "SQLRowCount");
            rows_ = count < 0 ? 0 : count;
            SQLFreeStmt(h(), SQL_CLOSE);
            return;
        }
        for (SQLSMALLINT i = 1; i <= n; ++i) {
            // The driver cuts a longer column name to 511 bytes.
            SQLCHAR name[512] = {0};
            SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            Check(SQLDescribeCol(h(), i, name, sizeof name, &nameLen, &type, &size, &digits, &nullable),
                  "SQLDescribeCol");
            // size is the column size from SQLDescribeCol. binary_ stays parallel to columns_, one
            // flag per column.
            columns_.push_back({reinterpret_cast<char*>(name), TypeFromSql(type, size, digits), static_cast<int64_t>(size)});
            binary_.push_back(IsBinarySql(type));
        }
        open_ = true;
    }

    // One field of the current row. Text is fetched as UTF-16 (SQL_C_WCHAR),
    // so that it arrives whole whatever the client's 8-bit code page is; a
    // driver that cannot convert to it is read as SQL_C_CHAR from then on.
    std::optional<std::string> GetData(SQLUSMALLINT col, bool binary) {
        // wideText_ belongs to this statement: once a probe fails, every later text read here uses
        // 8-bit text.
        if (!binary && wideText_) {
            std::string bytes;
            char buf[4096];
            for (bool first = true;; first = false) {
                SQLLEN ind = 0;
                SQLRETURN rc = first ? Traced(SQLGetData(h(), col, SQL_C_WCHAR, buf, sizeof buf, &ind), "SQLGetData(probe)")
                                     : SQLGetData(h(), col, SQL_C_WCHAR, buf, sizeof buf, &ind);
                // Only a failed first read switches modes, and this column is then read again as
                // SQL_C_CHAR. A failure on a later part throws through Check instead.
                if (first && !SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
                    wideText_ = false;  // the driver cannot: fall back to 8-bit text
                    return GetData(col, false);
                }
                if (!first) Check(rc, "SQLGetData");
                if (rc == SQL_NO_DATA) break;
                if (ind == SQL_NULL_DATA) return std::nullopt;
                // The driver keeps 2 bytes for the wide terminator, so a full part carries 4094
                // bytes. A 10000-byte value arrives as 4094, 4094 and then 1812 bytes, when ind
                // fits and the loop ends.
                const size_t room = sizeof buf - 2;  // the terminating wide zero
                if (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room) {
                    bytes.append(buf, room);
                    // A plain SQL_SUCCESS means nothing is left, even when the total is unknown.
                    if (rc == SQL_SUCCESS) break;
                    continue;
                }
                bytes.append(buf, static_cast<size_t>(ind));
                break;
            }
            // The collected UTF-16 bytes are converted to UTF-8.
            return Utf16ToUtf8(bytes, false);
        }
        std::string out;
        char buf[4096];
        SQLSMALLINT ctype = binary ? SQL_C_BINARY : SQL_C_CHAR;
        for (;;) {
            SQLLEN ind = 0;
            SQLRETURN rc = Check(SQLGetData(h(), col, ctype, buf, sizeof buf, &ind), "SQLGetData");
            if (rc == SQL_NO_DATA) break;
            if (ind == SQL_NULL_DATA) return std::nullopt;
            // Binary data has no terminator, so all 4096 bytes carry data, while text loses 1 byte
            // to the terminator. A 5000-byte text arrives as 4095 and then 905 bytes.
            size_t room = binary ? sizeof buf : sizeof buf - 1;
            if (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room) {
                out.append(buf, room);
                if (rc == SQL_SUCCESS) break;
                continue;
            }
            out.append(buf, static_cast<size_t>(ind));
            break;
        }
        return out;
    }

    void Bind(SQLUSMALLINT index, const TDBParam* p, ParamBuffer& b) {
        // A null param has type ftUnknown and so binds as a null VARCHAR.
        TFieldType t = p ? p->DataType() : ftUnknown;
        SQLSMALLINT ctype = SQL_C_CHAR, sqltype = SQL_VARCHAR;
        SQLULEN size = 1;
        SQLPOINTER ptr = nullptr;
        SQLLEN bufLen = 0;
        // Wide binding follows the declared field type, not the value.
        bool wide = t == ftWideString || t == ftWideMemo || t == ftFixedWideChar;
        if (!p || p->IsNull()) {
            b.indicator = SQL_NULL_DATA;
            if (IsBinaryLargeObjectType(t)) ctype = SQL_C_BINARY, sqltype = SQL_LONGVARBINARY;
            else if (t == ftInteger || t == ftSmallint || t == ftWord || t == ftAutoInc || t == ftLargeint || t == ftShortint)
                ctype = SQL_C_SBIGINT, sqltype = SQL_BIGINT;
            else if (t == ftFloat || t == ftCurrency || t == ftBCD) ctype = SQL_C_DOUBLE, sqltype = SQL_DOUBLE;
            else if (t == ftBoolean) ctype = SQL_C_SSHORT, sqltype = SQL_SMALLINT;
            else if (IsTextLargeObjectType(t)) sqltype = SQL_LONGVARCHAR;
            // A null still needs a valid pointer, and b.i serves for every type because the
            // SQL_NULL_DATA indicator tells the driver there is no value.
            ptr = &b.i;
        } else {
            const auto& v = p->GetValue();
            if (auto* text = std::get_if<std::string>(&v)) {
                if (wide) {
                    // The UTF-16 bytes become char16_t units. For example, "é", 2 bytes of UTF-8,
                    // becomes 1 unit, with indicator 2 and column size 1.
                    std::string bytes = Utf8ToUtf16(*text, false);
                    b.wide.assign(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
                    ctype = SQL_C_WCHAR;
                    sqltype = t == ftWideMemo ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
                    ptr = b.wide.data();
                    // The byte length serves as both buffer length and indicator, so no terminator
                    // is needed.
                    bufLen = b.indicator = static_cast<SQLLEN>(b.wide.size() * 2);
                    size = std::max<SQLULEN>(b.wide.size(), 1);
                } else {
                    b.bytes = *text;
                    sqltype = IsTextLargeObjectType(t) ? SQL_LONGVARCHAR : SQL_VARCHAR;
                    ptr = b.bytes.data();
                    bufLen = b.indicator = static_cast<SQLLEN>(b.bytes.size());
                    size = std::max<SQLULEN>(b.bytes.size(), 1);
                }
            } else if (auto* i = std::get_if<int64_t>(&v)) {
                b.i = *i;
                // 19, 15 and 5 are the ODBC column sizes of BIGINT, DOUBLE and SMALLINT.
                ctype = SQL_C_SBIGINT, sqltype = SQL_BIGINT, ptr = &b.i, size = 19;
            } else if (auto* d = std::get_if<double>(&v)) {
                b.d = *d;
                ctype = SQL_C_DOUBLE, sqltype = SQL_DOUBLE, ptr = &b.d, size = 15;
            } else if (auto* bo = std::get_if<bool>(&v)) {
                b.s = *bo ? 1 : 0;
                ctype = SQL_C_SSHORT, sqltype = SQL_SMALLINT, ptr = &b.s, size = 5;
            } else if (auto* bytes = std::get_if<TDBParam::Bytes>(&v)) {
                b.bytes = bytes->data;
                ctype = SQL_C_BINARY, sqltype = SQL_LONGVARBINARY, ptr = b.bytes.data();
                bufLen = b.indicator = static_cast<SQLLEN>(b.bytes.size());
                size = std::max<SQLULEN>(b.bytes.size(), 1);
            }
        }
        Check(SQLBindParameter(h(), index, SQL_PARAM_INPUT, ctype, sqltype, size, 0, ptr, bufLen, &b.indicator),
              "SQLBindParameter");
    }

    std::shared_ptr<Link> link_;  // declared first: freed after the statement handle
    Handle stmt_;
    std::string secret_;
    bool prepared_ = false;
    bool open_ = false;
    // Stays true until a UTF-16 probe fails on this statement.
    bool wideText_ = true;
    std::vector<ParamBuffer> buffers_;
    std::vector<ArrayBuffer> arrays_;
    std::vector<SQLUSMALLINT> status_;
    std::vector<TColumnInfo> columns_;
    std::vector<bool> binary_;
    int64_t rows_ = 0;
};

// Every statement it makes shares its Link, so the handles are freed only after the session and
// all of its statements are gone.
class OdbcSession : public TSession {
public:
    OdbcSession(std::shared_ptr<Link> link, std::string secret) : link_(std::move(link)), secret_(std::move(secret)) {}

    std::unique_ptr<TStatement> Prepare(const std::string& sql) override {
        auto stmt = NewStatement();
        stmt->PrepareText(sql);
        return stmt;
    }

    // SQLCancel on the statement running now (from another thread): the
    // driver ends it with an error as soon as it can.
    void Interrupt() noexcept override {
        // Under the lock, the check and SQLCancel cannot interleave with TRunning clearing the
        // mark, so only a statement inside a driver call is cancelled.
        std::lock_guard lock(link_->runningLock);
        if (link_->running != SQL_NULL_HSTMT) SQLCancel(link_->running);
    }

    // Returns an empty string when the driver does not tell; a longer name is cut to 255 bytes.
    std::string DriverName() override {
        SQLCHAR buf[256] = {0};
        SQLSMALLINT len = 0;
        if (!SQL_SUCCEEDED(Traced(SQLGetInfo(link_->dbc.get(), SQL_DRIVER_NAME, buf, sizeof buf, &len),
                                  "SQLGetInfo(DRIVER_NAME)")))
            return {};
        return reinterpret_cast<char*>(buf);
    }

    // A transaction starts by turning autocommit off; End turns it on again.
    void Begin() override {
        Check(SQLSetConnectAttr(link_->dbc.get(), SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, SQL_IS_UINTEGER),
              "SQLSetConnectAttr");
    }
    void Commit() override { End(SQL_COMMIT); }
    void Rollback() override { End(SQL_ROLLBACK); }

    std::vector<std::string> Schemas() override {
        auto stmt = NewStatement();
        // An empty catalogue and table name with SQL_ALL_SCHEMAS asks SQLTables for the list of
        // schemas only. Column index 1 is TABLE_SCHEM; a null or empty one is skipped.
        stmt->RunCatalog([](SQLHSTMT s) { return SQLTables(s, (SQLCHAR*)"", 0, (SQLCHAR*)SQL_ALL_SCHEMAS, SQL_NTS, (SQLCHAR*)"", 0, (SQLCHAR*)"", 0); },
                         "SQLTables");
        std::vector<std::string> out;
        TRow row;
        while (stmt->Fetch(row))
            if (row.size() > 1 && row[1] && !row[1]->empty()) out.push_back(*row[1]);
        return out;
    }

    std::vector<std::string> Tables(const std::string& schema, const std::string& tableType) override {
        // An empty schema is passed as a null pointer, so any schema matches.
        std::string sch = Pattern(schema);
        std::string type = tableType;
        auto stmt = NewStatement();
        stmt->RunCatalog(
            [&](SQLHSTMT s) {
                // "%" asks for every table. The table type goes to the driver as its filter and is
                // checked again below.
                return SQLTables(s, nullptr, 0, Arg(sch), Len(sch), (SQLCHAR*)"%", SQL_NTS, (SQLCHAR*)type.c_str(), SQL_NTS);
            },
            "SQLTables");
        std::vector<std::string> out;
        TRow row;
        while (stmt->Fetch(row))
            if (row.size() > 3 && SchemaMatches(row[1], schema) && SameText(row[3].value_or(""), tableType))
                out.push_back(row[2].value_or(""));
        return out;
    }

    // Reads the SQLColumns result: index 3 is COLUMN_NAME, 5 TYPE_NAME, 6 COLUMN_SIZE, 8
    // DECIMAL_DIGITS, 10 NULLABLE and 12 COLUMN_DEF.
    std::vector<TColumnMeta> Columns(const std::string& schema, const std::string& table) override {
        std::string sch = Pattern(schema), tab = Pattern(table);
        auto stmt = NewStatement();
        stmt->RunCatalog(
            [&](SQLHSTMT s) { return SQLColumns(s, nullptr, 0, Arg(sch), Len(sch), Arg(tab), Len(tab), (SQLCHAR*)"%", SQL_NTS); },
            "SQLColumns");
        std::vector<TColumnMeta> out;
        TRow row;
        while (stmt->Fetch(row)) {
            // The table name is compared exactly, case included, so rows from other tables that
            // match the pattern are skipped.
            if (row.size() < 13 || !SchemaMatches(row[1], schema) || row[2].value_or("") != table) continue;
            TColumnMeta c;
            c.Name = row[3].value_or("");
            c.TypeName = row[5].value_or("");
            c.Length = c.Precision = Number(row[6]);
            c.Scale = Number(row[8]);
            if (c.TypeName.find('(') != std::string::npos) {
                // Some drivers give the declared text ("decimal(10,2)"): its figures win.
                std::string name;
                int64_t a = 0, b = 0;
                int count = 0;
                ParseDeclaredType(c.TypeName, name, a, b, count);
                c.TypeName = name;
                // count says how many figures were found: one replaces length and precision, a
                // second also the scale.
                if (count >= 1) c.Length = c.Precision = a;
                if (count >= 2) c.Scale = b;
            }
            // Only SQL_NO_NULLS, or a value that is missing or not a number (both read 0), makes a
            // column not nullable; SQL_NULLABLE_UNKNOWN counts as nullable.
            c.Nullable = Number(row[10]) != SQL_NO_NULLS;
            // A null COLUMN_DEF means there is no default; any text, even "NULL", counts as one.
            c.HasDefault = row[12].has_value();
            c.Default = row[12].value_or("");
            out.push_back(std::move(c));
        }
        // An empty result is taken as a missing table.
        if (out.empty()) throw DatabaseError("no such table: " + table);
        return out;
    }

    // Reads the SQLStatistics result: index 3 is NON_UNIQUE, 5 INDEX_NAME, 6 TYPE and 8
    // COLUMN_NAME.
    std::vector<TIndexMeta> Indexes(const std::string& schema, const std::string& table) override {
        std::string sch = schema, tab = table;
        auto stmt = NewStatement();
        stmt->RunCatalog(
            [&](SQLHSTMT s) {
                return SQLStatistics(s, nullptr, 0, Arg(sch), Len(sch), (SQLCHAR*)tab.c_str(), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
            },
            "SQLStatistics");
        std::vector<TIndexMeta> out;
        TRow row;
        while (stmt->Fetch(row)) {
            // Rows of table statistics and rows without an index name are skipped.
            if (row.size() < 9 || Number(row[6]) == SQL_TABLE_STAT || !row[5]) continue;
            std::string name = *row[5];
            TIndexMeta* idx = nullptr;
            // The index is found by a linear search. Columns are appended in result order, which
            // ODBC sorts by ordinal position within each index.
            for (auto& i : out)
                if (i.Name == name) idx = &i;
            if (!idx) {
                // NON_UNIQUE 0 means unique; a null or non-numeric value also reads 0 and so
                // counts as unique.
                out.push_back({name, Number(row[3]) == 0, {}});
                idx = &out.back();
            }
            idx->Columns.push_back(row[8].value_or(""));
        }
        return out;
    }

    std::vector<std::string> PrimaryKey(const std::string& schema, const std::string& table) override {
        std::string sch = schema, tab = table;
        auto stmt = NewStatement();
        stmt->RunCatalog(
            [&](SQLHSTMT s) { return SQLPrimaryKeys(s, nullptr, 0, Arg(sch), Len(sch), (SQLCHAR*)tab.c_str(), SQL_NTS); },
            "SQLPrimaryKeys");
        std::vector<std::pair<int64_t, std::string>> keys;
        TRow row;
        while (stmt->Fetch(row))
            if (row.size() > 4) keys.emplace_back(Number(row[4]), row[3].value_or(""));
        // Sorting by KEY_SEQ (index 4) puts the columns in key order. For example, (2, "b") and
        // (1, "a") give a, b.
        std::sort(keys.begin(), keys.end());
        std::vector<std::string> out;
        for (auto& k : keys) out.push_back(k.second);
        return out;
    }

private:
    // Session errors carry the connection handle's diagnostics.
    SQLRETURN Check(SQLRETURN rc, const char* what) { return Call(rc, what, SQL_HANDLE_DBC, link_->dbc.get(), secret_); }

    std::unique_ptr<OdbcStatement> NewStatement() {
        SQLHANDLE raw = SQL_NULL_HANDLE;
        // An allocation failure throws with the connection's diagnostics. Otherwise the raw handle
        // is wrapped at once, so it is freed with the statement.
        Check(SQLAllocHandle(SQL_HANDLE_STMT, link_->dbc.get(), &raw), "SQLAllocHandle");
        return std::make_unique<OdbcStatement>(link_, Handle(SQL_HANDLE_STMT, raw), secret_);
    }

    void End(SQLSMALLINT completion) {
        SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, link_->dbc.get(), completion);
        // Autocommit comes back whatever the outcome, then the outcome is reported.
        SQLSetConnectAttr(link_->dbc.get(), SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_ON, SQL_IS_UINTEGER);
        Check(rc, "SQLEndTran");
    }

    // A search pattern matching exactly the name (its "_" and "%" escaped);
    // empty for an empty name, which the callers pass as no restriction.
    std::string Pattern(const std::string& name) {
        if (name.empty()) return {};
        std::string esc = Escape();
        // With no escape character, the name is used unchanged, so its "_" and "%" still act as
        // wildcards.
        if (esc.empty()) return name;
        std::string out;
        for (char c : name) {
            // For example, with the escape "\", "my_tab" becomes "my\_tab".
            if (c == '_' || c == '%' || esc.find(c) == 0) out += esc;
            out += c;
        }
        return out;
    }
    // An empty string becomes a null pointer with length 0, which the catalogue functions take as
    // no restriction.
    static SQLCHAR* Arg(const std::string& s) { return s.empty() ? nullptr : (SQLCHAR*)s.c_str(); }
    static SQLSMALLINT Len(const std::string& s) { return s.empty() ? 0 : SQL_NTS; }
    static bool SchemaMatches(const std::optional<std::string>& got, const std::string& wanted) {
        return wanted.empty() || got.value_or("") == wanted;
    }
    // Null, non-numeric or blank text reads as 0; surrounding spaces are trimmed first.
    static int64_t Number(const std::optional<std::string>& v) {
        long long n = 0;
        return v && TryStrToInt64(Trim(*v), n) ? n : 0;
    }

    // The driver is asked only once per session, and the answer is cached; after a failed
    // SQLGetInfo the escape stays empty.
    std::string Escape() {
        if (!escapeRead_) {
            escapeRead_ = true;
            SQLCHAR buf[8] = {0};
            SQLSMALLINT len = 0;
            if (SQL_SUCCEEDED(SQLGetInfo(link_->dbc.get(), SQL_SEARCH_PATTERN_ESCAPE, buf, sizeof buf, &len)))
                escape_ = reinterpret_cast<char*>(buf);
        }
        return escape_;
    }

    std::shared_ptr<Link> link_;
    std::string secret_;
    bool escapeRead_ = false;
    std::string escape_;
};

}  // namespace

// The environment is allocated and set to ODBC 3, then the connection is allocated and connected,
// and both handles are finally moved into a Link shared by the session.
std::unique_ptr<TSession> OpenOdbcSession(const std::string& connectionText, const std::string& secret) {
    SQLHANDLE rawEnv = SQL_NULL_HANDLE;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &rawEnv);
    // There is no handle yet whose diagnostics could be read.
    if (!SQL_SUCCEEDED(rc)) throw DatabaseError("The ODBC driver manager could not allocate an environment.");
    Handle env(SQL_HANDLE_ENV, rawEnv);
    // The ODBC version must be set on the environment before a connection handle is allocated from
    // it.
    Call(SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0), "SQLSetEnvAttr",
         SQL_HANDLE_ENV, env.get());
    SQLHANDLE rawDbc = SQL_NULL_HANDLE;
    Call(SQLAllocHandle(SQL_HANDLE_DBC, env.get(), &rawDbc), "SQLAllocHandle", SQL_HANDLE_ENV, env.get());
    // Not yet connected: freed without a disconnect when the connect fails.
    struct Unconnected {
        SQLHANDLE h;
        ~Unconnected() {
            if (h) SQLFreeHandle(SQL_HANDLE_DBC, h);
        }
    } guard{rawDbc};
    SQLCHAR out[1024];
    SQLSMALLINT outLen = 0;
    // SQL_DRIVER_NOPROMPT makes the connect fail rather than ask for missing details.
    Call(SQLDriverConnect(rawDbc, nullptr, (SQLCHAR*)connectionText.c_str(), SQL_NTS, out, sizeof out, &outLen,
                          SQL_DRIVER_NOPROMPT),
         "SQLDriverConnect", SQL_HANDLE_DBC, rawDbc, secret);
    // After a successful connect, the guard is disarmed and a Handle takes over, so freeing the
    // connection now includes a disconnect.
    guard.h = SQL_NULL_HANDLE;
    auto link = std::make_shared<Link>();
    link->env = std::move(env);
    link->dbc = Handle(SQL_HANDLE_DBC, rawDbc);
    return std::make_unique<OdbcSession>(std::move(link), secret);
}

// Uses an environment of its own. Any failure returns the list gathered so far, which is empty
// when the environment cannot be allocated.
std::vector<std::pair<std::string, std::string>> OdbcRegisteredDrivers() {
    std::vector<std::pair<std::string, std::string>> drivers;
    SQLHANDLE rawEnv = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &rawEnv))) return drivers;
    Handle env(SQL_HANDLE_ENV, rawEnv);
    SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLCHAR name[512];
    SQLCHAR attributes[4096];
    SQLSMALLINT nameLen = 0, attributesLen = 0;
    // The first call fetches the first driver, and later calls fetch the next; the loop ends at
    // SQL_NO_DATA.
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDrivers(env.get(), direction, name, sizeof name, &nameLen, attributes, sizeof attributes,
                                    &attributesLen))) {
        direction = SQL_FETCH_NEXT;
        std::string library;
        // Attributes are "key=value" texts, each ended by a NUL, the list by a second one.
        for (const char* a = reinterpret_cast<const char*>(attributes); *a; a += std::strlen(a) + 1) {
            std::string attribute(a);
            size_t eq = attribute.find('=');
            if (eq != std::string::npos && LowerCase(attribute.substr(0, eq)) == "driver")
                library = attribute.substr(eq + 1);
        }
        drivers.emplace_back(reinterpret_cast<const char*>(name), library);
    }
    return drivers;
}

}  // namespace lw::dbi
