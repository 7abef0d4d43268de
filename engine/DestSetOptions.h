// The destination side of a session: the current destination options. The
// product keeps one destination for both of its kinds.
#pragma once

#include <memory>
#include <string>

#include "engine/DataConvertModel.h"
#include "engine/DestOptions.h"

namespace lw {

class TConvertSessionObjectFactory;

class TDestSetOptions : public TDataConvertModel {
    LW_CLASS(TDestSetOptions)
public:
    TDestSetOptions();
    ~TDestSetOptions() override;
    // Creates the destination options for the type through the factory.
    virtual void Setup(TConvertSessionObjectFactory& factory, const std::string& destType);
    // The destination description in the session description.
    virtual std::string SetDescription() const { return destOptions_->DestDesc(); }

    const std::string& DestType() const { return destType_; }
    TDestOptions& DestOptions() const { return *destOptions_; }

protected:
    std::string destType_;
    std::unique_ptr<TDestOptions> destOptions_;
};

class T1ItemDestSetOptions : public TDestSetOptions {
    LW_CLASS(T1ItemDestSetOptions)
public:
    // The destination options' keys.
    void SaveToFile(TIniFile& file, const std::string& section) override;
    // The destination options' keys, then their AfterLoad.
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool IsEqual(const TDataConvertModel& other) const override;
};

}  // namespace lw
