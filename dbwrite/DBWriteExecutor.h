// Write executors: how a database writer puts its rows into the table.
// TOneByOneExecutor ("one_by_one") runs the prepared row statement once per
// row with typed parameters, inside a transaction committed every
// GetCommitCount() written rows and at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/DataWriter.h"
#include "engine/FieldType.h"

namespace lw {

class TDBHelper;
class TDBTransaction;
class TDBParam;
class TDBQuery;
class TSqlCreator;

class TDBWriteExecutor {
public:
    virtual ~TDBWriteExecutor();

    void Setup(TSqlCreator* creator, const std::vector<std::string>& fieldNames) {
        creator_ = creator;
        fieldNames_ = fieldNames;
    }
    // Virtual operations in slot order.
    virtual void Prepare() = 0;
    virtual void Finish() = 0;
    virtual void ExecuteRow(int64_t row) = 0;
    virtual void SetValue(int64_t row, int column, const std::string& text) = 0;
    // No value: by default the null text, which every executor binds as NULL.
    virtual void SetNull(int column) { SetValue(currentRow_, column, "(null)"); }
    virtual void SetQuery(TDBQuery* query) { query_ = query; }

    // Rows the database refused after ExecuteRow returned (a batching
    // executor finds them when it sends a batch); taken once.
    virtual std::vector<TRejectedRow> TakeRejectedRows() { return {}; }
    // The destination can take no more rows (see TDataWriter::Broken).
    virtual bool Broken() const { return false; }
    // How many more rows the run may lose before it stops (see
    // TDataWriter::SetErrorAllowance); -1: no limit.
    virtual void SetErrorAllowance(int64_t /*rows*/) {}
    // Sends the rows held for a batch now.
    virtual void Flush() {}
    // Rows written and committed (for good) since Prepare.
    virtual int64_t CommittedRows() const { return committedRows_; }
    // For "Update": the written rows whose key matched a row of the table
    // (it was updated) and those whose key matched none, since Prepare.
    int64_t UpdatedRows() const { return updatedRows_; }
    int64_t NotMatchedRows() const { return notMatchedRows_; }

    int CommitCount() const { return commitCount_; }
    // Prepared and not yet finished.
    bool Active() const { return active_; }

protected:
    // Logs "Committed N rows to TABLE." after the first commit and then at
    // most once a second: what a run that is killed had made durable.
    void ReportCommitted(int64_t rows);

    TDBQuery* query_ = nullptr;
    int commitCount_ = 1000;
    std::vector<std::string> fieldNames_;
    TSqlCreator* creator_ = nullptr;
    int64_t currentRow_ = 0;
    bool active_ = false;
    int64_t writtenRows_ = 0;
    int64_t committedRows_ = 0;
    bool countMatches_ = false;  // "Update": UpdatedRows and NotMatchedRows are counted
    int64_t updatedRows_ = 0;
    int64_t notMatchedRows_ = 0;
    // Counts one written row of an "Update" by the rows its statement changed.
    void CountMatch(int64_t affected) {
        if (!countMatches_) return;
        if (affected > 0)
            ++updatedRows_;
        else
            ++notMatchedRows_;
    }
    std::chrono::steady_clock::time_point lastReport_{};
};

class TOneByOneExecutor : public TDBWriteExecutor {
public:
    TOneByOneExecutor();
    ~TOneByOneExecutor() override;

    // With the switch on, each row runs inside a savepoint that is rolled
    // back alone when the database rejects the row, for databases that would
    // otherwise abort the whole transaction.
    void SetRowSavepoint(bool on) { rowSavepoint_ = on; }

    void SetQuery(TDBQuery* query) override;
    void Prepare() override;
    void Finish() override;
    void ExecuteRow(int64_t row) override;
    void SetValue(int64_t row, int column, const std::string& text) override;
    void SetNull(int column) override;

    const std::string& DateValueLog() const { return dateLog_; }
    bool UseUnicode() const { return unicode_; }

protected:
    void Bind(int column, const std::string& text);
    void RunSavepointSql(const std::string& sql);
    void Commit();
    // Commits, logs the commit and opens the next transaction.
    void CommitAndBegin();
    // After a failure that stops the run: undoes the uncommitted rows (the
    // database may already have), so the table holds the committed rows.
    void Abandon() noexcept;

    std::unique_ptr<TDBHelper> helper_;
    std::string providerName_;
    bool refusesNul_ = false;  // the database cannot store U+0000 in a text (PostgreSQL)
    bool unicode_ = false;
    bool useTransaction_ = true;
    bool prepared_ = false;
    bool rowSavepoint_ = false;
    std::vector<TDBParam*> params_;
    std::vector<TFieldType> types_;
    std::vector<char> hasNullIf_;  // per column: a NULLIF text is set (looked up once, not per row)
    std::string dateLog_;
    std::unique_ptr<TDBQuery> savepointQuery_;
    // The open transaction; rolled back unless committed.
    std::unique_ptr<TDBTransaction> transaction_;
};

// Raises the failure of a statement as a DatabaseError with the statement's
// text first; the database's codes and whether the failure stops the run
// stay with it (stopsRun forces the latter).
[[noreturn]] void ThrowWithStatement(const std::string& sql, const std::exception& e, bool stopsRun = false);

// Sets p from a source text by the field's type, as every executor binds
// it: the null texts and the field's null-if value, numbers through the
// creator's number parser, booleans, dates rewritten by the structure's date
// parser (each date value appended to dateLog when given). mayHaveNullIf
// false skips the null-if lookup for a column known to have none.
// Raises ConversionError when text, a value of a field of type t, holds the
// character U+0000 and t is not binary: PostgreSQL's text types cannot hold
// it, and every route to it (COPY, statements, its ODBC driver) would cut the
// value there instead of refusing it.
void RefuseNulInText(TFieldType t, const std::string& text);

void BindFieldValue(TSqlCreator& creator, int column, TFieldType type, const std::string& text, bool unicode,
                    TDBParam& p, std::string* dateLog, bool mayHaveNullIf = true);

}  // namespace lw
