#include "ui/Icons.h"

#include <QFile>

// The resource lives in a static library: it is registered on first use.
static void InitIconResource() {
    static bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)done;
}

namespace lw {

QIcon ThemeIcon(const QString& name) {
    InitIconResource();
    QString fallback = ":/icons/" + name + ".svg";
    if (!QFile::exists(fallback)) return QIcon::fromTheme(name);
    return QIcon::fromTheme(name, QIcon(fallback));
}

QIcon AppIcon() {
    InitIconResource();
    return QIcon(":/icons/loamwick.svg");
}

}  // namespace lw
