#include "ui/wizard/ImportWizard.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>

#include "base/Log.h"
#include "base/Paths.h"
#include "base/Prompter.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/TableCreateHelper.h"
#include "dbwrite/TableDestOptions.h"
#include "engine/ConvertOutputer.h"
#include "engine/ConvertSession.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/ConvertSessionObjectFactory.h"
#include "engine/ProgressMonitor.h"
#include "rdf/RdfFileStruct.h"
#include "rdf/source/FileDownloader.h"
#include "rdf/source/FolderChoiceOptions.h"
#include "rdf/source/RdfSourceOptions.h"
#include "sessions/DesktopHost.h"
#include "sessions/SessionManager.h"
#include "text/FileFacts.h"
#include "ui/CreateTableDlg.h"
#include "ui/SqlForm.h"
#include "ui/TaskRunner.h"
#include "ui/WizardHook.h"
#include "ui/wizard/SessionDialogs.h"
#include "values/DateFormatMatcher.h"

namespace lw {

// The preview grid: a model over the parsed file's preview rows. The first
// rows come at once; scrolling to the end asks the structure for more.
class TRdfPreviewModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void Reset(std::shared_ptr<TRdfFileStruct> fs, int firstRows) {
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
    void Clear() { Reset(nullptr, 0); }
    void SetFrozen(bool frozen) { frozen_ = frozen; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(captions_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const auto& row = rows_[index.row()];
        return index.column() < static_cast<int>(row.size()) ? QString::fromStdString(row[index.column()]) : QString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (orientation == Qt::Vertical) return section + 1;
        return section < static_cast<int>(captions_.size()) ? QString::fromStdString(captions_[section]) : QVariant();
    }
    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && fs_ && !frozen_ && static_cast<int>(rows_.size()) == limit_;
    }
    void fetchMore(const QModelIndex& parent) override {
        if (!canFetchMore(parent)) return;
        int newLimit = limit_ + 100;
        fs_->Preview(newLimit);
        int have = static_cast<int>(rows_.size());
        int got = static_cast<int>(fs_->PreviewRows.size());
        limit_ = newLimit;
        if (got <= have) {
            limit_ = have - 1;  // no more rows: stop asking
            return;
        }
        beginInsertRows({}, have, got - 1);
        rows_ = fs_->PreviewRows;
        endInsertRows();
    }

private:
    std::shared_ptr<TRdfFileStruct> fs_;
    std::vector<std::string> captions_;
    TRowList rows_;
    int limit_ = 0;
    bool frozen_ = false;
};

// The convert page's outputer: lines, progress and errors of the run reach
// the page as queued calls, at most every 50 ms for the progress; the log
// file is written by the base as on the command line.
class TWizardOutputer : public TConvertOutputer {
public:
    explicit TWizardOutputer(TImportWizard* page, QPlainTextEdit* output, QProgressBar* bar, QLabel* percent,
                             QLabel* message, QLabel* errors, QLabel* notify)
        : page_(page), output_(output), bar_(bar), percent_(percent), message_(message), errors_(errors), notify_(notify) {}

