// The INI reader that session files go through: every section, key and
// value of the input is read, and the checked integer reading is run on each.
#include <cstdint>

#include "base/Error.h"
#include "base/IniFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = lw::fuzz::WriteInput(data, size, ".rif");
    lw::TIniFile ini(file);
    for (const auto& section : ini.ReadSections()) {
        ini.SectionExists(section);
        for (const auto& key : ini.ReadSection(section)) {
            ini.ReadString(section, key);
            ini.ReadBool(section, key, false);
            try {
                ini.ReadIntegerInRange(section, key, 0, -1000, 1000);
            } catch (const lw::Error&) {
            }
        }
        ini.ReadSectionValues(section);
    }
    return 0;
}
