#include "ui/DBAccess.h"

#include "db/ConnectionLock.h"

#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>

namespace lw {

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

void RunOnConnection(const TDBConnection* connection, const std::string& holder, const std::function<void()>& work) {
    RunOffGuiThread([&] {
        TConnectionLock lock(connection, holder);
        work();
    });
}

}  // namespace lw
