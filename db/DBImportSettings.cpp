#include "db/DBImportSettings.h"

#include <mutex>

#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/StrUtil.h"

namespace lw {

namespace {
std::string& Value() {
    static std::string value;
    return value;
}
}  // namespace

std::string TDBImportSettings::FileName() { return AppDataDir("Loamwick") + "config.ini"; }

void TDBImportSettings::Load() {
    // Read at start-up by every command: a data folder that cannot be made
    // (HOME unwritable) must not stop the commands that never need it.
    std::string file = AppDataPath("Loamwick") + "config.ini";
    if (!FileExists(file)) return;
    Value() = Trim(TIniFile(file).ReadString("DBImport", "DefaultFieldType", ""));
}

void TDBImportSettings::Save() { TIniFile(FileName()).WriteString("DBImport", "DefaultFieldType", Value()); }

const std::string& TDBImportSettings::DefaultFieldType() { return Value(); }

void TDBImportSettings::SetDefaultFieldType(const std::string& type) { Value() = Trim(type); }

}  // namespace lw
