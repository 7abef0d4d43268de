// A conversion session: six option models saved in one section of a session
// file, and the one convert item configured for each item in turn.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/SettingsStore.h"
#include "base/Paths.h"
#include "engine/ConvertItem.h"
#include "engine/ConvertMiscOptions.h"
#include "engine/ConvertRowsSelectOptions.h"
#include "engine/ConvertTypeOptions.h"
#include "engine/DestSetOptions.h"
#include "engine/ItemMapOptions.h"
#include "engine/SessionFileSetting.h"
#include "engine/SourceSetOptions.h"

namespace lw {

class TConvertSessionObjectFactory;

// The settings-store key under which the recent-session lists live.
inline const std::string kRecentSessionsKey = "Software\\Kestrova\\Loamwick";

// The file-bound base of sessions: file name, recent list, backup on save.
class TTaskSession {
public:
    virtual ~TTaskSession() = default;

    // Sets the file name, copies an existing file to file name + ".bak"
    // (failures ignored), puts the name at the top of the recent list, then Dump.
    virtual void SaveToFile(const std::string& fileName);
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual bool IsEqual(const TTaskSession& other) const = 0;
    // Writes every model into the file.
    virtual void Dump(const std::string& fileName) = 0;
    virtual bool IsBlank() const = 0;
    virtual std::unique_ptr<TTaskSession> Clone() const = 0;
    virtual std::string Description() const = 0;

    void ApplyFileSetting(const TSessionFileSetting& setting) { Setting = setting; }
    // The section holding the models: the setting's, "Convert" when it has none.
    std::string SectionName() const { return Setting.Section.empty() ? "Convert" : Setting.Section; }
    // The recent list of the kind, "Software\Kestrova\Loamwick\" + list key.
    TMruList RecentFiles() const { return TMruList(kRecentSessionsKey + "\\" + Setting.ListKey); }

    TSessionFileSetting Setting;
    std::string FileName;

protected:
    void AddToRecentFiles() const;
};

class TConvertSession : public TTaskSession {
public:
    // Creates the six models for the kind through the factory (not owned).
    TConvertSession(TConvertSessionObjectFactory& factory, const TConvertTypeOptions& type);
    ~TConvertSession() override;

    // Sets the file name, adds it to the recent list, loads every model and
    // runs its AfterLoad; an empty "ConvertType" comes from the extension.
    void LoadFromFile(const std::string& fileName) override;
    bool IsEqual(const TTaskSession& other) const override;
    void Dump(const std::string& fileName) override;
    bool IsBlank() const override;
    std::unique_ptr<TTaskSession> Clone() const override;
    // "From : " + source set description + "\r\n" + "To : " + destination set description.
    std::string Description() const override;

    int ItemCount() const { return itemMap_->ItemCount(); }
    // Selects item i and configures the convert item; raises "Log File can not
    // set to Source Data File." when the log file is the source itself.
    void ConfigOne(int index);
    bool IsItemEnabled() const { return destSet_->DestOptions().IsItemEnabled(); }
    void AfterConvertOne(int index) { itemMap_->AfterConvertOne(index); }
    // The current source's file name without folder.
    std::string SourceItemName() const;
    // How logs name item i (an N To 1 file's name within its folder); empty when unknown.
    std::string ItemName(int index) const { return sourceSet_->ItemName(index); }
    std::string DestItemName() const { return destSet_->DestOptions().DestItemName(); }

    TConvertTypeOptions& TypeOptions() const { return *typeOptions_; }
    TSourceSetOptions& SourceSet() const { return *sourceSet_; }
    TDestSetOptions& DestSet() const { return *destSet_; }
    TItemMapOptions& ItemMap() const { return *itemMap_; }
    TConvertRowsSelectOptions& RowsSelect() const { return *rowsSelect_; }
    TConvertMiscOptions& Misc() const { return *misc_; }
    TConvertItem& Item() { return item_; }
    TConvertSessionObjectFactory& Factory() const { return factory_; }
    // The six models in list order.
    std::vector<TDataConvertModel*> Models() const;

private:
    TConvertSessionObjectFactory& factory_;
    std::unique_ptr<TConvertTypeOptions> typeOptions_;
    std::unique_ptr<TSourceSetOptions> sourceSet_;
    std::unique_ptr<TDestSetOptions> destSet_;
    std::unique_ptr<TItemMapOptions> itemMap_;
    std::unique_ptr<TConvertRowsSelectOptions> rowsSelect_;
    std::unique_ptr<TConvertMiscOptions> misc_;
    TConvertItem item_;
};


}  // namespace lw
