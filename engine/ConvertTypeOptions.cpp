/*
 * Builds session kinds from a kind name or a session file, saves and loads their four texts under
 * fixed keys in one section, and compares them. FromSessionFile first finds the main section by a
 * plain text search, then reads that section as an INI section. The "Set" test on each type puts a
 * kind into one of the shape classes.
 */
#include "engine/ConvertTypeOptions.h"

#include <cstdio>

#include "base/Paths.h"
#include "base/StrUtil.h"

namespace lw {

// The split is at the first "To": "RdfSetToTable" gives pos 6, source "RdfSet" and destination
// "Table". A kind without "To" keeps the whole text as source and leaves the destination empty.
TConvertTypeOptions TConvertTypeOptions::FromKind(const std::string& kind) {
    TConvertTypeOptions t;
    t.ConvertType = kind;
    size_t pos = kind.find("To");
    if (pos != std::string::npos) {
        t.SourceType = kind.substr(0, pos);
        t.DestType = kind.substr(pos + 2);
    } else {
        t.SourceType = kind;
    }
    return t;
}

std::string FindSessionSection(const std::string& fileName) {
    std::string text;
    // A read failure gives an empty section, the same result as a file with no known section.
    try {
        text = LowerCase(ReadFileBytes(fileName));
    } catch (const std::exception&) {
        return {};
    }
    static const char* const kSections[][2] = {
        {"[load]", "Load"}, {"[unload]", "Unload"}, {"[import]", "Import"}, {"[export]", "Export"}, {"[convert]", "Convert"}};
    // The table's order decides, not where the text stands in the file: a file holding both
    // "[export]" and "[load]" gives "Load".
    for (const auto& s : kSections)
        if (text.find(s[0]) != std::string::npos) return s[1];
    return {};
}

std::optional<TConvertTypeOptions> TConvertTypeOptions::FromSessionFile(const std::string& fileName) {
    std::string section = FindSessionSection(fileName);
    if (section.empty()) return std::nullopt;
    TConvertTypeOptions t;
    t.LoadFromFile(TIniFile(fileName), section);
    // A section found but lacking either type still gives nothing to the caller.
    if (t.SourceType.empty() || t.DestType.empty()) return std::nullopt;
    return t;
}

void TConvertTypeOptions::SaveToFile(TIniFile& file, const std::string& section) {
    file.WriteString(section, "ConvertType", ConvertType);
    file.WriteString(section, "SourceType", SourceType);
    file.WriteString(section, "DestType", DestType);
    file.WriteString(section, "SourceStoreType", SourceStoreType);
}

void TConvertTypeOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    ConvertType = file.ReadString(section, "ConvertType");
    SourceType = file.ReadString(section, "SourceType");
    DestType = file.ReadString(section, "DestType");
    SourceStoreType = file.ReadString(section, "SourceStoreType");
}

bool TConvertTypeOptions::IsEqual(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    // Only the four texts are compared; a model of another class makes SameClass return nullptr
    // and the result false.
    return o && ConvertType == o->ConvertType && SourceType == o->SourceType && DestType == o->DestType &&
           SourceStoreType == o->SourceStoreType;
}

std::string TConvertTypeOptions::Description() const {
    return "ConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
           ", SourceStoreType: " + SourceStoreType;
}

// A kind like "TableToRdfSet" (only the destination has "Set") satisfies none of the three tests.
bool TConvertTypeOptions::IsOneToOne() const {
    return SourceType.find("Set") == std::string::npos && DestType.find("Set") == std::string::npos;
}
bool TConvertTypeOptions::IsNToOne() const {
    return SourceType.find("Set") != std::string::npos && DestType.find("Set") == std::string::npos;
}
bool TConvertTypeOptions::IsNToN() const {
    return SourceType.find("Set") != std::string::npos && DestType.find("Set") != std::string::npos;
}

// Any other text, the empty one included, gives "files".
std::string SetTypeNoun(const std::string& setType) {
    if (setType == "TableSet") return "tables";
    if (setType == "MongoCollectionSet") return "collections";
    return "files";
}

}  // namespace lw
