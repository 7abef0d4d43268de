// The desktop's prompter: questions and messages as message boxes over the
// active window, the report of an unhandled exception in the error report
// window. Callable from any thread: a call from a worker thread waits while
// the GUI thread shows the box.
#pragma once

#include <QObject>

#include "base/Prompter.h"

namespace lw {

class TQtPrompter : public QObject, public TPrompter {
    Q_OBJECT
public:
    explicit TQtPrompter(QObject* parent = nullptr);
    bool Confirm(const std::string& question) override;
    // Save / Discard / Cancel, Save the default; Escape cancels.
    TSaveAnswer AskSave(const std::string& question) override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void ShowErrorReport(const std::string& report) override;
    bool CanAsk() const override { return true; }

private:
    // Runs fn on the GUI thread and waits for it.
    template <class Fn>
    void OnGuiThread(Fn fn);
};

// Installs a TQtPrompter for the scope; restores the previous one after.
class TQtPrompterScope {
public:
    TQtPrompterScope();
    ~TQtPrompterScope();
    TQtPrompterScope(const TQtPrompterScope&) = delete;
    TQtPrompterScope& operator=(const TQtPrompterScope&) = delete;

private:
    TQtPrompter prompter_;
};

}  // namespace lw
