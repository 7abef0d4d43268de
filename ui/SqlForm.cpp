/*
 * Implements the SQL window: an editor on top and, below, a stack that switches between an info
 * log and a result grid with record navigation and cell editing. Run expands defines and macros in
 * the text, then hands it to a TSqlWorker that lives on its own thread, created on first use. The
 * worker answers through queued signals carrying a run number, and each handler drops signals
 * whose number is not the current run_, so a late answer from an earlier run never reaches the
 * grid. The flags running_ and committing_ gate running, committing and closing, and UpdateActions
 * mirrors them in the toolbar. Grid edits stay in the model until CommitEdits sends them to the
 * worker or RollbackEdits drops them.
 */
#include "ui/SqlForm.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Log.h"
#include "base/Prompter.h"
#include "db/DBConnection.h"
#include "db/DBObjectFactory.h"
#include "db/DBScript.h"
#include "db/DefinedValuesParser.h"
#include "engine/FieldType.h"
#include "sessions/DesktopHost.h"
#include "ui/Icons.h"
#include "ui/SqlMessageForm.h"
#include "ui/SqlResultModel.h"
#include "ui/SqlWorker.h"

namespace lw {

namespace {
const char* const kExecuting = "Executing...";

// Memo columns open their full text in the viewer when clicked; see ShowCellText.
bool IsTextField(int type) {
    auto t = static_cast<TFieldType>(type);
    return t == ftMemo || t == ftWideMemo || t == ftFmtMemo;
}
// Byte columns open in the same viewer as memo columns.
bool IsBytesField(int type) {
    auto t = static_cast<TFieldType>(type);
    return t == ftVarBytes || t == ftBytes || t == ftBlob;
}

QAction* AddTool(QToolBar* bar, const QString& name, const QString& caption, const QString& hint, const char* icon) {
    auto* a = bar->addAction(ThemeIcon(icon), caption);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    // The toolbar button is named after its action plus "Button": for example, btnRun gives
    // btnRunButton.
    if (auto* b = bar->widgetForAction(a)) b->setObjectName(name + "Button");
    return a;
}

// Whether a text has a statement that creates, drops, alters or renames
// database objects.
bool ChangesObjects(const QString& text) {
    // Matches only at the start of a statement, after its leading comments are removed, so
    // "create" inside a select does not count. The \b keeps a word such as "created" from
    // matching.
    static const QRegularExpression ddl("^(create|drop|alter|rename|truncate)\\b",
                                        QRegularExpression::CaseInsensitiveOption);
    for (const auto& statement : TDBScript::SplitStatements(text.toStdString()))
        if (ddl.match(QString::fromStdString(TDBScript::WithoutLeadingComments(statement.Sql))).hasMatch()) return true;
    return false;
}

// Line and column (both from 0) of a character offset in a text.
void LineColumn(const QString& text, qint64 offset, int& line, int& column) {
    line = 0;
    qint64 lineStart = 0;
    for (qint64 i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    column = static_cast<int>(offset - lineStart);
}
}  // namespace

TSqlForm::TSqlForm(TDesktopHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    setObjectName("SqlForm");
    setWindowTitle("SQL");
    BuildControls();
    // Registers the list types that the worker's queued signals carry, so Qt can copy them between
    // threads.
    qRegisterMetaType<QList<QVariantList>>();
    qRegisterMetaType<QList<int>>();
}

TSqlForm::~TSqlForm() {
    // Cancels any run, queues the cursor close, stops the thread's event loop and waits for the
    // thread to end. The worker is deleted only after wait() returns, so no code of the worker is
    // still running on that thread.
    if (worker_) {
        Stop();
        QMetaObject::invokeMethod(worker_, &TSqlWorker::CloseCursor, Qt::QueuedConnection);
        thread_->quit();
        thread_->wait();
        delete worker_;
    }
}

void TSqlForm::BuildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    outer->addLayout(body, 1);

    auto* tools = new QToolBar(this);
    tools->setObjectName("SqlToolBar");
    tools->setOrientation(Qt::Vertical);
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* open = AddTool(tools, "btnOpenSql", "Open Sql File", "Open Sql File", "document-open");
    open->setShortcut(QKeySequence::Open);
    auto* save = AddTool(tools, "btnSaveSql", "Save Sql", "Save Sql", "document-save");
    save->setShortcut(QKeySequence::Save);
    auto* clear = AddTool(tools, "btnClear", "Clear", "Clear Text", "edit-clear");
    runAction_ = AddTool(tools, "btnRun", "Run", "Execute", "media-playback-start");
    // F8 and F5 both run. WidgetWithChildrenShortcut limits them to when focus is inside this
    // form, so several SQL windows do not compete for the keys.
    runAction_->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
    runAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    stopAction_ = AddTool(tools, "btnStop", "Stop Execute", "Stop Execute", "process-stop");
    wrapAction_ = AddTool(tools, "btnWordWrap", "Word Wrap", "Word Wrap", "format-justify-left");
    wrapAction_->setCheckable(true);
    for (QAction* a : {open, save}) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The actions are added to the form itself so their shortcuts work from the editor.
    // YieldKeysToWindow may later take back keys that the enclosing window also uses.
    addActions({open, save, runAction_});

