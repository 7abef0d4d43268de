/*
 * Runs the download page. TOpenUrlView proposes a save-to name as the address is typed. When
 * asked, it starts a TFileDownloader on a TTaskRunner worker. Through complete_ it tracks whether
 * the file on disk is a finished download of the current address and name. The worker reports
 * through TQueuedDownloadMonitor, which throttles progress and posts each change to the GUI thread
 * as a queued call. Validate waits for a running download, requires the file to exist, and
 * downloads again unless the last run completed.
 */
#include "ui/wizard/OpenUrlPage.h"

#include "text/FileFacts.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "base/Paths.h"
#include "base/StrUtil.h"
#include "engine/ProgressMonitor.h"
#include "rdf/source/FileDownloader.h"
#include "ui/TaskRunner.h"
#include "ui/wizard/FieldMapRules.h"
#include "ui/QtText.h"

namespace lw {

namespace {

// The downloader reports from the worker thread.
class TQueuedDownloadMonitor : public TProgressMonitor {
public:
    // Each method runs on the worker thread; only Post touches widgets, and it does so through
    // queued calls.
    explicit TQueuedDownloadMonitor(TOpenUrlUIPackage& p) : p_(p) {}
    void SetMax(int64_t value) override { max_ = value; Show(); }
    void SetPosition(int64_t value) override { pos_ = value; Show(); }
    void SetFinished(int64_t value) override { pos_ = value; Show(true); }
    void Reset() override { max_ = pos_ = 0; Show(true); }
    void SetErrorText(const std::string& text) override { Post([n = p_.lblDownloadNotify, t = Q(text)] { n->setText(t); }); }
    void SetMessage(const std::string& text) override { Post([m = p_.lblDownloadMessage, t = Q(text)] { m->setText(t); }); }

private:
    // Ordinary progress reaches the page at most every 50 ms; finish and reset are forced, so the
    // final state always shows.
    void Show(bool force = false) {
        auto now = std::chrono::steady_clock::now();
        if (!force && now - last_ < std::chrono::milliseconds(50)) return;
        last_ = now;
        // max_ and pos_ are copied when the call is posted, because the worker keeps changing
        // them.
        Post([bar = p_.pbDownload, percent = p_.lblDownloadPercent, max = max_, pos = pos_] {
            if (max > 0) {
                bar->setRange(0, 1000);
                // For example, pos 250 of max 1000 gives bar value 250 and "25%"; the min caps
                // both if pos passes max.
                bar->setValue(static_cast<int>(std::min<int64_t>(1000, pos * 1000 / max)));
                percent->setText(QString::number(std::min<int64_t>(100, pos * 100 / max)) + "%");
            } else {
                // Nothing known yet, or a download that ended without a body:
                // an empty bar, not a busy one.
                bar->setRange(0, 1000);
                bar->setValue(0);
                // With no known size, only the bytes read so far are shown, e.g. "5120 bytes", or
                // nothing at 0.
                percent->setText(pos > 0 ? QString::number(pos) + " bytes" : QString());
            }
        });
    }
    template <class F>
    void Post(F fn) {
        // The QPointer is checked on the GUI thread, so a call queued after the progress bar is
        // gone does nothing.
        QPointer<QObject> t(p_.pbDownload);
        QMetaObject::invokeMethod(p_.pbDownload, [t, fn] { if (t) fn(); }, Qt::QueuedConnection);
    }
    TOpenUrlUIPackage& p_;
    int64_t max_ = 0, pos_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

// Keeps the monitor beside the downloader that reports to it, so both live as long as the run that
// shares them.
struct TDownload {
    TFileDownloader Downloader;
    std::unique_ptr<TQueuedDownloadMonitor> Monitor;
};
}  // namespace

void TOpenUrlUIPackage::Bind(QObject* owner) {
    // Only memDownloaded may be absent; the other controls are used below without a null check.
    edtUrl = Find<QLineEdit>(owner, "edtUrl");
    edtSaveTo = Find<QLineEdit>(owner, "edtSaveTo");
    btnSaveFile = Find<QPushButton>(owner, "btnSaveFile");
    btnStopSave = Find<QPushButton>(owner, "btnStopSave");
    pbDownload = Find<QProgressBar>(owner, "pbDownload");
    lblDownloadPercent = Find<QLabel>(owner, "lblDownloadPercent");
    lblDownloadMessage = Find<QLabel>(owner, "lblDownloadMessage");
    lblDownloadNotify = Find<QLabel>(owner, "lblDownloadNotify");
    memDownloaded = FindOptional<QPlainTextEdit>(owner, "memDownloaded");
}

TOpenUrlView::TOpenUrlView(TOpenUrlUIPackage& package, const std::string& sourceType) : p_(package) {
    // "Excel" gives "xls"; any other type is lower-cased, e.g. "Rdf" gives "rdf".
    extension_ = sourceType == "Excel" ? "xls" : LowerCase(sourceType);
    runner_ = new TTaskRunner(p_.pbDownload);
    QObject::connect(p_.edtUrl, &QLineEdit::textChanged, p_.edtUrl, [this](const QString& text) {
        complete_ = false;
        // Each change of the address throws away the old download state and replaces the save-to
        // name with a proposed one in the application data folder.
        p_.edtSaveTo->setText(Q(ProposedDownloadName(S(text.trimmed()), AppDataDir("Loamwick"), extension_)));
        Changed();
    });
    // Editing the name by hand also means the file on disk is no longer known to be complete.
    QObject::connect(p_.edtSaveTo, &QLineEdit::textChanged, p_.edtSaveTo, [this] { complete_ = false; });
    RegisterEvent(p_.edtUrl, "OnChange");
    QObject::connect(p_.btnSaveFile, &QPushButton::clicked, p_.btnSaveFile, [this] {
        if (CheckInput()) Download();
    });
    QObject::connect(p_.btnStopSave, &QPushButton::clicked, p_.btnStopSave, [this] {
        // Stop only signals the downloader; the finished handler set up in Download re-enables the
        // buttons.
        if (download_) static_cast<TDownload*>(download_.get())->Downloader.Stop();
    });
}

TOpenUrlView::~TOpenUrlView() {
    // The worker and its queued calls use the page, so the destructor stops the download and waits
    // up to 10 s.
    if (download_) static_cast<TDownload*>(download_.get())->Downloader.Stop();
    runner_->WaitFinished(10000);
}

QString TOpenUrlView::Url() const { return p_.edtUrl->text().trimmed(); }
QString TOpenUrlView::SaveTo() const { return p_.edtSaveTo->text().trimmed(); }
bool TOpenUrlView::IsDownloading() const { return runner_->IsRunning(); }

bool TOpenUrlView::CheckInput() {
    // The comma expression shows the warning, then returns false.
    if (Url().isEmpty()) return Warn("Please enter URL.", p_.edtUrl), false;
    if (SaveTo().isEmpty()) return Warn("Please enter \"Save To\" filename.", p_.edtSaveTo), false;
    return true;
}

void TOpenUrlView::Download() {
    if (runner_->IsRunning()) return;
    // A fresh TDownload for each run, so a stopped state from an earlier run does not carry over.
    auto download = std::make_shared<TDownload>();
    download->Monitor = std::make_unique<TQueuedDownloadMonitor>(p_);
    download->Downloader.SetMonitor(download->Monitor.get());
    download_ = download;
    p_.lblDownloadNotify->clear();
    p_.btnSaveFile->setEnabled(false);
    p_.btnStopSave->setEnabled(true);
    complete_ = false;
    std::string url = S(Url()), file = S(SaveTo());
    std::error_code ec;
    auto folder = std::filesystem::path(file).parent_path();
    // A bare file name has no parent folder, so nothing is created.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    // The connection is shared with its own handler, so the handler runs once and disconnects;
    // otherwise every later finished signal would run old handlers too.
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = QObject::connect(runner_, &TTaskRunner::finished, p_.pbDownload,
                             [this, conn, download, file](bool ok, const QString& error, bool) {
                                 QObject::disconnect(*conn);
                                 p_.btnSaveFile->setEnabled(true);
                                 p_.btnStopSave->setEnabled(false);
                                 // A run that was stopped counts as incomplete even if the runner
                                 // reports success.
                                 complete_ = ok && !download->Downloader.IsStopped();
                                 if (!ok) p_.lblDownloadNotify->setText(error);
                                 // What came down, before the source page reads it.
                                 if (p_.memDownloaded)
                                     p_.memDownloaded->setPlainText(
                                         complete_ ? QString::fromStdString(FileExcerpt(file, 40)) : QString());
                             });
    // The worker captures the shared TDownload and copies of the strings, not the view.
    runner_->Start([download, url, file](TTaskContext&) { download->Downloader.Download(url, file); });
}

bool TOpenUrlView::Validate() {
    if (!CheckInput()) return false;
    // Effectively no time limit: a running download must end before the file can be judged.
    if (runner_->IsRunning()) runner_->WaitFinished(24 * 3600 * 1000);
    QString name = SaveTo();
    if (!QFileInfo::exists(name)) return Warn(S("File " + name + " not exists."), p_.edtSaveTo), false;
    // For example, an address edited after a download leaves complete_ false, so the file is
    // fetched again here and waited for.
    if (!complete_) {
        Download();
        runner_->WaitFinished(24 * 3600 * 1000);
        if (!complete_) return Warn("Download not complete, please try again.", p_.edtSaveTo), false;
    }
    return true;
}

void TOpenUrlView::Preset(const QString& url, const QString& file) {
    // The order matters: the address proposes a name, then the session's file replaces it, and
    // complete_ is cleared so Next downloads again.
    p_.edtUrl->setText(url);  // proposes a name ...
    p_.edtSaveTo->setText(file);  // ... which the session's file replaces
    complete_ = false;
}

}  // namespace lw
