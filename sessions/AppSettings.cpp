/*
 * Loads and saves the ShowLaunch switch under kLoamwickKey, stored inverted as "NotShowLaunch".
 */
#include "sessions/AppSettings.h"

#include "base/SettingsStore.h"

namespace lw {

bool TAppSettings::ShowLaunch = true;

void TAppSettings::LoadShowLaunch() {
    ShowLaunch = !TSettingsStore::ReadRegBool(kLoamwickKey, "NotShowLaunch");
}

void TAppSettings::SaveShowLaunch() {
    TSettingsStore::WriteRegString(kLoamwickKey, "NotShowLaunch", ShowLaunch ? "0" : "-1");
}

}  // namespace lw
