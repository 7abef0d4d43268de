#include "ui/wizard/ExecuteController.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <chrono>

#include "base/Prompter.h"
#include "db/ConnectionLock.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "engine/ConvertOutputer.h"
#include "engine/ConvertSession.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/ConvertSessionObjectFactory.h"
#include "engine/ProgressMonitor.h"
#include "engine/RunContext.h"
#include "sessions/DesktopHost.h"
#include "ui/TaskRunner.h"
#include "ui/wizard/ConvertUIPackages.h"

namespace lw {

namespace {

// Runs fn on the GUI thread, unless the target is gone by then.
template <class F>
void Post(QObject* target, F fn) {
    QPointer<QObject> t(target);
    QMetaObject::invokeMethod(target, [t, fn] { if (t) fn(); }, Qt::QueuedConnection);
}

// The files bar of an N To 1 run, driven from the worker thread.
class TQueuedProgressView : public TProgressView {
public:
    TQueuedProgressView(QProgressBar* bar, QLabel* percent, QLabel* message, QLabel* error)
        : bar_(bar), percent_(percent), message_(message), error_(error) {}
    void ShowBar(int64_t max, int64_t position) override {
        Post(bar_, [bar = bar_, max, position] {
            bar->setRange(0, static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(max, 1000000))));
            bar->setValue(static_cast<int>(std::min<int64_t>(position, 1000000)));
        });
    }
    void ShowPercent(const std::string& text) override {
        Post(percent_, [l = percent_, t = QString::fromStdString(text)] { l->setText(t); });
    }
    void ShowMessage(const std::string& text) override {
        Post(message_, [l = message_, t = QString::fromStdString(text)] { l->setText(t); });
    }
    void ShowError(const std::string& text) override {
        Post(error_, [l = error_, t = QString::fromStdString(text)] { l->setText(t); });
    }

private:
    QProgressBar* bar_;
    QLabel *percent_, *message_, *error_;
};

}  // namespace

// The convert page's outputer: lines, progress and errors of the run reach
// the page as queued calls, at most every 50 ms for the progress; the log
// file is written by the base as on the command line.
class TWizardOutputer : public TConvertOutputer {
public:
    explicit TWizardOutputer(TOutputUIPackage& p) : p_(p) {}

    void Output(const std::string& text) override {
        TOutputer::Output(text);
        Post(p_.memOutput, [output = p_.memOutput, line = QString::fromStdString(text)] { output->appendPlainText(line); });
    }
    void Clear() override {
        p_.memOutput->clear();
        p_.pbConvert->setRange(0, 1000);
        p_.pbConvert->setValue(0);
        p_.lblPercent->clear();
        p_.lblMessage->clear();
        p_.lblNotify->clear();
        if (p_.lblErrors) p_.lblErrors->setText("Errors: 0");
        lastPost_ = {};
        failure_.clear();
    }
    void OnItemFailed(const std::string& message) override { failure_ = message; }
    // Why the last item failed (empty when none did); read after the run.
    const std::string& Failure() const { return failure_; }
    // The rows refused by the last item run.
    int64_t Errors() const { return status_ ? status_->ErrorCount : 0; }
    void OnError(TConvertStatus& status) override {
        Output(status.LastError);
        Post(p_.lblNotify, [notify = p_.lblNotify, text = QString::fromStdString(status.LastError)] { notify->setText(text); });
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
        Post(p_.pbConvert, [p = &p_, done, total, errors] {
            if (total > 0) {
                p->pbConvert->setRange(0, 1000);
                p->pbConvert->setValue(static_cast<int>(std::min<qint64>(1000, done * 1000 / total)));
                p->lblPercent->setText(QString::number(std::min<qint64>(100, done * 100 / total)) + "%");
            } else {
                p->pbConvert->setRange(0, 0);
            }
            p->lblMessage->setText(QString::number(done) + " records");
            if (p->lblErrors) p->lblErrors->setText("Errors: " + QString::number(errors));
        });
    }
    TOutputUIPackage& p_;
    std::chrono::steady_clock::time_point lastPost_{};
    std::string failure_;
};

// How a run ended, for the page once it is over.
struct TRunOutcome {
    bool ok = false;
    std::string summary;  // "Convert Failed: ..." when it did not succeed
    int64_t errors = 0;
};

TConvertSessionExecuteController::TConvertSessionExecuteController(TDesktopHost& host) : host_(host) {}

TConvertSessionExecuteController::~TConvertSessionExecuteController() {
    if (worker_ && worker_->IsRunning()) worker_->Cancel();
    if (worker_) worker_->WaitFinished(10000);
}

TConvertSession& TConvertSessionExecuteController::Session() const { return *session_; }

void TConvertSessionExecuteController::InitUI() {
    auto* package = dynamic_cast<TConvertExecuteUIPackage*>(Package());
    if (!package)
        throw Error(std::string("Cast Error: TUIPackage to TConvertExecuteUIPackage, Real type: ") +
                    Package()->ClassName());
    outputer_ = std::make_unique<TWizardOutputer>(*package);
    worker_ = new TTaskRunner(package->memOutput);
    BindBatch();
}

bool TConvertSessionExecuteController::IsRunning() const { return worker_ && worker_->IsRunning(); }

