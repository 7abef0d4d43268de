/*
 * Shows the connected database as a tree: a root item, "Tables" and "Views" folders, one item per
 * object, and, once an object is expanded, its columns, primary key and indexes. Fill binds the
 * host's destination factory, dictionary and a new executor, builds the root and folders, reads
 * the schema list if the database has schemas, and then calls RefreshObjects. Each dictionary read
 * or statement goes through Catalogue, which runs it off the GUI thread and then calls back.
 * treeGeneration_ is raised by Fill, Clear and RefreshObjects, so an answer meant for an older
 * tree is dropped. filling_ keeps programmatic changes of the schema list from reaching
 * SchemaChanged.
 */
#include "ui/DBObjectView.h"

#include "ui/Icons.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/Prompter.h"
#include "db/DBConnection.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "db/TableCreateHelper.h"
#include "db/TableCreator.h"
#include "sessions/DesktopHost.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBAccess.h"

namespace lw {

namespace {
// Node levels: 0 database, 1 folder, 2 table or view, 3 and below details.
enum TIcon { kDatabase, kTables, kViews, kTable, kView, kColumn, kKey, kIndex };

// The names follow the order of TIcon's enumerators, so a new enumerator needs its name at the
// same position.
QIcon IconOf(QWidget*, TIcon icon) {
    static const char* const names[] = {"drive-harddisk", "folder", "folder", "x-office-spreadsheet",
                                        "document-preview", "text-x-generic", "dialog-password", "view-sort-ascending"};
    return ThemeIcon(names[icon]);
}

// Counts the item's ancestors: the root is 0, a folder 1, a table or view 2, and a column under
// "Columns" 4; a null item gives -1.
int Level(const QTreeWidgetItem* item) {
    int level = 0;
    for (auto* p = item ? item->parent() : nullptr; p; p = p->parent()) ++level;
    return item ? level : -1;
}

// Set on a table or view once its details have been asked for, so expanding it again does not read
// them again.
constexpr int kLoadedRole = Qt::UserRole + 1;
}  // namespace

// Builds the schema row above the tree and a popup whose five items stay hidden and disabled until
// Fill.
TDBObjectView::TDBObjectView(TDesktopHost& host, QWidget* parent)
    : QWidget(parent), host_(host), catalogue_(new TCatalogueCalls("database objects", this)) {
    setObjectName("DBObjectView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    schemaLabel_ = new QLabel("Schema", this);
    schemaLabel_->setObjectName("lblSchema");
    schemas_ = new QComboBox(this);
    schemas_->setObjectName("cbSchema");
    schemas_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    schemaLabel_->setBuddy(schemas_);
    row->addWidget(schemaLabel_);
    row->addWidget(schemas_, 1);
    layout->addLayout(row);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("ObjectTree");
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tree_, 1);

    popup_ = new QMenu(this);
    popup_->setObjectName("ObjectPopup");
    auto add = [this](const char* name, const QString& caption, const QString& hint) {
        auto* a = popup_->addAction(caption);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setVisible(false);  // absent until the first logon
        a->setEnabled(false);
        return a;
    };
    refresh_ = add("miRefresh", "Refresh", "Refresh Object Tree");
    create_ = add("miCreateTable", "Create Table", "Create New Table");
    drop_ = add("miDropTable", "Drop Table", "Drop Table");
    viewStruct_ = add("miViewTableStruct", "View Table Struct", "View Table Struct");
    viewData_ = add("miViewTableData", "View Table Data", "View Table Data");
    popup_->addSeparator()->setObjectName("miSeparator");
    popup_->setToolTipsVisible(true);

    connect(refresh_, &QAction::triggered, this, &TDBObjectView::RefreshObjects);
    connect(create_, &QAction::triggered, this, &TDBObjectView::CreateTable);
    connect(drop_, &QAction::triggered, this, &TDBObjectView::DropTable);
    connect(viewStruct_, &QAction::triggered, this, &TDBObjectView::ViewTableStruct);
    connect(viewData_, &QAction::triggered, this, &TDBObjectView::ViewTableData);
    // The tree reports the click in its viewport's coordinates, so the menu position is mapped
    // through the viewport.
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->popup(tree_->viewport()->mapToGlobal(at)); });
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &TDBObjectView::SelectionChanged);
    // Details at level 3 and below do nothing; the root or a folder reaches ViewTableData, which
    // ends at the "select a table or view" message.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (Level(item) > 2) return;
        tree_->setCurrentItem(item);
        ViewTableData();
    });
    // Details are read on the first expansion of a table or view, not when the tree is filled.
    connect(tree_, &QTreeWidget::itemExpanded, this, &TDBObjectView::LoadDetails);
    connect(schemas_, &QComboBox::currentTextChanged, this, &TDBObjectView::SchemaChanged);
}