    // The recent SQL files, offered under the open button.
    auto* recent = new QMenu(this);
    recent->setObjectName("RecentSqlFiles");
    // Rebuilt each time it opens, so files opened or saved since the last time appear.
    connect(recent, &QMenu::aboutToShow, this, [this, recent] {
        recent->clear();
        for (const auto& f : mru_.Items()) {
            QString file = QString::fromStdString(f);
            recent->addAction(file, this, [this, file] { LoadFile(file); });
        }
        // The disabled placeholder keeps the menu from opening empty.
        if (recent->isEmpty()) recent->addAction("(none)")->setEnabled(false);
    });
    if (auto* b = qobject_cast<QToolButton*>(tools->widgetForAction(open))) {
        b->setMenu(recent);
        // Clicking the button runs the open dialog; its arrow opens the recent list.
        b->setPopupMode(QToolButton::MenuButtonPopup);
    }
    body->addWidget(tools);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName("SqlSplitter");
    editor_ = NewSqlEditor(splitter, "SqlEditor", false);
    editor_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction("Cut", editor_, &QsciScintilla::cut);
        menu.addAction("Copy", editor_, &QsciScintilla::copy);
        menu.addAction("Paste", editor_, &QsciScintilla::paste);
        menu.addAction("Undo", editor_, &QsciScintilla::undo);
        menu.addAction("Select All", editor_, [this] { editor_->selectAll(); });
        menu.exec(editor_->mapToGlobal(at));
    });

    // Two pages: resultPanel_ for rows and info_ for messages. The stack starts on info_ because
    // nothing has run yet.
    bottom_ = new QStackedWidget(splitter);
    bottom_->setObjectName("ResultArea");
    resultPanel_ = new QWidget(bottom_);
    resultPanel_->setObjectName("ResultPanel");
    auto* resultLayout = new QVBoxLayout(resultPanel_);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(0);
    auto* navigator = new QToolBar(resultPanel_);
    navigator->setObjectName("Navigator");
    navigator->setIconSize(QSize(16, 16));
    grid_ = new QTableView(resultPanel_);
    grid_->setObjectName("ResultGrid");
    model_ = new TSqlResultModel(this);
    // The model asks for more rows through this callback. The request is tagged with the current
    // run_, and nothing is sent before StartWorker has made a worker.
    model_->SetRequest([this](int rows) {
        if (worker_) QMetaObject::invokeMethod(worker_, "Fetch", Qt::QueuedConnection, Q_ARG(int, run_), Q_ARG(int, rows));
    });
    grid_->setModel(model_);
    grid_->setAlternatingRowColors(true);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->verticalHeader()->setMinimumWidth(30);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Clamps the row into the fetched rows and keeps the current column, or 0 when none is
    // current. Example: Prior from row 0 asks for -1 and stays at 0. With no rows, go does
    // nothing.
    auto go = [this](int row) {
        if (model_->rowCount() == 0) return;
        row = std::clamp(row, 0, model_->rowCount() - 1);
        int column = std::max(grid_->currentIndex().column(), 0);
        grid_->setCurrentIndex(model_->index(row, column));
    };
    AddTool(navigator, "navFirst", "First", "First record", "go-first");
    // The toolbar's last action here is the First action just added, so this connects First to row
    // 0.
    navigator->actions().back()->connect(navigator->actions().back(), &QAction::triggered, this, [go] { go(0); });
    auto* prior = AddTool(navigator, "navPrior", "Prior", "Prior record", "go-previous");
    connect(prior, &QAction::triggered, this, [this, go] { go(grid_->currentIndex().row() - 1); });
    auto* next = AddTool(navigator, "navNext", "Next", "Next record", "go-next");
    connect(next, &QAction::triggered, this, [this, go] {
        int row = grid_->currentIndex().row() + 1;
        // Past the last fetched row, Next first asks for another batch. That batch arrives later
        // through a queued call, so go may still clamp to the old last row.
        if (row >= model_->rowCount() && model_->canFetchMore({})) model_->fetchMore({});
        go(row);
    });
    auto* last = AddTool(navigator, "navLast", "Last", "Last record fetched", "go-last");
    connect(last, &QAction::triggered, this, [this, go] { go(model_->rowCount() - 1); });
    navigator->addSeparator();
    commitAction_ = AddTool(navigator, "btnCommit", "Commit", "Write the changed cells to the database",
                            "document-save");
    rollbackAction_ = AddTool(navigator, "btnRollback", "Rollback", "Drop the changed cells", "edit-undo");
    navigator->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Only Commit and Rollback keep their text beside the icon; every navigation button shows its
    // icon only.
    for (QAction* a : navigator->actions())
        if (a != commitAction_ && a != rollbackAction_)
            if (auto* b = qobject_cast<QToolButton*>(navigator->widgetForAction(a))) b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(commitAction_, &QAction::triggered, this, &TSqlForm::CommitEdits);
    connect(rollbackAction_, &QAction::triggered, this, &TSqlForm::RollbackEdits);
    connect(model_, &TSqlResultModel::editsChanged, this, &TSqlForm::UpdateActions);
    resultLayout->addWidget(navigator);
    resultLayout->addWidget(grid_, 1);

    // selection_ records the last header, corner or cell the user clicked. CopyResult uses it to
    // decide what goes on the clipboard.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { selection_ = {TDBGridSelectOptions::TMode::Column, c}; });
    connect(grid_->verticalHeader(), &QHeaderView::sectionClicked, this,
            [this](int r) { selection_ = {TDBGridSelectOptions::TMode::Row, r}; });
    grid_->setCornerButtonEnabled(true);
    // The table view's corner button is looked up as a QAbstractButton child, so that selecting
    // everything also sets the All mode.
    if (auto* corner = grid_->findChild<QAbstractButton*>())
        connect(corner, &QAbstractButton::clicked, this, [this] { selection_ = {TDBGridSelectOptions::TMode::All, -1}; });
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        // For a cell only the column is stored. CopyResult takes the row from the current index.
        selection_ = {TDBGridSelectOptions::TMode::Cell, i.column()};
        ShowCellText(i);
    });
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction("Font", this, [this] {
            bool ok = false;
            QFont f = QFontDialog::getFont(&ok, grid_->font(), this, "Font");
            if (ok) grid_->setFont(f);
        });
        menu.addAction("Copy", this, &TSqlForm::CopyResult);
        menu.addAction("Paste", this, &TSqlForm::PasteCell);
        // Set to NULL is offered only while the result is editable.
        if (model_->IsEditable())
            menu.addAction("Set to NULL", this, [this] {
                QModelIndex i = grid_->currentIndex();
                if (i.isValid()) model_->SetCellNull(i.row(), i.column());
            });
        menu.exec(grid_->viewport()->mapToGlobal(at));
    });
    auto* copy = new QAction("Copy", grid_);
    copy->setShortcut(QKeySequence::Copy);
    // WidgetShortcut keeps these copy and paste keys to the grid while it has focus, leaving the
    // editor's own copy and paste alone.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &TSqlForm::CopyResult);
    grid_->addAction(copy);
    auto* paste = new QAction("Paste", grid_);
    paste->setShortcut(QKeySequence::Paste);
    paste->setShortcutContext(Qt::WidgetShortcut);
    connect(paste, &QAction::triggered, this, &TSqlForm::PasteCell);
    grid_->addAction(paste);

    info_ = new QPlainTextEdit(bottom_);
    info_->setObjectName("InfoMemo");
    info_->setReadOnly(true);
    bottom_->addWidget(resultPanel_);
    bottom_->addWidget(info_);
    bottom_->setCurrentWidget(info_);
    splitter->addWidget(editor_);
    splitter->addWidget(bottom_);
    // The editor and the result area share the height about 2 to 3.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    body->addWidget(splitter, 1);

    status_ = new QStatusBar(this);
    status_->setObjectName("StatusBar");
    status_->setSizeGripEnabled(false);
    statusText_ = new QLabel(status_);
    statusText_->setObjectName("StatusText");
    status_->addWidget(statusText_, 1);
    // Whether the grid's cells can be changed, and why not.
    editState_ = new QLabel(status_);
    editState_->setObjectName("EditState");
    status_->addPermanentWidget(editState_);
    outer->addWidget(status_);

    connect(open, &QAction::triggered, this, &TSqlForm::OpenSqlFile);
    connect(save, &QAction::triggered, this, &TSqlForm::SaveSql);
    connect(clear, &QAction::triggered, this, [this] { editor_->clear(); });
    connect(runAction_, &QAction::triggered, this, &TSqlForm::Run);
    connect(stopAction_, &QAction::triggered, this, &TSqlForm::Stop);
    connect(wrapAction_, &QAction::toggled, this, [this](bool on) {
        editor_->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    });
    // Focus given to the form goes to the editor.
    setFocusProxy(editor_);
    // Sets the initial states: Run enabled; Stop, Commit and Rollback disabled.
    UpdateActions();
}

