// The error budget of a run ("ErrorsToAllow", 0 = unlimited, 50 when the
// key is missing) and the conversion log file ("LogFile", empty = none).
#pragma once

#include <limits>

#include "base/IniFile.h"
#include "engine/DataConvertModel.h"

namespace lw {

class TConvertMiscOptions : public TDataConvertModel {
    LW_CLASS(TConvertMiscOptions)
public:
    static constexpr long long kDefaultErrorsToAllow = 50;

    void SaveToFile(TIniFile& file, const std::string& section) override {
        file.WriteInteger(section, "ErrorsToAllow", ErrorsToAllow);
        file.WriteString(section, "LogFile", LogFile);
    }
    void LoadFromFile(const TIniFile& file, const std::string& section) override {
        ErrorsToAllow = file.ReadIntegerInRange(section, "ErrorsToAllow", kDefaultErrorsToAllow, 0,
                                                std::numeric_limits<int>::max());
        LogFile = file.ReadString(section, "LogFile");
    }
    bool IsEqual(const TDataConvertModel& other) const override {
        const auto* o = SameClass(*this, other);
        return o && ErrorsToAllow == o->ErrorsToAllow && LogFile == o->LogFile;
    }

    long long ErrorsToAllow = 0;
    std::string LogFile;
};

}  // namespace lw
