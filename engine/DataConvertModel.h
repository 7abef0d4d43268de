// The base of every option class: saving to and loading from one section of
// a session file, comparison, the after-load hook and a description.
#pragma once

#include <string>

#include "base/IniFile.h"
#include "base/RttiUtil.h"

namespace lw {

class TDataConvertModel : public TObject {
    LW_CLASS(TDataConvertModel)
public:
    // Writes the model's keys into the section (written even when empty).
    virtual void SaveToFile(TIniFile& file, const std::string& section) = 0;
    virtual void LoadFromFile(const TIniFile& file, const std::string& section) = 0;
    // Same class and same persisted content.
    virtual bool IsEqual(const TDataConvertModel& other) const = 0;
    // Called by the session after every load.
    virtual void AfterLoad() {}
    // "DataConvertModel class " + class name: the debug-log description.
    virtual std::string Description() const { return std::string("DataConvertModel class ") + ClassName(); }

protected:
    // The other model as this model's class, or nullptr when the classes differ.
    template <class T>
    static const T* SameClass(const T& self, const TDataConvertModel& other) {
        if (std::string(self.ClassName()) != other.ClassName()) return nullptr;
        return dynamic_cast<const T*>(&other);
    }
};

}  // namespace lw