void TSqlForm::StartWorker() {
    // The worker and its thread are created once, on the first run, and reused by later runs.
    if (worker_) return;
    TDBObjectFactory& factory = host_.DestFactory();
    thread_ = new QThread(this);
    thread_->setObjectName("SqlWorker");
    // The worker gets the destination factory's connection and database type.
    worker_ = new TSqlWorker(factory.UnlockedConnection(), factory.GetDBType());
    // From now on, the worker's slots reached through queued invokeMethod run on thread_. The form
    // touches only its CancelToken directly.
    worker_->moveToThread(thread_);
    connect(worker_, &TSqlWorker::Columns, this, &TSqlForm::OnColumns);
    connect(worker_, &TSqlWorker::Rows, this, &TSqlForm::OnRows);
    connect(worker_, &TSqlWorker::RecordCount, this, &TSqlForm::OnRecordCount);
    connect(worker_, &TSqlWorker::Progress, this, &TSqlForm::OnProgress);
    connect(worker_, &TSqlWorker::Failed, this, &TSqlForm::OnFailed);
    connect(worker_, &TSqlWorker::Finished, this, &TSqlForm::OnFinished);
    // Editable and ReadOnly describe the current query's result. They switch the grid's edit
    // triggers and the status label, and are ignored when they belong to an older run.
    connect(worker_, &TSqlWorker::Editable, this,
            [this](int run, const QString& table, const QStringList& keys, const QList<int>& indexes) {
                if (run != run_) return;
                model_->SetEditable(table, keys, indexes);
                grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed);
                editState_->setText("Editable: " + table + " (Commit writes the changes)");
            });
    connect(worker_, &TSqlWorker::ReadOnly, this, [this](int run, const QString& reason) {
        if (run != run_) return;
        model_->SetReadOnly(reason);
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        editState_->setText(reason);
    });
    connect(worker_, &TSqlWorker::EditsApplied, this, &TSqlForm::OnEditsApplied);
    thread_->start();
}

