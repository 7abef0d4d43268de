/*
 * Runs the SQL window's statements on the worker's own connection. RunQuery closes any earlier
 * cursor and opens a new one through OpenEditable, which also decides whether the rows can be
 * edited and emits Columns and then Editable or ReadOnly. SendBatch then emits rows, and Fetch
 * continues only for the run that owns the cursor. The cursor, its run number and the hidden-rowid
 * flag are shared by these methods, and each database access takes a TConnectionLock. RunScript
 * runs a whole text through TDBScript, and ApplyEdits writes pending row edits.
 */
#include "ui/SqlWorker.h"

#include <mutex>

#include "base/Error.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/DBQuery.h"
#include "db/DBScript.h"
#include "db/DBMetaData.h"
#include "base/RttiUtil.h"
#include "db/ConnectionLock.h"
#include "ui/DBAccess.h"

namespace lw {

namespace {
// Fields of these types reach the grid as QByteArray rather than QString, so the model can tell
// bytes from text.
bool IsBinary(TFieldType t) { return t == ftBlob || t == ftBytes || t == ftVarBytes || t == ftGraphic; }

// Offsets in a UTF-8 text as character offsets of the same text in UTF-16.
qint64 Utf16Offset(const std::string& text, size_t byteOffset) {
    // Only the first byteOffset bytes are converted (capped at the text's length), and their
    // UTF-16 length is the offset. For example, in "é;" the 'é' takes 2 UTF-8 bytes, so byte
    // offset 2 becomes offset 1.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(byteOffset, text.size()))).size();
}

// The text is later wrapped in "select count(*) from (...)", where a semicolon would break it.
// Each pass trims and drops one ';', so "select 1 ; ;" becomes "select 1 ;" and then "select 1".
// Empty text stays empty.
std::string WithoutTrailingSemicolons(std::string sql) {
    sql = TrimRight(sql);
    while (!sql.empty() && sql.back() == ';') sql = TrimRight(sql.substr(0, sql.size() - 1));
    return sql;
}
}  // namespace

TSqlWorker::TSqlWorker(TDBConnection* connection, std::string dbType)
    : connection_(connection), dbType_(std::move(dbType)) {}

// Any cursor still open is closed under the connection lock before the worker goes.
TSqlWorker::~TSqlWorker() { CloseCursor(); }

// With no cursor this does nothing. Setting cursorRun_ to -1 makes Fetch ignore every later
// request for the closed run.
void TSqlWorker::CloseCursor() {
    if (!cursor_) return;
    TConnectionLock lock(connection_, "SQL window");
    try {
        cursor_->Close();
    } catch (const std::exception&) {
        // the connection may be gone already
    }
    cursor_.reset();
    cursorRun_ = -1;
}

void TSqlWorker::OpenEditable(int run, const std::string& text) {
    // Which table the rows come from, and the key that finds each one again.
    std::optional<TSingleTableSelect> select = ParseSingleTableSelect(text);
    std::vector<std::string> key;
    QString reason;
    // A failed primary-key lookup makes the result read-only, with the error text as the reason
    // shown.
    if (select) {
        try {
            key = TDBMetaData(*connection_).GetPrimaryKey(select->Schema, select->Name);
        } catch (const std::exception& e) {
            reason = "Read-only: " + QString::fromStdString(e.what());
            select.reset();
        }
    }
    // This is reset on every run, because the column loop below and SendBatch both read it for the
    // current cursor.
    hiddenRowid_ = false;
    bool isView = false;
    if (select && key.empty()) {
        // A view's rows are not written through its rowid.
        try {
            for (const auto& view : TDBMetaData(*connection_).GetTables(select->Schema, "VIEW"))
                isView = isView || SameText(view, select->Name);
        } catch (const std::exception&) {
        }
    }
    // The rowid path applies only to SQLite, only when there is no primary key, and only to a
    // table that is not a view.
    if (select && key.empty() && !isView && LowerCase(NormalizeDBType(dbType_)) == "sqlite") {
        // A table without a primary key: its rows are found by their rowid,
        // read along in a column of its own that the grid does not show.
        // Views and tables without rowid refuse it and stay read-only.
        try {
            cursor_ = std::make_unique<TDBQuery>(connection_);
            // The query is rebuilt with _rowid_ as its first column, so field 0 of the cursor is
            // the rowid.
            cursor_->SetSQL("select _rowid_," + select->AfterSelect);
            cursor_->Execute();
            // The rowid is kept only if the rebuilt query has a column besides it. Otherwise, or
            // when it throws, the cursor is dropped and the plain statement runs below.
            hiddenRowid_ = cursor_->FieldCount() > 1;
            if (!hiddenRowid_) cursor_.reset();
        } catch (const std::exception&) {
            cursor_.reset();
        }
    }
    if (!cursor_) {
        cursor_ = std::make_unique<TDBQuery>(connection_);
        cursor_->SetSQL(text);
        // The statement itself tells whether it returns rows (WITH, VALUES,
        // EXPLAIN, PRAGMA...), not its first word.
        affected_ = cursor_->Execute();
    }
    // A statement with no columns returns no rows. RunQuery sees this, drops the cursor and
    // reports affected_.
    if (cursor_->FieldCount() == 0) return;
    const size_t first = hiddenRowid_ ? 1 : 0;
    QStringList names;
    QList<int> types;
    for (size_t i = first; i < cursor_->FieldCount(); ++i) {
        names << QString::fromStdString(cursor_->Field(i).FieldName());
        types << static_cast<int>(cursor_->Field(i).DataType());
    }
    // cursorRun_ is set only once the statement has columns, which ties later Fetch calls to this
    // run.
    cursorRun_ = run;
    emit Columns(run, names, types);

    const QString table = select ? QString::fromStdString(select->Table) : QString();
    if (hiddenRowid_) {
        // The rowid's index is the count of visible columns, because SendBatch moves it to the end
        // of each row. With visible columns a and b, the rowid sits at index 2.
        emit Editable(run, table, {"_rowid_"}, {static_cast<int>(names.size())});
        return;
    }
    if (!select) {
        emit ReadOnly(run, reason.isEmpty() ? "Read-only: only a select of plain columns from one table can be edited."
                                            : reason);
        return;
    }
    if (key.empty()) {
        emit ReadOnly(run, "Read-only: " + table + " has no primary key.");
        return;
    }
    QStringList expressions;
    QList<int> indexes;
    QStringList missing;
    // Each primary-key column is matched case-insensitively to a visible column name, and the
    // first match wins. For key (id) and columns ID, NAME, the index is 0.
    for (const auto& k : key) {
        int at = -1;
        for (int c = 0; c < names.size() && at < 0; ++c)
            if (names[c].compare(QString::fromStdString(k), Qt::CaseInsensitive) == 0) at = c;
        if (at < 0) missing << QString::fromStdString(k);
        expressions << QString::fromStdString(QuotedColumnName(k));
        indexes << at;
    }
    // If any key column is missing from the result, the whole result is read-only.
    if (!missing.isEmpty()) {
        emit ReadOnly(run, "Read-only: the result lacks the key of " + table + " (" + missing.join(", ") + ").");
        return;
    }
    emit Editable(run, table, expressions, indexes);
}

// The order matters: the old cursor is closed, cancel is reset and trailing semicolons are
// stripped before the new statement opens under the lock.
void TSqlWorker::RunQuery(int run, const QString& sql, bool count, int firstBatch) {
    CloseCursor();
    cancel_.Reset();
    const std::string text = WithoutTrailingSemicolons(sql.toStdString());
    try {
        TConnectionLock lock(connection_, "SQL window");
        affected_ = 0;
        OpenEditable(run, text);
        // For a statement without rows, Finished carries query=false and the affected count.
        if (cursor_->FieldCount() == 0) {
            cursor_.reset();
            emit Finished(run, false, affected_, false);
            return;
        }
    } catch (const std::exception& e) {
        cursor_.reset();
        cursorRun_ = -1;
        // A user's Stop is no failure.
        if (!cancel_.Cancelled()) {
            const auto statements = TDBScript::SplitStatements(text);
            const TScriptStatement* s = statements.empty() ? nullptr : &statements.front();
            emit Failed(run, QString::fromStdString(e.what()), s ? s->Line : 1, s ? Utf16Offset(text, s->Start) : 0,
                        s ? Utf16Offset(text, s->End) : Utf16Offset(text, text.size()));
        }
        // Finished follows every failure, with stopped set when the user cancelled.
        emit Finished(run, true, 0, cancel_.Cancelled());
        return;
    }
    SendBatch(run, firstBatch);
    // The count runs as a separate query over the same text, aliased lw_counted. The dialect
    // helper can veto it, and the throw lands in the catch below, leaving the count unknown.
    if (count && !cancel_.Cancelled()) {
        try {
            TConnectionLock lock(connection_, "SQL window");
            if (!TDBObjectFactory::CreateDBHelper(dbType_)->SupportsRecordCount(*connection_, text)) throw Error("");
            TDBQuery counter(connection_);
            counter.SetSQL("select count(*) from (" + text + ") lw_counted");
            counter.Open();
            if (!counter.Eof()) emit RecordCount(run, counter.Field(0).AsInteger());
            counter.Close();
        } catch (const std::exception&) {
            // a query the database cannot count shows no record count
        }
    }
    emit Finished(run, true, 0, cancel_.Cancelled());
}

// A request whose run is not the cursor's is dropped. This covers a late request from an earlier
// run, or a cursor already closed at its end (cursorRun_ is -1).
void TSqlWorker::Fetch(int run, int rows) {
    if (run == cursorRun_) SendBatch(run, rows);
}

void TSqlWorker::SendBatch(int run, int rows) {
    QList<QVariantList> batch;
    bool atEnd = true;
    try {
        TConnectionLock lock(connection_, "SQL window");
        // Without a cursor, no Rows signal is emitted at all.
        if (!cursor_) return;
        batch.reserve(rows);
        // The batch stops at the end of the cursor, at the requested count or on cancel.
        while (!cursor_->Eof() && batch.size() < rows && !cancel_.Cancelled()) {
            QVariantList row;
            row.reserve(static_cast<qsizetype>(cursor_->FieldCount()));
            // A hidden rowid goes after the visible values.
            const size_t first = hiddenRowid_ ? 1 : 0;
            for (size_t n = 0; n < cursor_->FieldCount(); ++n) {
                // The index rotates the fields so the rowid comes last. With fields (rowid, a, b),
                // n = 0, 1, 2 reads fields 1, 2, 0, which gives the row [a, b, rowid].
                const size_t i = (n + first) % cursor_->FieldCount();
                const TDBField& f = cursor_->Field(i);
                // A null becomes an invalid QVariant, a binary field becomes bytes, and every
                // other field becomes text.
                if (f.IsNull()) row << QVariant();
                else if (IsBinary(f.DataType())) row << QByteArray::fromStdString(f.AsString());
                else row << QString::fromStdString(f.AsString());
            }
            batch << row;
            cursor_->Next();
        }
        // A cancel leaves atEnd false, so the cursor stays open. An exception leaves atEnd true,
        // so the rows read so far go out as the last batch and the cursor closes.
        atEnd = cursor_->Eof();
    } catch (const std::exception& e) {
        if (!cancel_.Cancelled()) emit Failed(run, QString::fromStdString(e.what()), -1, -1, -1);
    }
    emit Rows(run, batch, atEnd);
    if (atEnd) CloseCursor();
}

// On SQLite the cursor stays open, so the grid can keep fetching after the write.
void TSqlWorker::ApplyEdits(const QString& table, const QStringList& keyExpressions, const std::vector<TRowEdit>& edits) {
    std::vector<std::string> keys;
    for (const auto& k : keyExpressions) keys.push_back(k.toStdString());
    try {
        TConnectionLock lock(connection_, "SQL window");
        // Other databases keep one result open per connection at a time:
        // the rest of the result is not read after the edits are written.
        if (cursor_ && LowerCase(NormalizeDBType(dbType_)) != "sqlite") {
            try {
                cursor_->Close();
            } catch (const std::exception&) {
            }
            cursor_.reset();
            cursorRun_ = -1;
        }
        ApplyRowEdits(*connection_, table.toStdString(), keys, edits);
    } catch (const std::exception& e) {
        emit EditsApplied(false, QString::fromStdString(e.what()));
        return;
    }
    // The success message counts the edited rows, for example "3 row(s) written to t.".
    emit EditsApplied(true, QString::number(edits.size()) + " row(s) written to " + table + ".");
}

void TSqlWorker::RunScript(int run, const QString& sql) {
    CloseCursor();
    cancel_.Reset();
    const std::string text = sql.toStdString();
    qint64 total = 0;
    bool stopped = false;
    // The lock is held for the whole script and released just before Finished.
    TConnectionLock lock(connection_, "SQL window");
    TDBScript script(connection_);
    script.SetSQL(text);
    script.SetCancelCheck([this] { return cancel_.Cancelled(); });
    // Only statements without a result and with a positive count add to the total. Progress fires
    // each time the total crosses a thousand. For example, 950 plus 100 gives 1050 and reports
    // 1000, and a further 30 (1080) reports nothing.
    script.SetOnStatementDone([&](const TScriptStatement&, int64_t affected, bool hasResult) {
        if (hasResult || affected <= 0) return;
        const qint64 before = total;
        total += affected;
        if (total / 1000 != before / 1000) emit Progress(run, total / 1000 * 1000);
    });
    // After a real error, the statement's position is reported and the connection is opened again.
    // A failed reconnect is reported with no position (-1).
    script.SetOnError([&](const DatabaseError& e, const TScriptStatement& s, TErrorAction& action) {
        // A statement interrupted by the user's Stop: the script stops, no failure.
        if (cancel_.Cancelled()) {
            action = TErrorAction::Abort;
            return;
        }
        emit Failed(run, QString::fromStdString(e.what()), s.Line, Utf16Offset(text, s.Start), Utf16Offset(text, s.End));
        action = TErrorAction::Abort;
        if (cancel_.Cancelled()) return;  // interrupted by Stop: the connection is fine
        try {
            connection_->Connect();
        } catch (const std::exception& again) {
            emit Failed(run, QString::fromStdString(again.what()), -1, -1, -1);
        }
    });
    try {
        script.Execute();
        stopped = script.Stopped() || cancel_.Cancelled();
    } catch (const std::exception& e) {
        emit Failed(run, QString::fromStdString(e.what()), -1, -1, -1);
    }
    lock.Unlock();
    // Finished carries query=false and the summed affected rows.
    emit Finished(run, false, total, stopped);
}

}  // namespace lw
