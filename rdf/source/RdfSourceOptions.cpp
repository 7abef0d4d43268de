/*
 * Reads and writes the RDF source options in a session section, checks them, and passes them to a
 * TRdfReader. LoadFromFile rewrites a known data mode in its standard spelling and refuses unknown
 * values for the mode, MultiValues and JsonLdRdfDirection. The JSON-LD options stay unset when
 * their keys are absent, so ConfigReader leaves the loader settings as they were. DataMode counts
 * an empty mode as "Relational", which decides the offered table name, the comparison and the
 * description.
 */
#include "rdf/source/RdfSourceOptions.h"

#include "base/Error.h"
#include "base/StrUtil.h"
#include "rdf/RdfFileStruct.h"
#include "rdf/ColumnNames.h"
#include "rdf/RdfText.h"
#include "rdf/jsonld/DocumentLoader.h"

namespace lw {

void TRdfSourceOptions::SaveToFile(TIniFile& file, const std::string& section) {
    TFileSourceOptions::SaveToFile(file, section);
    file.WriteString(section, "RdfDataMode", RdfDataMode);
    file.WriteString(section, "RdfClassType", RdfClassType);
    file.WriteString(section, "MultiValues", MultiValues);
    // Written only when set, so saving and loading again keeps an absent key absent.
    if (JsonLdRdfDirection) file.WriteString(section, "JsonLdRdfDirection", *JsonLdRdfDirection);
    if (JsonLdGeneralizedRdf) file.WriteBool(section, "JsonLdGeneralizedRdf", *JsonLdGeneralizedRdf);
}

void TRdfSourceOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    TFileSourceOptions::LoadFromFile(file, section);
    RdfDataMode = Trim(file.ReadString(section, "RdfDataMode"));
    // A typo must not run as "Relational" (and fail far from its cause).
    if (auto mode = ParseRdfDataMode(RdfDataMode))
        RdfDataMode = RdfDataModeName(*mode);
    else if (!RdfDataMode.empty())
        throw Error("The value \"" + RdfDataMode + "\" of RdfDataMode in [" + section + "] is not " + kModeSPO +
                    " or " + kModeRelational + ".");
    // Comes after the mode, because SetRdfClassType asks DataMode whether to set the offered table
    // name.
    SetRdfClassType(file.ReadString(section, "RdfClassType"));
    MultiValues = ParseMultiValues(file.ReadString(section, "MultiValues"), "MultiValues in [" + section + "]");
    // Reset first so a value from an earlier load does not survive a section without the key.
    JsonLdRdfDirection.reset();
    if (file.ValueExists(section, "JsonLdRdfDirection")) {
        const std::string direction = Trim(file.ReadString(section, "JsonLdRdfDirection"));
        // An empty direction is accepted and stored, unlike an absent key, so ConfigReader sets
        // the loader's direction to empty.
        if (!direction.empty() && direction != "i18n-datatype" && direction != "compound-literal") {
            throw Error("The value \"" + direction + "\" of JsonLdRdfDirection in [" + section +
                        "] is not i18n-datatype or compound-literal.");
        }
        JsonLdRdfDirection = direction;
    }
    JsonLdGeneralizedRdf.reset();
    if (file.ValueExists(section, "JsonLdGeneralizedRdf")) {
        JsonLdGeneralizedRdf = file.ReadBool(section, "JsonLdGeneralizedRdf", false);
    }
}

std::string ParseMultiValues(const std::string& text, const std::string& where) {
    const std::string value = Trim(text);
    // Any case of the join or table value maps to its constant's own spelling.
    if (value.empty() || SameText(value, kMultiValuesJoin)) return kMultiValuesJoin;
    if (SameText(value, kMultiValuesTable)) return kMultiValuesTable;
    // A typo must not quietly join what was meant to go into child tables.
    throw Error("The value \"" + value + "\" of " + where + " is not " + kMultiValuesJoin + " or " + kMultiValuesTable +
                ".");
}

bool TRdfSourceOptions::IsEqual(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    // The raw texts are compared, so "" and "Relational" differ although both read as
    // "Relational".
    if (!o || RdfDataMode != o->RdfDataMode) return false;
    // Class type and MultiValues count only in "Relational" mode.
    if (DataMode() == TRdfDataMode::Relational && (RdfClassType != o->RdfClassType || MultiValues != o->MultiValues))
        return false;
    return TFileSourceOptions::IsEqual(other);
}

TRdfDataMode TRdfSourceOptions::DataMode() const {
    // A session without the key reads every subject in "Relational" mode.
    return ParseRdfDataMode(RdfDataMode).value_or(TRdfDataMode::Relational);
}

void TRdfSourceOptions::CreateReader() { SetReader(std::make_unique<TRdfReader>()); }

void TRdfSourceOptions::ConfigReader() {
    TFileSourceOptions::ConfigReader();
    TRdfReader* reader = RdfReader();
    reader->SetFileName(GetSourceFile());
    reader->RdfDataMode = DataMode();
    reader->RdfClassType = RdfClassType;
    reader->MultiValues = MultiValues;
    // These change settings shared by every later JSON-LD load, not this reader alone.
    if (JsonLdRdfDirection) jsonld::LoaderSettings().RdfDirection = *JsonLdRdfDirection;
    if (JsonLdGeneralizedRdf) jsonld::LoaderSettings().GeneralizedRdf = *JsonLdGeneralizedRdf;
    // Set again on each configuration, overriding any earlier offered name.
    if (DataMode() == TRdfDataMode::Relational && !RdfClassType.empty()) OfferedTableName = ColumnNameOf(RdfClassType);
}

void TRdfSourceOptions::SetRdfClassType(const std::string& classType) {
    RdfClassType = classType;
    if (DataMode() == TRdfDataMode::Relational && !classType.empty()) OfferedTableName = ColumnNameOf(classType);
}

std::string TRdfSourceOptions::SourceDesc() const {
    if (!SourceUrl.empty()) return SourceUrl;
    // The home file, when set, names the source in place of the file actually read.
    std::string desc = (HomeFile.empty() ? SourceFile : HomeFile) + " DataMode: " + RdfDataMode;
    if (DataMode() == TRdfDataMode::Relational) desc += " ClassType: " + RdfClassType;
    return desc;
}

}  // namespace lw