    void Output(const std::string& text) override {
        TOutputer::Output(text);
        Post([output = output_, line = QString::fromStdString(text)] { output->appendPlainText(line); });
    }
    void Clear() override {
        output_->clear();
        bar_->setValue(0);
        percent_->clear();
        message_->clear();
        notify_->clear();
        errors_->setText("Errors: 0");
        lastPost_ = {};
    }
    void OnError(TConvertStatus& status) override {
        Output(status.LastError);
        Post([notify = notify_, text = QString::fromStdString(status.LastError)] { notify->setText(text); });
        Progress(status, true);
    }
    void OnStopMessage(TConvertStatus& status) override { Output(status.StopMessage); }
    void OnStart(TConvertStatus& status) override { Progress(status, true); }
    void OnProgress(TConvertStatus& status) override { Progress(status, false); }
    void OnEnd(TConvertStatus& status) override {
        if (!status.ReaderDesc.empty() && !status.WriterDesc.empty()) {
            Output(status.ReaderDesc);
            Output(status.WriterDesc);
        }
        Output(LogSummaryLine(status));
        Progress(status, true);
    }

private:
    void Progress(TConvertStatus& status, bool force) {
        auto now = std::chrono::steady_clock::now();
        if (!force && now - lastPost_ < std::chrono::milliseconds(50)) return;
        lastPost_ = now;
        qint64 done = status.ConvertedRows, total = status.TotalRows, errors = status.ErrorCount;
        Post([bar = bar_, percent = percent_, message = message_, errorsLabel = errors_, done, total, errors] {
            if (total > 0) {
                bar->setRange(0, 1000);
                bar->setValue(static_cast<int>(std::min<qint64>(1000, done * 1000 / total)));
                percent->setText(QString::number(std::min<qint64>(100, done * 100 / total)) + "%");
            } else {
                bar->setRange(0, 0);
            }
            message->setText(QString::number(done) + " records");
            errorsLabel->setText("Errors: " + QString::number(errors));
        });
    }
    template <class F>
    void Post(F fn) {
        QPointer<TImportWizard> page(page_);
        QMetaObject::invokeMethod(
            page_, [page, fn] { if (page) fn(); }, Qt::QueuedConnection);
    }
    TImportWizard* page_;
    QPlainTextEdit* output_;
    QProgressBar* bar_;
    QLabel *percent_, *message_, *errors_, *notify_;
    std::chrono::steady_clock::time_point lastPost_{};
};

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

// The download page's monitor: the downloader reports from the worker thread.
class TQueuedDownloadMonitor : public TProgressMonitor {
public:
    TQueuedDownloadMonitor(QObject* target, QProgressBar* bar, QLabel* percent, QLabel* message, QLabel* notify)
        : target_(target), bar_(bar), percent_(percent), message_(message), notify_(notify) {}
    void SetMax(int64_t value) override { max_ = value; Show(); }
    void SetPosition(int64_t value) override { pos_ = value; Show(); }
    void SetFinished(int64_t value) override { pos_ = value; Show(true); }
    void Reset() override { max_ = pos_ = 0; Show(true); }
    void SetErrorText(const std::string& text) override { Post([n = notify_, t = Q(text)] { n->setText(t); }); }
    void SetMessage(const std::string& text) override { Post([m = message_, t = Q(text)] { m->setText(t); }); }

private:
    void Show(bool force = false) {
        auto now = std::chrono::steady_clock::now();
        if (!force && now - last_ < std::chrono::milliseconds(50)) return;
        last_ = now;
        Post([bar = bar_, percent = percent_, max = max_, pos = pos_] {
            if (max > 0) {
                bar->setRange(0, 1000);
                bar->setValue(static_cast<int>(std::min<int64_t>(1000, pos * 1000 / max)));
                percent->setText(QString::number(std::min<int64_t>(100, pos * 100 / max)) + "%");
            } else {
                // Nothing known yet, or a download that ended without a body:
                // an empty bar, not a busy one.
                bar->setRange(0, 1000);
                bar->setValue(0);
                percent->setText(pos > 0 ? QString::number(pos) + " bytes" : QString());
            }
        });
    }
    template <class F>
    void Post(F fn) {
        QPointer<QObject> t(target_);
        QMetaObject::invokeMethod(target_, [t, fn] { if (t) fn(); }, Qt::QueuedConnection);
    }
    QObject* target_;
    QProgressBar* bar_;
    QLabel *percent_, *message_, *notify_;
    int64_t max_ = 0, pos_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

struct TDownload {
    TFileDownloader Downloader;
    std::unique_ptr<TQueuedDownloadMonitor> Monitor;
};

TRdfSourceOptions& RdfSource(TConvertSession& s) { return static_cast<TRdfSourceOptions&>(s.SourceSet().SourceOptions()); }
TTableDestOptions& TableDest(TConvertSession& s) { return static_cast<TTableDestOptions&>(s.DestSet().DestOptions()); }

}  // namespace

TImportWizard::TImportWizard(TDesktopHost& host, const QString& kind, const QString& origin, QWidget* parent)
    : QDialog(parent), host_(host), kind_(kind), origin_(origin) {
    setObjectName(kind == "RdfSetToTable" ? "NTo1Wizard" : "OneTo1Wizard");
    setWindowTitle(Q(host.AppName()) + (kind == "RdfSetToTable" ? " - N To 1 Import" : " - 1 To 1 Import"));
    resize(1100, 700);
    TConvertTypeOptions type = TConvertTypeOptions::FromKind(S(kind));
    if (origin == "Url") type.SourceStoreType = "Url";
    session_ = host.SessionObjectFactory().NewSession(type);
    if (type.IsNToOne()) session_->DestSet().DestOptions().InBatch = true;
    parser_ = new TTaskRunner(this);
    worker_ = new TTaskRunner(this);

    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    steps_ = Named(new QListWidget(this), "StepList");
    steps_->setFixedWidth(170);
    steps_->setSelectionMode(QAbstractItemView::SingleSelection);
    steps_->setFocusPolicy(Qt::NoFocus);
    steps_->setSpacing(4);
    pages_ = Named(new QStackedWidget(this), "Pages");
    body->addWidget(steps_);
    body->addWidget(pages_, 1);
    layout->addLayout(body, 1);
    auto* buttons = new QHBoxLayout;
    back_ = Button("Back", "btnBack", this);
    next_ = Button("Next", "btnNext", this);
    cancel_ = Button("Cancel", "btnCancel", this);
    next_->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(back_, &QPushButton::clicked, this, &TImportWizard::GoBack);
    connect(next_, &QPushButton::clicked, this, &TImportWizard::GoNext);
    connect(cancel_, &QPushButton::clicked, this, &TImportWizard::close);

    if (type.IsNToOne()) {
        BuildFolderPage();
        BuildSourcePage();
    } else {
        if (origin == "Url") BuildUrlPage();
        BuildSourcePage();
    }
    BuildTargetPage();
    BuildSummaryPage();
    BuildConvertPage();
    ShowPage(0);
}

TImportWizard::~TImportWizard() {
    if (worker_->IsRunning() && executor_) executor_->Stop();
    worker_->Cancel();
    parser_->Cancel();
    worker_->WaitFinished(10000);
    parser_->WaitFinished(10000);
}

void TImportWizard::AddPage(TPage kind, const QString& key, const QString& caption, QWidget* page) {
    pageKinds_.push_back(kind);
    keys_ << key;
    page->setWindowTitle(key);
    pages_->addWidget(page);
    auto* item = new QListWidgetItem(key + "\n   " + caption, steps_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

QStringList TImportWizard::StepKeys() const { return keys_; }
int TImportWizard::CurrentStep() const { return pages_->currentIndex(); }
bool TImportWizard::SourceLoaded() const { return fileStruct_ != nullptr && !parser_->IsRunning(); }
bool TImportWizard::IsConverting() const { return worker_->IsRunning(); }

int TImportWizard::IndexOf(TPage kind) const {
    for (size_t i = 0; i < pageKinds_.size(); ++i)
        if (pageKinds_[i] == kind) return static_cast<int>(i);
    return -1;
}

void TImportWizard::ShowPage(int index) {
    pages_->setCurrentIndex(index);
    steps_->setCurrentRow(index);
    TPage kind = PageKind(index);
    // The first page has no "Back"; the convert page has its own buttons.
    back_->setVisible(index > 0 && kind != TPage::Convert);
    next_->setVisible(kind != TPage::Convert);
    cancel_->setVisible(kind != TPage::Convert);
    next_->setText("Next");
    if (kind == TPage::Summary) next_->setText("Convert");
}

void TImportWizard::Warn(const QString& text, QWidget* focus) {
    Prompter().ShowMessage(S(text));
    if (focus) focus->setFocus();
}

void TImportWizard::GoBack() {
    int i = CurrentStep();
    if (i > 0 && !IsConverting()) ShowPage(i - 1);
}

void TImportWizard::GoNext() {
    int i = CurrentStep();
    TPage kind = PageKind(i);
    if (kind == TPage::Convert || IsConverting()) return;
    try {
        if (!ValidatePage(kind)) return;
    } catch (const std::exception& e) {
        Warn(Q(e.what()));
        return;
    }
    ShowPage(i + 1);
    if (kind == TPage::Summary) StartConvert();
}

bool TImportWizard::ValidatePage(TPage kind) {
    switch (kind) {
    case TPage::Url: {
        if (!CheckDownloadInput()) return false;
        // "Next" finishes a download that did not complete; it never starts
        // one for a file that "Save File" has not brought.
        QString name = saveTo_->text().trimmed();
        if (!QFileInfo::exists(name)) return Warn("File " + name + " not exists.", saveTo_), false;
        if (!downloaded_) {
            StartDownload();
            if (!parser_->WaitFinished(24 * 3600 * 1000) || !downloaded_)
                return Warn("Download not complete, please try again.", saveTo_), false;
        }
        RdfSource(*session_).SourceUrl = S(url_->text().trimmed());
        dataFile_->setText(saveTo_->text().trimmed());
        LoadSourceFile(saveTo_->text().trimmed());
        return true;
    }
    case TPage::Folder: {
        QString folder = folder_->text().trimmed();
        if (folder.isEmpty()) return Warn("Please select data folder.", folder_), false;
        if (!QFileInfo(folder).isDir()) return Warn("Folder: \"" + folder + "\" not exists.", folder_), false;
        ScanFolder();
        if (folderFiles_->count() == 0) return Warn("No file found in folder: \"" + folder + "\".", filter_), false;
        session_->SourceSet().SelectItem(0);
        LoadSourceFile(folderFiles_->item(0)->text());
        return true;
    }
    case TPage::Source: {
        QString name = dataFile_->text().trimmed();
        if (dataFile_->isEnabled()) {
            if (name.isEmpty()) return Warn("Please select data file.", dataFile_), false;
            if (!QFileInfo::exists(name)) return Warn("Rdf File: \"" + name + "\" not exists.", dataFile_), false;
        }
        if (parsedFile_ != name || parser_->IsRunning()) {
            LoadSourceFile(name);
            parser_->WaitFinished(24 * 3600 * 1000);
        }
        if (!fileStruct_) return false;
        if (DataMode() == Q(kModeRelational) && classType_->currentText().isEmpty())
            return Warn("RdfClassType: \"\" not exists.", classType_), false;
        SourceToOptions();
        RefreshFieldRows();
        if (table_->currentText().isEmpty()) {
            // Offer the table named after the source when it exists.
            QString offered = Q(RdfSource(*session_).OfferedTableName);
            int at = table_->findText(offered, Qt::MatchFixedString);
            if (at >= 0) table_->setCurrentIndex(at);
        }
        AutoMap();
        return true;
    }
    case TPage::Target: {
        std::string problem = CheckTargetTable(S(table_->currentText()), S(loadType_->currentText()),
                                               S(updateKey_->currentText()));
        if (!problem.empty()) {
            QWidget* focus = problem == "select table name" ? static_cast<QWidget*>(table_)
                             : problem == "select load type" ? static_cast<QWidget*>(loadType_)
                                                             : static_cast<QWidget*>(updateKey_);
            return Warn(Q(problem), focus), false;
        }
        std::string key = loadType_->currentText() == "Update" || loadType_->currentText() == "Upsert"
                              ? S(updateKey_->currentText().trimmed())
                              : std::string();
        TFieldMapProblem map = CheckFieldMap(FieldRows(), key);
        if (!map.Message.empty()) {
            if (map.Row >= 0) fields_->selectRow(map.Row);
            return Warn(Q(map.Message), fields_), false;
        }
        TargetToOptions();
        FillSummary();
        return true;
    }
    case TPage::Summary:
        SummaryToOptions();
        return true;
    case TPage::Convert:
        return false;
    }
    return false;
}

// ---------------------------------------------------------------- download page

void TImportWizard::BuildUrlPage() {
    auto* page = Named(new QWidget, "UrlPage");
    auto* form = new QFormLayout(page);
    form->addRow(new QLabel("<b>Download an RDF file</b>"));
    url_ = Named(new QLineEdit, "edtUrl");
    url_->setPlaceholderText("https://example.org/data.ttl");
    form->addRow("Url:", url_);
    saveTo_ = Named(new QLineEdit, "edtSaveTo");
    form->addRow("Save To: ", saveTo_);
    auto* row = new QHBoxLayout;
    saveFile_ = Button("Save File", "btnSaveFile", page);
    stopSave_ = Button("Stop", "btnStopSave", page);
    stopSave_->setToolTip("Stop Save");
    stopSave_->setEnabled(false);
    row->addWidget(saveFile_);
    row->addWidget(stopSave_);
    row->addStretch(1);
    form->addRow(row);
    auto* bar = new QHBoxLayout;
    downloadPercent_ = Named(new QLabel, "lblDownloadPercent");
    downloadPercent_->setMinimumWidth(90);
    downloadBar_ = Named(new QProgressBar, "pbDownload");
    downloadBar_->setTextVisible(false);
    bar->addWidget(downloadPercent_);
    bar->addWidget(downloadBar_, 1);
    form->addRow(bar);
    downloadMessage_ = Named(new QLabel, "lblDownloadMessage");
    downloadNotify_ = Named(new QLabel, "lblDownloadNotify");
    downloadNotify_->setStyleSheet("color: red");
    downloadNotify_->setWordWrap(true);
    form->addRow(downloadMessage_);
    form->addRow(downloadNotify_);
    connect(url_, &QLineEdit::textChanged, this, [this](const QString& text) {
        downloaded_ = false;
        saveTo_->setText(Q(ProposedDownloadName(S(text.trimmed()), AppDataDir("Loamwick"), "rdf")));
    });
    connect(saveFile_, &QPushButton::clicked, this, [this] {
        if (CheckDownloadInput()) StartDownload();
    });
    connect(stopSave_, &QPushButton::clicked, this, [this] {
        if (downloader_) static_cast<TDownload*>(downloader_.get())->Downloader.Stop();
    });
    AddPage(TPage::Url, "Url", "Open Url", page);
}

bool TImportWizard::CheckDownloadInput() {
    if (url_->text().trimmed().isEmpty()) return Warn("Please enter URL.", url_), false;
    if (saveTo_->text().trimmed().isEmpty()) return Warn("Please enter \"Save To\" filename.", saveTo_), false;
    return true;
}

void TImportWizard::StartDownload() {
    if (parser_->IsRunning()) return;
    auto download = std::make_shared<TDownload>();
    download->Monitor = std::make_unique<TQueuedDownloadMonitor>(this, downloadBar_, downloadPercent_, downloadMessage_,
                                                                 downloadNotify_);
    download->Downloader.SetMonitor(download->Monitor.get());
    downloader_ = download;
    downloadNotify_->clear();
    saveFile_->setEnabled(false);
    stopSave_->setEnabled(true);
    downloaded_ = false;
    std::string url = S(url_->text().trimmed()), file = S(saveTo_->text().trimmed());
    std::filesystem::create_directories(std::filesystem::path(file).parent_path().empty()
                                            ? std::filesystem::path(".")
                                            : std::filesystem::path(file).parent_path());
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = connect(parser_, &TTaskRunner::finished, this, [this, conn, download](bool ok, const QString& error, bool) {
        disconnect(*conn);
        saveFile_->setEnabled(true);
        stopSave_->setEnabled(false);
        downloaded_ = ok && !download->Downloader.IsStopped();
        if (!ok) downloadNotify_->setText(error);
    });
    parser_->Start([download, url, file](TTaskContext&) { download->Downloader.Download(url, file); });
}

// ---------------------------------------------------------------- folder page

void TImportWizard::BuildFolderPage() {
    auto* page = Named(new QWidget, "FolderPage");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel("<b>Open a folder of RDF files</b>"));
    auto* form = new QFormLayout;
    auto* folderRow = new QHBoxLayout;
    folder_ = Named(new QLineEdit, "edtDataFolder");
    auto* browse = Button("...", "btnBrowseFolder", page);
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse);
    form->addRow("Folder:", folderRow);
    filter_ = Named(new QLineEdit("*.ttl;*.nt;*.n3;*.nq;*.rdf;*.owl;*.jsonld"), "edtFilter");
    form->addRow("File Filter:", filter_);
    recursive_ = Named(new QCheckBox("Include sub-folders"), "cbRecursive");
    form->addRow("", recursive_);
    auto* moveRow = new QHBoxLayout;
    moveFiles_ = Named(new QCheckBox("Move converted files to"), "cbMoveFiles");
    moveTo_ = Named(new QLineEdit, "edtMoveToFolder");
    moveTo_->setEnabled(false);
    moveRow->addWidget(moveFiles_);
    moveRow->addWidget(moveTo_, 1);
    form->addRow("", moveRow);
    layout->addLayout(form);
    auto* scan = Button("Show Files", "btnScanFolder", page);
    layout->addWidget(scan, 0, Qt::AlignLeft);
    folderFiles_ = Named(new QListWidget, "lstFiles");
    layout->addWidget(folderFiles_, 1);
    connect(browse, &QPushButton::clicked, this, [this] {
        QString dir = QFileDialog::getExistingDirectory(this, "Select Folder", folder_->text());
        if (!dir.isEmpty()) {
            folder_->setText(dir);
            ScanFolder();
        }
    });
    connect(scan, &QPushButton::clicked, this, &TImportWizard::ScanFolder);
    connect(moveFiles_, &QCheckBox::toggled, moveTo_, &QWidget::setEnabled);
    AddPage(TPage::Folder, "Open Source", "Open Source Set", page);
}

void TImportWizard::FolderToOptions() {
    auto& set = static_cast<TNItemSourceSetOptions&>(session_->SourceSet());
    auto& folder = static_cast<TFolderChoiceOptions&>(set.Choice());
    folder.DataFolder = S(folder_->text().trimmed());
    folder.Filter = S(filter_->text().trimmed());
    folder.Recursive = recursive_->isChecked();
    folder.MoveFiles = moveFiles_->isChecked();
    folder.MoveToFolder = S(moveTo_->text().trimmed());
}

void TImportWizard::ScanFolder() {
    folderFiles_->clear();
    if (folder_->text().trimmed().isEmpty()) return;
    FolderToOptions();
    auto& set = static_cast<TNItemSourceSetOptions&>(session_->SourceSet());
    auto& folder = static_cast<TFolderChoiceOptions&>(set.Choice());
    folder.Refresh();
    for (const auto& file : folder.Scanner.Files) folderFiles_->addItem(Q(file));
}

// ---------------------------------------------------------------- source page

void TImportWizard::BuildSourcePage() {
    bool set = kind_ == "RdfSetToTable";
    auto* page = Named(new QWidget, "SourcePage");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Named(new QLabel("<b>Open an RDF file</b>"), "lblDataFile"));
    auto* fileRow = new QHBoxLayout;
    dataFile_ = Named(new QLineEdit, "edtDataFile");
    auto* browse = Button("...", "btnBrowseFile", page);
    fileRow->addWidget(dataFile_, 1);
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);
    if (set) {
        dataFile_->setEnabled(false);
        browse->setEnabled(false);
    }
    auto* modeRow = new QHBoxLayout;
    dataMode_ = Named(new QGroupBox("Data View As"), "rgDataViewAs");
    auto* modeLayout = new QHBoxLayout(dataMode_);
    spo_ = Named(new QRadioButton(Q(kModeSPO)), "rbSPO");
    relational_ = Named(new QRadioButton(Q(kModeRelational)), "rbRelational");
    spo_->setChecked(true);
    modeLayout->addWidget(spo_);
    modeLayout->addWidget(relational_);
    modeRow->addWidget(dataMode_);
    classLabel_ = Named(new QLabel("RDF Class Type"), "lblRdfClassType");
    classType_ = Named(new QComboBox, "cbbRdfClassType");
    classType_->setMinimumWidth(320);
    classLabel_->hide();
    classType_->hide();
    modeRow->addSpacing(16);
    modeRow->addWidget(classLabel_);
    modeRow->addWidget(classType_);
    modeRow->addStretch(1);
    layout->addLayout(modeRow);
    excerpt_ = Named(new QPlainTextEdit, "edtFileData");
    excerpt_->setReadOnly(true);
    excerpt_->setLineWrapMode(QPlainTextEdit::NoWrap);
    excerpt_->setMaximumHeight(170);
    layout->addWidget(excerpt_);
    previewModel_ = new TRdfPreviewModel(this);
    preview_ = Named(new QTableView, "grdData");
    preview_->setModel(previewModel_);
    preview_->horizontalHeader()->setMaximumSectionSize(300);
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->setWordWrap(false);
    connect(previewModel_, &QAbstractItemModel::modelReset, preview_, [this] { preview_->resizeColumnsToContents(); });
    layout->addWidget(preview_, 1);

    connect(browse, &QPushButton::clicked, this, [this] {
        QString file = QFileDialog::getOpenFileName(
            this, "Open an RDF file", dataFile_->text(),
            "RDF files (*.ttl *.n3 *.ntriples *.nt *.nq *.rdf *.owl *.jsonld *.json);;All files (*)");
        if (!file.isEmpty()) {
            dataFile_->setText(file);
            LoadSourceFile(file);
        }
    });
    connect(dataFile_, &QLineEdit::editingFinished, this, [this] {
        QString name = dataFile_->text().trimmed();
        if (!name.isEmpty() && name != parsedFile_) LoadSourceFile(name);
    });
    connect(spo_, &QRadioButton::toggled, this, [this] {
        if (!filling_ && fileStruct_) ApplyDataMode();
    });
    connect(classType_, &QComboBox::currentTextChanged, this, [this] {
        if (!filling_ && fileStruct_ && relational_->isChecked()) ApplyClassType();
    });
    AddPage(TPage::Source, set ? "Source Config" : "Source", set ? "Config Source" : (origin_ == "Url" ? "Config Source" : "Open Source"),
            page);
}

