/*
 * Drives the RDF source page. TRdfSourceView parses the chosen file on a TTaskRunner worker
 * through TRdfFileStructCache, then fills the class list and shows rows through a
 * TRdfPreviewModel. Switching between SPO and Relational mode, or choosing a class, rebuilds the
 * preview, and a class's rows are gathered on the same worker. The runner runs one task at a time,
 * so each step that starts a task or changes the file structure first waits for the running one,
 * and each finished handler disconnects itself after one call. TRdfSourceController moves the
 * file, mode, class type and multi-value choice between the view and TRdfSourceOptions, waiting
 * for the parse where a session load or Next needs its result.
 */
#include "ui/wizard/RdfSourceController.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "base/Error.h"
#include "base/Prompter.h"
#include "rdf/source/RdfSourceOptions.h"
#include "text/FileFacts.h"
#include "ui/Geometry.h"
#include "ui/TaskRunner.h"
#include "ui/wizard/ConvertUIPackages.h"
#include "ui/QtText.h"

namespace lw {

namespace {
// One day in milliseconds, used as a wait with no practical limit.
constexpr int kForever = 24 * 3600 * 1000;
// The first class offered in "Relational" mode: every subject, typed or not
// (the class type is then empty, as the command line takes it).
const QString kAllSubjects = "(all subjects)";

// Shows the busy cursor for a scope.
struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

// ---------------------------------------------------------------- preview model

void TRdfPreviewModel::Reset(std::shared_ptr<TRdfFileStruct> fs, int firstRows) {
    // Rows are copied out of the file structure, which is asked for firstRows rows; a null
    // structure leaves the table empty.
    beginResetModel();
    fs_ = std::move(fs);
    limit_ = firstRows;
    rows_.clear();
    captions_.clear();
    if (fs_) {
        fs_->Preview(limit_);
        captions_ = fs_->ColumnCaptions;
        rows_ = fs_->PreviewRows;
    }
    endResetModel();
}

int TRdfPreviewModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TRdfPreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant TRdfPreviewModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const auto& row = rows_[index.row()];
    // A row shorter than the captions shows empty cells at its end.
    return index.column() < static_cast<int>(row.size()) ? Q(row[index.column()]) : QString();
}

QVariant TRdfPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Rows are numbered from 1 in the vertical header.
    if (orientation == Qt::Vertical) return section + 1;
    return section < static_cast<int>(captions_.size()) ? Q(captions_[section]) : QVariant();
}

bool TRdfPreviewModel::canFetchMore(const QModelIndex& parent) const {
    // More rows are fetched only while the last fetch filled its limit exactly: 20 rows at limit
    // 20 asks for more, 13 rows does not.
    return !parent.isValid() && fs_ && !frozen_ && static_cast<int>(rows_.size()) == limit_;
}

void TRdfPreviewModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // Each fetch grows the limit by 100 and has Preview rebuild PreviewRows up to it.
    int newLimit = limit_ + 100;
    fs_->Preview(newLimit);
    int have = static_cast<int>(rows_.size());
    int got = static_cast<int>(fs_->PreviewRows.size());
    limit_ = newLimit;
    if (got <= have) {
        // For example, with have 20 and got 20 the limit becomes 19, so the row count no longer
        // equals it and canFetchMore stays false until the next Reset.
        limit_ = have - 1;  // no more rows: stop asking
        return;
    }
    // Only the new rows are announced: with have 20 and got 120, rows 20 to 119.
    beginInsertRows({}, have, got - 1);
    rows_ = fs_->PreviewRows;
    endInsertRows();
}

// ---------------------------------------------------------------- view

