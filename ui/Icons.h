// Icons from the desktop's icon theme by their freedesktop names, with a
// small bundled SVG set (the Qt resource ":/icons") when the theme has none,
// so toolbars are never blank.
#pragma once

#include <QIcon>

namespace lw {

QIcon ThemeIcon(const QString& name);
// The program's own icon.
QIcon AppIcon();

}  // namespace lw