void TSqlForm::UpdateActions() {
    // Commit and Rollback need pending edits and no run or commit in flight, so edits are never
    // sent while a statement is busy.
    runAction_->setEnabled(!running_);
    stopAction_->setEnabled(running_);
    const bool edits = model_->HasEdits() && !running_ && !committing_;
    commitAction_->setEnabled(edits);
    rollbackAction_->setEnabled(edits);
}

void TSqlForm::PasteCell() {
    QModelIndex i = grid_->currentIndex();
    if (!i.isValid()) return;
    // On a read-only result, the reason is shown in the status bar instead of changing the cell.
    if (!model_->IsEditable()) {
        statusText_->setText(model_->ReadOnlyReason());
        return;
    }
    model_->SetCell(i.row(), i.column(), QApplication::clipboard()->text());
}

void TSqlForm::CommitEdits() {
    // committing_ stays set until OnEditsApplied, which blocks Run, a second commit and closing
    // the window.
    if (!model_->HasEdits() || !worker_ || running_ || committing_) return;
    committing_ = true;
    UpdateActions();
    statusText_->setText("Writing " + QString::number(model_->EditedRowCount()) + " row(s)...");
    // The QPointer makes the queued call do nothing if the worker has been deleted before it runs.
    QPointer<TSqlWorker> worker(worker_);
    // The table, keys and edits are copied into the lambda at this moment, so later grid changes
    // do not alter what is written.
    QMetaObject::invokeMethod(
        worker_,
        [worker, table = model_->EditTable(), keys = model_->KeyExpressions(), edits = model_->Edits()] {
            if (worker) worker->ApplyEdits(table, keys, edits);
        },
        Qt::QueuedConnection);
}

void TSqlForm::RollbackEdits() {
    model_->DiscardEdits();
    statusText_->setText("Changes dropped.");
}

void TSqlForm::OnEditsApplied(bool ok, const QString& message) {
    committing_ = false;
    if (ok) {
        // On success the model takes the written values as its own data and has no pending edits
        // left.
        model_->AcceptEdits();
        statusText_->setText(message);
    } else {
        // Nothing was written: the changes stay, to be corrected or dropped.
        statusText_->setText("Nothing written: " + message);
        Prompter().ShowError(message.toStdString());
    }
    UpdateActions();
    emit editsWritten(ok);
}

