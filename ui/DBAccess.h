// Database work off the GUI thread. A connection is used by one thread at a
// time: every worker holds the connection's lock (db/ConnectionLock.h) while
// it talks to the database.
//
// TCatalogueCalls is how a window reads the catalogue: each call runs on a
// worker thread holding the connection's lock in the window's name, calls run
// one after another in the order asked, and each one's answer comes back to
// the GUI thread by a queued signal, so the window keeps answering (and
// painting) while the database is slow or another party holds the
// connection. Calls left when the window goes are dropped; a running one is
// waited for.
//
// RunOffGuiThread is the blocking form, for a dialog step that cannot go on
// without its answer (creating a table): it runs the work on a thread of its
// own and keeps the window painting (a local event loop without user input)
// until it ends, then rethrows what the work threw.
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <string>

namespace lw {

class TDBConnection;
class TTaskRunner;

class TCatalogueCalls : public QObject {
    Q_OBJECT
public:
    TCatalogueCalls(std::string holder, QObject* parent);
    ~TCatalogueCalls() override;

    // work runs on the worker holding connection's lock (nullptr: a lock of
    // its own); done runs on the GUI thread afterwards with "" or the text of
    // what work threw. work must not touch widgets: it leaves its answer in
    // state it shares with done.
    void Run(const TDBConnection* connection, std::function<void()> work, std::function<void(const QString& error)> done);
    bool Busy() const;
    // Handles events until every call asked so far has answered: for a step
    // that needs the answers now (the wizard's Next) and for tests.
    void WaitIdle();

signals:
    // Every call asked so far has answered.
    void idle();

private:
    struct TCall {
        const TDBConnection* connection;
        std::function<void()> work;
        std::function<void(const QString&)> done;
    };
    void StartNext();

    std::string holder_;
    TTaskRunner* runner_;
    std::deque<TCall> calls_;
    bool running_ = false;
};

void RunOffGuiThread(const std::function<void()>& work);

// RunOffGuiThread holding the connection's lock, in the name of holder.
void RunOnConnection(const TDBConnection* connection, const std::string& holder, const std::function<void()>& work);

}  // namespace lw
