/*
 * Runs one task at a time on a QThread created by each Start call. The thread runs the task inside
 * a try block and records the outcome in shared flags. The thread's finished signal reaches the
 * runner on the GUI thread, where a handler clears thread_ and emits finished. Progress calls from
 * the task are queued back to the runner's thread as well.
 */
#include "ui/TaskRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <exception>

namespace lw {

void TTaskContext::Progress(qint64 done, qint64 total, const QString& text) {
    // Delivered on the runner's (GUI) thread, whatever the receiver's connection.
    TTaskRunner* runner = &runner_;
    // The lambda copies done, total and text, so the emission no longer depends on the caller's
    // arguments; runner as the context object makes the queued call run on its thread.
    QMetaObject::invokeMethod(
        runner, [runner, done, total, text] { emit runner->progress(done, total, text); }, Qt::QueuedConnection);
}

TTaskRunner::TTaskRunner(QObject* parent) : QObject(parent) {}

TTaskRunner::~TTaskRunner() {
    if (thread_) {
        // The token is set first so a task that polls it can stop, and then wait blocks until the
        // thread has returned.
        token_->Cancel();
        thread_->wait();
        delete thread_;
    }
}

bool TTaskRunner::Start(TTask task, std::shared_ptr<TCancelToken> token_given) {
    if (thread_) return false;
    token_ = token_given ? std::move(token_given) : std::make_shared<TCancelToken>();
    auto token = token_;
    auto ok = std::make_shared<bool>(false);
    auto error = std::make_shared<QString>();
    // ok and error are shared with the finished handler below; the worker writes them before its
    // thread ends, so the handler reads the final values.
    thread_ = QThread::create([this, task = std::move(task), token, ok, error] {
        TTaskContext context(*this, token);
        try {
            task(context);
            *ok = true;
        } catch (const std::exception& e) {
            *error = QString::fromStdString(e.what());
        } catch (...) {
            *error = "Unknown error";
        }
    });
    connect(thread_, &QThread::finished, this, [this, token, ok, error] {
        thread_->deleteLater();
        thread_ = nullptr;
        emit finished(*ok, *error, token->Cancelled());
    });
    thread_->start();
    return true;
}

void TTaskRunner::Cancel() {
    if (token_) token_->Cancel();
}

bool TTaskRunner::WaitFinished(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (thread_ && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return thread_ == nullptr;
}

}  // namespace lw
