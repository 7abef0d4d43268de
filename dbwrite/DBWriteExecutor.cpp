/*
 * Implements the one-by-one write path and the binding helpers that every executor shares.
 * SetQuery picks the database helper and the NUL rule from the provider. Prepare then prepares the
 * row statement, opens the transaction and caches each column's parameter, type and null-if flag.
 * For each row, SetValue or SetNull bind values through BindFieldValue, and ExecuteRow runs the
 * statement, inside a savepoint when asked, committing and reopening the transaction every
 * commitCount_ rows. Failures are raised through ThrowWithStatement; one that stops the run first
 * goes through Abandon. Finish unprepares the statement and commits the rest.
 */
#include "dbwrite/DBWriteExecutor.h"

#include <charconv>

#include "base/Error.h"
#include "base/Log.h"
#include "base/RttiUtil.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/DBParam.h"
#include "db/DBQuery.h"
#include "dbwrite/SqlCreator.h"
#include "values/BooleanText.h"
#include "values/NullText.h"
#include "values/NumberFormatParser.h"

namespace lw {

namespace {

// One fixed savepoint name is enough, because ExecuteRow releases or rolls back each savepoint
// before the next row sets its own.
constexpr const char* kSavepoint = "SAVEPOINT lw_row";
constexpr const char* kReleaseSavepoint = "RELEASE SAVEPOINT lw_row";
constexpr const char* kRollbackSavepoint = "ROLLBACK TO SAVEPOINT lw_row";

bool IsIntegerType(TFieldType t) { return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc; }
// ftLargeint counts as a float type so that it takes the number path; BindFieldValue then binds
// whole values of it as 64-bit integers and fractional values as doubles.
bool IsFloatType(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftLargeint; }

// True only when the whole text is one base-10 int64 with nothing left over: "12.5", "" or
// "9223372036854775808" (out of range) give false, so a large-int field falls back to the float
// path.
bool IsWholeNumber(const std::string& n) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
    return !n.empty() && ec == std::errc() && end == n.data() + n.size();
}

// Same parse as IsWholeNumber, but it raises ConversionError naming the text for "", "1x" or a
// value past the int64 range.
int64_t ToInteger(const std::string& n) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
    if (n.empty() || ec != std::errc() || end != n.data() + n.size())
        throw ConversionError("'" + n + "' is not a valid integer value");
    return v;
}

// The number text of the "DB" form, written with the decimal separator sep.
double ToFloat(const std::string& n, const std::string& sep) {
    std::string text = n;
    // Example: with sep "," the text "3,75" becomes "3.75"; an empty sep or "." leaves the text
    // unchanged.
    if (!sep.empty() && sep != ".") text = ReplaceAll(text, sep, ".");
    // std::from_chars accepts no leading '+', so "+2.5" is cut to "2.5" before parsing.
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw ConversionError("'" + n + "' is not a valid floating point value");
    return v;
}

}  // namespace

// A DatabaseError keeps its codes and only gets the statement prefixed to its message; any other
// exception becomes a new DatabaseError carrying just its message text. The StopsRun flag is set
// when the caller forces it or when the original failure already stops the run.
void ThrowWithStatement(const std::string& sql, const std::exception& e, bool stopsRun) {
    DatabaseError out("");
    if (auto* db = dynamic_cast<const DatabaseError*>(&e))
        out = db->Prefixed(sql + "\r\n");
    else
        out = DatabaseError(sql + "\r\n" + e.what());
    if (stopsRun || lw::StopsRun(e)) out.StopsRun = true;
    throw out;
}

TDBWriteExecutor::~TDBWriteExecutor() = default;

void TDBWriteExecutor::ReportCommitted(int64_t rows) {
    // Inside a unit of work nothing is committed before the unit is.
    if (query_ && query_->Connection() && query_->Connection()->InUnit()) return;
    const auto now = std::chrono::steady_clock::now();
    // lastReport_ starts at the default time point, so the first call always logs; later calls
    // that come less than a second after the last log are dropped, so frequent commits do not
    // flood the commits logger.
    if (lastReport_ != std::chrono::steady_clock::time_point{} && now - lastReport_ < std::chrono::seconds(1)) return;
    lastReport_ = now;
    TLog::GetLogger(kCommitsLogger).Info("Committed " + std::to_string(rows) + " rows to " + creator_->GetTableName() + ".");
}

