// The kind of a session: "ConvertType", "SourceType", "DestType" and
// "SourceStoreType". A type containing "Set" is a set of items.
#pragma once

#include <optional>

#include "engine/DataConvertModel.h"

namespace lw {

class TConvertTypeOptions : public TDataConvertModel {
    LW_CLASS(TConvertTypeOptions)
public:
    TConvertTypeOptions() = default;
    // From a kind name alone: "RdfSetToTable" gives source "RdfSet" (the text
    // before the first "To") and destination "Table" (the text after it).
    static TConvertTypeOptions FromKind(const std::string& kind);
    // Finds the session's section (see FindSessionSection) and reads the four
    // texts from it; nothing unless "SourceType" and "DestType" are both set.
    static std::optional<TConvertTypeOptions> FromSessionFile(const std::string& fileName);

    void SaveToFile(TIniFile& file, const std::string& section) override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool IsEqual(const TDataConvertModel& other) const override;
    // "ConvertType: %s, SourceType: %s, DestType: %s, SourceStoreType: %s".
    std::string Description() const override;

    // Neither type contains "Set".
    bool IsOneToOne() const;
    // Only the source type contains "Set".
    bool IsNToOne() const;
    // Both contain "Set".
    bool IsNToN() const;

    std::string ConvertType;
    std::string SourceType;
    std::string DestType;
    std::string SourceStoreType;
};

// The plural noun of a set type in summaries: "tables" for "TableSet",
// "collections" for "MongoCollectionSet", "files" otherwise.
std::string SetTypeNoun(const std::string& setType);

// The main section of a session file: its text, lower-cased, is searched for
// "[load]", "[unload]", "[import]", "[export]" and "[convert]" in this order;
// the first found gives "Load", "Unload", "Import", "Export" or "Convert".
// Empty when none is found (or the file cannot be read).
std::string FindSessionSection(const std::string& fileName);

}  // namespace lw