void TImportWizard::PresetSourceFile(const QString& fileName) {
    dataFile_->setText(fileName);
    LoadSourceFile(fileName);
}

void TImportWizard::LoadSourceFile(const QString& fileName) {
    QString name = fileName.trimmed();
    if (name.isEmpty()) return;
    if (!QFileInfo::exists(name)) {
        Warn("Rdf File: \"" + name + "\" not exists.", dataFile_);
        return;
    }
    if (parser_->IsRunning()) parser_->WaitFinished(24 * 3600 * 1000);
    dataFile_->setText(name);
    fileStruct_.reset();
    parsedFile_.clear();
    previewModel_->Clear();
    filling_ = true;
    classType_->clear();
    spo_->setChecked(true);
    filling_ = false;
    excerpt_->setPlainText("Reading " + name + " ...");
    auto result = std::make_shared<std::pair<std::shared_ptr<TRdfFileStruct>, std::string>>();
    std::string file = S(name);
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = connect(parser_, &TTaskRunner::finished, this, [this, conn, result, name](bool ok, const QString& error, bool) {
        disconnect(*conn);
        if (!ok || !result->first) {
            excerpt_->setPlainText(error);
            Warn(error);
            return;
        }
        fileStruct_ = result->first;
        parsedFile_ = name;
        excerpt_->setPlainText(Q(result->second));
        SourceFileParsed();
    });
    parser_->Start([result, file](TTaskContext&) {
        result->first = TRdfFileStructCache::GetFileStruct(file);
        result->second = FileExcerpt(file, 40);
    });
}

