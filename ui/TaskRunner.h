// Work off the GUI thread: a runner starts one task at a time on a thread of
// its own, forwards the task's progress to the GUI thread as queued signals,
// and reports the end (with the error text of an exception) there too. The
// task polls a cancellation token; Cancel sets it and the task stops at its
// next check. Windows never run database or file work on the GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "base/CancelToken.h"

class QThread;

namespace lw {

class TTaskRunner;

// What a task sees of its runner.
class TTaskContext {
public:
    TTaskContext(TTaskRunner& runner, std::shared_ptr<TCancelToken> token) : runner_(runner), token_(std::move(token)) {}
    bool Cancelled() const { return token_->Cancelled(); }
    const std::shared_ptr<TCancelToken>& Token() const { return token_; }
    // Queued to the GUI thread; cheap enough to call per record.
    void Progress(qint64 done, qint64 total, const QString& text = {});

private:
    TTaskRunner& runner_;
    std::shared_ptr<TCancelToken> token_;
};

class TTaskRunner : public QObject {
    Q_OBJECT
public:
    using TTask = std::function<void(TTaskContext&)>;

    explicit TTaskRunner(QObject* parent = nullptr);
    // Cancels a running task and waits for its thread.
    ~TTaskRunner() override;

    // Starts the task; false (and nothing started) while another one runs.
    // The task polls token (a new one when none is given; shared between the
    // runner and its task, it outlives both); Cancel sets it.
    bool Start(TTask task, std::shared_ptr<TCancelToken> token = nullptr);
    void Cancel();
    bool IsRunning() const { return thread_ != nullptr; }
    // Waits for the running task, handling GUI events meanwhile; false on time-out.
    bool WaitFinished(int timeoutMs);

signals:
    void progress(qint64 done, qint64 total, const QString& text);
    // On the GUI thread after the task returned: ok false with the error
    // text of the exception that ended it, cancelled when the token was set.
    void finished(bool ok, const QString& error, bool cancelled);

private:
    friend class TTaskContext;
    QThread* thread_ = nullptr;
    std::shared_ptr<TCancelToken> token_;
};

}  // namespace lw
