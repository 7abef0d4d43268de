#include "ui/DBAccess.h"

#include <QEventLoop>
#include <QThread>
#include <exception>
#include <map>
#include <memory>

namespace lw {

std::recursive_mutex& ConnectionMutex(const TDBConnection* connection) {
    static std::mutex guard;
    static std::map<const TDBConnection*, std::unique_ptr<std::recursive_mutex>> mutexes;
    std::lock_guard lock(guard);
    auto& m = mutexes[connection];
    if (!m) m = std::make_unique<std::recursive_mutex>();
    return *m;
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
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    if (!thread->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    if (error) std::rethrow_exception(error);
}

void RunOnConnection(const TDBConnection* connection, const std::function<void()>& work) {
    RunOffGuiThread([&] {
        std::lock_guard lock(ConnectionMutex(connection));
        work();
    });
}

}  // namespace lw