TRdfSourceView::TRdfSourceView(TRdfSourceUIPackage& package) : p_(package) {
    // The page's top-level window is the parent of the file dialog.
    QWidget* page = p_.grdData->window();
    // One runner does the parse, the class scan and a class's rows, so these never overlap.
    parser_ = new TTaskRunner(p_.grdData);
    previewModel_ = new TRdfPreviewModel(p_.grdData);
    p_.grdData->setModel(previewModel_);
    QObject::connect(previewModel_, &QAbstractItemModel::modelReset, p_.grdData,
                     [grid = p_.grdData] { grid->resizeColumnsToContents(); });
    if (p_.edtDataFile) {
        QObject::connect(p_.edtDataFile, &QLineEdit::editingFinished, p_.edtDataFile, [this] {
            QString name = p_.edtDataFile->text().trimmed();
            // editingFinished also fires when the field loses focus; the check keeps the same file
            // from being read again.
            if (!name.isEmpty() && name != parsedFile_) {
                ClearPage();
                LoadFile();
            }
        });
        RegisterEvent(p_.edtDataFile, "OnChange");
    }
    if (p_.btnBrowseFile && p_.edtDataFile)
        QObject::connect(p_.btnBrowseFile, &QPushButton::clicked, p_.btnBrowseFile, [this, page] {
            // An empty field starts the dialog in the last folder used for RDF files.
            QString start = p_.edtDataFile->text().isEmpty() ? LastFolder("RdfFile") : p_.edtDataFile->text();
            QString file = QFileDialog::getOpenFileName(
                page, "Open an RDF file", start,
                "RDF files (*.ttl *.n3 *.ntriples *.nt *.nq *.trig *.rdf *.owl *.jsonld *.json);;"
                "Compressed RDF files (*.gz *.bz2 *.xz *.zst);;All files (*)");
            if (file.isEmpty()) return;
            SetLastFolder("RdfFile", file);
            SetFile(file);
        });
    QObject::connect(p_.rbSPO, &QRadioButton::toggled, p_.rbSPO, [this] {
        if (fileStruct_) ApplyDataMode();
    });
    RegisterEvent(p_.rbSPO, "OnClick");
    RegisterEvent(p_.rbRelational, "OnClick");
    QObject::connect(p_.cbbRdfClassType, &QComboBox::currentTextChanged, p_.cbbRdfClassType, [this] {
        // A class change matters only in Relational mode and after a parse.
        if (fileStruct_ && p_.rbRelational->isChecked()) ApplyClassType();
    });
    RegisterEvent(p_.cbbRdfClassType, "OnChange");
    if (QProgressBar* bar = p_.pbReadFile) {
        bar->hide();
        QObject::connect(parser_, &TTaskRunner::progress, bar, [bar](qint64 done, qint64 total, const QString& text) {
            // With a known total the bar counts thousandths: 2500 of 10000 statements gives 250
            // and 25%.
            if (total > 0) {
                bar->setRange(0, 1000);
                bar->setValue(static_cast<int>(std::min<qint64>(1000, done * 1000 / total)));
                bar->setFormat(text + QString(": %1 statements (%p%)").arg(done));
            } else {
                // A range of 0 to 0 turns the bar into a busy indicator.
                bar->setRange(0, 0);  // busy: no estimate
                bar->setFormat(text);
            }
            bar->setToolTip(text);
            bar->show();
        });
        QObject::connect(parser_, &TTaskRunner::finished, bar, [bar] { bar->hide(); });
    }
}

TRdfSourceView::~TRdfSourceView() {
    // Running tasks capture the view's file structure and finished handlers use the view, so the
    // destructor cancels and waits up to 10 s.
    parser_->Cancel();
    parser_->WaitFinished(10000);
}

// Without a file edit, the name is the one last given to SetFile or parsed.
QString TRdfSourceView::FileName() const { return p_.edtDataFile ? p_.edtDataFile->text().trimmed() : parsedFile_; }
QString TRdfSourceView::DataMode() const { return p_.rbRelational->isChecked() ? Q(kModeRelational) : Q(kModeSPO); }
QString TRdfSourceView::ClassType() const {
    // Each item's data is its class; "(all subjects)" holds "", so it gives an empty class type.
    return p_.cbbRdfClassType->currentIndex() < 0 ? QString() : p_.cbbRdfClassType->currentData().toString();
}
bool TRdfSourceView::HasClassType() const { return p_.cbbRdfClassType->currentIndex() >= 0; }
bool TRdfSourceView::IsParsing() const { return parser_->IsRunning(); }
bool TRdfSourceView::IsLoaded() const { return fileStruct_ && !parser_->IsRunning(); }

void TRdfSourceView::ClearPage() {
    TSuspendEvents suspend(this);
    // A class scan of a big file stops at once; a parse ends on its own.
    parser_->Cancel();
    // Cancel only asks; the wait makes sure nothing still runs before the page is cleared.
    if (parser_->IsRunning()) parser_->WaitFinished(kForever);
    p_.rbSPO->setChecked(true);
    p_.cbbRdfClassType->clear();
    if (p_.lblRdfClassType) p_.lblRdfClassType->hide();
    p_.cbbRdfClassType->hide();
    fileStruct_.reset();
    parsedFile_.clear();
    previewModel_->Clear();
}

