// What the desktop tests share: a host with the program's real database
// factory, a prompter that records instead of showing, and a way to drive a
// modal dialog from inside its own event loop.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Prompter.h"
#include "db/DBObjectFactory.h"
#include "sessions/DesktopHost.h"

namespace lw::test {

inline constexpr const char* kSqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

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
