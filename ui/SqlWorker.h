// The SQL window's database side, living on a thread of its own. A query
// opens a cursor and hands its rows over in batches, on request, so a huge
// result never sits in memory at once; a script runs statement by statement
// and reports the affected rows. Requests arrive as queued calls, results
// leave as queued signals tagged with the run they belong to. The cancel
// token is read between statements and between batches.
#pragma once

#include "base/CancelToken.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "db/RowEditor.h"

namespace lw {

class TDBConnection;
class TDBQuery;

class TSqlWorker : public QObject {
    Q_OBJECT
public:
    // dbType chooses the dialect that says whether results can be counted.
    TSqlWorker(TDBConnection* connection, std::string dbType);
    ~TSqlWorker() override;
    TCancelToken& CancelToken() { return cancel_; }

public slots:
    // Opens the query and sends its columns and first batch; with count, the
    // record count follows (a failing count only leaves it unknown).
    void RunQuery(int run, const QString& sql, bool count, int firstBatch);
    void Fetch(int run, int rows);
    // Runs the statements; on an error the script stops and the connection
    // is opened again.
    void RunScript(int run, const QString& sql);
    void CloseCursor();

public:
    // Writes the edits of the result's rows in one transaction (see
    // ApplyRowEdits); EditsApplied reports the outcome.
    void ApplyEdits(const QString& table, const QStringList& keyExpressions, const std::vector<TRowEdit>& edits);

signals:
    void Columns(int run, const QStringList& names, const QList<int>& types);
    void Rows(int run, const QList<QVariantList>& rows, bool atEnd);
    void RecordCount(int run, qint64 count);
    void Progress(int run, qint64 affected);
    // line: 1-based line of the failing statement in the text run; start and
    // end: its character offsets there (-1 when the error is not a statement's).
    void Failed(int run, const QString& message, int line, qint64 start, qint64 end);
    void Finished(int run, bool query, qint64 affected, bool stopped);
    // After Columns: the rows can be edited (the table and each key value's
    // place in a row) or not (the reason, for the status line).
    void Editable(int run, const QString& table, const QStringList& keyExpressions, const QList<int>& keyIndexes);
    void ReadOnly(int run, const QString& reason);
    void EditsApplied(bool ok, const QString& message);

private:
    void SendBatch(int run, int rows);
    // Opens the cursor on the select and says whether its rows can be edited.
    void OpenEditable(int run, const std::string& text);

    TDBConnection* connection_;
    std::string dbType_;
    std::unique_ptr<TDBQuery> cursor_;
    int cursorRun_ = -1;
    bool hiddenRowid_ = false;
    int64_t affected_ = 0;  // the cursor's first column is SQLite's rowid, kept out of sight
    TCancelToken cancel_;
};

}  // namespace lw