void TImportWizard::SourceFileParsed() {
    filling_ = true;
    classType_->clear();
    for (const auto& c : fileStruct_->ClassTypes.Items()) classType_->addItem(Q(c));
    dataMode_->setEnabled(fileStruct_->WholeFile);
    spo_->setChecked(true);
    if (!pendingMode_.isEmpty()) {
        if (pendingMode_ == Q(kModeRelational)) relational_->setChecked(true);
        if (!pendingClass_.isEmpty()) {
            int at = classType_->findText(pendingClass_);
            if (at < 0)
                Warn("RdfClassType: \"" + pendingClass_ + "\" not exists.", classType_);
            else
                classType_->setCurrentIndex(at);
        }
        pendingMode_.clear();
        pendingClass_.clear();
    }
    filling_ = false;
    ApplyDataMode();
}

QString TImportWizard::DataMode() const { return relational_->isChecked() ? Q(kModeRelational) : Q(kModeSPO); }

void TImportWizard::ApplyDataMode() {
    try {
        fileStruct_->SetDataMode(S(DataMode()));
        bool relational = relational_->isChecked();
        classLabel_->setVisible(relational);
        classType_->setVisible(relational);
        if (relational) {
            if (classType_->currentIndex() < 0 && classType_->count() > 0) classType_->setCurrentIndex(0);
            ApplyClassType();
            return;
        }
        previewModel_->Reset(fileStruct_, fileStruct_->Format == "jsonld" ? 100 : 20);
    } catch (const std::exception& e) {
        Warn(Q(e.what()));
    }
}