TOneByOneExecutor::TOneByOneExecutor() = default;
TOneByOneExecutor::~TOneByOneExecutor() = default;

void TOneByOneExecutor::SetQuery(TDBQuery* query) {
    TDBWriteExecutor::SetQuery(query);
    // The lower-cased name decides whether NUL is refused, while the helper is created from the
    // name as the connection gives it.
    providerName_ = LowerCase(query->Connection()->ProviderName());
    refusesNul_ = providerName_ == "postgresql";
    helper_ = TDBObjectFactory::CreateDBHelper(query->Connection()->ProviderName());
}

void TOneByOneExecutor::Prepare() {
    TDBConnection& connection = *query_->Connection();
    dateLog_.clear();
    // A commit count below 1 becomes 1, which commits after every row and keeps the modulo in
    // ExecuteRow from ever dividing by zero.
    commitCount_ = helper_->GetCommitCount();
    if (commitCount_ < 1) commitCount_ = 1;
    unicode_ = connection.OptionBool("UseUnicode", false);
    useTransaction_ = helper_->UseTransaction();
    // A transaction still open on the connection is rolled back, so this run's rows start in a
    // transaction of their own.
    if (useTransaction_ && connection.InTransaction()) connection.Rollback();
    if (query_->Prepared()) query_->Unprepare();
    prepared_ = false;

    query_->SetSQL(creator_->GetWriteSql());
    try {
        // A statement with large-object fields is left unprepared here; prepared_ stays false for
        // it, so Finish and Abandon skip Unprepare.
        if (!creator_->HasLargeObjectFields()) {
            query_->Prepare();
            prepared_ = true;
        }
        if (useTransaction_) transaction_ = std::make_unique<TDBTransaction>(connection);
        params_.clear();
        types_.clear();
        hasNullIf_.clear();
        const TTableStruct* table = creator_->TableStruct();
        // Parameters, types and null-if flags are cached by column index in the order of
        // fieldNames_, so binding a row needs no lookup by name.
        for (int i = 0; i < static_cast<int>(fieldNames_.size()); ++i) {
            params_.push_back(&query_->ParamByName(creator_->GetParamName(i)));
            types_.push_back(creator_->GetFieldType(i));
            hasNullIf_.push_back(table && table->NullIfs.IndexOfName(fieldNames_[i]) >= 0);
        }
        if (rowSavepoint_) {
            savepointQuery_ = std::make_unique<TDBQuery>(&connection);
        }
    } catch (const std::exception& e) {
        // Dropping the transaction before rethrowing rolls it back, so a failed Prepare leaves
        // nothing open.
        transaction_.reset();  // rolls back
        ThrowWithStatement(query_->SQL(), e);
    }
    // The counters are reset only after the setup has succeeded, and active_ is set last, so a
    // failed Prepare leaves the executor inactive.
    writtenRows_ = 0;
    committedRows_ = 0;
    countMatches_ = creator_->TableStruct() && LowerCase(creator_->TableStruct()->LoadType) == "update";
    updatedRows_ = notMatchedRows_ = 0;
    active_ = true;
}

void TOneByOneExecutor::Commit() {
    try {
        if (transaction_) transaction_->Commit();
        transaction_.reset();
    } catch (const std::exception& e) {
        // The rows since the last commit are lost: nothing after them may be
        // written (it would go in outside a transaction, uncounted).
        Abandon();
        ThrowWithStatement("COMMIT", e, true);
    }
    // committedRows_ catches up with writtenRows_ only once the commit has succeeded.
    committedRows_ = writtenRows_;
}

