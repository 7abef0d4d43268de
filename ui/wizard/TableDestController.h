// The target page's upper half: the destination schema, the table (chosen
// or created on the spot), the load type and, for updating loads, the update
// key. A schema controller and a table controller edit the table destination
// options under one table-destination controller, which also shows the
// destination table for the convert page's "View" button.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/wizard/DataConvertController.h"

class QWidget;

namespace lw {

class TCatalogueCalls;
class TDBDictionary;
class TDesktopHost;
class TDestSchemaOptions;
class TDestSchemaUIPackage;
class TDestTableOptions;
class TDestTableUIPackage;
class TSourceOptions;
class TTableDestOptions;

class TDestSchemaView : public TDataConvertView {
public:
    TDestSchemaView(TDestSchemaUIPackage& package, TDBDictionary* dictionary);
    // The entry equal to the name; the first one when the name is not listed.
    void SelectSchema(const QString& name);
    QString Schema() const;

private:
    TDestSchemaUIPackage& p_;
    bool hasSchemas_ = false;
};

// The table list is read off the GUI thread and arrives by a queued signal:
// the page keeps answering meanwhile. A table chosen or offered while the
// list is on its way is selected when it arrives, and is the page's table
// name meanwhile; Validate waits for the list.
class TDestTableView : public TDataConvertView {
public:
    TDestTableView(TDestTableUIPackage& package, TDesktopHost& host);
    ~TDestTableView() override;
    void ReloadTables();
    // Handles events until the table list asked for has arrived.
    void WaitTables();
    void SelectTable(const QString& name);
    void SelectSchema(const QString& name);
    void SelectLoadType(const QString& name);
    void SelectUpdateKey(const QString& name);
    void ReloadUpdateKeys();
    // The source's offered table name (the file's title, or the class in
    // "Relational" mode) is chosen when the list has it.
    void OfferSourceTable(const QString& name);
    // "Create New Table": the creator proposes a table named after the
    // source; a created table is selected.
    void CreateNewTable();
    bool Validate() override;

    QString TableName() const;
    QString LoadType() const;
    QString UpdateKey() const;
    const QString& Schema() const { return schema_; }
    void SetSource(TSourceOptions* source) { source_ = source; }

private:
    void LoadTypeChanged();
    void ShowTables(const std::vector<std::string>& tables);
    TDestTableUIPackage& p_;
    TDesktopHost& host_;
    TSourceOptions* source_ = nullptr;
    QString schema_;
    std::unique_ptr<TCatalogueCalls> catalogue_;
    // Lists asked for and not arrived yet; the newest one counts.
    int tablesPending_ = 0;
    // Tables chosen (or, offered true, offered) while the list is on its way,
    // in order; the last one chosen is the page's table name meanwhile.
    std::vector<std::pair<bool, QString>> pendingChoices_;
    QString wantedTable_;
};

class TDestSchemaController : public TDataConvertController {
public:
    explicit TDestSchemaController(TDesktopHost& host) : host_(host) {}
    const char* ClassName() const override { return "TDestSchemaController"; }
    void InitUI() override;
    void SaveToOptions() override;
    void LoadToView() override;
    TDestSchemaView* SchemaView() const { return static_cast<TDestSchemaView*>(View()); }

private:
    TDesktopHost& host_;
};

class TDestTableController : public TDataConvertController {
public:
    explicit TDestTableController(TDesktopHost& host) : host_(host) {}
    const char* ClassName() const override { return "TDestTableController"; }
    void InitUI() override;
    void SaveToOptions() override;
    void LoadToView() override;
    TDestTableView* TableView() const { return static_cast<TDestTableView*>(View()); }
    TDestTableOptions& Options() const;

private:
    TDesktopHost& host_;
};

class TTableDestController : public TDataConvertController {
public:
    explicit TTableDestController(TDesktopHost& host);
    const char* ClassName() const override { return "TTableDestController"; }
    void SetOptions(TDataConvertModel* model) override;
    void SetSourceOptions(TSourceOptions* source) { source_ = source; }
    void InitUIForSubControllers() override;
    // The source changed: its offered table name is selected when listed.
    void OfferSourceTable();
    // Opens the destination table in an SQL window that runs
    // "select * from <schema.table>", modal to the parent.
    void ShowDestination(QWidget* parent);
    TDestSchemaController& Schema() const { return *schema_; }
    TDestTableController& Table() const { return *table_; }
    TTableDestOptions& Options() const;

private:
    TDesktopHost& host_;
    TSourceOptions* source_ = nullptr;
    TDestSchemaController* schema_;
    TDestTableController* table_;
};

}  // namespace lw
