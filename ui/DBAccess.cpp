/*
 * Runs database work on worker threads while holding the connection's lock. TCatalogueCalls keeps
 * a queue of calls and one TTaskRunner: Run appends a call, and StartNext starts the front call
 * only when none is running. The runner's finished signal pops that call, runs its done, and
 * starts the next one; an empty queue emits idle, which is what WaitIdle's local event loop waits
 * for. RunOffGuiThread and RunOnConnection do the same for a single piece of work on a thread of
 * their own and block the caller until it ends.
 */
#include "ui/DBAccess.h"

#include "db/ConnectionLock.h"
#include "ui/TaskRunner.h"

#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>

namespace lw {

TCatalogueCalls::TCatalogueCalls(std::string holder, QObject* parent)
    : QObject(parent), holder_(std::move(holder)), runner_(new TTaskRunner(this)) {
    connect(runner_, &TTaskRunner::finished, this, [this](bool ok, const QString& error, bool) {
        // The call goes from the queue before its answer is shown: done may ask for more.
        TCall call = std::move(calls_.front());
        calls_.pop_front();
        running_ = false;
        // A failure with an empty message still gets text, so an empty string passed to done
        // always means success.
        call.done(ok ? QString() : (error.isEmpty() ? QString("Unknown error") : error));
        StartNext();
    });
}

// The runner (a child) waits for a running call as it goes; queued calls are dropped.
TCatalogueCalls::~TCatalogueCalls() = default;

void TCatalogueCalls::Run(const TDBConnection* connection, std::function<void()> work,
                          std::function<void(const QString& error)> done) {
    calls_.push_back({connection, std::move(work), std::move(done)});
    StartNext();
}

bool TCatalogueCalls::Busy() const { return !calls_.empty(); }

void TCatalogueCalls::WaitIdle() {
    if (!Busy()) return;
    QEventLoop loop;
    connect(this, &TCatalogueCalls::idle, &loop, &QEventLoop::quit);
    loop.exec();
}

void TCatalogueCalls::StartNext() {
    if (running_) return;
    if (calls_.empty()) {
        emit idle();
        return;
    }
    running_ = true;
    const TDBConnection* connection = calls_.front().connection;
    // Copied, not moved: the call stays at the front of the queue while it runs, which keeps Busy
    // true and tells the finished handler whose done to call.
    std::function<void()> work = calls_.front().work;
    runner_->Start([connection, work, holder = holder_](TTaskContext&) {
        TConnectionLock lock(connection, holder);
        work();
    });
}

void RunOffGuiThread(const std::function<void()>& work) {
    std::exception_ptr error;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
    }));
    // Queued, so the quit is posted to the GUI thread and handled once exec runs, even if the
    // thread ends between the isFinished check and exec.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    if (!thread->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Joins the thread before the unique_ptr deletes it and before error is read.
    thread->wait();
    if (error) std::rethrow_exception(error);
}

void RunOnConnection(const TDBConnection* connection, const std::string& holder, const std::function<void()>& work) {
    RunOffGuiThread([&] {
        TConnectionLock lock(connection, holder);
        work();
    });
}

}  // namespace lw
