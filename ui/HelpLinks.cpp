/*
 * Reads one Help menu address from the program's settings key, with surrounding whitespace
 * removed.
 */
#include "ui/HelpLinks.h"

#include "base/SettingsStore.h"
#include "sessions/AppSettings.h"

namespace lw {

QString HelpLink(const char* name) {
    return QString::fromStdString(TSettingsStore::ReadValue(kLoamwickKey, name)).trimmed();
}

}  // namespace lw
