/*
 * Builds and runs the target page's upper half: a schema view and a table view, each driven by its
 * own controller, under a table-destination controller that links them to one options object.
 * Schemas and update keys are read at once on the catalogue's connection, while the table list is
 * read in the background and arrives later; selections made meanwhile are queued and replayed when
 * it arrives. A change of schema flows from the schema controller into the table view, which
 * reloads its tables and tries to reselect the current table. Loading options into the views runs
 * with events suspended, so it is not reported back as an edit.
 */
#include "ui/wizard/TableDestController.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Log.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/TableCreateHelper.h"
#include "dbwrite/TableDestOptions.h"
#include "engine/SourceOptions.h"
#include "sessions/DesktopHost.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBAccess.h"
#include "ui/SqlForm.h"
#include "ui/wizard/ConvertUIPackages.h"
#include "ui/wizard/FieldMapRules.h"
#include "ui/QtText.h"

namespace lw {

namespace {
// Only these two load types need an update key; this decides both whether the key box shows and
// whether a key is saved.
bool IsKeyed(const QString& loadType) { return loadType == "Update" || loadType == "Upsert"; }

// Any failure to reach the target's catalogue is logged and turned into null, so every caller can
// treat "no catalogue" as "nothing to list".
TDBDictionary* Dictionary(TDesktopHost& host) {
    try {
        return host.DestFactory().GetDBDictionary();
    } catch (const std::exception& e) {
        TLog::Global().Warn(std::string("Wizard: no catalogue of the target database: ") + e.what());
        return nullptr;
    }
}

// The entry equal to the name; the catalogue may fold the name's case.
int FindName(QComboBox* list, const QString& name) {
    // An empty name matches nothing, so it selects no entry rather than a blank one.
    if (name.isEmpty()) return -1;
    int at = list->findText(name);
    // The exact, case-sensitive match wins; otherwise MatchFixedString matches without case, so
    // "orders" finds a listed "ORDERS".
    return at >= 0 ? at : list->findText(name, Qt::MatchFixedString);
}
}  // namespace

// ---------------------------------------------------------------- schema

TDestSchemaView::TDestSchemaView(TDestSchemaUIPackage& package, TDBDictionary* dictionary) : p_(package) {
    // Without a catalogue, or for a database without schemas, the schema row is hidden and
    // Schema() returns an empty string.
    hasSchemas_ = dictionary && dictionary->HasSchemas();
    p_.lblDestSchema->setVisible(hasSchemas_);
    p_.cbbDestSchema->setVisible(hasSchemas_);
    if (hasSchemas_) {
        try {
            std::vector<std::string> schemas;
            std::string defaultSchema;
            // Both reads run in one call on the dictionary's connection; if either throws, the
            // list stays as it was and the failure is only logged.
            RunOnConnection(dictionary->Connection(), "import wizard", [&] {
                schemas = dictionary->GetSchemas();
                defaultSchema = dictionary->GetDefaultSchema();
            });
            for (const auto& s : schemas) p_.cbbDestSchema->addItem(Q(s));
            SelectSchema(Q(defaultSchema));
        } catch (const std::exception& e) {
            TLog::Global().Warn(std::string("Wizard: cannot list schemas: ") + e.what());
        }
    }
    // Registered after the list is filled and the default is selected, so building the view fires
    // no change.
    QObject::connect(p_.cbbDestSchema, &QComboBox::currentTextChanged, p_.cbbDestSchema, [this] { Changed(); });
    RegisterEvent(p_.cbbDestSchema, "OnChange");
}

void TDestSchemaView::SelectSchema(const QString& name) {
    int at = FindName(p_.cbbDestSchema, name);
    // A name that is set but not listed falls back to the first schema, for example "Sales" in a
    // list of "hr" and "main" selects "hr"; an empty name leaves no selection.
    if (at < 0 && !name.isEmpty() && p_.cbbDestSchema->count() > 0) at = 0;
    p_.cbbDestSchema->setCurrentIndex(at);
}

QString TDestSchemaView::Schema() const { return hasSchemas_ ? p_.cbbDestSchema->currentText() : QString(); }

void TDestSchemaController::InitUI() {
    // The controller must have been given the schema package; any other package type is an error
    // naming the real type.
    auto* package = dynamic_cast<TDestSchemaUIPackage*>(Package());
    if (!package)
        throw Error(std::string("Cast Error: TUIPackage to TDestSchemaUIPackage, Real type: ") + Package()->ClassName());
    SetView(std::make_unique<TDestSchemaView>(*package, Dictionary(host_)));
}

void TDestSchemaController::SaveToOptions() {
    static_cast<TDestSchemaOptions*>(Model())->Schema = S(SchemaView()->Schema());
}

void TDestSchemaController::LoadToView() {
    // Selecting the saved schema must not count as a user edit.
    TSuspendEvents suspend(View());
    SchemaView()->SelectSchema(Q(static_cast<TDestSchemaOptions*>(Model())->Schema));
}

// ---------------------------------------------------------------- table

TDestTableView::TDestTableView(TDestTableUIPackage& package, TDesktopHost& host)
    : p_(package), host_(host), catalogue_(std::make_unique<TCatalogueCalls>("import wizard", nullptr)) {
    // The table view keeps its own schema, starting from the catalogue's default; if that read
    // fails, schema_ stays empty and tables are listed for an empty schema.
    if (TDBDictionary* dictionary = Dictionary(host_)) {
        try {
            std::string schema;
            RunOnConnection(dictionary->Connection(), "import wizard", [&] { schema = dictionary->GetDefaultSchema(); });
            schema_ = Q(schema);
        } catch (const std::exception&) {
        }
    }
    // The first table list is requested here, before any option is loaded.
    ReloadTables();
    QObject::connect(p_.cbbDestTable, &QComboBox::currentIndexChanged, p_.cbbDestTable, [this] {
        ReloadUpdateKeys();
        Changed();
    });
    QObject::connect(p_.cbbLoadType, &QComboBox::currentTextChanged, p_.cbbLoadType, [this] {
        LoadTypeChanged();
        Changed();
    });
    QObject::connect(p_.cbbUpdateKey, &QComboBox::currentTextChanged, p_.cbbUpdateKey, [this] { Changed(); });
    RegisterEvent(p_.cbbDestTable, "OnChange");
    RegisterEvent(p_.cbbLoadType, "OnChange");
    RegisterEvent(p_.cbbUpdateKey, "OnChange");
    QObject::connect(p_.btnNewTable, &QPushButton::clicked, p_.btnNewTable, [this] { CreateNewTable(); });
    // Refresh keeps the current table name and selects it again in the new list; the selection is
    // queued until the list arrives.
    QObject::connect(p_.btnRefreshTables, &QPushButton::clicked, p_.btnRefreshTables, [this] {
        QString table = TableName();
        TSuspendEvents suspend(this);
        ReloadTables();
        SelectTable(table);
    });
}

// A list on its way ends first: its answer refers to this view.
TDestTableView::~TDestTableView() { catalogue_.reset(); }

QString TDestTableView::TableName() const {
    // While a list is on its way, the last table chosen stands in for the still-empty box.
    if (tablesPending_ > 0 && !wantedTable_.isNull()) return wantedTable_.trimmed();
    return p_.cbbDestTable->currentText().trimmed();
}
QString TDestTableView::LoadType() const { return p_.cbbLoadType->currentText(); }
QString TDestTableView::UpdateKey() const { return p_.cbbUpdateKey->currentText().trimmed(); }

void TDestTableView::ReloadTables() {
    {
        // Clearing the box must not report a change of table.
        TSuspendEvents suspend(this);
        p_.cbbDestTable->clear();
        p_.cbbDestTable->setCurrentIndex(-1);
    }
    TDBDictionary* dictionary = Dictionary(host_);
    // Without a catalogue nothing is pending, so the box just stays empty.
    if (!dictionary) return;
    // Each request is counted, so only the answer to the newest one is shown.
    ++tablesPending_;
    // The worker fills a shared vector that the answer then reads; the schema is copied as a
    // std::string for use off the GUI thread.
    auto tables = std::make_shared<std::vector<std::string>>();
    const std::string schema = S(schema_);
    catalogue_->Run(
        dictionary->Connection(), [dictionary, tables, schema] { *tables = dictionary->GetTables(schema); },
        [this, tables](const QString& error) {
            // An older list than the one asked for last is passed over.
            if (--tablesPending_ > 0) return;
            // A failed read is logged, but the (possibly empty) list is still shown, so the queued
            // choices are replayed and the count is settled.
            if (!error.isEmpty()) TLog::Global().Warn("Wizard: cannot list tables: " + S(error));
            ShowTables(*tables);
        });
}

void TDestTableView::WaitTables() { catalogue_->WaitIdle(); }

void TDestTableView::ShowTables(const std::vector<std::string>& tables) {
    // The queue is emptied before it is replayed, so choices made during the replay are not
    // replayed twice.
    const auto choices = std::move(pendingChoices_);
    pendingChoices_.clear();
    // A null wanted table makes TableName read the box again.
    wantedTable_ = QString();
    {
        TSuspendEvents suspend(this);
        for (const auto& t : tables) p_.cbbDestTable->addItem(Q(t));
        // The new entries start with no selection; only the replayed choices select one.
        p_.cbbDestTable->setCurrentIndex(-1);
    }
    // Choices are replayed in the order made. Now that nothing is pending, each one takes effect
    // at once; for example, a chosen "orders" followed by an offered "people" ends on "people" if
    // it is listed.
    for (const auto& [offered, name] : choices) offered ? OfferSourceTable(name) : SelectTable(name);
}

void TDestTableView::SelectTable(const QString& name) {
    if (tablesPending_ > 0) {
        // A null name is stored as an empty, non-null one, so TableName still prefers it to the
        // box.
        wantedTable_ = name.isNull() ? QString("") : name;
        pendingChoices_.emplace_back(false, wantedTable_);
        return;
    }
    {
        TSuspendEvents suspend(this);
        // A name that is not listed gives index -1, leaving no table selected.
        p_.cbbDestTable->setCurrentIndex(FindName(p_.cbbDestTable, name));
    }
    // Events stay suspended for the selection itself, so callers that want the change reported
    // call Changed themselves.
    ReloadUpdateKeys();
}

void TDestTableView::SelectSchema(const QString& name) {
    // An empty or unchanged schema leaves the list alone, so loading the same options twice does
    // not reload.
    if (name.isEmpty() || name == schema_) return;
    schema_ = name;
    QString table = TableName();
    // The table is remembered first because the reload empties the box; for example, moving from
    // "sales" to "hr" keeps "orders" only if "hr" lists it.
    ReloadTables();
    SelectTable(table);
}

void TDestTableView::SelectLoadType(const QString& name) {
    {
        TSuspendEvents suspend(this);
        // A missing load type means "Append", and an unknown one takes the first entry.
        int at = p_.cbbLoadType->findText(name.isEmpty() ? QString("Append") : name);
        p_.cbbLoadType->setCurrentIndex(at < 0 ? 0 : at);
    }
    // Called directly because setting the current index again emits no signal, yet the key box
    // must match the load type.
    LoadTypeChanged();
}

void TDestTableView::SelectUpdateKey(const QString& name) {
    TSuspendEvents suspend(this);
    // The update key box is editable, so a key not in the list is kept as typed text.
    p_.cbbUpdateKey->setCurrentText(name);
}

void TDestTableView::ReloadUpdateKeys() {
    TSuspendEvents suspend(this);
    p_.cbbUpdateKey->clear();
    // The edit text is cleared too, so a key from the previous table does not remain.
    p_.cbbUpdateKey->setEditText(QString());
    QString table = TableName();
    TDBDictionary* dictionary = Dictionary(host_);
    // With no table or no catalogue the key list stays empty.
    if (table.isEmpty() || !dictionary) return;
    try {
        QStringList keys;
        std::vector<std::string> unique, fields;
        const std::string schema = S(schema_), name = S(table);
        RunOnConnection(dictionary->Connection(), "import wizard", [&] {
            unique = dictionary->GetUniqueKeyColumns(schema, name);
            fields = dictionary->GetFieldNames(schema, name);
        });
        // Unique-key columns come first, then the other fields not yet listed; for example, unique
        // {id} and fields {id, name} give "id", "name".
        for (const auto& k : unique) keys << Q(k);
        for (const auto& f : fields)
            if (!keys.contains(Q(f))) keys << Q(f);
        p_.cbbUpdateKey->addItems(keys);
        // No key is preselected; the user or the saved options choose one.
        p_.cbbUpdateKey->setCurrentIndex(-1);
    } catch (const std::exception& e) {
        TLog::Global().Warn(std::string("Wizard: cannot list key columns: ") + e.what());
    }
}

void TDestTableView::LoadTypeChanged() {
    bool keyed = IsKeyed(LoadType());
    p_.lblUpdateKey->setVisible(keyed);
    p_.cbbUpdateKey->setVisible(keyed);
}

void TDestTableView::OfferSourceTable(const QString& name) {
    if (tablesPending_ > 0) {
        // An offer made while the list is on its way is replayed in order with the choices.
        pendingChoices_.emplace_back(true, name);
        return;
    }
    int at = FindName(p_.cbbDestTable, name);
    // An offer is ignored when the table is not listed or is already selected, so a repeated offer
    // reports no change.
    if (at < 0 || at == p_.cbbDestTable->currentIndex()) return;
    // The list's own spelling is selected, which may differ in case from the offered name.
    SelectTable(p_.cbbDestTable->itemText(at));
    Changed();
}

void TDestTableView::CreateNewTable() {
    try {
        TNameTypeList fields;
        // "rdf_data" is the proposed name when there is no source or the source offers no name.
        std::string offered = "rdf_data";
        if (source_) {
            // Each column's type is proposed from its sample values; the
            // window lets the user change every one.
            for (size_t i = 0; i < source_->ColumnNames.size(); ++i) {
                std::vector<std::string> values;
                for (const auto& row : source_->SampleRows)
                    if (i < row.size()) values.push_back(row[i]);
                fields.push_back({source_->ColumnNames[i], ProposeFieldType(values)});
            }
            if (!source_->OfferedTableName.empty()) offered = source_->OfferedTableName;
        }
        TDestTableCreator creator(host_.DestFactory(),
                                  std::make_unique<TCreateTableDlg>(host_, p_.cbbDestTable->window()));
        creator.SetSource(offered, fields);
        // A cancelled creation changes nothing.
        if (!creator.Execute()) return;
        ReloadTables();
        // The list is reloaded so it includes the new table; selecting the table is queued until
        // the list arrives.
        SelectTable(Q(creator.CreatedTableName()));
        Changed();
    } catch (const std::exception& e) {
        Warn(e.what());
    }
}

bool TDestTableView::Validate() {
    // Waiting first makes TableName come from the arrived list, not from a choice still queued.
    WaitTables();
    std::string problem = CheckTargetTable(S(TableName()), S(LoadType()), S(UpdateKey()));
    if (problem.empty()) return true;
    // The focus goes by the exact problem text: the table box, the load type box, or, for any
    // other problem, the update key box.
    QWidget* focus = problem == "select table name"   ? static_cast<QWidget*>(p_.cbbDestTable)
                     : problem == "select load type" ? static_cast<QWidget*>(p_.cbbLoadType)
                                                     : static_cast<QWidget*>(p_.cbbUpdateKey);
    Warn(problem, focus);
    return false;
}

TDestTableOptions& TDestTableController::Options() const { return *static_cast<TDestTableOptions*>(Model()); }

void TDestTableController::InitUI() {
    auto* package = dynamic_cast<TDestTableUIPackage*>(Package());
    if (!package)
        throw Error(std::string("Cast Error: TUIPackage to TDestTableUIPackage, Real type: ") + Package()->ClassName());
    SetView(std::make_unique<TDestTableView>(*package, host_));
}

void TDestTableController::SaveToOptions() {
    TDestTableView* view = TableView();
    TDestTableOptions& o = Options();
    o.Schema = S(view->Schema());
    o.Table = S(view->TableName());
    o.LoadType = S(view->LoadType());
    // A key only counts for the loads that use one.
    o.UpdateKey = IsKeyed(view->LoadType()) ? S(view->UpdateKey()) : std::string();
}

void TDestTableController::LoadToView() {
    TDestTableView* view = TableView();
    const TDestTableOptions& o = Options();
    TSuspendEvents suspend(view);
    // The schema goes first because it reloads the table list that the table is then selected
    // from.
    view->SelectSchema(Q(o.Schema));
    view->SelectTable(Q(o.Table));
    view->SelectLoadType(Q(o.LoadType));
    // The key comes after the table because selecting a table reloads the key list and clears its
    // text.
    view->SelectUpdateKey(Q(o.UpdateKey));
}

// ---------------------------------------------------------------- table destination

TTableDestController::TTableDestController(TDesktopHost& host) : host_(host) {
    // The base takes ownership of each sub-controller; the raw pointers kept here are only for
    // access.
    schema_ = static_cast<TDestSchemaController*>(AddSubController(std::make_unique<TDestSchemaController>(host)));
    table_ = static_cast<TDestTableController*>(AddSubController(std::make_unique<TDestTableController>(host)));
}

TTableDestOptions& TTableDestController::Options() const { return *static_cast<TTableDestOptions*>(Model()); }

void TTableDestController::SetOptions(TDataConvertModel* model) {
    // Each sub-controller edits its own part of the one table-destination options object.
    TDataConvertController::SetOptions(model);
    schema_->SetOptions(&Options().SchemaOptions());
    table_->SetOptions(&Options().TableOptions());
}

void TTableDestController::InitUIForSubControllers() {
    auto* package = dynamic_cast<TTableDestUIPackage*>(Package());
    if (!package)
        throw Error(std::string("Cast Error: TUIPackage to TTableDestUIPackage, Real type: ") + Package()->ClassName());
    schema_->Init(&package->Schema);
    table_->Init(&package->Table);
    // The source is handed to the table view only after Init, since the view exists only from
    // then.
    table_->TableView()->SetSource(source_);
    // A new schema reloads the table view's list and is saved straight into the table options,
    // because the table view's schema is the one saved with the table.
    schema_->SetOnChange([this](TDataConvertController*) {
        table_->TableView()->SelectSchema(schema_->SchemaView()->Schema());
        table_->SaveToOptions();
        ViewChanged();
    });
    table_->SetOnChange([this](TDataConvertController*) { ViewChanged(); });
}

void TTableDestController::OfferSourceTable() {
    // Without source options there is nothing to offer.
    if (source_) table_->TableView()->OfferSourceTable(Q(source_->OfferedTableName));
}

void TTableDestController::ShowDestination(QWidget* parent) {
    const TDestTableOptions& o = Options().TableOptions();
    // Nothing is shown when no table is chosen or the catalogue cannot be reached.
    if (o.Table.empty()) return;
    TDBDictionary* dictionary = Dictionary(host_);
    if (!dictionary) return;
    QDialog dialog(parent);
    dialog.setObjectName("DestinationView");
    dialog.setWindowTitle(Q(o.Table));
    dialog.resize(1000, 640);
    // The layout, form and buttons are children of the dialog, so they are destroyed with it when
    // this method returns.
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new TSqlForm(host_, &dialog);
    layout->addWidget(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->button(QDialogButtonBox::Close)->setObjectName("btnClose");
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The select statement comes from the catalogue for the saved schema and table, and is run as
    // soon as the form opens.
    form->SetTextAndRun(Q(dictionary->GetSelectSql(o.Schema, o.Table)));
    dialog.exec();
}

}  // namespace lw