void TImportWizard::ApplyClassType() {
    previewModel_->Clear();
    if (classType_->currentText().isEmpty()) return;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        fileStruct_->SetRdfClassType(S(classType_->currentText()));
        previewModel_->Reset(fileStruct_, fileStruct_->Format == "jsonld" ? 100 : 20);
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        Warn(Q(e.what()));
    }
}

std::vector<std::string> TImportWizard::SourceColumns() const {
    return fileStruct_ ? fileStruct_->Columns : std::vector<std::string>{};
}

void TImportWizard::SourceToOptions() {
    TRdfSourceOptions& source = RdfSource(*session_);
    if (kind_ != "RdfSetToTable") source.SetSourceFile(S(dataFile_->text().trimmed()));
    source.RdfDataMode = S(DataMode());
    source.SetRdfClassType(relational_->isChecked() ? S(classType_->currentText()) : std::string());
    source.AfterLoad();
}

// ---------------------------------------------------------------- target page

void TImportWizard::BuildTargetPage() {
    auto* page = Named(new QWidget, "TargetPage");
    auto* layout = new QVBoxLayout(page);
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(new QLabel("Table"));
    table_ = Named(new QComboBox, "cbbDestTable");
    table_->setMinimumWidth(280);
    tableRow->addWidget(table_);
    newTable_ = Button("New", "btnNewTable", page);
    newTable_->setToolTip("Create New Table");
    refreshTables_ = Button("Refresh", "btnRefreshTables", page);
    refreshTables_->setToolTip("Refresh Tables");
    tableRow->addWidget(newTable_);
    tableRow->addWidget(refreshTables_);
    tableRow->addSpacing(20);
    tableRow->addWidget(new QLabel("Load Type "));
    loadType_ = Named(new QComboBox, "cbbLoadType");
    loadType_->addItems({"Append", "Replace", "Update", "Upsert"});
    tableRow->addWidget(loadType_);
    updateKeyLabel_ = Named(new QLabel("Update Key"), "lblUpdateKey");
    updateKey_ = Named(new QComboBox, "cbbUpdateKey");
    updateKey_->setEditable(true);
    updateKey_->setMinimumWidth(160);
    updateKeyLabel_->hide();
    updateKey_->hide();
    tableRow->addWidget(updateKeyLabel_);
    tableRow->addWidget(updateKey_);
    tableRow->addStretch(1);
    layout->addLayout(tableRow);
    layout->addWidget(new QLabel("Columns Map"));
    fields_ = Named(new QTableWidget(0, 5), "grdFields");
    fields_->setHorizontalHeaderLabels({"Include", "File Column", "Table Field", "Date/Number Format", "NULLIF"});
    fields_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    fields_->setColumnWidth(2, 220);
    fields_->setColumnWidth(3, 220);
    fields_->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(fields_, 1);
    auto* selectRow = new QHBoxLayout;
    auto* all = Button("Select All", "btnSelectAll", page);
    auto* none = Button("Select None", "btnSelectNone", page);
    auto* autoMap = Button("Auto Map", "btnAutoMap", page);
    selectRow->addWidget(all);
    selectRow->addWidget(none);
    selectRow->addWidget(autoMap);
    selectRow->addStretch(1);
    layout->addLayout(selectRow);

    connect(all, &QPushButton::clicked, this, [this] {
        for (int r = 0; r < fields_->rowCount(); ++r) fields_->item(r, 0)->setCheckState(Qt::Checked);
    });
    connect(none, &QPushButton::clicked, this, [this] {
        for (int r = 0; r < fields_->rowCount(); ++r) fields_->item(r, 0)->setCheckState(Qt::Unchecked);
    });
    connect(autoMap, &QPushButton::clicked, this, &TImportWizard::AutoMap);
    connect(table_, &QComboBox::currentTextChanged, this, [this] {
        if (!filling_) TableChanged();
    });
    connect(loadType_, &QComboBox::currentTextChanged, this, &TImportWizard::LoadTypeChanged);
    connect(refreshTables_, &QPushButton::clicked, this, [this] { SelectTable(table_->currentText()); });
    connect(newTable_, &QPushButton::clicked, this, &TImportWizard::CreateNewTable);
    ReloadTables();
    AddPage(TPage::Target, "Target", "Set Target", page);
}

void TImportWizard::ReloadTables() {
    filling_ = true;
    table_->clear();
    try {
        TDBDictionary* dictionary = host_.DestFactory().GetDBDictionary();
        std::string schema = TableDest(*session_).SchemaOptions().Schema;
        if (schema.empty()) schema = dictionary->GetDefaultSchema();
        for (const auto& t : dictionary->GetTables(schema)) table_->addItem(Q(t));
    } catch (const std::exception& e) {
        TLog::Global().Warn(std::string("Wizard: cannot list tables: ") + e.what());
    }
    table_->setCurrentIndex(-1);
    filling_ = false;
}

void TImportWizard::SelectTable(const QString& name) {
    ReloadTables();
    filling_ = true;
    table_->setCurrentIndex(table_->findText(name));
    filling_ = false;
    TableChanged();
}

void TImportWizard::TableChanged() {
    tableFields_.clear();
    formatChoices_.clear();
    updateKey_->clear();
    TTableDestOptions& dest = TableDest(*session_);
    dest.TableOptions().Table = S(table_->currentText());
    try {
        dest.AfterLoad();
        if (!table_->currentText().isEmpty()) {
            TDBDictionary* dictionary = host_.DestFactory().GetDBDictionary();
            std::string schema = dest.SchemaOptions().Schema;
            std::string table = S(table_->currentText());
            for (const auto& f : dest.TableStruct().TableFields) tableFields_ << Q(f);
            QStringList keys;
            for (const auto& k : dictionary->GetUniqueKeyColumns(schema, table)) keys << Q(k);
            for (const auto& f : tableFields_)
                if (!keys.contains(f)) keys << f;
            updateKey_->addItems(keys);
            updateKey_->setCurrentIndex(-1);
        }
        if (auto* matcher = dest.DateFormatMatcher())
            for (const auto& c : matcher->DateFormatChoices()) formatChoices_ << Q(c);
    } catch (const std::exception& e) {
        Warn(Q(e.what()));
    }
    RefreshFieldRows();
    AutoMap();
}

