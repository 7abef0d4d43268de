// The process-wide default field type of new tables: "config.ini" in the
// per-user application-data folder AppDataDir("Loamwick"), section
// "DBImport", key "DefaultFieldType". Read once at start (Load, only when the
// file exists) and written when the user confirms the options (Save). Empty
// means each table creator's own default type stands.
#pragma once

#include <string>

namespace lw {

class TDBImportSettings {
public:
    static std::string FileName();
    // Reads the file when it exists; otherwise the value stays as it is.
    static void Load();
    // Writes the value; raises IoError when the file cannot be written.
    static void Save();
    static const std::string& DefaultFieldType();
    static void SetDefaultFieldType(const std::string& type);
};

}  // namespace lw
