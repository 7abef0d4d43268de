// Per-user switches of the desktop program kept in the settings store.
#pragma once

#include <string>

namespace lw {

inline const std::string kLoamwickKey = "Software\\Kestrova\\Loamwick";
inline const std::string kDB2ListKey = "Software\\Kestrova\\DB2List";

class TAppSettings {
public:
    // Show the start dialog after logon; stored inverted as "NotShowLaunch".
    static bool ShowLaunch;
    // ShowLaunch := not ("NotShowLaunch" read as a boolean); a missing value
    // is created empty, which means show.
    static void LoadShowLaunch();
    // Writes "NotShowLaunch" = "-1" when ShowLaunch is off, "0" when on.
    static void SaveShowLaunch();
};

}  // namespace lw
