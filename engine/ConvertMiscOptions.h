// The error budget of a run ("ErrorsToAllow", 0 = unlimited, 50 when the
// key is missing), the conversion log file ("LogFile", empty = none) and how
// many files of an "N To 1" folder load at once ("Workers", 1 when missing,
// 0 = one per core; written only when not 1).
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
        if (Workers != 1) file.WriteInteger(section, "Workers", Workers);
    }
    void LoadFromFile(const TIniFile& file, const std::string& section) override {
        ErrorsToAllow = file.ReadIntegerInRange(section, "ErrorsToAllow", kDefaultErrorsToAllow, 0,
                                                std::numeric_limits<int>::max());
        LogFile = file.ReadString(section, "LogFile");
        Workers = file.ReadIntegerInRange(section, "Workers", 1, 0, kMaxWorkers);
    }
    bool IsEqual(const TDataConvertModel& other) const override {
        const auto* o = SameClass(*this, other);
        return o && ErrorsToAllow == o->ErrorsToAllow && LogFile == o->LogFile && Workers == o->Workers;
    }

    static constexpr long long kMaxWorkers = 256;

    long long ErrorsToAllow = 0;
    std::string LogFile;
    long long Workers = 1;
};

}  // namespace lw