// The reads still running use the dictionary and the executor: they end first.
TDBObjectView::~TDBObjectView() { delete catalogue_; }

// A null connection is passed when no factory is bound. A non-empty error goes to the host's
// handler, and then receives false.
void TDBObjectView::Catalogue(std::function<void()> work, std::function<void(bool ok)> then) {
    catalogue_->Run(factory_ ? factory_->UnlockedConnection() : nullptr, std::move(work),
                    [this, then = std::move(then)](const QString& error) {
                        if (!error.isEmpty()) host_.HandleException(error.toStdString());
                        then(error.isEmpty());
                    });
}

void TDBObjectView::WaitIdle() { catalogue_->WaitIdle(); }

// The generation is raised here, so answers still pending for the previous tree are dropped.
void TDBObjectView::Fill() {
    factory_ = &host_.DestFactory();
    dictionary_ = factory_->GetDBDictionary();
    executor_ = std::make_unique<TUniSqlExecutor>();
    executor_->SetConnection(factory_->UnlockedConnection());  // used inside Catalogue only
    const int generation = ++treeGeneration_;

    // Clearing the list changes its current text; filling_ keeps that from starting a refresh.
    filling_ = true;
    schemas_->clear();
    const bool hasSchemas = dictionary_->HasSchemas();
    schemaLabel_->setVisible(hasSchemas);
    schemas_->setVisible(hasSchemas);
    // The list stays disabled until the schema read answers.
    schemas_->setEnabled(false);
    dictionary_->CurrentSchema.clear();
    filling_ = false;

    tree_->clear();
    const std::string& database = factory_->Settings().Database();
    QString rootText = QString::fromStdString(database);
    // For SQLite the database setting is a file path, and the root shows only its file name:
    // "/data/app.db" shows as "app.db"; the tooltip keeps the full path.
    if (SameText(factory_->Settings().ProviderName(), "SQLite")) rootText = QFileInfo(rootText).fileName();
    auto* root = new QTreeWidgetItem(tree_, {rootText});
    root->setIcon(0, IconOf(this, kDatabase));
    root->setToolTip(0, QString::fromStdString(database));
    auto* tables = new QTreeWidgetItem(root, {"Tables"});
    tables->setIcon(0, IconOf(this, kTables));
    // The folders show an expand arrow before their objects arrive.
    tables->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    auto* views = new QTreeWidgetItem(root, {"Views"});
    views->setIcon(0, IconOf(this, kViews));
    views->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    // After this every item is enabled; SelectionChanged then disables Drop Table and View Table
    // Struct until a table is selected.
    for (QAction* a : {refresh_, create_, drop_, viewStruct_, viewData_}) {
        a->setVisible(true);
        a->setEnabled(true);
    }
    SelectionChanged();
    // Without schemas the list stays hidden, CurrentSchema gives an empty string, and the objects
    // load at once.
    if (!hasSchemas) {
        RefreshObjects();
        return;
    }
    // The schema list first: the tree shows the default schema's objects.
    auto names = std::make_shared<std::vector<std::string>>();
    // The results live in shared storage because the read fills them on another thread after Fill
    // has returned.
    auto def = std::make_shared<std::string>();
    // The pointer is copied so that the read does not depend on dictionary_, which Clear sets to
    // null.
    TDBDictionary* dictionary = dictionary_;
    Catalogue(
        [dictionary, names, def] {
            *names = dictionary->GetSchemas();
            *def = dictionary->GetDefaultSchema();
        },
        [this, generation, names, def](bool) {
            // A Clear or a later Fill or refresh made this answer stale.
            if (generation != treeGeneration_) return;
            // Adding the names and picking the default would each reach SchemaChanged; filling_
            // blocks that so RefreshObjects runs once below. When the default is not in the list,
            // the first name stays current, and a failed read leaves the list empty.
            filling_ = true;
            for (const auto& n : *names) schemas_->addItem(QString::fromStdString(n));
            int at = schemas_->findText(QString::fromStdString(*def));
            if (at >= 0) schemas_->setCurrentIndex(at);
            schemas_->setEnabled(true);
            dictionary_->CurrentSchema = schemas_->currentText().toStdString();
            filling_ = false;
            RefreshObjects();
        });
}

// The items stay visible but disabled, and the raised generation drops every pending answer.
void TDBObjectView::Clear() {
    ++treeGeneration_;
    filling_ = true;
    schemas_->clear();
    filling_ = false;
    tree_->clear();
    for (QAction* a : {refresh_, create_, drop_, viewStruct_, viewData_}) a->setEnabled(false);
    factory_ = nullptr;
    dictionary_ = nullptr;
    // A read still running may use the executor: it goes once the reads end.
    catalogue_->WaitIdle();
    executor_.reset();
}