void TConvertSessionExecuteController::WaitFinished(int timeoutMs) {
    if (IsRunning()) worker_->WaitFinished(timeoutMs);
}

void TConvertSessionExecuteController::RunConvert(std::function<void(bool ok)> done) {
    try {
        if (TDBLogon* logon = host_.DestFactory().GetDBLogon(); logon && !logon->EnsureConnected()) {
            Prompter().ShowMessage("Can not connect to the target database.");
            done(false);
            return;
        }
    } catch (const std::exception& e) {
        Prompter().ShowError(e.what());
        done(false);
        return;
    }
    TConvertSession& session = Session();
    executor_ = session.Factory().CreateExecutor();
    outputer_->LogFile = session.Misc().LogFile;
    outputer_->Clear();
    outputer_->Output("Converting...");
    executor_->SetSession(&session);
    executor_->SetConvertOutputer(outputer_.get());
    if (batch_) executor_->SetBatchOutputer(batch_);
    BeforeRun();
    stopped_ = false;
    auto outcome = std::make_shared<TRunOutcome>();
    auto conn = std::make_shared<QMetaObject::Connection>();
    auto* package = static_cast<TConvertExecuteUIPackage*>(Package());
    *conn = QObject::connect(worker_, &TTaskRunner::finished, package->memOutput,
                             [this, conn, outcome, done, package](bool finished, const QString& error, bool) {
                                 QObject::disconnect(*conn);
                                 if (!error.isEmpty()) package->memOutput->appendPlainText(error);
                                 bool ok = finished && outcome->ok;
                                 if (!ok) ShowFailure(*package, *outcome, error.toStdString());
                                 done(ok);
                             });
    TConvertSessionExecutor* executor = executor_.get();
    TWizardOutputer* outputer = outputer_.get();
    // Stop cancels the runner's token, which the run polls per record; the
    // run itself writes "Stopped" to the log.
    auto token = std::make_shared<TCancelToken>();
    executor->SetCancelToken(token);
    // The run holds the destination's connection: the SQL window and the
    // other windows wait for it rather than talk to it at the same time.
    TDBObjectFactory* dest = host_.DestFactory().GetDBLogon() ? &host_.DestFactory() : nullptr;
    worker_->Start(
        [executor, outputer, outcome, token, dest](TTaskContext&) {
        TConnectionLock lock(dest ? dest->UnlockedConnection() : nullptr, "import");
        bool ran = executor->Execute();
        const auto& failed = executor->FailedItems();
        outcome->ok = ran && failed.empty();
        outcome->errors = outputer->Errors();
        if (outcome->ok || token->Cancelled()) return;
        // The log and the page say the run failed, and which items.
        std::string names;
        for (const auto& name : failed) names += (names.empty() ? "" : ", ") + name;
        outcome->summary = "Convert Failed" + (names.empty() ? std::string() : ": " + names) +
                           (outputer->Failure().empty() ? std::string() : " (" + outputer->Failure() + ")");
        outputer->Output(outcome->summary);
        },
        token);
}

void TConvertSessionExecuteController::ShowFailure(TConvertExecuteUIPackage& p, const TRunOutcome& outcome,
                                                   const std::string& error) {
    // A run that ends early says so; a count of refused rows only when there are any.
    const QString ending = stopped_ ? "Stopped" : "Failed";
    const QString text = outcome.errors > 0
                             ? "Errors: " + QString::number(outcome.errors) + ", " + ending.toLower()
                             : ending;
    if (p.lblErrors) p.lblErrors->setText(text);
    if (stopped_) return;
    std::string why = !outputer_->Failure().empty() ? outputer_->Failure() : error;
    p.lblNotify->setText(QString::fromStdString("Error, please see log." + (why.empty() ? "" : "    " + why)));
}

void TConvertSessionExecuteController::StopConvert() {
    if (!executor_ || !IsRunning()) return;
    stopped_ = true;
    worker_->Cancel();  // the run outputs "Stopped" when it sees it
}

TNItemConvertSessionExecuteController::TNItemConvertSessionExecuteController(TDesktopHost& host)
    : TConvertSessionExecuteController(host) {}

TNItemConvertSessionExecuteController::~TNItemConvertSessionExecuteController() {
    // The run must end before the outputers it reports to go.
    if (worker_ && worker_->IsRunning()) worker_->Cancel();
    if (worker_) worker_->WaitFinished(10000);
}

void TNItemConvertSessionExecuteController::BeforeRun() {
    // The executor resets the files bar but leaves its clock alone.
    if (batchMonitor_) batchMonitor_->SetStartTick(TickCount());
}

void TNItemConvertSessionExecuteController::BindBatch() {
    auto* package = dynamic_cast<TNItemConvertExecuteUIPackage*>(Package());
    if (!package || !package->pbBatch) return;
    batchView_ = std::make_unique<TQueuedProgressView>(package->pbBatch, package->lblBatchPercent,
                                                       package->lblBatchMessage, package->lblBatchNotify);
    batchMonitor_ = std::make_unique<TGUIProgressMonitor>(batchView_.get(), "files");
    batchOutputer_ = std::make_unique<TProgressBatchOutputer>(*batchMonitor_);
    batch_ = batchOutputer_.get();
}

}  // namespace lw
