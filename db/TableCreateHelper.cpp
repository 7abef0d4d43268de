/*
 * Collects the offered table name and destination-typed fields, fills the create-table window
 * through TCreateTableDialog, and supplies the static checks and row conversions that window
 * relies on. A caller sets the source on the command's TTableCreateHelper, then ShowForNew passes
 * the helper's fields, the cleaned name and the schema to the dialog and shows it modally.
 * Validate and CollectTableInfo turn the grids' untrimmed rows into a checked TTableInfo, while
 * ProposedRows, ColumnRowsOf and IndexRowsOf go the other way. TDestTableCreator and
 * TNewTableCreator each own a table creator whose reference the command keeps, so the creator must
 * outlive the command.
 */
#include "db/TableCreateHelper.h"

#include <algorithm>

#include "base/Log.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/FieldTypeNameMap.h"
#include "db/TableCreator.h"

namespace lw {

namespace {
// Produces one "name=type" line per pair, each ended by CRLF, for the debug log only.
std::string ListText(const TNameTypeList& list) {
    std::string text;
    for (const auto& [name, type] : list) text += name + "=" + type + "\r\n";
    return text;
}
}  // namespace

// Each source type is mapped on its own, then the dialect adjusts the list as a whole.
// AdjustTypeList must keep the list's length and order, because the pairs are rebuilt by index
// from types[i].
void TTableCreateHelper::SetSourceFieldTypes(const TNameTypeList& fieldTypeNames, const std::string& destDBType) {
    TFieldTypeNameMap map;
    map.SelectDatabase(destDBType);
    // Fields from any earlier call are dropped rather than merged.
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

// The schema stays empty when the database has no schemas. The fields are copied so that the
// helper keeps its untyped entries and only the window sees the default type.
bool TCreateTableCommand::ShowForNew() {
    std::string schema;
    if (dictionary_.HasSchemas())
        schema = dictionary_.CurrentSchema.empty() ? dictionary_.GetDefaultSchema() : dictionary_.CurrentSchema;
    TNameTypeList fields = helper_.TypedFields;
    for (auto& f : fields)
        if (f.second.empty()) f.second = creator_.DefaultType();
    // An empty offered name goes to the window as empty instead of passing through CleanTableName.
    std::string name = helper_.DestTableName.empty() ? std::string() : creator_.CleanTableName(helper_.DestTableName);
    dialog_->Setup(dictionary_, creator_, name, fields, schema);
    return dialog_->ShowModal();
}

std::string TCreateTableCommand::CreatedTableName() const { return dialog_->CreatedTableName(); }

// Only the first failing check is reported. Row checks run top to bottom, and each row's duplicate
// check comes after its other checks. Example: the column names " id" and "id" trim to the same
// text, so row index 1 fails with "Duplicate column name "id" at row 1 and row 2". Duplicate names
// are compared case-sensitively after trimming.
TCreateTableProblem TCreateTableCommand::Validate(const TTableCreator& creator, const TCreateTableInput& input) {
    using P = TCreateTableProblem;
    auto fail = [](P::TPlace place, int row, P::TCell cell, std::string message) {
        P p;
        p.Place = place;
        p.Row = row;
        p.Cell = cell;
        p.Message = std::move(message);
        return p;
    };
    std::string table = Trim(input.TableName);
    if (table.empty()) return fail(P::TPlace::TableName, -1, P::TCell::Name, "Please input Table Name");
    if (auto m = creator.CheckTableName(table); !m.empty()) return fail(P::TPlace::TableName, -1, P::TCell::Name, m);
    if (input.Columns.empty()) return fail(P::TPlace::Columns, -1, P::TCell::Name, "No Field, Please add");
    for (size_t i = 0; i < input.Columns.size(); ++i) {
        const auto& c = input.Columns[i];
        const int row = static_cast<int>(i);
        const std::string r = std::to_string(i + 1);
        std::string name = Trim(c.Name);
        if (name.empty()) return fail(P::TPlace::Columns, row, P::TCell::Name, "Please input Field Name, Row: " + r);
        if (auto m = creator.CheckFieldName(name); !m.empty())
            return fail(P::TPlace::Columns, row, P::TCell::Name, m + " Row: " + r);
        std::string type = Trim(c.Type);
        if (type.empty()) return fail(P::TPlace::Columns, row, P::TCell::Type, "Please select Data Type, Row: " + r);
        const auto& lobs = creator.LargeObjectTypes();
        // The large-object type list is matched without regard to case, so "BLOB" and "blob" are
        // both refused as primary keys.
        if (c.PrimaryKey && std::any_of(lobs.begin(), lobs.end(), [&](const std::string& t) { return SameText(t, type); }))
            return fail(P::TPlace::Columns, row, P::TCell::PrimaryKey, "can not set primary key to data type " + type);
        for (size_t q = 0; q < i; ++q)
            if (Trim(input.Columns[q].Name) == name)
                return fail(P::TPlace::Columns, row, P::TCell::Name,
                            "Duplicate column name \"" + name + "\" at row " + std::to_string(q + 1) + " and row " + r);
    }
    for (size_t i = 0; i < input.Indexes.size(); ++i) {
        const auto& x = input.Indexes[i];
        const int row = static_cast<int>(i);
        const std::string r = std::to_string(i + 1);
        std::string name = Trim(x.Name);
        if (name.empty()) return fail(P::TPlace::Indexes, row, P::TCell::Name, "Please input Index Name, Row: " + r);
        if (auto m = creator.CheckIndexName(name); !m.empty())
            return fail(P::TPlace::Indexes, row, P::TCell::Name, m + " Row: " + r);
        // An index must name at least one column. The column text is not checked against the
        // table's columns here.
        if (Trim(x.Columns).empty())
            return fail(P::TPlace::Indexes, row, P::TCell::IndexColumns, "Please input Columns, Row: " + r);
        for (size_t q = 0; q < i; ++q)
            if (Trim(input.Indexes[q].Name) == name)
                return fail(P::TPlace::Indexes, row, P::TCell::Name,
                            "Duplicate index name \"" + name + "\" at row " + std::to_string(q + 1) + " and row " + r);
    }
    // A default problem has Place None, so it converts to false.
    return {};
}

// No checks are made here, so Validate is expected to run first. The schema is used untrimmed, and
// an index kind is unique only when its trimmed text is exactly "UNIQUE".
TTableInfo TCreateTableCommand::CollectTableInfo(const TCreateTableInput& input) {
    TTableInfo info(input.Schema, Trim(input.TableName));
    for (const auto& c : input.Columns)
        info.AddColumn(Trim(c.Name), Trim(c.Type), c.NotNull, c.PrimaryKey, c.AutoIncrement, Trim(c.Default));
    for (const auto& x : input.Indexes) info.AddIndex(Trim(x.Name), Trim(x.Columns), Trim(x.Kind) == "UNIQUE");
    return info;
}

// placed holds the names already produced. If two source names clean to the same text, the second
// one gets a numbered suffix from UniqueFieldName, for example "_001".
std::vector<TCreateTableColumnRow> TCreateTableCommand::ProposedRows(const TTableCreator& creator,
                                                                    const TNameTypeList& fields) {
    std::vector<TCreateTableColumnRow> rows;
    std::vector<std::string> placed;
    for (const auto& [name, type] : fields) {
        TCreateTableColumnRow row;
        row.Name = creator.UniqueFieldName(creator.CleanFieldName(name), placed);
        row.Type = type.empty() ? creator.DefaultType() : type;
        placed.push_back(row.Name);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Column names are cleaned and made unique in the same way as proposed rows. The type, default and
// flags are looked up by the original column name, and the Generated flag is shown as
// AutoIncrement.
std::vector<TCreateTableColumnRow> TCreateTableCommand::ColumnRowsOf(const TTableCreator& creator,
                                                                    const TTableInfo& info) {
    std::vector<TCreateTableColumnRow> rows;
    std::vector<std::string> placed;
    for (const auto& column : info.Columns) {
        TCreateTableColumnRow row;
        row.Name = creator.UniqueFieldName(creator.CleanFieldName(column), placed);
        row.Type = info.ColumnTypes.Value(column);
        if (row.Type.empty()) row.Type = creator.DefaultType();
        row.Default = info.Defaults.Value(column);
        row.NotNull = TTableInfo::IsTrue(info.NotNull.Value(column));
        row.PrimaryKey = TTableInfo::IsTrue(info.PrimaryKey.Value(column));
        row.AutoIncrement = TTableInfo::IsTrue(info.Generated.Value(column));
        placed.push_back(row.Name);
        rows.push_back(std::move(row));
    }
    return rows;
}

// A description with no columns yields no index rows, even if it lists indexes. Any kind other
// than exactly "UNIQUE" is shown as "NON_UNIQUE".
std::vector<TCreateTableIndexRow> TCreateTableCommand::IndexRowsOf(const TTableCreator& creator,
                                                                  const TTableInfo& info) {
    std::vector<TCreateTableIndexRow> rows;
    if (info.Columns.empty()) return rows;
    for (int i = 0; i < info.IndexColumns.Count(); ++i) {
        TCreateTableIndexRow row;
        row.Name = info.IndexColumns.NameAt(i);
        row.Columns = creator.NormalizeName(info.IndexColumns.ValueAt(i));
        row.Kind = info.IndexKinds.Value(row.Name) == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE";
        rows.push_back(std::move(row));
    }
    return rows;
}

// creator_ is declared before command_, so the command is destroyed first and its reference to the
// creator stays valid for its whole life.
TDestTableCreator::TDestTableCreator(TDBObjectFactory& factory, std::unique_ptr<TCreateTableDialog> dialog)
    : factory_(factory) {
    creator_ = TDBObjectFactory::CreateTableCreator(factory.GetDBType());
    creator_->SetExecutor(factory.GetSqlExecutor());
    command_ = std::make_unique<TCreateTableCommand>(*factory.GetDBDictionary(), *creator_, std::move(dialog));
}

TDestTableCreator::~TDestTableCreator() = default;

// Must be called before Execute. The name is stored raw and is cleaned only when the window is
// filled.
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

// created_ changes only on success, so a cancelled window leaves the previous name in place.
bool TNewTableCreator::Execute() {
    bool created = command_->ShowForNew();
    if (created) created_ = command_->CreatedTableName();
    return created;
}

}  // namespace lw
