/*
 * Saves and loads a convert session as one INI section. The constructor builds the option models
 * through the factory and links the item map to the source and destination sets. Dump,
 * LoadFromFile and IsEqual all walk Models() in the same fixed order. ConfigOne selects an item in
 * the map and hands the current source and destination options to the shared TConvertItem.
 */
#include "engine/ConvertSession.h"

#include <filesystem>

#include "base/Error.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "engine/ConvertSessionObjectFactory.h"

namespace lw {

namespace fs = std::filesystem;

void TTaskSession::AddToRecentFiles() const {
    if (!Setting.ListKey.empty()) RecentFiles().Add(FileName);
}

void TTaskSession::SaveToFile(const std::string& fileName) {
    FileName = fileName;
    if (FileExists(fileName)) {
        std::error_code ec;
        // The existing file is kept as name + ".bak", overwriting an older backup. A failed copy
        // is only logged, and the save still goes on.
        fs::copy_file(fileName, fileName + ".bak", fs::copy_options::overwrite_existing, ec);
        if (ec) TLog::Global().Debug("Cannot copy \"" + fileName + "\" to its backup: " + ec.message());
    }
    AddToRecentFiles();
    // Dump runs after the copy, so the backup holds the contents from before this save.
    Dump(fileName);
}

TConvertSession::TConvertSession(TConvertSessionObjectFactory& factory, const TConvertTypeOptions& type)
    : factory_(factory), typeOptions_(std::make_unique<TConvertTypeOptions>(type)) {
    sourceSet_ = factory.NewSourceSetOptions(type);
    destSet_ = factory.NewDestSetOptions(type);
    itemMap_ = factory.NewItemMapOptions(type);
    itemMap_->SetSourceSet(sourceSet_.get());
    itemMap_->SetDestSet(destSet_.get());
    rowsSelect_ = std::make_unique<TConvertRowsSelectOptions>();
    misc_ = std::make_unique<TConvertMiscOptions>();
}

TConvertSession::~TConvertSession() = default;

std::vector<TDataConvertModel*> TConvertSession::Models() const {
    // IsEqual compares the models by position, so both sessions must list them in this same order.
    return {typeOptions_.get(), sourceSet_.get(), destSet_.get(), itemMap_.get(), rowsSelect_.get(), misc_.get()};
}

void TConvertSession::Dump(const std::string& fileName) {
    TIniFile ini(fileName);
    std::string section = SectionName();
    for (auto* model : Models()) model->SaveToFile(ini, section);
}

void TConvertSession::LoadFromFile(const std::string& fileName) {
    FileName = fileName;
    AddToRecentFiles();
    TIniFile ini(fileName);
    std::string section = SectionName();
    for (auto* model : Models()) {
        model->LoadFromFile(ini, section);
        // Each model's AfterLoad runs right after its own load, before the next model is read.
        model->AfterLoad();
    }
    // A file without ConvertType takes the kind that the factory maps from the file's extension.
    if (typeOptions_->ConvertType.empty()) typeOptions_->ConvertType = factory_.KindOfExtension(ExtractFileExt(fileName));
    // A file that lacks the type keys keeps the kind the session was made for.
    if (typeOptions_->SourceType.empty() || typeOptions_->DestType.empty()) {
        // Only the missing keys are filled from the kind; a key that was read stays as it is.
        TConvertTypeOptions kind = TConvertTypeOptions::FromKind(typeOptions_->ConvertType);
        if (typeOptions_->SourceType.empty()) typeOptions_->SourceType = kind.SourceType;
        if (typeOptions_->DestType.empty()) typeOptions_->DestType = kind.DestType;
    }
}

bool TConvertSession::IsEqual(const TTaskSession& other) const {
    const auto* o = dynamic_cast<const TConvertSession*>(&other);
    if (!o) return false;
    auto mine = Models();
    auto theirs = o->Models();
    if (mine.size() != theirs.size()) return false;
    for (size_t i = 0; i < mine.size(); ++i)
        if (!mine[i]->IsEqual(*theirs[i])) return false;
    return true;
}

bool TConvertSession::IsBlank() const {
    if (!FileName.empty()) return false;
    // An unnamed session with an empty destination description is blank; otherwise it is blank
    // only when it has no items.
    if (destSet_->SetDescription().empty()) return true;
    return ItemCount() == 0;
}

// The factory is given only the type options, so the clone does not carry the loaded settings of
// the other models.
std::unique_ptr<TTaskSession> TConvertSession::Clone() const { return factory_.NewSession(*typeOptions_); }

std::string TConvertSession::Description() const {
    return "From : " + sourceSet_->SetDescription() + "\r\n" + "To : " + destSet_->SetDescription();
}

void TConvertSession::ConfigOne(int index) {
    itemMap_->SelectItem(index);
    for (auto* model : Models()) TLog::Global().Debug(model->Description());
    TSourceOptions& source = sourceSet_->SourceOptions();
    // The item counts as multi-item when the map has more than one item.
    item_.Configure(ItemCount() > 1, typeOptions_.get(), &source, &destSet_->DestOptions(), rowsSelect_.get(),
                    misc_.get());
    // Only file sources are checked; a log file at the same path as the source raises before any
    // row is read.
    if (source.IsFileSource() && !misc_->LogFile.empty() && SameFilePath(misc_->LogFile, source.SourceName()))
        throw Error("Log File can not set to Source Data File.");
}

std::string TConvertSession::SourceItemName() const {
    return ExtractFileName(sourceSet_->SourceOptions().GetSourceFile());
}

}  // namespace lw
