// Which rows a session loads: "All", or a window of "LoadRows" rows after
// "SkipRows" skipped rows ("Part").
#pragma once

#include "base/StrUtil.h"
#include "engine/DataConvertModel.h"

namespace lw {

class TConvertRowsSelectOptions : public TDataConvertModel {
    LW_CLASS(TConvertRowsSelectOptions)
public:
    void SaveToFile(TIniFile& file, const std::string& section) override {
        file.WriteString(section, "LoadRowsType", LoadRowsType);
        file.WriteInteger(section, "LoadRows", LoadRows);
        file.WriteInteger(section, "SkipRows", SkipRows);
    }
    void LoadFromFile(const TIniFile& file, const std::string& section) override {
        LoadRowsType = file.ReadString(section, "LoadRowsType");
        LoadRows = file.ReadInteger(section, "LoadRows", 0);
        SkipRows = file.ReadInteger(section, "SkipRows", 0);
    }
    bool IsEqual(const TDataConvertModel& other) const override {
        const auto* o = SameClass(*this, other);
        return o && LoadRowsType == o->LoadRowsType && LoadRows == o->LoadRows && SkipRows == o->SkipRows;
    }
    // "Part" in any case.
    bool IsPart() const { return LowerCase(LoadRowsType) == "part"; }

    std::string LoadRowsType;
    long long LoadRows = 0;
    long long SkipRows = 0;
};

}  // namespace lw
