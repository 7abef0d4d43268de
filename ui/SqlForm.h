// The SQL window: an SQL editor, a vertical toolbar (open, save, clear, run,
// stop, word wrap), below a splitter either the result grid or the
// information memo, and a status line. One statement that returns rows
// opens a result grid that fetches rows as it scrolls; anything else runs as
// a script and reports the affected rows. The rows of a select of one table
// with a key (its primary key, or SQLite's rowid) can be edited in the grid;
// "Commit" writes the changed cells in one transaction, "Rollback" drops
// them. DEFINE lines give values to "&&name" placeholders; other
// placeholders are asked for. The database work runs on the window's own
// worker thread, under the connection's lock; Stop cancels it.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <memory>

#include "sessions/SqlMruList.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QStatusBar;
class QTableView;
class QThread;
class QsciScintilla;

namespace lw {

class TDesktopHost;
class TSqlResultModel;
class TSqlWorker;

// What "Copy" of the result grid takes: set by the last click on a column
// title, a row's record number, a cell or the corner.
struct TDBGridSelectOptions {
    enum class TMode { None, Column, Row, Cell, All };
    TMode Mode = TMode::None;
    int Index = -1;
};

class TSqlForm : public QWidget {
    Q_OBJECT
public:
    TSqlForm(TDesktopHost& host, QWidget* parent = nullptr);
    ~TSqlForm() override;

    void LoadFile(const QString& fileName);
    // Writes the editor to the file and adds it to the recent SQL files.
    void SaveFile(const QString& fileName);
    QString FileName() const { return fileName_; }
    void SetSqlText(const QString& text);
    void SetTextAndRun(const QString& text);
    // The "Run" command.
    void Run();
    void Stop();
    bool IsRunning() const { return running_; }

    // Writes the grid's changed cells in one transaction / drops them.
    void CommitEdits();
    void RollbackEdits();
    // Pastes the clipboard into the current cell of an editable result;
    // a read-only one says why in the status line.
    void PasteCell();
    bool IsCommitting() const { return committing_; }

    // What the grid's "Copy" puts on the clipboard for the current selection
    // mode; column and all modes read the whole result first.
    void CopyResult();
    QString ResultText(TDBGridSelectOptions::TMode mode, int index, int row) const;
    const TDBGridSelectOptions& Selection() const { return selection_; }
    TSqlResultModel& ResultModel() { return *model_; }

signals:
    void runFinished();
    void fileNameChanged(const QString& fileName);
    // A run created, dropped, altered or renamed database objects.
    void objectsChanged();
    // A Commit of the grid's changes ended (written or not).
    void editsWritten(bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    // The commands of the window around the form win over the editor's key
    // bindings and over the form's own shortcuts on the same keys.
    void YieldKeysToWindow();
    void StartWorker();
    void OpenSqlFile();
    void SaveSql();
    void ShowInfo(const QString& text, bool error);
    void AppendInfo(const QString& text, bool error);
    void ShowCellText(const QModelIndex& index);
    void SelectInEditor(int line, qint64 start, qint64 end);
    QString ElapsedSeconds() const;
    void OnColumns(int run, const QStringList& names, const QList<int>& types);
    void OnRows(int run, const QList<QVariantList>& rows, bool atEnd);
    void OnRecordCount(int run, qint64 count);
    void OnProgress(int run, qint64 affected);
    void OnFailed(int run, const QString& message, int line, qint64 start, qint64 end);
    void OnFinished(int run, bool query, qint64 affected, bool stopped);
    void UpdateStatus();
    void UpdateActions();
    void OnEditsApplied(bool ok, const QString& message);
    // True when there are no unwritten changes or the user drops them.
    bool MayDropEdits();

    TDesktopHost& host_;
    TSqlMruList mru_;
    QString fileName_;
    QsciScintilla* editor_ = nullptr;
    QStackedWidget* bottom_ = nullptr;
    QWidget* resultPanel_ = nullptr;
    QTableView* grid_ = nullptr;
    QPlainTextEdit* info_ = nullptr;
    QStatusBar* status_ = nullptr;
    QLabel* statusText_ = nullptr;
    QAction* runAction_ = nullptr;
    QAction* stopAction_ = nullptr;
    QAction* wrapAction_ = nullptr;
    QAction* commitAction_ = nullptr;
    QAction* rollbackAction_ = nullptr;
    QLabel* editState_ = nullptr;
    bool committing_ = false;
    QWidget* textViewer_ = nullptr;
    TSqlResultModel* model_ = nullptr;
    TDBGridSelectOptions selection_;

    QThread* thread_ = nullptr;
    TSqlWorker* worker_ = nullptr;
    int run_ = 0;
    bool running_ = false;
    bool failed_ = false;
    bool copyWhenComplete_ = false;
    bool columnsShown_ = false;
    qint64 recordCount_ = -1;
    qint64 elapsedMs_ = 0;
    // Where the text that runs starts in the editor (line and column).
    int runLine_ = 0;
    int runColumn_ = 0;
    QString runText_;
    QElapsedTimer timer_;
};

}  // namespace lw