void TImportWizard::LoadTypeChanged() {
    bool keyed = loadType_->currentText() == "Update" || loadType_->currentText() == "Upsert";
    updateKeyLabel_->setVisible(keyed);
    updateKey_->setVisible(keyed);
}

void TImportWizard::RefreshFieldRows() {
    std::vector<std::string> columns = SourceColumns();
    fields_->setRowCount(0);
    fields_->setRowCount(static_cast<int>(columns.size()));
    for (int r = 0; r < static_cast<int>(columns.size()); ++r) {
        auto* include = new QTableWidgetItem;
        include->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        include->setCheckState(Qt::Checked);
        fields_->setItem(r, 0, include);
        auto* column = new QTableWidgetItem(Q(columns[r]));
        column->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        fields_->setItem(r, 1, column);
        auto* field = new QComboBox;
        field->setObjectName(QString("cbbTableField%1").arg(r));
        field->addItem(QString());
        field->addItems(tableFields_);
        fields_->setCellWidget(r, 2, field);
        auto* format = new QComboBox;
        format->setObjectName(QString("cbbFormat%1").arg(r));
        format->setEditable(true);
        format->addItem(QString());
        format->addItems(formatChoices_);
        format->setCurrentIndex(0);
        fields_->setCellWidget(r, 3, format);
        fields_->setItem(r, 4, new QTableWidgetItem("NULL"));
        connect(field, &QComboBox::currentTextChanged, this, [this, r, format](const QString& name) {
            if (!filling_) format->setCurrentText(FormatFor(name, r));
        });
    }
}

QString TImportWizard::FormatFor(const QString& field, int row) const {
    if (field.isEmpty()) return {};
    try {
        TTableDestOptions& dest = TableDest(*session_);
        if (auto* matcher = dest.DateFormatMatcher())
            return Q(matcher->MatchFormat(S(field), static_cast<size_t>(row), RdfSource(*session_).SampleRows));
    } catch (const std::exception&) {
    }
    return {};
}

void TImportWizard::AutoMap() {
    std::vector<std::string> columns;
    for (int r = 0; r < fields_->rowCount(); ++r) columns.push_back(S(fields_->item(r, 1)->text()));
    if (tableFields_.isEmpty() || columns.empty()) return;
    std::vector<std::string> table;
    for (const auto& f : tableFields_) table.push_back(S(f));
    std::vector<std::string> mapped = AutoMapFields(columns, table);
    for (int r = 0; r < static_cast<int>(mapped.size()); ++r) {
        TFieldMapRow row;
        row.FileColumn = columns[r];
        row.TableField = mapped[r];
        row.NullIf = "NULL";
        row.Format = S(FormatFor(Q(mapped[r]), r));
        SetFieldRow(r, row);
    }
}

std::vector<TFieldMapRow> TImportWizard::FieldRows() const {
    std::vector<TFieldMapRow> rows;
    for (int r = 0; r < fields_->rowCount(); ++r) {
        TFieldMapRow row;
        row.Included = fields_->item(r, 0)->checkState() == Qt::Checked;
        row.FileColumn = S(fields_->item(r, 1)->text());
        row.TableField = S(static_cast<QComboBox*>(fields_->cellWidget(r, 2))->currentText());
        row.Format = S(static_cast<QComboBox*>(fields_->cellWidget(r, 3))->currentText().trimmed());
        row.NullIf = fields_->item(r, 4) ? S(fields_->item(r, 4)->text()) : std::string();
        rows.push_back(row);
    }
    return rows;
}

void TImportWizard::SetFieldRow(int r, const TFieldMapRow& values) {
    filling_ = true;
    fields_->item(r, 0)->setCheckState(values.Included ? Qt::Checked : Qt::Unchecked);
    auto* field = static_cast<QComboBox*>(fields_->cellWidget(r, 2));
    int at = field->findText(Q(values.TableField));
    field->setCurrentIndex(at < 0 ? 0 : at);
    static_cast<QComboBox*>(fields_->cellWidget(r, 3))->setCurrentText(Q(values.Format));
    fields_->item(r, 4)->setText(Q(values.NullIf));
    filling_ = false;
}

void TImportWizard::CreateNewTable() {
    try {
        SourceToOptions();
        TRdfSourceOptions& source = RdfSource(*session_);
        TNameTypeList fields;
        for (const auto& c : SourceColumns()) fields.push_back({c, "ftString"});
        TDestTableCreator creator(host_.DestFactory(), std::make_unique<TCreateTableDlg>(host_, this));
        creator.SetSource(source.OfferedTableName.empty() ? "rdf_data" : source.OfferedTableName, fields);
        if (!creator.Execute()) return;
        QString created = Q(creator.CreatedTableName());
        SelectTable(created);
        if (table_->currentIndex() < 0) {
            // The catalogue may fold the name's case.
            int at = table_->findText(created, Qt::MatchFixedString);
            if (at >= 0) table_->setCurrentIndex(at);
        }
    } catch (const std::exception& e) {
        Warn(Q(e.what()));
    }
}

void TImportWizard::TargetToOptions() {
    TTableDestOptions& dest = TableDest(*session_);
    TRdfSourceOptions& source = RdfSource(*session_);
    dest.TableOptions().Table = S(table_->currentText());
    dest.TableOptions().LoadType = S(loadType_->currentText());
    dest.TableOptions().UpdateKey = updateKey_->isVisible() || loadType_->currentIndex() >= 2
                                        ? S(updateKey_->currentText().trimmed())
                                        : std::string();
    dest.AfterLoad();
    source.MapColumns = true;
    source.SelectedColumns.clear();
    source.SelectedColumnNames.clear();
    dest.ClearItems();
    auto rows = FieldRows();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        if (!rows[r].Included) continue;
        source.SelectedColumns.push_back(r);
        source.SelectedColumnNames.push_back(rows[r].FileColumn);
        dest.AddItem(rows[r].TableField, rows[r].Format, rows[r].NullIf, false);
    }
}

// ---------------------------------------------------------------- summary page

