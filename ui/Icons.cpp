#include "ui/Icons.h"

#include <QFile>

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

QIcon ThemeIcon(const QString& name) {
    InitIconResource();
    QIcon icon = QIcon::fromTheme(name);
    if (!icon.isNull()) return icon;
    // A desktop theme that is set but lacks the name still gets ours.
    const QString bundled = ":/icons/loamwick-fallback/scalable/" + name + ".svg";
    return QFile::exists(bundled) ? QIcon(bundled) : icon;
}

QIcon AppIcon() {
    InitIconResource();
    return QIcon(":/icons/loamwick.svg");
}

}  // namespace lw