// With no pending edits there is nothing to ask. Otherwise the user's answer decides, and Run and
// closeEvent stop on no.
bool TSqlForm::MayDropEdits() {
    if (!model_->HasEdits()) return true;
    return Prompter().Confirm("The grid has changes not written to the database. Drop them?");
}

void TSqlForm::LoadFile(const QString& fileName) {
    QFile file(fileName);
    // A file that cannot be opened leaves the editor text and the file name unchanged.
    if (!file.open(QIODevice::ReadOnly)) {
        Prompter().ShowError("Can not open file \"" + fileName.toStdString() + "\": " + file.errorString().toStdString());
        return;
    }
    editor_->setText(QString::fromUtf8(file.readAll()));
    // Stored as an absolute path, so OpenSqlFile and the save dialog start in that file's folder.
    fileName_ = QFileInfo(fileName).absoluteFilePath();
    mru_.Add(fileName_.toStdString());
    emit fileNameChanged(fileName_);
}

void TSqlForm::SaveFile(const QString& fileName) {
    QFile file(fileName);
    // If opening, writing or flushing fails, the error is shown and the old file name is kept. The
    // name, the recent list and the signal change only after success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(editor_->text().toUtf8()) < 0 ||
        !file.flush()) {
        Prompter().ShowError("Can not write file \"" + fileName.toStdString() + "\": " + file.errorString().toStdString());
        return;
    }
    file.close();
    fileName_ = QFileInfo(fileName).absoluteFilePath();
    mru_.Add(fileName_.toStdString());
    emit fileNameChanged(fileName_);
    Prompter().ShowMessage("Sql File \"" + fileName.toStdString() + "\" Saved");
}

void TSqlForm::OpenSqlFile() {
    QString dir = fileName_.isEmpty() ? QString() : QFileInfo(fileName_).absolutePath();
    QString file = QFileDialog::getOpenFileName(this, "Open Sql File", dir, "Sql file (*.sql)");
    if (!file.isEmpty()) LoadFile(file);
}

void TSqlForm::SaveSql() {
    // An empty editor is not saved, and no dialog opens.
    if (editor_->text().isEmpty()) return;
    QFileDialog dialog(this, "Save Sql", fileName_, "Sql file (*.sql)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets ".sql".
    dialog.setDefaultSuffix("sql");
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) SaveFile(dialog.selectedFiles().first());
}

void TSqlForm::SetSqlText(const QString& text) { editor_->setText(text); }

void TSqlForm::SetTextAndRun(const QString& text) {
    SetSqlText(text);
    Run();
}

void TSqlForm::ShowInfo(const QString& text, bool error) {
    info_->setPlainText(text);
    // A non-error text clears the red style left by an earlier failure.
    info_->setStyleSheet(error ? "QPlainTextEdit { color: red; }" : "");
}

void TSqlForm::AppendInfo(const QString& text, bool error) {
    info_->appendPlainText(text);
    // Appending never clears the red, so one error keeps the whole log red until the next
    // ShowInfo.
    if (error) info_->setStyleSheet("QPlainTextEdit { color: red; }");
}

// Milliseconds shown as seconds with up to 15 significant digits. Example: 1234 ms gives "1.234".
QString TSqlForm::ElapsedSeconds() const { return QString::number(elapsedMs_ / 1000.0, 'g', 15); }