void TImportWizard::BuildSummaryPage() {
    auto* page = Named(new QWidget, "SummaryPage");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Named(new QLabel("Summary"), "Summary"));
    summary_ = Named(new QPlainTextEdit, "memSummary");
    summary_->setReadOnly(true);
    layout->addWidget(summary_, 1);
    auto* form = new QFormLayout;
    auto* rowsRow = new QHBoxLayout;
    convertRows_ = Named(new QComboBox, "cbbConvertRows");
    convertRows_->addItems({"All", "Part"});
    rowCount_ = Named(new QSpinBox, "edtConvertRows");
    rowCount_->setRange(0, 2000000000);
    skipLabel_ = Named(new QLabel("Skip Rows"), "lblSkipRows");
    skipRows_ = Named(new QSpinBox, "edtSkipRows");
    skipRows_->setRange(0, 2000000000);
    rowCount_->hide();
    skipLabel_->hide();
    skipRows_->hide();
    rowsRow->addWidget(convertRows_);
    rowsRow->addWidget(rowCount_);
    rowsRow->addWidget(skipLabel_);
    rowsRow->addWidget(skipRows_);
    rowsRow->addStretch(1);
    form->addRow("Convert Rows ", rowsRow);
    errorsToAllow_ = Named(new QSpinBox, "edtErrorsToAllow");
    errorsToAllow_->setRange(0, 2000000000);
    form->addRow("Errors to allow", errorsToAllow_);
    auto* logRow = new QHBoxLayout;
    logFile_ = Named(new QLineEdit, "edtLogFile");
    logFile_->setText(Q(AppDataDir("Loamwick")) + QDate::currentDate().toString("yyyyMMdd") + ".log");
    auto* browse = Button("...", "btnBrowseLogFile", page);
    logRow->addWidget(logFile_, 1);
    logRow->addWidget(browse);
    form->addRow("Log File", logRow);
    layout->addLayout(form);
    connect(convertRows_, &QComboBox::currentIndexChanged, this, [this](int i) {
        rowCount_->setVisible(i > 0);
        skipLabel_->setVisible(i > 0);
        skipRows_->setVisible(i > 0);
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        QString f = QFileDialog::getSaveFileName(this, "Log File", logFile_->text(), "Log files (*.log);;All files (*)");
        if (!f.isEmpty()) logFile_->setText(f);
    });
    AddPage(TPage::Summary, "Summary", "Summary", page);
}

void TImportWizard::FillSummary() { summary_->setPlainText(Q(session_->Description()).replace("\r\n", "\n")); }

void TImportWizard::SummaryToOptions() {
    TConvertRowsSelectOptions& rows = session_->RowsSelect();
    rows.LoadRowsType = S(convertRows_->currentText());
    rows.LoadRows = convertRows_->currentIndex() == 0 ? 0 : rowCount_->value();
    rows.SkipRows = skipRows_->value();
    session_->Misc().ErrorsToAllow = errorsToAllow_->value();
    session_->Misc().LogFile = S(logFile_->text().trimmed());
}

// ---------------------------------------------------------------- convert page

void TImportWizard::BuildConvertPage() {
    auto* page = Named(new QWidget, "ConvertPage");
    auto* layout = new QVBoxLayout(page);
    notify_ = Named(new QLabel, "lblNotify");
    notify_->setWordWrap(true);
    notify_->setStyleSheet("color: red");
    layout->addWidget(notify_);
    auto* barRow = new QHBoxLayout;
    progress_ = Named(new QProgressBar, "pbConvert");
    progress_->setTextVisible(false);
    percent_ = Named(new QLabel, "lblPercent");
    percent_->setMinimumWidth(60);
    barRow->addWidget(progress_, 1);
    barRow->addWidget(percent_);
    layout->addLayout(barRow);
    auto* infoRow = new QHBoxLayout;
    message_ = Named(new QLabel, "lblMessage");
    errors_ = Named(new QLabel("Errors: 0"), "lblErrors");
    infoRow->addWidget(message_, 1);
    infoRow->addWidget(errors_);
    layout->addLayout(infoRow);
    layout->addWidget(Named(new QLabel("Output"), "Output"));
    output_ = Named(new QPlainTextEdit, "memOutput");
    output_->setReadOnly(true);
    layout->addWidget(output_, 1);
    auto* buttons = new QHBoxLayout;
    convertBack_ = Button("Back", "btnConvertBack", page);
    stop_ = Button("Stop", "btnStop", page);
    stop_->setEnabled(false);
    close_ = Button("Close", "btnClose", page);
    close_->setToolTip("Close wizard and see import results");
    saveSession_ = Button("Save Session", "btnSaveSession", page);
    view_ = Button("View", "btnView", page);
    view_->setToolTip("Show the target table's rows");
    view_->setEnabled(false);
    buttons->addStretch(1);
    buttons->addWidget(convertBack_);
    buttons->addWidget(stop_);
    buttons->addWidget(saveSession_);
    buttons->addWidget(view_);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    connect(convertBack_, &QPushButton::clicked, this, [this] { ShowPage(IndexOf(TPage::Summary)); });
    connect(stop_, &QPushButton::clicked, this, &TImportWizard::StopConvert);
    connect(saveSession_, &QPushButton::clicked, this, &TImportWizard::SaveSession);
    connect(view_, &QPushButton::clicked, this, &TImportWizard::ShowDestination);
    connect(close_, &QPushButton::clicked, this, &TImportWizard::close);
    outputer_ = std::make_unique<TWizardOutputer>(this, output_, progress_, percent_, message_, errors_, notify_);
    AddPage(TPage::Convert, "Convert", "Convert Data", page);
}

void TImportWizard::SetRunning(bool running) {
    convertBack_->setEnabled(!running);
    close_->setEnabled(!running);
    saveSession_->setEnabled(!running);
    view_->setEnabled(!running);
    stop_->setEnabled(running);
    previewModel_->SetFrozen(running);
}

void TImportWizard::StartConvert() {
    try {
        SaveAllPages();
        if (TDBLogon* logon = host_.DestFactory().GetDBLogon(); logon && !logon->EnsureConnected()) {
            Warn("Can not connect to the target database.");
            return;
        }
    } catch (const std::exception& e) {
        Warn(Q(e.what()));
        return;
    }
    executor_ = session_->Factory().CreateExecutor();
    outputer_->LogFile = session_->Misc().LogFile;
    outputer_->Clear();
    outputer_->Output("Converting...");
    executor_->SetSession(session_.get());
    executor_->SetConvertOutputer(outputer_.get());
    SetRunning(true);
    lastRunOk_ = false;
    auto ok = std::make_shared<bool>(false);
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = connect(worker_, &TTaskRunner::finished, this, [this, conn, ok](bool finished, const QString& error, bool) {
        disconnect(*conn);
        ConvertFinished(finished && *ok, error);
    });
    TConvertSessionExecutor* executor = executor_.get();
    worker_->Start([executor, ok](TTaskContext&) { *ok = executor->Execute(); });
}

void TImportWizard::ConvertFinished(bool ok, const QString& error) {
    if (!error.isEmpty()) output_->appendPlainText(error);
    lastRunOk_ = ok;
    SetRunning(false);
}

// "View": the target table's rows in an SQL window of its own, over the
// target database.
void TImportWizard::ShowDestination() {
    try {
        TTableDestOptions& dest = TableDest(*session_);
        std::string table = dest.TableOptions().Table;
        if (table.empty()) return;
        std::string sql = host_.DestFactory().GetDBDictionary()->GetSelectSql(dest.SchemaOptions().Schema, table);
        QDialog window(this);
        window.setObjectName("DestinationDlg");
        window.setWindowTitle(Q(table));
        auto* layout = new QVBoxLayout(&window);
        auto* sqlForm = new TSqlForm(host_, &window);
        layout->addWidget(sqlForm);
        window.resize(1000, 640);
        sqlForm->SetTextAndRun(Q(sql));
        window.exec();
    } catch (const std::exception& e) {
        Warn(Q(e.what()));
    }
}