// Does nothing when unbound or when the tree is empty. It raises the generation, empties both
// folders and asks for each folder's names in a separate read.
void TDBObjectView::RefreshObjects() {
    if (!dictionary_ || tree_->topLevelItemCount() == 0) return;
    const int generation = ++treeGeneration_;
    QTreeWidgetItem* root = tree_->topLevelItem(0);
    const std::string schema = CurrentSchema().toStdString();
    tree_->setCursor(Qt::WaitCursor);
    TDBDictionary* dictionary = dictionary_;
    // Folder 0 is "Tables" and folder 1 is "Views".
    for (int folder = 0; folder < 2 && folder < root->childCount(); ++folder) {
        // The old items are deleted at once. A pending LoadDetails answer would still point at one
        // of them, which is why the raised generation must drop it.
        qDeleteAll(root->child(folder)->takeChildren());
        auto names = std::make_shared<std::vector<std::string>>();
        Catalogue(
            [dictionary, names, folder, schema] {
                *names = folder == 0 ? dictionary->GetTables(schema) : dictionary->GetViews(schema);
            },
            [this, generation, names, folder](bool) {
                // When the read fails, the names are empty and the folder stays empty.
                if (generation != treeGeneration_) return;
                QTreeWidgetItem* root = tree_->topLevelItem(0);
                QTreeWidgetItem* node = root->child(folder);
                for (const auto& n : *names) {
                    auto* item = new QTreeWidgetItem(node, {QString::fromStdString(n)});
                    item->setIcon(0, IconOf(this, folder == 0 ? kTable : kView));
                    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
                }
                root->setExpanded(true);
                node->setExpanded(true);
                // The wait cursor ends with the answer for the last folder, "Views".
                if (folder == root->childCount() - 1) {
                    tree_->unsetCursor();
                    tree_->scrollToTop();
                }
            });
    }
}

// Acts only on a table or view that was not loaded yet, and only while bound. The mark is set
// before the read, so a failed read is not retried until a refresh recreates the item.
void TDBObjectView::LoadDetails(QTreeWidgetItem* item) {
    if (Level(item) != 2 || item->data(0, kLoadedRole).toBool() || !dictionary_) return;
    item->setData(0, kLoadedRole, true);
    auto info = std::make_shared<std::unique_ptr<TTableInfo>>();
    const std::string schema = CurrentSchema().toStdString(), name = item->text(0).toStdString();
    // Not raised: reading one object's details does not make another's stale.
    const int generation = treeGeneration_;
    TDBDictionary* dictionary = dictionary_;
    Catalogue([dictionary, info, schema, name] { *info = dictionary->GetTableInfo(schema, name); },
              [this, generation, info, item](bool ok) {
                  // A refresh meanwhile took the item away.
                  if (!ok || generation != treeGeneration_ || !*info) return;
                  ShowDetails(item, **info);
              });
}