// Every step is guarded so that Abandon can run from a catch block without throwing. Without a
// transaction each written row is already in the table, so all of them count as committed.
void TOneByOneExecutor::Abandon() noexcept {
    active_ = false;
    TDBConnection& connection = *query_->Connection();
    try {
        if (prepared_) query_->Unprepare();
    } catch (...) {
    }
    prepared_ = false;
    transaction_.reset();  // rolls back what is still open
    if (connection.InTransaction()) {
        // A commit that failed leaves the connection's transaction open.
        try {
            connection.Rollback();
        } catch (...) {
            // Rolled back by the database already.
        }
    }
    if (!useTransaction_) committedRows_ = writtenRows_;
}

void TOneByOneExecutor::RunSavepointSql(const std::string& sql) {
    savepointQuery_->SetSQL(sql);
    savepointQuery_->Execute();
}

void TOneByOneExecutor::Finish() {
    active_ = false;
    dateLog_.clear();
    if (prepared_) {
        query_->Unprepare();
        prepared_ = false;
    }
    // Without an active transaction (useTransaction_ off) every written row is already durable and
    // counts as committed.
    if (transaction_ && transaction_->Active())
        Commit();
    else
        committedRows_ = writtenRows_;
}

void TOneByOneExecutor::ExecuteRow(int64_t row) {
    currentRow_ = row;
    // Row savepoints are used only inside a transaction; without one each statement already stands
    // alone.
    const bool savepoint = rowSavepoint_ && useTransaction_;
    try {
        if (savepoint) RunSavepointSql(kSavepoint);
        query_->Execute();
        if (savepoint) RunSavepointSql(kReleaseSavepoint);
    } catch (const std::exception& e) {
        if (savepoint) {
            try {
                // Rolling back to the savepoint undoes only the failed row, and the release that
                // follows removes the savepoint so that the next row can set it again.
                RunSavepointSql(kRollbackSavepoint);
                RunSavepointSql(kReleaseSavepoint);
            } catch (...) {
                // The row's own error is the one to report.
            }
        }
        // Date values are logged only when one of the first rows fails (row number 20 or less),
        // which shows a date format problem without logging every failed row.
        if (row <= 20 && !dateLog_.empty()) {
            TLog::Global().Error("In TUniDBWriter.Write, All Date: " + dateLog_);
            dateLog_.clear();
        }
        dateLog_.clear();
        // Only a failure that stops the run rolls back the uncommitted rows; after any other
        // failure the transaction stays open, and later rows still go into it.
        if (lw::StopsRun(e)) Abandon();
        ThrowWithStatement(query_->SQL(), e);
    }
    dateLog_.clear();
    ++writtenRows_;
    CountMatch(query_->RowsAffected());
    if (!useTransaction_) committedRows_ = writtenRows_;
    // Example: with commitCount_ 1000 the commit follows row numbers 999, 1999 and so on, the
    // numbers being the caller's 0-based row counter.
    if (useTransaction_ && (row + 1) % commitCount_ == 0) CommitAndBegin();
}

void TOneByOneExecutor::CommitAndBegin() {
    Commit();
    ReportCommitted(committedRows_);
    try {
        // If the next transaction cannot begin, the rows would otherwise go in uncounted outside a
        // transaction, so the run is abandoned and stopped.
        transaction_ = std::make_unique<TDBTransaction>(*query_->Connection());
    } catch (const std::exception& e) {
        Abandon();
        ThrowWithStatement("BEGIN", e, true);
    }
}

void TOneByOneExecutor::SetValue(int64_t /*row*/, int column, const std::string& text) {
    try {
        Bind(column, text);
    } catch (const std::exception& e) {
        // The conversion message gets the column's field name; at() throws std::out_of_range for a
        // column past the field names.
        throw ConversionError("TOneByOneExecutor.SetValue " + fieldNames_.at(column) + "\r\n" + e.what());
    }
}

void TOneByOneExecutor::SetNull(int column) {
    TDBParam& p = *params_.at(column);
    const TFieldType t = types_.at(column);
    p.Clear();
    p.SetNull(t);
    // Large-object parameters are marked as input after being set to null, matching what
    // BindFieldValue does for them.
    if (IsTextLargeObjectType(t) || IsBinaryLargeObjectType(t)) p.SetDirection(TParamDirection::Input);
}