void TRdfSourceView::SetFile(const QString& path) {
    ClearPage();
    if (p_.edtDataFile) {
        QSignalBlocker block(p_.edtDataFile);
        p_.edtDataFile->setText(path);
    }
    // Recorded before LoadFile, which reads it when there is no file edit.
    parsedFile_ = path.trimmed();  // the target of the parse, for editions without a file edit
    LoadFile();
}

void TRdfSourceView::LoadFile() {
    QString name = p_.edtDataFile ? p_.edtDataFile->text().trimmed() : parsedFile_;
    if (name.isEmpty()) return;
    if (!QFileInfo::exists(name)) {
        // Nothing of the file shown before stays on the page (its text or its parse error).
        ClearPage();
        parseError_.clear();
        p_.edtFileData->clear();
        Warn(S("Rdf File: \"" + name + "\" not exists."), p_.edtDataFile);
        return;
    }
    // A running task must end before the file structure is replaced.
    if (parser_->IsRunning()) parser_->WaitFinished(kForever);
    parseError_.clear();
    fileStruct_.reset();
    parsedFile_ = name;
    p_.edtFileData->setPlainText("Reading " + name + " ...");
    // The worker writes the structure and the excerpt here; the finished handler reads them only
    // after the worker has ended.
    auto result = std::make_shared<std::pair<std::shared_ptr<TRdfFileStruct>, std::string>>();
    std::string file = S(name);
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = QObject::connect(parser_, &TTaskRunner::finished, p_.grdData,
                             [this, conn, result, name](bool ok, const QString& error, bool cancelled) {
                                 QObject::disconnect(*conn);
                                 // A cancelled run was replaced by ClearPage for another file, so
                                 // nothing of it is shown.
                                 if (cancelled) return;  // another file was chosen meanwhile
                                 if (!ok || !result->first) {
                                     parseError_ = error;
                                     p_.edtFileData->setPlainText(error);
                                     Warn(S(error));
                                     return;
                                 }
                                 Parsed(result->first, Q(result->second), name);
                             });
    parser_->Start([result, file](TTaskContext& ctx) {
        // Comes from the cache; WholeFile false means only a first chunk has been read so far.
        auto fs = TRdfFileStructCache::GetFileStruct(file);
        result->second = FileExcerpt(file, 40);
        if (!fs->WholeFile) {
            // A big file's first chunk shows at once; its class list comes
            // from a pass over the whole file.
            const int64_t estimate = fs->GetRowCount();
            const QString text = "Reading the classes of the whole file";
            ctx.Progress(0, estimate, text);
            fs->CompleteClassTypes([&ctx, estimate, text](int64_t statements) {
                // Throwing is how a cancel leaves the pass over the whole file.
                if (ctx.Cancelled()) throw Error("Stopped");
                // The max keeps the total at least the count done: with estimate 1000 and 1500
                // statements read, the bar shows 1500 of 1500.
                ctx.Progress(statements, std::max(estimate, statements), text);
            });
        }
        result->first = std::move(fs);
    });
}

void TRdfSourceView::Parsed(std::shared_ptr<TRdfFileStruct> fs, const QString& excerpt, const QString& name) {
    fileStruct_ = std::move(fs);
    parsedFile_ = name;
    // JSON-LD previews 100 rows; every other format previews 20.
    PreviewRowLimit = fileStruct_->Format == TRdfFormat::JsonLd ? 100 : 20;
    p_.edtFileData->setPlainText(excerpt);
    {
        TSuspendEvents suspend(this);
        p_.cbbRdfClassType->clear();
        // Data "" rather than a null string, so findData("") in SelectClassType finds this item.
        p_.cbbRdfClassType->addItem(kAllSubjects, QString(""));
        for (const auto& c : fileStruct_->ClassTypes.Items()) p_.cbbRdfClassType->addItem(Q(c), Q(c));
        // The file's first class when it has one, else every subject.
        p_.cbbRdfClassType->setCurrentIndex(p_.cbbRdfClassType->count() > 1 ? 1 : 0);
        p_.rbSPO->setChecked(true);
        // Relational rows of any size: a big file is read whole on demand.
        p_.rgDataViewAs->setEnabled(true);
    }
    // While events are suspended (as in LoadToView), the caller picks the mode itself.
    if (!Suspended()) ApplyDataMode();
}

bool TRdfSourceView::WaitLoaded() {
    if (parser_->IsRunning()) parser_->WaitFinished(kForever);
    // True only when a parse has succeeded; a failed or cancelled parse leaves no structure.
    return fileStruct_ != nullptr;
}