// Each column shows its name and type, plus " not null" when that flag is true, with a key icon
// when it is in the primary key. The key columns are also joined with commas under "Primary Key".
// Each index is shown as name, columns and kind: "ix1" on "a,b" of kind "UNIQUE" becomes "ix1
// (a,b) UNIQUE".
void TDBObjectView::ShowDetails(QTreeWidgetItem* item, const TTableInfo& details) {
    auto* columns = new QTreeWidgetItem(item, {"Columns"});
    columns->setIcon(0, IconOf(this, kTables));
    for (const auto& c : details.Columns) {
        QString text = QString::fromStdString(c + " " + details.ColumnTypes.Value(c));
        if (TTableInfo::IsTrue(details.NotNull.Value(c))) text += " not null";
        auto* node = new QTreeWidgetItem(columns, {text});
        node->setIcon(0, IconOf(this, TTableInfo::IsTrue(details.PrimaryKey.Value(c)) ? kKey : kColumn));
    }
    std::vector<std::string> keys;
    for (const auto& c : details.Columns)
        if (TTableInfo::IsTrue(details.PrimaryKey.Value(c))) keys.push_back(c);
    if (!keys.empty()) {
        auto* key = new QTreeWidgetItem(item, {"Primary Key"});
        key->setIcon(0, IconOf(this, kKey));
        new QTreeWidgetItem(key, {QString::fromStdString(Join(keys, ","))});
    }
    if (details.IndexColumns.Count() > 0) {
        auto* indexes = new QTreeWidgetItem(item, {"Indexes"});
        indexes->setIcon(0, IconOf(this, kIndex));
        for (int i = 0; i < details.IndexColumns.Count(); ++i) {
            const std::string& n = details.IndexColumns.NameAt(i);
            auto* node = new QTreeWidgetItem(
                indexes, {QString::fromStdString(n + " (" + details.IndexColumns.ValueAt(i) + ") " + details.IndexKinds.Value(n))});
            node->setIcon(0, IconOf(this, kIndex));
        }
    }
    if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

// The item must be both current and selected, because the current item can remain after the
// selection is cleared. It must also sit at level 2 under the folder whose text is "Tables".
QString TDBObjectView::SelectedTable() const {
    auto* item = tree_->currentItem();
    if (!item || !item->isSelected() || Level(item) != 2 || item->parent()->text(0) != "Tables") return {};
    return item->text(0);
}

// The same checks as SelectedTable, without the folder test, so views count too.
QString TDBObjectView::SelectedObject() const {
    auto* item = tree_->currentItem();
    if (!item || !item->isSelected() || Level(item) != 2) return {};
    return item->text(0);
}

// Hidden when the database has no schemas, so every read then passes an empty schema.
QString TDBObjectView::CurrentSchema() const { return schemas_->isHidden() ? QString() : schemas_->currentText(); }

// Ignored while the list is filled by code or before a tree exists. Otherwise the root's text
// becomes the schema name, and the objects are read again for it.
void TDBObjectView::SchemaChanged(const QString& schema) {
    if (filling_ || !dictionary_ || tree_->topLevelItemCount() == 0) return;
    tree_->topLevelItem(0)->setText(0, schema);
    dictionary_->CurrentSchema = schema.toStdString();
    RefreshObjects();
}

// View Table Data stays enabled because it also serves views. The dictionary's CurrentTable
// becomes empty when no table is selected.
void TDBObjectView::SelectionChanged() {
    const QString table = SelectedTable();
    const bool bound = dictionary_ != nullptr;
    drop_->setEnabled(bound && !table.isEmpty());
    viewStruct_->setEnabled(bound && !table.isEmpty());
    if (dictionary_) dictionary_->CurrentTable = table.toStdString();
}

// The tree is refreshed after the creator returns, whether the dialog was cancelled or failed.
void TDBObjectView::CreateTable() {
    if (!factory_) return;
    try {
        TNewTableCreator creator(*factory_, std::make_unique<TCreateTableDlg>(host_, window()));
        creator.Execute();
    } catch (const std::exception& e) {
        host_.HandleException(e.what());
    }
    RefreshObjects();
}

// Asks for confirmation, then runs the dictionary's drop statement off the GUI thread. The tree is
// refreshed after the answer, even when the drop failed.
void TDBObjectView::DropTable() {
    const QString table = SelectedTable();
    if (table.isEmpty()) {
        Prompter().ShowMessage("Please select a table.");
        return;
    }
    if (!Prompter().Confirm("Drop table " + table.toStdString() + "?")) return;
    const std::string sql = dictionary_->GetDropTableSql(CurrentSchema().toStdString(), table.toStdString());
    // A raw pointer is captured because Clear waits for every read before it releases the
    // executor.
    TUniSqlExecutor* executor = executor_.get();
    Catalogue([executor, sql] { executor->Execute(sql); }, [this](bool) { RefreshObjects(); });
}

// The structure is read off the GUI thread, and the dialog opens only if the read succeeded,
// returned a result and the view is still bound.
void TDBObjectView::ViewTableStruct() {
    const QString table = SelectedTable();
    if (table.isEmpty()) {
        Prompter().ShowMessage("Please select a table.");
        return;
    }
    auto info = std::make_shared<std::unique_ptr<TTableInfo>>();
    const std::string schema = CurrentSchema().toStdString(), name = table.toStdString();
    TDBDictionary* dictionary = dictionary_;
    Catalogue([dictionary, info, schema, name] { *info = dictionary->GetTableInfo(schema, name); },
              [this, info](bool ok) {
                  if (ok && *info && dictionary_) ShowTableStruct(**info);
              });
}

// Opens a modal, view-only table dialog with a table creator for the connection's database type
// and the dictionary.
void TDBObjectView::ShowTableStruct(const TTableInfo& info) {
    auto creator = TDBObjectFactory::CreateTableCreator(factory_->GetDBType());
    TCreateTableDlg dialog(host_, window());
    dialog.SetViewOnly(true);
    dialog.SetTableCreator(*creator);
    dialog.SetCatalogue(*dictionary_);
    dialog.ShowTableInfo(info);
    dialog.exec();
}

// The schema is empty when the database has none.
void TDBObjectView::ViewTableData() {
    const QString object = SelectedObject();
    if (object.isEmpty()) {
        Prompter().ShowMessage("Please select a table or view.");
        return;
    }
    emit openTableRequested(CurrentSchema(), object);
}

}  // namespace lw