void TImportWizard::StopConvert() {
    if (!executor_ || !worker_->IsRunning()) return;
    executor_->Stop();
    close_->setEnabled(true);
}

void TImportWizard::SaveAllPages() {
    if (IndexOf(TPage::Folder) >= 0) FolderToOptions();
    if (fileStruct_) SourceToOptions();
    if (fields_->rowCount() > 0) TargetToOptions();
    SummaryToOptions();
}

bool TImportWizard::SaveSession() {
    try {
        SaveAllPages();
        TSessionManager manager(session_->Factory());
        manager.OnMakeBatchFile = [this](const std::string& file) { RunBatchFileDialog(host_, this, Q(file)); };
        TQtSessionSaveDialog dialog(this);
        return manager.SaveAs(*session_, dialog);
    } catch (const std::exception& e) {
        TLog::Global().Error(std::string("Class: TImportWizard.SaveSessionOptions, ") + e.what());
        Warn("Can not save session");
        return false;
    }
}

bool TImportWizard::MayClose() {
    if (IsConverting()) return false;
    if (CurrentStep() != IndexOf(TPage::Convert)) return true;  // Cancel: no question
    try {
        SaveAllPages();
        TSessionManager manager(session_->Factory());
        if (!manager.AskSave(*session_)) return true;
        manager.OnMakeBatchFile = [this](const std::string& file) { RunBatchFileDialog(host_, this, Q(file)); };
        TQtSessionSaveDialog dialog(this);
        manager.SaveAs(*session_, dialog);
        return true;
    } catch (const std::exception&) {
        return true;
    }
}

void TImportWizard::closeEvent(QCloseEvent* event) {
    if (closing_ || MayClose()) {
        closing_ = true;
        event->accept();
        QDialog::reject();
    } else {
        event->ignore();
    }
}

void TImportWizard::reject() { close(); }

// ---------------------------------------------------------------- saved sessions

void TImportWizard::OpenSession(const QString& fileName) {
    TLog::Global().Debug("Load session file: " + S(fileName));
    try {
        session_->LoadFromFile(S(fileName));
        LoadPagesFromSession();
    } catch (const std::exception& e) {
        TLog::Global().Error(std::string("Class: TImportWizard.LoadSessionOptions, ") + e.what());
        throw std::runtime_error("Can not load session");
    }
}

void TImportWizard::LoadPagesFromSession() {
    TRdfSourceOptions& source = RdfSource(*session_);
    TTableDestOptions& dest = TableDest(*session_);
    // Copies of what the pages will overwrite while they load.
    std::string table = dest.TableOptions().Table, loadType = dest.TableOptions().LoadType,
                updateKey = dest.TableOptions().UpdateKey;
    std::vector<std::string> selected = source.SelectedColumnNames;
    std::vector<TFieldMapRow> written;
    for (int i = 0; i < dest.ItemCount(); ++i)
        written.push_back({true, "", dest.ItemName(i), dest.ItemDateFormat(i), dest.ItemNullIf(i)});
    std::string rowsType = session_->RowsSelect().LoadRowsType;
    long long loadRows = session_->RowsSelect().LoadRows, skip = session_->RowsSelect().SkipRows;
    long long errorsToAllow = session_->Misc().ErrorsToAllow;
    std::string logFile = session_->Misc().LogFile;

    QString file;
    if (IndexOf(TPage::Folder) >= 0) {
        auto& set = static_cast<TNItemSourceSetOptions&>(session_->SourceSet());
        auto& folder = static_cast<TFolderChoiceOptions&>(set.Choice());
        folder_->setText(Q(folder.DataFolder));
        filter_->setText(Q(folder.Filter));
        recursive_->setChecked(folder.Recursive);
        moveFiles_->setChecked(folder.MoveFiles);
        moveTo_->setText(Q(folder.MoveToFolder));
        ScanFolder();
        if (folderFiles_->count() > 0) file = folderFiles_->item(0)->text();
    } else {
        file = Q(source.SourceFile);
        if (url_) url_->setText(Q(source.SourceUrl)), saveTo_->setText(file);
    }
    pendingMode_ = Q(source.RdfDataMode);
    pendingClass_ = Q(source.RdfClassType);
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        LoadSourceFile(file);
        parser_->WaitFinished(24 * 3600 * 1000);
    } else if (!file.isEmpty()) {
        throw std::runtime_error("Rdf File: \"" + S(file) + "\" not exists.");
    }
    if (fileStruct_) SourceToOptions();
    loadType_->setCurrentText(loadType.empty() ? "Append" : Q(loadType));
    SelectTable(Q(table));
    updateKey_->setCurrentText(Q(updateKey));
    // The map: each selected column takes the next written field.
    size_t k = 0;
    for (int r = 0; r < fields_->rowCount(); ++r) {
        std::string column = S(fields_->item(r, 1)->text());
        bool in = selected.empty() || std::find(selected.begin(), selected.end(), column) != selected.end();
        TFieldMapRow row;
        row.FileColumn = column;
        row.Included = in;
        if (in && k < written.size()) {
            row.TableField = written[k].TableField;
            row.Format = written[k].Format;
            row.NullIf = written[k].NullIf;
            ++k;
        }
        SetFieldRow(r, row);
    }
    convertRows_->setCurrentIndex(Q(rowsType).compare("part", Qt::CaseInsensitive) == 0 ? 1 : 0);
    rowCount_->setValue(static_cast<int>(loadRows));
    skipRows_->setValue(static_cast<int>(skip));
    errorsToAllow_->setValue(static_cast<int>(errorsToAllow));
    logFile_->setText(Q(logFile));
    if (table_->currentIndex() >= 0 && fields_->rowCount() > 0) TargetToOptions();
    SummaryToOptions();
    FillSummary();
    if (origin_ == "Url" || !source.SourceUrl.empty()) {
        if (IndexOf(TPage::Url) >= 0) ShowPage(IndexOf(TPage::Url));
        return;
    }
    ShowPage(IndexOf(TPage::Summary));
}

// ---------------------------------------------------------------- registration

void RegisterImportWizards() {
    SetWizardRunner([](TDesktopHost& host, QWidget* parent, const TWizardRequest& request) {
        QString kind = request.Kind;
        QString origin = request.Origin;
        if (!request.SessionFile.isEmpty()) {
            if (auto type = TConvertTypeOptions::FromSessionFile(S(request.SessionFile))) {
                kind = Q(type->ConvertType);
                if (type->SourceStoreType == "Url") origin = "Url";
            } else {
                kind = request.SessionFile.endsWith(".rin", Qt::CaseInsensitive) ? "RdfSetToTable" : "RdfToTable";
            }
        }
        if (kind.isEmpty()) kind = "RdfToTable";
        TImportWizard wizard(host, kind, origin, parent);
        try {
            if (!request.SessionFile.isEmpty()) wizard.OpenSession(request.SessionFile);
            else if (!request.SourceFile.isEmpty()) wizard.PresetSourceFile(request.SourceFile);
        } catch (const std::exception& e) {
            Prompter().ShowMessage(e.what());
            return;
        }
        wizard.exec();
    });
}

}  // namespace lw
