#include "ui/Icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

// The resource lives in a static library: it is registered on first use,
// together with the bundled theme the desktop's theme falls back on.
static void InitIconResource() {
    static bool done = [] {
        Q_INIT_RESOURCE(icons);
        QStringList paths = QIcon::themeSearchPaths();
        if (!paths.contains(":/icons")) QIcon::setThemeSearchPaths(paths << ":/icons");
        QIcon::setFallbackThemeName("loamwick-fallback");
        return true;
    }();
    (void)done;
}

namespace lw {

namespace {
const char* const kBundledTheme = "loamwick-fallback";

// The bundled icons are drawn in one dark colour (symbolic icons); on a dark
// palette they take the palette's text colour instead, so they stay
// visible. The colour is chosen each time the icon is drawn, so a palette
// changed while the program runs applies too.
class TPaletteIconEngine : public QIconEngine {
public:
    explicit TPaletteIconEngine(const QString& file) : file_(file), icon_(file) {}
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap plain = icon_.pixmap(size, mode, state);
        const QPalette palette = QGuiApplication::palette();
        if (palette.color(QPalette::Window).lightness() >= 128) return plain;
        QColor ink = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
        QImage image = plain.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) line[x] = qRgba(ink.red(), ink.green(), ink.blue(), qAlpha(line[x]));
        }
        QPixmap tinted = QPixmap::fromImage(image);
        tinted.setDevicePixelRatio(plain.devicePixelRatio());
        return tinted;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon_.actualSize(size, mode, state);
    }
    QIconEngine* clone() const override { return new TPaletteIconEngine(file_); }

private:
    QString file_;
    QIcon icon_;
};

QIcon InPaletteColour(const QString& file) { return QIcon(new TPaletteIconEngine(file)); }
}  // namespace

QIcon ThemeIcon(const QString& name) {
    InitIconResource();
    const QString bundled = QString(":/icons/") + kBundledTheme + "/scalable/" + name + ".svg";
    const bool desktopTheme = !QIcon::themeName().isEmpty() && QIcon::themeName() != kBundledTheme &&
                              QIcon::themeName() != "hicolor";
    // The desktop's theme first; the bundled icon where it has none.
    if (desktopTheme && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    if (QFile::exists(bundled)) return InPaletteColour(bundled);
    return QIcon::fromTheme(name);
}

QIcon AppIcon() {
    InitIconResource();
    return QIcon(":/icons/loamwick.svg");
}

}  // namespace lw
