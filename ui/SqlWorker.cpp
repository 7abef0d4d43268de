#include "ui/SqlWorker.h"

#include <mutex>

#include "base/Error.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/DBQuery.h"
#include "db/DBScript.h"
#include "ui/DBAccess.h"

namespace lw {

namespace {
bool IsBinary(TFieldType t) { return t == ftBlob || t == ftBytes || t == ftVarBytes || t == ftGraphic; }

// Offsets in a UTF-8 text as character offsets of the same text in UTF-16.
qint64 Utf16Offset(const std::string& text, size_t byteOffset) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(byteOffset, text.size()))).size();
}

std::string WithoutTrailingSemicolons(std::string sql) {
    sql = TrimRight(sql);
    while (!sql.empty() && sql.back() == ';') sql = TrimRight(sql.substr(0, sql.size() - 1));
    return sql;
}
}  // namespace

TSqlWorker::TSqlWorker(TDBConnection* connection, std::string dbType)
    : connection_(connection), dbType_(std::move(dbType)) {}

TSqlWorker::~TSqlWorker() { CloseCursor(); }

void TSqlWorker::CloseCursor() {
    if (!cursor_) return;
    std::lock_guard lock(ConnectionMutex(connection_));
    try {
        cursor_->Close();
    } catch (const std::exception&) {
        // the connection may be gone already
    }
    cursor_.reset();
    cursorRun_ = -1;
}

void TSqlWorker::RunQuery(int run, const QString& sql, bool count, int firstBatch) {
    CloseCursor();
    cancel_ = false;
    const std::string text = WithoutTrailingSemicolons(sql.toStdString());
    try {
        std::lock_guard lock(ConnectionMutex(connection_));
        cursor_ = std::make_unique<TDBQuery>(connection_);
        cursor_->SetSQL(text);
        // The statement itself tells whether it returns rows (WITH, VALUES,
        // EXPLAIN, PRAGMA...), not its first word.
        const int64_t affected = cursor_->Execute();
        if (cursor_->FieldCount() == 0) {
            cursor_.reset();
            emit Finished(run, false, affected, false);
            return;
        }
        cursorRun_ = run;
        QStringList names;
        QList<int> types;
        for (size_t i = 0; i < cursor_->FieldCount(); ++i) {
            names << QString::fromStdString(cursor_->Field(i).FieldName());
            types << static_cast<int>(cursor_->Field(i).DataType());
        }
        emit Columns(run, names, types);
    } catch (const std::exception& e) {
        cursor_.reset();
        cursorRun_ = -1;
        // A user's Stop is no failure.
        if (!cancel_) {
            const auto statements = TDBScript::SplitStatements(text);
            const TScriptStatement* s = statements.empty() ? nullptr : &statements.front();
            emit Failed(run, QString::fromStdString(e.what()), s ? s->Line : 1, s ? Utf16Offset(text, s->Start) : 0,
                        s ? Utf16Offset(text, s->End) : Utf16Offset(text, text.size()));
        }
        emit Finished(run, true, 0, cancel_);
        return;
    }
    SendBatch(run, firstBatch);
    if (count && !cancel_) {
        try {
            std::lock_guard lock(ConnectionMutex(connection_));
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
    emit Finished(run, true, 0, cancel_);
}

void TSqlWorker::Fetch(int run, int rows) {
    if (run == cursorRun_) SendBatch(run, rows);
}

void TSqlWorker::SendBatch(int run, int rows) {
    QList<QVariantList> batch;
    bool atEnd = true;
    try {
        std::lock_guard lock(ConnectionMutex(connection_));
        if (!cursor_) return;
        batch.reserve(rows);
        while (!cursor_->Eof() && batch.size() < rows && !cancel_) {
            QVariantList row;
            row.reserve(static_cast<qsizetype>(cursor_->FieldCount()));
            for (size_t i = 0; i < cursor_->FieldCount(); ++i) {
                const TDBField& f = cursor_->Field(i);
                if (f.IsNull()) row << QVariant();
                else if (IsBinary(f.DataType())) row << QByteArray::fromStdString(f.AsString());
                else row << QString::fromStdString(f.AsString());
            }
            batch << row;
            cursor_->Next();
        }
        atEnd = cursor_->Eof();
    } catch (const std::exception& e) {
        if (!cancel_) emit Failed(run, QString::fromStdString(e.what()), -1, -1, -1);
    }
    emit Rows(run, batch, atEnd);
    if (atEnd) CloseCursor();
}

void TSqlWorker::RunScript(int run, const QString& sql) {
    CloseCursor();
    cancel_ = false;
    const std::string text = sql.toStdString();
    qint64 total = 0;
    bool stopped = false;
    std::unique_lock lock(ConnectionMutex(connection_));
    TDBScript script(connection_);
    script.SetSQL(text);
    script.SetCancelCheck([this] { return cancel_.load(); });
    script.SetOnStatementDone([&](const TScriptStatement&, int64_t affected, bool hasResult) {
        if (hasResult || affected <= 0) return;
        const qint64 before = total;
        total += affected;
        if (total / 1000 != before / 1000) emit Progress(run, total / 1000 * 1000);
    });
    script.SetOnError([&](const DatabaseError& e, const TScriptStatement& s, TErrorAction& action) {
        // A statement interrupted by the user's Stop: the script stops, no failure.
        if (cancel_) {
            action = TErrorAction::Abort;
            return;
        }
        emit Failed(run, QString::fromStdString(e.what()), s.Line, Utf16Offset(text, s.Start), Utf16Offset(text, s.End));
        action = TErrorAction::Abort;
        if (cancel_) return;  // interrupted by Stop: the connection is fine
        try {
            connection_->Connect();
        } catch (const std::exception& again) {
            emit Failed(run, QString::fromStdString(again.what()), -1, -1, -1);
        }
    });
    try {
        script.Execute();
        stopped = script.Stopped() || cancel_;
    } catch (const std::exception& e) {
        emit Failed(run, QString::fromStdString(e.what()), -1, -1, -1);
    }
    lock.unlock();
    emit Finished(run, false, total, stopped);
}

}  // namespace lw