void TSqlForm::Run() {
    // A run or commit in flight blocks a new run, and pending grid edits must be dropped before
    // the result is replaced.
    if (running_ || committing_) return;
    if (!MayDropEdits()) return;
    QString text;
    // With a selection, only the selected text runs. Its start line and column are kept to map
    // error offsets back into the whole editor.
    if (editor_->hasSelectedText()) {
        int l1, c1, l2, c2;
        editor_->getSelection(&l1, &c1, &l2, &c2);
        runLine_ = l1;
        runColumn_ = c1;
        text = editor_->selectedText();
    } else {
        runLine_ = runColumn_ = 0;
        text = editor_->text();
    }
    // Resets all per-run state before anything is sent: the failure flag, column sizing, record
    // count, edit state, timing, grid and selection.
    failed_ = false;
    columnsShown_ = false;
    recordCount_ = -1;
    editState_->clear();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    elapsedMs_ = 0;
    statusText_->clear();
    ShowInfo(kExecuting, false);
    bottom_->setCurrentWidget(info_);
    model_->Clear();
    selection_ = {};
    TLog::Global().Debug(text.toStdString());

    // Defines in the text are collected and substituted. The asker prompts for each value, and a
    // cancelled prompt gives an empty string.
    TDefinedValuesParser parser;
    parser.SetText(text.toStdString());
    parser.SetAsker([this](const std::string& name) {
        bool ok = false;
        QString v = QInputDialog::getText(this, "Set Value", QString::fromStdString("Enter value for \"" + name + "\""),
                                          QLineEdit::Normal, QString(), &ok);
        return ok ? v.toStdString() : std::string();
    });
    parser.CollectDefines();
    parser.ApplyDefines();
    // Macros still present after the defines are asked for one by one, then substituted in a
    // second pass over the text.
    auto macros = TDefinedValuesParser::FindMacros(parser.Text());
    if (!macros.empty()) {
        TDefinedValuesParser answers;
        answers.SetText(parser.Text());
        for (const auto& name : macros) answers.AddDefine(name, parser.AskValue(name));
        answers.ApplyDefines();
        parser.SetText(answers.Text());
    }
    const QString runText = QString::fromStdString(TDefinedValuesParser::RunnableText(parser.Text()));
    // Comments before the first statement do not make a select a script.
    const QString kind =
        QString::fromStdString(TDBScript::WithoutLeadingComments(runText.toStdString())).trimmed().toLower();
    // One statement runs on its own and shows a grid when it returns rows;
    // several run as a script.
    const bool isQuery = TDBScript::SplitStatements(runText.toStdString()).size() == 1;

    StartWorker();
    // The new number makes every handler ignore late signals from the previous run.
    ++run_;
    running_ = true;
    UpdateActions();
    editor_->setCursor(Qt::WaitCursor);
    timer_.start();
    // Reset before the run is queued, so a Stop aimed at the previous run does not cancel this
    // one.
    worker_->CancelToken().Reset();
    if (isQuery) {
        // Row counts are asked for only on select or with statements without " pivot". Example:
        // "with t as (...) select ..." is counted, while "select ... pivot (...)" is not.
        const bool count = (kind.startsWith("select") || kind.startsWith("with")) && !kind.contains(" pivot");
        // The first fetch is TSqlResultModel::kBatch rows. The rest come on demand through the
        // model's request callback.
        QMetaObject::invokeMethod(worker_, "RunQuery", Qt::QueuedConnection, Q_ARG(int, run_), Q_ARG(QString, runText),
                                  Q_ARG(bool, count), Q_ARG(int, TSqlResultModel::kBatch));
    } else {
        QMetaObject::invokeMethod(worker_, "RunScript", Qt::QueuedConnection, Q_ARG(int, run_), Q_ARG(QString, runText));
    }
    // The error offsets in OnFailed and the selection in SelectInEditor refer to this text, not to
    // the editor's.
    runText_ = runText;
}

void TSqlForm::Stop() {
    if (!worker_) return;
    // Cancels the worker's current work. The token stays set until Run resets it.
    worker_->CancelToken().Cancel();
    // A single long statement is interrupted too, where the database allows it.
    if (running_) host_.DestFactory().Interrupt();
}

void TSqlForm::OnColumns(int run, const QStringList& names, const QList<int>& types) {
    if (run != run_) return;
    // For a query, the elapsed time is taken when the columns arrive, not when the last row is
    // fetched.
    elapsedMs_ = timer_.elapsed();
    model_->Reset(names, types);
}

void TSqlForm::OnRows(int run, const QList<QVariantList>& rows, bool atEnd) {
    if (run != run_) return;
    model_->AddRows(rows, atEnd);
    // Columns are fitted to the first batch only, then capped at 200 pixels, so later rows never
    // resize them.
    if (!columnsShown_) {
        columnsShown_ = true;
        grid_->resizeColumnsToContents();
        for (int c = 0; c < model_->columnCount(); ++c)
            if (grid_->columnWidth(c) > 200) grid_->setColumnWidth(c, 200);
    }
    // The record number column widens with the digits of the rows shown, never narrows.
    const int digits = QString::number(model_->rowCount()).size();
    // Example: 1500 rows is 4 digits, so at a 9-point font the header gets at least 4 * 9 + 11 =
    // 47 pixels.
    const int width = digits * grid_->font().pointSize() + 11;
    if (width > grid_->verticalHeader()->minimumWidth()) grid_->verticalHeader()->setMinimumWidth(width);
    // A copy of a whole column or the whole grid waits here, fetching 10000 rows at a time until
    // the end and then copying.
    if (copyWhenComplete_) {
        if (!atEnd) {
            QMetaObject::invokeMethod(worker_, "Fetch", Qt::QueuedConnection, Q_ARG(int, run_), Q_ARG(int, 10000));
        } else {
            copyWhenComplete_ = false;
            CopyResult();
        }
    }
}

