// The options of an RDF file source (source type "Rdf"): the file, the
// download address, the data mode and the class type; they configure the
// RDF reader.
#pragma once

#include <optional>
#include <string>

#include "rdf/source/FileSourceOptions.h"
#include "rdf/source/RdfReader.h"

namespace lw {

class TRdfSourceOptions : public TFileSourceOptions {
    LW_CLASS(TRdfSourceOptions)
public:
    // The file source keys, then "RdfDataMode", "RdfClassType" and "MultiValues".
    void SaveToFile(TIniFile& file, const std::string& section) override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    // Different data modes, or different class types in "Relational" mode,
    // are different; otherwise the file source comparison.
    bool IsEqual(const TDataConvertModel& other) const override;
    void CreateReader() override;
    // The file, the mode and the class type into the reader; raises "Can not
    // find file: " / "The file is empty: " for an unusable file.
    void ConfigReader() override;
    bool SelectByName() const override { return true; }
    // The address when set; otherwise the file + " DataMode: " + mode, and
    // " ClassType: " + class type in "Relational" mode.
    std::string SourceDesc() const override;

    // In "Relational" mode a class type also names the offered table (its local name).
    void SetRdfClassType(const std::string& classType);
    TRdfReader* RdfReader() { return static_cast<TRdfReader*>(Reader()); }

    // The mode as the session file spells it ("S-P-O", "Relational", or ""
    // when the file lacks the key); loading refuses any other text.
    std::string RdfDataMode;
    std::string RdfClassType;
    // The mode the rows are read in: "" counts as "Relational".
    TRdfDataMode DataMode() const;
    // "MultiValues": kMultiValuesJoin (also when absent) or kMultiValuesTable.
    std::string MultiValues = kMultiValuesJoin;
    // JSON-LD reading: "JsonLdRdfDirection" (i18n-datatype, compound-literal
    // or empty) and "JsonLdGeneralizedRdf" (1 or 0). Absent keys leave the
    // command line's --rdf-direction and --generalized-rdf in force.
    std::optional<std::string> JsonLdRdfDirection;
    std::optional<bool> JsonLdGeneralizedRdf;
};

// The value of a "MultiValues" key or parameter: kMultiValuesJoin when
// empty, any case accepted; raises naming where for anything else.
std::string ParseMultiValues(const std::string& text, const std::string& where);

}  // namespace lw
