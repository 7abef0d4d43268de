// Shared pieces of the desktop tests: a temporary home folder, a host over a
// real destination factory logged on to an SQLite file (natively or through
// the SQLite ODBC driver), a prompter that records what it was asked, and a
// driver that answers modal windows as they open.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Prompter.h"
#include "db/DBConnection.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/DBQuery.h"
#include "db/SqlExecutor.h"
#include "main/ClassInit.h"
#include "sessions/DesktopHost.h"
#include "tests/db/DbTestUtil.h"

namespace lw::uitest {

using test::Backend;

class TTestHost : public TDesktopHost {
public:
    TTestHost(Backend backend, const std::string& file) {
        static bool registered = false;
        if (!registered) RegisterAllClasses();
        registered = true;
        factory_ = std::make_unique<TDBObjectFactory>("DB2");
        std::vector<std::string> params{"dbtype=SQLite", "database=" + file};
        if (backend == Backend::Odbc) params.push_back(std::string("odbcdriver=") + test::kSqliteOdbcDriver);
        if (!factory_->GetDBLogon()->LogonFromParams(params)) throw std::runtime_error("logon failed");
    }
    TDBObjectFactory& DestFactory() override { return *factory_; }
    TDBConvertObjectFactory& DestConvertFactory() override { throw std::logic_error("not in this test"); }
    TConvertSessionObjectFactory& SessionObjectFactory() override { throw std::logic_error("not in this test"); }
    std::string AppName() const override { return "Loamwick"; }
    std::string SystemInfo() const override { return "test system"; }
    void HandleException(const std::string& message) override { Errors.push_back(message); }

    // Runs SQL on the host's connection (the windows under test are idle).
    void Exec(const std::string& sql) { factory_->GetSqlExecutor()->Execute(sql); }
    int64_t Count(const std::string& sql) {
        TDBQuery q(factory_->Connection());
        q.SetSQL(sql);
        q.Open();
        return q.Field(0).AsInteger();
    }

    std::vector<std::string> Errors;

private:
    std::unique_ptr<TDBObjectFactory> factory_;
};

class TRecordingPrompter : public TPrompter {
public:
    TRecordingPrompter() { SetPrompter(this); }
    ~TRecordingPrompter() override { SetPrompter(nullptr); }
    bool Confirm(const std::string& question) override {
        Questions.push_back(question);
        return Answer;
    }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowError(const std::string& text) override { Messages.push_back(text); }
    bool CanAsk() const override { return true; }
    std::vector<std::string> Questions, Messages;
    bool Answer = true;
};

// Answers modal windows in the order given: each step waits for a modal
// window with the object name (or class, for Qt's own dialogs) and acts on
// it from the event loop.
class TModalDriver {
public:
    using TStep = std::function<void(QWidget*)>;
    TModalDriver() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(20);
    }
    void Expect(const QString& nameOrClass, TStep step) { steps_.push_back({nameOrClass, std::move(step)}); }
    bool Done() const { return steps_.empty(); }

private:
    void Poll() {
        if (steps_.empty() || busy_) return;
        QWidget* w = QApplication::activeModalWidget();
        if (!w || (w->objectName() != steps_.front().first && QString(w->metaObject()->className()) != steps_.front().first))
            return;
        auto step = std::move(steps_.front().second);
        steps_.pop_front();
        busy_ = true;
        // Acting later lets a step open a nested modal window of its own.
        QTimer::singleShot(0, w, [this, w, step] {
            busy_ = false;
            step(w);
        });
    }
    QTimer timer_;
    std::deque<std::pair<QString, TStep>> steps_;
    bool busy_ = false;
};

// Processes events until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(1);
    }
    return true;
}

}  // namespace lw::uitest