void TSqlForm::OnRecordCount(int run, qint64 count) {
    if (run != run_) return;
    recordCount_ = count;
    UpdateStatus();
}

void TSqlForm::UpdateStatus() {
    QString text;
    // A negative count means none is known, so only the time is shown.
    if (recordCount_ >= 0) text = QString::number(recordCount_) + " record(s)  ";
    statusText_->setText(text + ElapsedSeconds() + " second(s)");
}

void TSqlForm::OnProgress(int run, qint64 affected) {
    if (run != run_) return;
    // Replaces only the first line of the log with the affected count, keeping any messages below
    // it.
    QString all = info_->toPlainText();
    int firstEnd = all.indexOf('\n');
    QString rest = firstEnd < 0 ? QString() : all.mid(firstEnd);
    info_->setPlainText("Executing... " + QString::number(affected) + " Affected" + rest);
}

void TSqlForm::SelectInEditor(int line, qint64 start, qint64 end) {
    Q_UNUSED(line);
    int l1, c1, l2, c2;
    LineColumn(runText_, start, l1, c1);
    LineColumn(runText_, end, l2, c2);
    auto place = [this](int& l, int& c) {
        if (l == 0) c += runColumn_;
        l += runLine_;
    };
    place(l1, c1);
    place(l2, c2);
    editor_->setSelection(l1, c1, l2, c2);
    editor_->ensureLineVisible(l1);
}

void TSqlForm::OnFailed(int run, const QString& message, int line, qint64 start, qint64 end) {
    if (run != run_) return;
    failed_ = true;
    bottom_->setCurrentWidget(info_);
    QString text = message;
    // The location is added only when the worker reports a line and a start offset. The message
    // gives it 1-based.
    if (line > 0 && start >= 0) {
        int l, c;
        LineColumn(runText_, start, l, c);
        if (l == 0) c += runColumn_;
        text += QString("\nThe failing statement starts at line %1, column %2.").arg(l + runLine_ + 1).arg(c + 1);
        SelectInEditor(line, start, end);
    }
    AppendInfo(text, true);
    // The empty line separates this error from the next message.
    AppendInfo(QString(), true);
}

void TSqlForm::OnFinished(int run, bool query, qint64 affected, bool stopped) {
    if (run != run_) return;
    running_ = false;
    UpdateActions();
    editor_->unsetCursor();
    // A script, or a query whose columns never arrived, takes its time now. A query keeps the time
    // taken in OnColumns.
    if (!query || elapsedMs_ == 0) elapsedMs_ = timer_.elapsed();
    // The first line ("Executing...") goes.
    QString all = info_->toPlainText();
    int firstEnd = all.indexOf('\n');
    const bool error = failed_;
    // Drops the "Executing..." line, keeps the messages appended after it, and colours them red
    // when the run failed.
    ShowInfo(firstEnd < 0 ? QString() : all.mid(firstEnd + 1), error);
    // Only a query that succeeded and produced columns switches to the grid. Everything else stays
    // on the info page.
    if (query && !failed_ && model_->columnCount() > 0) {
        bottom_->setCurrentWidget(resultPanel_);
        UpdateStatus();
    } else {
        bottom_->setCurrentWidget(info_);
        // A failed query shows no counts. A script reports them even after a failure.
        if (!query || !failed_) {
            if (stopped) AppendInfo("Stopped.", error);
            AppendInfo(QString::number(affected) + " Affected", error);
            AppendInfo(ElapsedSeconds() + " seconds. ", error);
        }
    }
    // objectsChanged is emitted after any run whose text has a statement that changes objects,
    // even when the run failed.
    if (ChangesObjects(runText_)) emit objectsChanged();
    emit runFinished();
}

// Column gives the header, then each fetched cell, one per CRLF line. Row gives one row's cells
// joined by tabs, without a header. Cell gives one cell's text. All gives the tab-joined header
// and rows, each ending in CRLF. An out-of-range column gives an empty string.
QString TSqlForm::ResultText(TDBGridSelectOptions::TMode mode, int index, int row) const {
    using M = TDBGridSelectOptions::TMode;
    const QString crlf = "\r\n";
    QString out;
    switch (mode) {
    case M::Column:
        if (index < 0 || index >= model_->columnCount()) return {};
        out = model_->ColumnNames()[index] + crlf;
        for (int r = 0; r < model_->rowCount(); ++r) out += model_->CellText(r, index) + crlf;
        return out;
    case M::Row: {
        QStringList values;
        for (int c = 0; c < model_->columnCount(); ++c) values << model_->CellText(row, c);
        return values.join('\t');
    }
    case M::Cell:
        return model_->CellText(row, index);
    case M::All:
        out = model_->ColumnNames().join('\t') + crlf;
        for (int r = 0; r < model_->rowCount(); ++r) {
            QStringList values;
            for (int c = 0; c < model_->columnCount(); ++c) values << model_->CellText(r, c);
            out += values.join('\t') + crlf;
        }
        return out;
    case M::None:
        break;
    }
    return {};
}

