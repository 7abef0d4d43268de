#include "db/TableCreateHelper.h"

#include "base/Log.h"
#include "db/DBConnection.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/FieldTypeNameMap.h"
#include "db/TableCreator.h"

namespace lw {

namespace {
std::string ListText(const TNameTypeList& list) {
    std::string text;
    for (const auto& [name, type] : list) text += name + "=" + type + "\r\n";
    return text;
}
}  // namespace

void TTableCreateHelper::SetSourceFieldTypes(const TNameTypeList& fieldTypeNames, const std::string& destDBType) {
    TFieldTypeNameMap map;
    map.SelectDatabase(destDBType);
    TypedFields.clear();
    std::vector<std::string> types;
    for (const auto& [name, type] : fieldTypeNames) types.push_back(map.MapFieldType(type));
    TDBObjectFactory::CreateDBHelper(destDBType)->AdjustTypeList(types);
    for (size_t i = 0; i < fieldTypeNames.size(); ++i) TypedFields.emplace_back(fieldTypeNames[i].first, types[i]);
    TLog::Global().Debug("Source DB Type: Query\r\n" + ListText(fieldTypeNames));
    TLog::Global().Debug("Dest DB Type: " + destDBType + "\r\n" + ListText(TypedFields));
}

TCreateTableCommand::TCreateTableCommand(TDBDictionary& dictionary, TTableCreator& creator,
                                         std::unique_ptr<TCreateTableDialog> dialog)
    : dictionary_(dictionary), creator_(creator), dialog_(std::move(dialog)) {}

TCreateTableCommand::~TCreateTableCommand() = default;

bool TCreateTableCommand::ShowForNew() {
    std::string schema;
    if (dictionary_.HasSchemas())
        schema = dictionary_.CurrentSchema.empty() ? dictionary_.GetDefaultSchema() : dictionary_.CurrentSchema;
    TNameTypeList fields = helper_.TypedFields;
    for (auto& f : fields)
        if (f.second.empty()) f.second = creator_.DefaultType();
    std::string name = helper_.DestTableName.empty() ? std::string() : creator_.CleanTableName(helper_.DestTableName);
    dialog_->Setup(dictionary_, creator_, name, fields, schema);
    return dialog_->ShowModal();
}

std::string TCreateTableCommand::CreatedTableName() const { return dialog_->CreatedTableName(); }

TDestTableCreator::TDestTableCreator(TDBObjectFactory& factory, std::unique_ptr<TCreateTableDialog> dialog)
    : factory_(factory) {
    creator_ = TDBObjectFactory::CreateTableCreator(factory.GetDBType());
    creator_->SetExecutor(factory.GetSqlExecutor());
    command_ = std::make_unique<TCreateTableCommand>(*factory.GetDBDictionary(), *creator_, std::move(dialog));
}

TDestTableCreator::~TDestTableCreator() = default;

void TDestTableCreator::SetSource(const std::string& offeredTableName, const TNameTypeList& fieldTypeNames) {
    command_->Helper().DestTableName = offeredTableName;
    command_->Helper().SetSourceFieldTypes(fieldTypeNames, factory_.GetDBType());
}

bool TDestTableCreator::Execute() { return command_->ShowForNew(); }

TNewTableCreator::TNewTableCreator(TDBObjectFactory& factory, std::unique_ptr<TCreateTableDialog> dialog) {
    creator_ = TDBObjectFactory::CreateTableCreator(factory.GetDBType());
    creator_->SetExecutor(factory.GetSqlExecutor());
    command_ = std::make_unique<TCreateTableCommand>(*factory.GetDBDictionary(), *creator_, std::move(dialog));
}

TNewTableCreator::~TNewTableCreator() = default;

bool TNewTableCreator::Execute() {
    bool created = command_->ShowForNew();
    if (created) created_ = command_->CreatedTableName();
    return created;
}

}  // namespace lw
