// Shared pieces of the desktop tests. lw::test: a host with the program's
// real database factory (logged off), a prompter that records instead of
// showing, and a way to drive a modal dialog from inside its own event loop.
// lw::uitest: a temporary home folder, a host over a real destination factory
// logged on to an SQLite file (natively or through the SQLite ODBC driver),
// a recording prompter and a driver that answers modal windows as they open.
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
#include <optional>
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

namespace lw::test {

// kSqliteOdbcDriver comes from tests/db/DbTestUtil.h.

class TTestHost : public TDesktopHost {
public:
    TTestHost() : factory_("DB2") {}
    TDBObjectFactory& DestFactory() override { return factory_; }
    TDBConvertObjectFactory& DestConvertFactory() override { throw std::logic_error("not in these tests"); }
    TConvertSessionObjectFactory& SessionObjectFactory() override { throw std::logic_error("not in these tests"); }
    std::string AppName() const override { return "Loamwick"; }
    std::string SystemInfo() const override { return "test system"; }
    void HandleException(const std::string& message) override { exceptions.push_back(message); }
    std::string Version() const override { return "9.9.9"; }
    std::vector<std::string> exceptions;

private:
    mutable TDBObjectFactory factory_;
};

// Records what would be shown; answers questions with a preset reply.
class TRecordingPrompter : public TPrompter {
public:
    TRecordingPrompter() { SetPrompter(this); }
    ~TRecordingPrompter() override { SetPrompter(nullptr); }
    bool Confirm(const std::string& q) override {
        questions.push_back(q);
        return answer;
    }
    void ShowMessage(const std::string& t) override { messages.push_back(t); }
    void ShowError(const std::string& t) override { errors.push_back(t); }
    bool CanAsk() const override { return true; }
    bool answer = true;
    std::vector<std::string> questions, messages, errors;
};

// Runs fn on the first modal dialog of type T once it is shown (polling from
// the dialog's own event loop). Call before the code that opens the dialog.
// With required false, a dialog that never appears is no failure.
template <class T>
void WhenModal(std::function<void(T*)> fn, int timeoutMs = 10000, bool required = true) {
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, fn, started, timeoutMs, required] {
        if (auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            fn(dlg);
        } else if (started->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            if (required) ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " appeared";
        }
    });
    timer->start();
}

inline void WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Closed windows free themselves later; outside an event loop that needs a push.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace lw::test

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
        TConnectionUse use = factory_->Use("test");
        TDBQuery q(use.Get());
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
    // Save / Discard / Cancel: SaveAnswer when set, else as Confirm answers.
    TSaveAnswer AskSave(const std::string& question) override {
        if (!SaveAnswer) return TPrompter::AskSave(question);
        Questions.push_back(question);
        return *SaveAnswer;
    }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowError(const std::string& text) override { Messages.push_back(text); }
    bool CanAsk() const override { return true; }
    std::vector<std::string> Questions, Messages;
    bool Answer = true;
    std::optional<TSaveAnswer> SaveAnswer;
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