void TSqlForm::CopyResult() {
    using M = TDBGridSelectOptions::TMode;
    if (selection_.Mode == M::None) return;
    // Column and All need every row. The first call starts fetching and returns, and OnRows calls
    // CopyResult again after the last batch. A second copy while fetching does nothing.
    if ((selection_.Mode == M::Column || selection_.Mode == M::All) && !model_->AtEnd()) {
        // Every record is copied: read the rest of the result first.
        if (!copyWhenComplete_ && worker_) {
            copyWhenComplete_ = true;
            QMetaObject::invokeMethod(worker_, "Fetch", Qt::QueuedConnection, Q_ARG(int, run_), Q_ARG(int, 10000));
        }
        return;
    }
    const QModelIndex current = grid_->currentIndex();
    int row = current.isValid() ? current.row() : 0;
    // For a row selection, the row comes from the header that was clicked, not from the current
    // cell.
    if (selection_.Mode == M::Row) row = selection_.Index;
    QApplication::clipboard()->setText(ResultText(selection_.Mode, selection_.Index, row));
    if (current.isValid()) grid_->setCurrentIndex(current);
}

void TSqlForm::ShowCellText(const QModelIndex& index) {
    const int type = model_->FieldType(index.column());
    // Only memo and byte columns open the viewer; a click on any other cell only sets the
    // selection.
    if (!IsTextField(type) && !IsBytesField(type)) return;
    // Created once and reused. As a child of the form it is deleted with the form, and show()
    // keeps it non-modal.
    if (!textViewer_) {
        auto* dialog = new QDialog(this);
        dialog->setObjectName("TextViewer");
        dialog->setWindowTitle("Text");
        auto* layout = new QVBoxLayout(dialog);
        auto* memo = new QPlainTextEdit(dialog);
        memo->setObjectName("TextMemo");
        memo->setReadOnly(true);
        layout->addWidget(memo);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        buttons->button(QDialogButtonBox::Close)->setObjectName("btnClose");
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        layout->addWidget(buttons);
        dialog->resize(560, 380);
        textViewer_ = dialog;
    }
    textViewer_->findChild<QPlainTextEdit*>("TextMemo")->setPlainText(model_->CellText(index.row(), index.column()));
    textViewer_->show();
    textViewer_->raise();
}

void TSqlForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Keys are settled each time the form is shown, when it sits in its final window and that
    // window's actions exist.
    YieldKeysToWindow();
}

void TSqlForm::YieldKeysToWindow() {
    QList<QKeySequence> windowKeys, formKeys;
    // Sorts the shortcuts of every action in the window by owner: this form or its children, or
    // anything else in the window.
    for (QAction* a : window()->findChildren<QAction*>()) {
        auto* owner = qobject_cast<QWidget*>(a->parent());
        (owner && (owner == this || isAncestorOf(owner)) ? formKeys : windowKeys) << a->shortcuts();
    }
    // The form's own commands step back where the window has the same key
    // (Ctrl+O of the main window opens a file in a new SQL window).
    for (QAction* a : actions()) {
        QList<QKeySequence> keys = a->shortcuts();
        keys.removeIf([&](const QKeySequence& k) { return windowKeys.contains(k); });
        if (keys != a->shortcuts()) a->setShortcuts(keys);
    }
    const QList<QKeySequence> taken = windowKeys + formKeys;
    // An editor command key clashes when it equals any shortcut in the window, the form's own
    // included. Such keys are set to 0, so the action gets the key instead of the editor.
    auto clashes = [&](int key) { return key != 0 && taken.contains(QKeySequence(QKeyCombination::fromCombined(key))); };
    for (QsciCommand* command : editor_->standardCommands()->commands()) {
        if (clashes(command->key())) command->setKey(0);
        if (clashes(command->alternateKey())) command->setAlternateKey(0);
    }
}

void TSqlForm::closeEvent(QCloseEvent* event) {
    // A commit in flight, or a refusal to drop pending edits, keeps the window open.
    if (committing_ || !MayDropEdits()) {
        event->ignore();
        return;
    }
    Stop();
    // Only the cursor close is queued here. The thread itself ends in the destructor.
    if (worker_) QMetaObject::invokeMethod(worker_, &TSqlWorker::CloseCursor, Qt::QueuedConnection);
    event->accept();
}

}  // namespace lw
