// Write executors: how a database writer puts its rows into the table.
// TOneByOneExecutor ("one_by_one") runs the prepared row statement once per
// row with typed parameters, inside a transaction committed every
// GetCommitCount() written rows and at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/DataWriter.h"
#include "engine/FieldType.h"

namespace lw {

class TDBHelper;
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
    virtual void SetQuery(TDBQuery* query) { query_ = query; }

    // Rows the database refused after ExecuteRow returned (a batching
    // executor finds them when it sends a batch); taken once.
    virtual std::vector<TRejectedRow> TakeRejectedRows() { return {}; }
    // The destination can take no more rows (see TDataWriter::Broken).
    virtual bool Broken() const { return false; }
    // Rows committed since Prepare; -1 when the executor does not count them.
    virtual int64_t CommittedRows() const { return -1; }

    const std::string& FailedRowsText() const { return failedRowsText_; }
    int CommitCount() const { return commitCount_; }
    // Prepared and not yet finished.
    bool Active() const { return active_; }

protected:
    TDBQuery* query_ = nullptr;
    int commitCount_ = 1000;
    std::vector<std::string> fieldNames_;
    TSqlCreator* creator_ = nullptr;
    int64_t currentRow_ = 0;
    std::string failedRowsText_;
    bool active_ = false;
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

    const std::string& DateValueLog() const { return dateLog_; }
    bool UseUnicode() const { return unicode_; }

private:
    void Bind(int column, const std::string& text);
    void RunSavepointSql(const std::string& sql);

    std::unique_ptr<TDBHelper> helper_;
    std::string providerName_;
    bool unicode_ = false;
    bool useTransaction_ = true;
    bool prepared_ = false;
    bool rowSavepoint_ = false;
    std::vector<TDBParam*> params_;
    std::vector<TFieldType> types_;
    std::string dateLog_;
    std::unique_ptr<TDBQuery> savepointQuery_;
};

// Sets p from a source text by the field's type, as every executor binds
// it: the null words and the field's null-if value, numbers through the
// creator's number parser, booleans, dates rewritten by the structure's date
// parser (each date value appended to dateLog when given).
void BindFieldValue(TSqlCreator& creator, int column, TFieldType type, const std::string& text, bool unicode,
                    TDBParam& p, std::string* dateLog);

// A text read as a boolean: "true"/"false" in any case, a number is true
// when not 0, anything else is false.
bool TextToBoolean(const std::string& text);

}  // namespace lw
