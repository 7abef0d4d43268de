/*
 * Remembers each named window's geometry in the settings store and keeps windows inside their
 * screen. RestoreGeometry reads the stored geometry (and a main window's toolbar and dock state)
 * and attaches a keeper that writes it back through SaveGeometry whenever the window hides or
 * closes. Values are stored under the window's object name, so windows without one are never
 * restored or saved. FitOnScreen clamps size and position to the screen's available area with the
 * window frame counted. KeepWindowsOnScreen installs one application-wide filter that runs
 * FitOnScreen for every top-level window and dialog as it is shown.
 */
#include "ui/Geometry.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QFileInfo>
#include <QLayout>
#include <QMainWindow>
#include <QObject>
#include <QWidget>
#include <algorithm>

#include "base/SettingsStore.h"

namespace lw {

namespace {
// Every value sits under this one key: the geometry as the object name, a main window's state as
// name + ".State", and folders as "LastFolder." + kind.
const char* kWindowsKey = "Software\\Kestrova\\Loamwick\\Windows";

// RestoreGeometry parents the keeper to the window it watches, so the keeper is deleted with that
// window; returning false lets Hide and Close reach the window as usual.
class TGeometryKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            SaveGeometry(static_cast<QWidget*>(watched));
        return false;
    }
};

// Installed on the application, so it sees every object's events; only top-level widgets of type
// Window or Dialog are fitted, which leaves child widgets, menus and tooltips alone. Fitting on
// Show also checks a size that RestoreGeometry brought back.
class TWindowFitter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)) FitOnScreen(w);
        }
        return false;
    }
};

// The frame the window manager puts around a window: the real one once the
// window is framed, otherwise the style's title bar and a thin border.
QMargins FrameMargins(const QWidget* w) {
    const QRect inner = w->geometry(), outer = w->frameGeometry();
    // Once the window manager has framed the window, the two rectangles differ and the real
    // margins are measured: geometry at (10,40) inside a frame at (5,10) gives left 5 and top 30.
    if (outer != inner)
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    // Before the window is framed both rectangles are equal, so the frame is estimated: a 20 px
    // title bar gives margins 4, 24, 4, 4.
    const int title = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
    return {4, title + 4, 4, 4};
}
}  // namespace

void FitOnScreen(QWidget* window) {
    if (window->isMaximized() || window->isFullScreen()) return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = FrameMargins(window);
    const QSize room = area.size().shrunkBy(frame);
    // The minimum size is applied last, so it wins over the room: with room 1912x1012, a 2000x900
    // window becomes 1912x900, but a minimum width of 2000 keeps it at 2000.
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
    // pos() is where the frame's corner goes; inside the area, the top-left
    // corner first, so the title bar stays reachable.
    const QRect outer(window->pos(), window->size().grownBy(frame));
    QPoint at = outer.topLeft();
    // min runs before max, so a frame wider than the area ends at the area's left edge. Area
    // 0..1919 with a 1000 px wide frame at x 1500 gives min(1500, 920) = 920.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height())));
    if (at != outer.topLeft()) window->move(at);
}

TFittingScrollArea::TFittingScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The content is stretched to the viewport, and with no horizontal bar only the height can
    // scroll.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize TFittingScrollArea::sizeHint() const {
    if (!widget()) return QScrollArea::sizeHint();
    return widget()->sizeHint() + QSize(2 * frameWidth(), 2 * frameWidth());
}

QSize TFittingScrollArea::minimumSizeHint() const {
    // As wide as the content (only the height scrolls), a few lines high.
    if (!widget()) return QScrollArea::minimumSizeHint();
    // The bar's width is added so that, when it appears, it does not cover content at the
    // narrowest allowed size.
    const int bar = verticalScrollBar()->sizeHint().width();
    return {widget()->minimumSizeHint().width() + bar + 2 * frameWidth(), 4 * fontMetrics().height()};
}

void SizeToContent(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return window->adjustSize();
    // Polishing and activating the layout first make sizeHint reflect the current content, for
    // example a logon page that has just been switched.
    window->ensurePolished();
    if (window->layout()) window->layout()->activate();
    const QSize room = screen->availableGeometry().size().shrunkBy(FrameMargins(window));
    // boundedTo comes last, so here the screen wins over the minimum hint, the reverse of
    // FitOnScreen.
    window->resize(window->sizeHint().expandedTo(window->minimumSizeHint()).boundedTo(room));
}

void KeepWindowsOnScreen() {
    // The static pointer lets only one filter ever be installed; a call made before the
    // application object exists does nothing, and a later call still installs it.
    static TWindowFitter* fitter = nullptr;
    if (fitter || !qApp) return;
    fitter = new TWindowFitter(qApp);
    qApp->installEventFilter(fitter);
}

void SaveGeometry(const QWidget* window) {
    // Without an object name there is no value name, so nothing is written.
    if (window->objectName().isEmpty()) return;
    std::string name = window->objectName().toStdString();
    // The store keeps text, so the binary geometry is written as base64.
    TSettingsStore::WriteRegString(kWindowsKey, name, window->saveGeometry().toBase64().toStdString());
    if (auto* main = qobject_cast<const QMainWindow*>(window))
        TSettingsStore::WriteRegString(kWindowsKey, name + ".State", main->saveState().toBase64().toStdString());
}

QString LastFolder(const char* kind) {
    return QString::fromStdString(TSettingsStore::ReadValue(kWindowsKey, std::string("LastFolder.") + kind));
}

void SetLastFolder(const char* kind, const QString& chosenFile) {
    // Only the file's absolute folder is kept: "/data/q/a.sql" keeps "/data/q".
    TSettingsStore::WriteRegString(kWindowsKey, std::string("LastFolder.") + kind,
                                   QFileInfo(chosenFile).absolutePath().toStdString());
}

void RestoreGeometry(QWidget* window) {
    std::string name = window->objectName().toStdString();
    if (name.empty()) return;
    std::string stored = TSettingsStore::ReadValue(kWindowsKey, name);
    // An empty stored value leaves the window's current size and place as they are.
    if (!stored.empty()) window->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(stored)));
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        std::string state = TSettingsStore::ReadValue(kWindowsKey, name + ".State");
        if (!state.empty()) main->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
    }
    // Each call adds a keeper parented to the window, which also means it is deleted with the
    // window.
    window->installEventFilter(new TGeometryKeeper(window));
}

}  // namespace lw