void TOneByOneExecutor::Bind(int column, const std::string& text) {
    if (refusesNul_) RefuseNulInText(types_.at(column), text);
    BindFieldValue(*creator_, column, types_.at(column), text, unicode_, *params_.at(column), &dateLog_,
                   hasNullIf_[column] != 0);
}

// Binary large objects and ftBytes may hold zero bytes. For every other type the first NUL is
// reported by its 1-based position: "ab\0c" gives byte 3.
void RefuseNulInText(TFieldType t, const std::string& text) {
    if (IsBinaryLargeObjectType(t) || t == ftBytes) return;
    const size_t at = text.find('\0');
    if (at == std::string::npos) return;
    throw ConversionError("The value holds the character U+0000 (NUL) at byte " + std::to_string(at + 1) +
                          ", which PostgreSQL cannot store in a text: the row is not written.");
}

void BindFieldValue(TSqlCreator& creator, int column, TFieldType t, const std::string& text, bool unicode, TDBParam& p,
                    std::string* dateLog, bool mayHaveNullIf) {
    const std::string& name = creator.FieldName(column);
    const bool largeObject = IsTextLargeObjectType(t) || IsBinaryLargeObjectType(t);
    // The checks run in a fixed order: null texts and the null-if value first, then large objects,
    // numbers, booleans and dates, and every other type is bound as a string.
    if (IsNullText(text) || (mayHaveNullIf && creator.IsNullIfValue(name, text))) {
        p.SetNull(t);
        if (largeObject) p.SetDirection(TParamDirection::Input);
        return;
    }
    if (largeObject) {
        // ftVarBytes is bound as a plain string. A text large object is bound as a wide memo only
        // when Unicode is on and the type is ftOraClob.
        if (t == ftVarBytes)
            p.SetAsString(text);
        else if (IsTextLargeObjectType(t))
            p.SetAsMemo(text, unicode && t == ftOraClob ? ftWideMemo : t);
        else
            p.SetAsBlob(text, t);
        p.SetDirection(TParamDirection::Input);
        return;
    }
    if (IsIntegerType(t) || IsFloatType(t)) {
        // Number texts are trimmed and tested against the null number texts before parsing, so
        // padding around a number does not break it.
        std::string v = Trim(text);
        if (IsNullNumberText(v)) {
            p.SetNull(t);
            return;
        }
        // ParseNumber gives the "DB" form, whose decimal separator is the creator's
        // NumberDecimalSeparator; ToFloat turns that separator back into a point.
        std::string n = creator.ParseNumber(column, TNumberFormatParser::Unwrapped(v), "DB");
        // Integer fields must get a whole number: "2.5" raises ConversionError in ToInteger rather
        // than being rounded.
        if (IsIntegerType(t)) {
            // Every digit is checked; a 64-bit value binds whole.
            p.SetAsLargeInt(ToInteger(n));
        } else if (t == ftLargeint && IsWholeNumber(n)) {
            // A 64-bit integer keeps every digit; as a double it would not.
            p.SetAsLargeInt(ToInteger(n));
        } else {
            p.SetAsFloat(ToFloat(n, creator.NumberDecimalSeparator()));
        }
        return;
    }
    if (t == ftBoolean) {
        if (IsNullBooleanText(text))
            p.SetNull(t);
        else
            p.SetAsBoolean(BooleanFromText(text));
        return;
    }
    // Dates are trimmed, appended to dateLog when it is given, and bound as the text that
    // ToDBDateText returns for the field.
    if (IsDateTimeType(t)) {
        std::string v = Trim(text);
        if (dateLog) dateLog->append(name).append("=>\"").append(v).append("\"    ");
        if (TSqlCreator::IsNullDateText(v))
            p.SetNull(t);
        else
            p.SetAsString(creator.ToDBDateText(name, v));
        return;
    }
    // With Unicode on, the text is bound as a wide string with its direction set to input;
    // otherwise it is assigned as a narrow string.
    if (unicode) {
        p.SetDirection(TParamDirection::Input);
        p.SetAsWideString(text);
    } else {
        p.AssignString(text);
    }
}

}  // namespace lw