void TRdfSourceView::ApplyDataMode() {
    if (!fileStruct_) return;
    try {
        // The worker may be reading this view (the class list of a big file,
        // a class's rows): the mode changes once it is done.
        if (parser_->IsRunning()) parser_->WaitFinished(kForever);
        bool relational = p_.rbRelational->isChecked();
        fileStruct_->SetDataMode(relational ? TRdfDataMode::Relational : TRdfDataMode::SPO);
        if (p_.lblRdfClassType) p_.lblRdfClassType->setVisible(relational);
        p_.cbbRdfClassType->setVisible(relational);
        if (p_.lblMultiValues) p_.lblMultiValues->setVisible(relational);
        if (p_.cbbMultiValues) p_.cbbMultiValues->setVisible(relational);
        if (relational) {
            // The index is -1 when nothing is selected, e.g. after the list was refilled.
            if (p_.cbbRdfClassType->currentIndex() < 0 && p_.cbbRdfClassType->count() > 0) {
                // The file's first class when it has one, else every subject.
                TSuspendEvents suspend(this);
                p_.cbbRdfClassType->setCurrentIndex(p_.cbbRdfClassType->count() > 1 ? 1 : 0);
            }
            // The Relational preview comes from the class task, so this path ends here.
            ApplyClassType();
            return;
        }
        if (parser_->IsRunning()) parser_->WaitFinished(kForever);
        fileStruct_->SetDataMode(TRdfDataMode::SPO);
        ShowPreview();
        Changed();
    } catch (const std::exception& e) {
        Warn(e.what());
    }
}

// Gathering a class's rows reads every statement of its subjects: it runs on
// the worker for a file of any size, and the page keeps answering.
void TRdfSourceView::ApplyClassType() {
    // Cleared at once, so rows of the old mode or class do not stay in view while the new ones are
    // gathered.
    previewModel_->Clear();
    if (!fileStruct_ || !HasClassType()) return;
    ApplyClassTypeInBackground();
}

void TRdfSourceView::ApplyClassTypeInBackground() {
    if (parser_->IsRunning()) parser_->WaitFinished(kForever);
    // The rows of a class need every triple of its subjects (a big file is
    // read whole first): the worker gathers them, the page waits with the
    // choice locked.
    p_.rgDataViewAs->setEnabled(false);
    p_.cbbRdfClassType->setEnabled(false);
    // The worker holds its own reference, so the structure lives even if the page clears it
    // meanwhile.
    auto fs = fileStruct_;
    std::string classType = S(ClassType());
    int limit = PreviewRowLimit;
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = QObject::connect(parser_, &TTaskRunner::finished, p_.grdData,
                             [this, conn, fs](bool ok, const QString& error, bool) {
                                 QObject::disconnect(*conn);
                                 p_.rgDataViewAs->setEnabled(true);
                                 p_.cbbRdfClassType->setEnabled(true);
                                 // A different structure means ClearPage or a new parse replaced
                                 // it; the controls are unlocked, but the old rows are not shown.
                                 if (fs != fileStruct_) return;  // another file meanwhile
                                 if (!ok) {
                                     Warn(S(error));
                                     return;
                                 }
                                 ShowPreview();
                                 if (!Suspended()) Changed();
                             });
    // The task captures only copies, never the view.
    parser_->Start([fs, classType, limit](TTaskContext& ctx) {
        if (!fs->WholeFile) ctx.Progress(0, 0, "Reading the whole file for Relational rows");
        fs->SetDataMode(TRdfDataMode::Relational);
        fs->SetRdfClassType(classType);
        fs->Preview(limit);
    });
}

void TRdfSourceView::ShowPreview() { previewModel_->Reset(fileStruct_, PreviewRowLimit); }

bool TRdfSourceView::SelectDataMode(const QString& mode) {
    // An empty mode means SPO; anything other than the two modes is refused with a warning.
    QString m = mode.isEmpty() ? Q(kModeSPO) : mode;
    if (m != Q(kModeSPO) && m != Q(kModeRelational)) {
        Warn(S("DataMode: \"" + mode + "\" not exists."), p_.rgDataViewAs);
        return false;
    }
    (m == Q(kModeRelational) ? p_.rbRelational : p_.rbSPO)->setChecked(true);
    ApplyDataMode();
    return true;
}

