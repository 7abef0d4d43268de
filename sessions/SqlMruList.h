// The recent SQL files: every SQL window adds the full path of a file it
// opened into its editor or saved the editor to.
#pragma once

#include <string>

#include "base/SettingsStore.h"

namespace lw {

class TSqlMruList {
public:
    static constexpr const char* kKey = "Software\\Kestrova\\Loamwick\\SqlFileList";
    TSqlMruList() : list_(kKey) {}
    void Add(const std::string& fileName) { list_.Add(fileName); }
    std::vector<std::string> Items() const { return list_.Items(); }

private:
    TMruList list_;
};

}  // namespace lw
