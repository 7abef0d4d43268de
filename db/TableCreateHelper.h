// What sits between a "New Table" action and the create-table window: the
// offered table name and typed fields (TTableCreateHelper), the command that
// fills and shows the window (TCreateTableCommand), and its two uses, from
// the destination table page (TDestTableCreator, fields from the source) and
// from the object browser (TNewTableCreator, no fields). The window itself
// belongs to the user interface and is handed in as a TCreateTableDialog.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/TableInfo.h"

namespace lw {

class TDBDictionary;
class TDBObjectFactory;
class TTableCreator;

using TNameTypeList = std::vector<std::pair<std::string, std::string>>;

// What the create-table window holds, as plain rows: the grids' cells as the
// user left them (not trimmed).
struct TCreateTableColumnRow {
    std::string Name;
    std::string Type;
    std::string Default;
    bool NotNull = false;
    bool PrimaryKey = false;
    bool AutoIncrement = false;
};
struct TCreateTableIndexRow {
    std::string Name;
    std::string Columns;
    std::string Kind = "UNIQUE";
};
struct TCreateTableInput {
    std::string Schema;
    std::string TableName;
    std::vector<TCreateTableColumnRow> Columns;
    std::vector<TCreateTableIndexRow> Indexes;
};

// The first check the input fails: where the window moves the focus and
// which cell it selects, and the message. Rows count from 0 here; the
// message counts them from 1.
struct TCreateTableProblem {
    enum class TPlace { None, TableName, Columns, Indexes };
    enum class TCell { Name, Type, Default, NotNull, PrimaryKey, AutoIncrement, IndexColumns, IndexKind };
    TPlace Place = TPlace::None;
    int Row = -1;
    TCell Cell = TCell::Name;
    std::string Message;
    explicit operator bool() const { return Place != TPlace::None; }
};

class TTableCreateHelper {
public:
    std::string DestTableName;
    TNameTypeList TypedFields;  // name -> destination column type
    // Maps field type names ("ftString") to destination types with the field
    // type name map, then the dialect's AdjustTypeList; logs "Source DB Type:
    // Query" and "Dest DB Type: " + type at debug level.
    void SetSourceFieldTypes(const TNameTypeList& fieldTypeNames, const std::string& destDBType);
};

// The create-table window as the command sees it.
class TCreateTableDialog {
public:
    virtual ~TCreateTableDialog() = default;
    // The catalogue reader (schema choice), the table creator, the offered
    // table name and the fields (every field typed).
    virtual void Setup(TDBDictionary& dictionary, TTableCreator& creator, const std::string& tableName,
                       const TNameTypeList& fields, const std::string& schema) = 0;
    // Shows the window modally; true when the table was created.
    virtual bool ShowModal() = 0;
    virtual std::string CreatedTableName() const = 0;
};

class TCreateTableCommand {
public:
    TCreateTableCommand(TDBDictionary& dictionary, TTableCreator& creator, std::unique_ptr<TCreateTableDialog> dialog);
    ~TCreateTableCommand();
    TTableCreateHelper& Helper() { return helper_; }
    // Fills the window (schema: the reader's current one, else its default
    // when the database has schemas; the offered name through CleanTableName;
    // untyped fields get the creator's default type) and shows it.
    bool ShowForNew();
    std::string CreatedTableName() const;

    // The checks made before creating, in order; the first failure is returned.
    static TCreateTableProblem Validate(const TTableCreator& creator, const TCreateTableInput& input);
    // The table description of the input (names, types and defaults trimmed;
    // flags "-1"/"0"; index kind "UNIQUE" or "NON_UNIQUE").
    static TTableInfo CollectTableInfo(const TCreateTableInput& input);
    // The column rows of a proposed name=type list: names cleaned by the
    // creator and made unique, untyped fields with the default type.
    static std::vector<TCreateTableColumnRow> ProposedRows(const TTableCreator& creator, const TNameTypeList& fields);
    // The rows of an existing table's description.
    static std::vector<TCreateTableColumnRow> ColumnRowsOf(const TTableCreator& creator, const TTableInfo& info);
    static std::vector<TCreateTableIndexRow> IndexRowsOf(const TTableCreator& creator, const TTableInfo& info);

private:
    TDBDictionary& dictionary_;
    TTableCreator& creator_;
    std::unique_ptr<TCreateTableDialog> dialog_;
    TTableCreateHelper helper_;
};

// "New Table" of the destination table page: the factory's catalogue reader,
// its SQL executor and a table creator of its database type.
class TDestTableCreator {
public:
    TDestTableCreator(TDBObjectFactory& factory, std::unique_ptr<TCreateTableDialog> dialog);
    ~TDestTableCreator();
    // The source's offered table name and its "name=field type name" list
    // (ftString, ftMemo, ftDateTime, ftTimeStamp, ftInteger, ftFloat).
    void SetSource(const std::string& offeredTableName, const TNameTypeList& fieldTypeNames);
    bool Execute();
    std::string CreatedTableName() const { return command_->CreatedTableName(); }
    TTableCreator& Creator() { return *creator_; }
    TTableCreateHelper& Helper() { return command_->Helper(); }

private:
    TDBObjectFactory& factory_;
    std::unique_ptr<TTableCreator> creator_;
    std::unique_ptr<TCreateTableCommand> command_;
};

// "New Table" of the object browser: no fields, no offered name.
class TNewTableCreator {
public:
    TNewTableCreator(TDBObjectFactory& factory, std::unique_ptr<TCreateTableDialog> dialog);
    ~TNewTableCreator();
    bool Execute();
    const std::string& CreatedTableName() const { return created_; }

private:
    std::unique_ptr<TTableCreator> creator_;
    std::unique_ptr<TCreateTableCommand> command_;
    std::string created_;
};

}  // namespace lw