bool TRdfSourceView::SelectClassType(const QString& classType) {
    // The empty class type is "(all subjects)".
    int at = p_.cbbRdfClassType->findData(classType.isNull() ? QString("") : classType);
    if (at < 0) {
        Warn(S("RdfClassType: \"" + classType + "\" not exists."), p_.cbbRdfClassType);
        return false;
    }
    p_.cbbRdfClassType->setCurrentIndex(at);
    ApplyClassType();
    return true;
}

bool TRdfSourceView::Validate() {
    // Without an enabled file edit, the page has no file name of its own to check.
    if (!p_.edtDataFile || !p_.edtDataFile->isEnabled()) return true;
    QString name = p_.edtDataFile->text().trimmed();
    if (name.isEmpty()) return Warn("Please select data file.", p_.edtDataFile), false;
    if (!QFileInfo::exists(name)) return Warn(S("Rdf File: \"" + name + "\" not exists."), p_.edtDataFile), false;
    return true;
}

// ---------------------------------------------------------------- controller

TRdfSourceOptions& TRdfSourceController::Options() const { return *static_cast<TRdfSourceOptions*>(Model()); }

void TRdfSourceController::InitUI() {
    // Checked here once; the other methods cast the package statically on that basis.
    auto* package = dynamic_cast<TRdfSourceUIPackage*>(Package());
    if (!package)
        throw Error(std::string("Cast Error: TUIPackage to TRdfSourceUIPackage, Real type: ") + Package()->ClassName());
    SetView(std::make_unique<TRdfSourceView>(*package));
}

void TRdfSourceController::SaveToOptions() {
    TRdfSourceView* view = SourceView();
    TRdfSourceOptions& options = Options();
    auto* package = static_cast<TRdfSourceUIPackage*>(Package());
    // The file is stored only when the page lets the user choose it.
    if (package->edtDataFile && package->edtDataFile->isEnabled()) options.SetSourceFile(S(view->FileName()));
    options.RdfDataMode = S(view->DataMode());
    // In SPO mode the stored class type is cleared.
    options.SetRdfClassType(view->DataMode() == Q(kModeRelational) ? S(view->ClassType()) : std::string());
    if (package->cbbMultiValues && package->cbbMultiValues->currentIndex() >= 0)
        options.MultiValues = S(package->cbbMultiValues->currentData().toString());
}

void TRdfSourceController::LoadToView() {
    TRdfSourceView* view = SourceView();
    TRdfSourceOptions& options = Options();
    QString file = Q(options.GetSourceFile());
    // Options without a file leave the page as it is.
    if (file.isEmpty()) return;
    if (!QFileInfo::exists(file)) throw Error("Rdf File: \"" + S(file) + "\" not exists.");
    TSuspendEvents suspend(view);
    // The file is read again only when it differs or its parse has not finished.
    if (view->FileName() != file || !view->IsLoaded()) view->SetFile(file);
    if (!view->WaitLoaded()) throw Error("Can not read " + S(file));
    // The mode comes first because the class is applied only in Relational mode.
    view->SelectDataMode(Q(options.RdfDataMode));
    if (options.RdfDataMode == kModeRelational) view->SelectClassType(Q(options.RdfClassType));
    if (auto* package = static_cast<TRdfSourceUIPackage*>(Package()); package->cbbMultiValues) {
        // The choice is matched by item data; a value not in the list keeps the current item.
        const int index = package->cbbMultiValues->findData(Q(options.MultiValues));
        if (index >= 0) package->cbbMultiValues->setCurrentIndex(index);
    }
    view->WaitLoaded();  // a big file's Relational rows are read on the worker
}

bool TRdfSourceController::Validate() {
    TRdfSourceView* view = SourceView();
    // A name typed without leaving the edit has not been read yet.
    if (view->ParsedFile() != view->FileName() && !view->IsParsing()) view->SetFile(view->FileName());
    if (!view->WaitLoaded()) return false;
    if (view->DataMode() == Q(kModeRelational) && !view->HasClassType()) {
        auto* package = static_cast<TRdfSourceUIPackage*>(Package());
        Prompter().ShowMessage("RdfClassType: \"\" not exists.");
        package->cbbRdfClassType->setFocus();
        return false;
    }
    return true;
}

void TRdfSourceController::ShowFile(const QString& path) {
    TRdfSourceView* view = SourceView();
    // The same file, already loaded, is not read again.
    if (view->FileName() == path && view->IsLoaded()) return;
    view->SetFile(path);
}

}  // namespace lw
