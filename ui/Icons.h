// Icons from the desktop's icon theme by their freedesktop names, with one
// bundled fallback theme (symbolic icons of the Adwaita theme, in the Qt
// resource ":/icons/loamwick-fallback") for every name the program uses, so
// toolbars are never blank and one action has one icon everywhere.
#pragma once

#include <QIcon>

namespace lw {

QIcon ThemeIcon(const QString& name);
// The program's own icon.
QIcon AppIcon();

}  // namespace lw
