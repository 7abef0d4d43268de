/*
 * Implements the prompter as Qt message boxes, each parented to the active modal dialog or else
 * the active window. Every method wraps its dialog in OnGuiThread. On the GUI thread that runs the
 * dialog directly; on another thread it queues the dialog to the application object and blocks
 * until it returns. That blocking keeps the locals the lambdas capture by reference alive.
 * TQtPrompterScope owns one prompter and installs it as the global prompter for its lifetime.
 */
#include "ui/QtPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "ui/ErrorReportDlg.h"

namespace lw {

namespace {
QWidget* ActiveParent() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) w = QApplication::activeWindow();
    return w;
}
// Turns CRLF into LF, so messages built with Windows line endings break lines like the others.
QString QLines(const std::string& s) { return QString::fromStdString(s).replace("\r\n", "\n"); }
}  // namespace

TQtPrompter::TQtPrompter(QObject* parent) : QObject(parent) {}

template <class Fn>
void TQtPrompter::OnGuiThread(Fn fn) {
    if (QThread::currentThread() == qApp->thread()) {
        fn();
        return;
    }
    // A blocking queued call made from the GUI thread itself would wait on its own event loop,
    // which is why that case takes the direct call above.
    QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
}

bool TQtPrompter::Confirm(const std::string& question) {
    bool yes = false;
    OnGuiThread([&] {
        yes = QMessageBox::question(ActiveParent(), QApplication::applicationName(), QLines(question),
                                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
    });
    return yes;
}

TSaveAnswer TQtPrompter::AskSave(const std::string& question) {
    TSaveAnswer answer = TSaveAnswer::Cancel;
    OnGuiThread([&] {
        QMessageBox box(QMessageBox::Question, QApplication::applicationName(), Q(question),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, ActiveParent());
        box.setObjectName("SaveQuestion");
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        int r = box.exec();
        // Escape, closing the box and any result other than Save or Discard all give Cancel.
        answer = r == QMessageBox::Save ? TSaveAnswer::Save : r == QMessageBox::Discard ? TSaveAnswer::Discard
                                                                                        : TSaveAnswer::Cancel;
    });
    return answer;
}

void TQtPrompter::ShowMessage(const std::string& text) {
    OnGuiThread([&] { QMessageBox::information(ActiveParent(), QApplication::applicationName(), QLines(text)); });
}

void TQtPrompter::ShowError(const std::string& text) {
    OnGuiThread([&] { QMessageBox::critical(ActiveParent(), QApplication::applicationName(), QLines(text)); });
}

void TQtPrompter::ShowErrorReport(const std::string& report) {
    OnGuiThread([&] {
        TErrorReportDlg dlg(QLines(report), ActiveParent());
        dlg.exec();
    });
}

TQtPrompterScope::TQtPrompterScope() { SetPrompter(&prompter_); }
// This runs before the member prompter_ is destroyed, so the global pointer is cleared while the
// object still exists.
TQtPrompterScope::~TQtPrompterScope() { SetPrompter(nullptr); }

}  // namespace lw
