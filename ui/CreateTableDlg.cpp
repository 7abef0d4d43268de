/*
 * Provides the Create Table dialog, which edits a table's columns and indexes in two grids and can
 * show the statement a TTableCreator builds from them. Setup, or SetTableCreator, SetCatalogue and
 * the Show methods in turn, fills the form; the creator decides which columns and tabs appear and
 * the type choices, and the dictionary supplies schemas and the connection. Input reads the grids
 * back into a TCreateTableInput, which ViewSql and OkClicked turn into a TTableInfo lent to the
 * creator only while it builds or executes. ShowModal reports true only after a table was created.
 */
#include "ui/CreateTableDlg.h"

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Error.h"
#include "base/Prompter.h"
#include "base/StrUtil.h"
#include "db/DBDictionary.h"
#include "db/TableCreator.h"
#include "sessions/DesktopHost.h"
#include "ui/DBAccess.h"
#include "ui/Icons.h"
#include "ui/SqlMessageForm.h"
#include "ui/QtText.h"

namespace lw {

namespace {
// A write refused because the database takes none: SQLite's read-only
// file or query-only connection, a read-only transaction (SQLSTATE 25006).
bool IsReadOnlyRefusal(const DatabaseError& e) {
    const std::string text = LowerCase(e.what());
    // Matches SQLSTATE 25006; SQLite's read-only code in the low byte of the native code when
    // there is no SQLSTATE (an extended code such as 1032 has 8 there); or either phrase in the
    // lowercased message.
    return e.SqlState == "25006" || (e.SqlState.empty() && (e.NativeCode & 0xff) == 8 /* SQLITE_READONLY */) ||
           text.find("readonly database") != std::string::npos || text.find("read-only") != std::string::npos;
}
// The first field-type choice; picking it puts back each column's remembered type.
const char* const kAutoDetect = "Auto Detect";


QTableWidgetItem* CheckItem(bool checked) {
    auto* item = new QTableWidgetItem;
    // Checkable but not editable as text.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

QTableWidget* NewGrid(QWidget* parent, const char* name, const QStringList& titles) {
    auto* grid = new QTableWidget(0, static_cast<int>(titles.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(titles);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 12);
    return grid;
}
}  // namespace

TCreateTableDlg::TCreateTableDlg(TDesktopHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName("CreateTableDlg");
    setWindowTitle("Create Table");
    auto* layout = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    tableName_ = new QLineEdit(this);
    tableName_->setObjectName("edTableName");
    form->addRow("Table Name", tableName_);
    schemaLabel_ = new QLabel("Schema", this);
    schemaLabel_->setObjectName("lblSchema");
    schema_ = new QComboBox(this);
    schema_->setObjectName("cbSchema");
    form->addRow(schemaLabel_, schema_);
    fieldType_ = new QComboBox(this);
    fieldType_->setObjectName("cbFieldType");
    form->addRow("Field Type ", fieldType_);
    layout->addLayout(form);

    panels_ = new QStackedWidget(this);
    panels_->setObjectName("Panels");
    pages_ = new QTabWidget(panels_);
    pages_->setObjectName("PageControl");
    // Builds one tab page; its Insert and Delete buttons call InsertRow and DeleteRow, which work
    // on whichever tab is current rather than on the page they sit on.
    auto page = [this](const char* name, QTableWidget* grid, QPushButton*& insert, QPushButton*& remove) {
        auto* w = new QWidget(pages_);
        w->setObjectName(name);
        auto* v = new QVBoxLayout(w);
        auto* buttons = new QHBoxLayout;
        insert = new QPushButton(ThemeIcon("list-add"), "Insert Column", w);
        insert->setToolTip("Insert Column");
        remove = new QPushButton(ThemeIcon("list-remove"), "Delete Column", w);
        remove->setToolTip("Delete Column");
        buttons->addWidget(insert);
        buttons->addWidget(remove);
        buttons->addStretch(1);
        v->addLayout(buttons);
        grid->setParent(w);
        v->addWidget(grid, 1);
        connect(insert, &QPushButton::clicked, this, &TCreateTableDlg::InsertRow);
        connect(remove, &QPushButton::clicked, this, &TCreateTableDlg::DeleteRow);
        return w;
    };
    columns_ = NewGrid(this, "ColumnGrid", {"Field Name", "Data Type", "Default ", "Not Null", "Primary Key", "Auto Increament"});
    indexes_ = NewGrid(this, "IndexGrid", {"Index Name", "Columns", "Index Type"});
    // buttons_ holds Insert and Delete for columns at 0 and 1, and for indexes at 2 and 3.
    pages_->addTab(page("ColumnsPage", columns_, buttons_[0], buttons_[1]), "Columns");
    indexPage_ = page("IndexesPage", indexes_, buttons_[2], buttons_[3]);
    pages_->addTab(indexPage_, "Indexes");
    buttons_[0]->setObjectName("btnInsertColumn");
    buttons_[1]->setObjectName("btnDeleteColumn");
    buttons_[2]->setObjectName("btnInsertIndex");
    buttons_[3]->setObjectName("btnDeleteIndex");
    columns_->setColumnWidth(kFieldName, 180);
    columns_->setColumnWidth(kDataType, 170);
    columns_->setColumnWidth(kDefault, 110);
    indexes_->setColumnWidth(kIndexName, 180);
    indexes_->setColumnWidth(kIndexColumns, 260);
    // The SQL editor and the tab pages share one stack, so only one shows at a time.
    sql_ = NewSqlEditor(panels_, "SqlEditor", true);
    panels_->addWidget(pages_);
    panels_->addWidget(sql_);
    layout->addWidget(panels_, 1);

    auto* box = new QDialogButtonBox(this);
    view_ = new QToolButton(this);
    view_->setObjectName("btnView");
    view_->setText("View Form");
    view_->setPopupMode(QToolButton::MenuButtonPopup);
    view_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* viewMenu = new QMenu(view_);
    viewMenu->addAction("View SQL", this, &TCreateTableDlg::ViewSql)->setObjectName("miViewSql");
    viewMenu->addAction("View Form", this, &TCreateTableDlg::ViewForm)->setObjectName("miViewForm");
    view_->setMenu(viewMenu);
    // A click on the button itself toggles between SQL and form; the menu picks one directly.
    connect(view_, &QToolButton::clicked, this, [this] {
        if (panels_->currentWidget() == sql_) ViewForm();
        else ViewSql();
    });
    auto* ok = box->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    auto* cancel = box->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(view_);
    bottom->addWidget(box, 1);
    layout->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &TCreateTableDlg::OkClicked);
    // Cancel clears result_ so ShowModal returns false.
    connect(cancel, &QPushButton::clicked, this, [this] {
        result_ = false;
        reject();
    });
    connect(columns_, &QTableWidget::cellChanged, this, &TCreateTableDlg::ItemChanged);
    connect(fieldType_, &QComboBox::textActivated, this, &TCreateTableDlg::SetFieldTypeMode);
    setTabOrder(tableName_, schema_);
    setTabOrder(schema_, fieldType_);
    setTabOrder(fieldType_, pages_);
    resize(820, 520);
    // Ends with the Columns tab current.
    pages_->setCurrentWidget(indexPage_);
    pages_->setCurrentIndex(0);
}

TCreateTableDlg::~TCreateTableDlg() = default;

void TCreateTableDlg::SetViewOnly(bool viewOnly) {
    viewOnly_ = viewOnly;
    // In view-only mode all four insert and delete buttons are hidden, and OK only closes the
    // dialog.
    for (auto* b : buttons_) b->setVisible(!viewOnly);
}

void TCreateTableDlg::SetTableCreator(TTableCreator& creator) {
    creator_ = &creator;
    // Columns the creator's database does not support are hidden, and the Indexes tab shows only
    // when it supports indexes.
    columns_->setColumnHidden(kAutoIncrement, !creator.HasAutoIncrement());
    columns_->setColumnHidden(kDefault, !creator.HasDefaultValue());
    columns_->setColumnHidden(kNotNull, !creator.HasNotNull());
    pages_->setTabVisible(pages_->indexOf(indexPage_), creator.HasIndexes());
    // The choices are rebuilt with Auto Detect first, so index 0 always means Auto Detect.
    fieldType_->clear();
    fieldType_->addItem(kAutoDetect);
    for (const auto& c : creator.FieldTypeModeChoices()) fieldType_->addItem(Q(c));
}

void TCreateTableDlg::SetCatalogue(TDBDictionary& dictionary) {
    dictionary_ = &dictionary;
    const bool has = dictionary.HasSchemas();
    schemaLabel_->setVisible(has);
    schema_->setVisible(has);
    schema_->clear();
    // Without schemas the combo stays empty and hidden, so Input sends an empty schema.
    if (!has) return;
    std::vector<std::string> names;
    std::string pick = dictionary.CurrentSchema;
    // Schema names and, when no current schema is set, the default schema are read on the
    // dictionary's connection.
    RunOnConnection(dictionary.Connection(), "Create Table window", [&] {
        names = dictionary.GetSchemas();
        if (pick.empty()) pick = dictionary.GetDefaultSchema();
    });
    for (const auto& n : names) schema_->addItem(Q(n));
    SelectSchema(Q(pick));
}

// A name not in the list gives index -1, which leaves no schema selected.
void TCreateTableDlg::SelectSchema(const QString& name) { schema_->setCurrentIndex(schema_->findText(name)); }

void TCreateTableDlg::SetTableName(const QString& name) {
    // The creator cleans the name when one is set; before SetTableCreator the text goes in
    // unchanged.
    tableName_->setText(creator_ ? Q(creator_->CleanTableName(name.toStdString())) : name);
}

QString TCreateTableDlg::EnteredTableName() const { return tableName_->text(); }

void TCreateTableDlg::AddColumnRow(int at, const TCreateTableColumnRow& row) {
    // filling_ stops ItemChanged from acting on the cellChanged signals that setting the new items
    // raises.
    filling_ = true;
    columns_->insertRow(at);
    columns_->setItem(at, kFieldName, new QTableWidgetItem(Q(row.Name)));
    auto* type = new QComboBox(columns_);
    type->setEditable(true);
    if (creator_)
        for (const auto& c : creator_->TypeChoices()) type->addItem(Q(c));
    // The type combo is editable, so a type not among the creator's choices is still shown as
    // given.
    type->setCurrentText(Q(row.Type));
    columns_->setCellWidget(at, kDataType, type);
    columns_->setItem(at, kDefault, new QTableWidgetItem(Q(row.Default)));
    columns_->setItem(at, kNotNull, CheckItem(row.NotNull));
    columns_->setItem(at, kPrimaryKey, CheckItem(row.PrimaryKey));
    columns_->setItem(at, kAutoIncrement, CheckItem(row.AutoIncrement));
    filling_ = false;
}

void TCreateTableDlg::AddIndexRow(int at, const TCreateTableIndexRow& row) {
    indexes_->insertRow(at);
    indexes_->setItem(at, kIndexName, new QTableWidgetItem(Q(row.Name)));
    indexes_->setItem(at, kIndexColumns, new QTableWidgetItem(Q(row.Columns)));
    auto* kind = new QComboBox(indexes_);
    kind->addItems({"UNIQUE", "NON_UNIQUE"});
    // Anything but NON_UNIQUE, including the empty kind of a new row, shows as UNIQUE.
    kind->setCurrentText(row.Kind == "NON_UNIQUE" ? "NON_UNIQUE" : "UNIQUE");
    indexes_->setCellWidget(at, kIndexType, kind);
}

void TCreateTableDlg::SetColumnRows(const std::vector<TCreateTableColumnRow>& rows) {
    for (const auto& r : rows) {
        AddColumnRow(columns_->rowCount(), r);
        // Each field's type is remembered by name so Auto Detect can restore it later.
        remembered_.emplace(r.Name, r.Type);
    }
}

void TCreateTableDlg::ShowProposedFields() {
    columns_->setRowCount(0);
    indexes_->setRowCount(0);
    // Both grids are cleared first; with no proposals or no creator they stay empty.
    if (proposed_.empty() || !creator_) return;
    SetColumnRows(TCreateTableCommand::ProposedRows(*creator_, proposed_));
    // Resets the field type choice to Auto Detect, matching the proposed types just shown.
    fieldType_->setCurrentIndex(0);
    pages_->setCurrentWidget(indexPage_);
    pages_->setCurrentIndex(0);
}

void TCreateTableDlg::ShowTableInfo(const TTableInfo& info) {
    SelectSchema(Q(info.SchemaName));
    SetTableName(Q(info.TableName));
    columns_->setRowCount(0);
    indexes_->setRowCount(0);
    if (info.Columns.empty() || !creator_) return;
    SetColumnRows(TCreateTableCommand::ColumnRowsOf(*creator_, info));
    fieldType_->setCurrentIndex(0);
    for (const auto& r : TCreateTableCommand::IndexRowsOf(*creator_, info)) AddIndexRow(indexes_->rowCount(), r);
    pages_->setCurrentWidget(indexPage_);
    pages_->setCurrentIndex(0);
}

void TCreateTableDlg::SetFieldTypeMode(const QString& mode) {
    for (int r = 0; r < columns_->rowCount(); ++r) {
        auto* type = qobject_cast<QComboBox*>(columns_->cellWidget(r, kDataType));
        if (!type) continue;
        // Example: with id remembered as INTEGER, choosing TEXT sets every row to TEXT; choosing
        // Auto Detect again gives id INTEGER and an empty type for a row whose name was never
        // remembered or was renamed.
        if (mode != kAutoDetect) {
            type->setCurrentText(mode);
        } else {
            auto it = remembered_.find(CellText(columns_, r, kFieldName).toStdString());
            type->setCurrentText(it == remembered_.end() ? QString() : Q(it->second));
        }
    }
    fieldType_->setCurrentText(mode);
}

void TCreateTableDlg::ItemChanged(int row, int column) {
    // Unchecking Not Null also unchecks Primary Key and Auto Increment, while checking it changes
    // nothing; the cellChanged signals those changes raise are for other columns and so are
    // ignored here.
    if (filling_ || column != kNotNull || Checked(columns_, row, kNotNull)) return;
    columns_->item(row, kPrimaryKey)->setCheckState(Qt::Unchecked);
    columns_->item(row, kAutoIncrement)->setCheckState(Qt::Unchecked);
}

QString TCreateTableDlg::CellText(QTableWidget* grid, int row, int column) const {
    // A combo cell has no item text, so its current text is read instead.
    if (auto* combo = qobject_cast<QComboBox*>(grid->cellWidget(row, column))) return combo->currentText();
    auto* item = grid->item(row, column);
    return item ? item->text() : QString();
}

bool TCreateTableDlg::Checked(QTableWidget* grid, int row, int column) const {
    auto* item = grid->item(row, column);
    return item && item->checkState() == Qt::Checked;
}

TCreateTableInput TCreateTableDlg::Input() const {
    TCreateTableInput input;
    input.Schema = schema_->isHidden() ? std::string() : schema_->currentText().toStdString();
    input.TableName = tableName_->text().toStdString();
    for (int r = 0; r < columns_->rowCount(); ++r) {
        TCreateTableColumnRow row;
        row.Name = CellText(columns_, r, kFieldName).toStdString();
        row.Type = CellText(columns_, r, kDataType).toStdString();
        row.Default = CellText(columns_, r, kDefault).toStdString();
        row.NotNull = Checked(columns_, r, kNotNull);
        row.PrimaryKey = Checked(columns_, r, kPrimaryKey);
        row.AutoIncrement = Checked(columns_, r, kAutoIncrement);
        input.Columns.push_back(std::move(row));
    }
    for (int r = 0; r < indexes_->rowCount(); ++r) {
        TCreateTableIndexRow row;
        row.Name = CellText(indexes_, r, kIndexName).toStdString();
        row.Columns = CellText(indexes_, r, kIndexColumns).toStdString();
        // Any index type other than UNIQUE is sent as NON_UNIQUE.
        row.Kind = CellText(indexes_, r, kIndexType) == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE";
        input.Indexes.push_back(std::move(row));
    }
    return input;
}

void TCreateTableDlg::InsertRow() {
    const bool onIndexes = pages_->currentWidget() == indexPage_;
    QTableWidget* grid = onIndexes ? indexes_ : columns_;
    int row = grid->currentRow();
    if (row >= grid->rowCount()) row = grid->rowCount() - 1;
    // Inserts after the current row, or at the end when none is selected. Example: with 3 rows and
    // row 1 current the new row goes to 2; with no current row it goes to 3; an empty grid takes
    // it at 0.
    const int at = grid->rowCount() == 0 || row < 0 ? (grid->rowCount() == 0 ? 0 : grid->rowCount()) : row + 1;
    if (onIndexes) {
        AddIndexRow(at, {});
    } else {
        TCreateTableColumnRow row;
        // A new column row starts with the creator's default type.
        if (creator_) row.Type = creator_->DefaultType();
        AddColumnRow(at, row);
    }
    grid->setCurrentCell(at, 0);
    grid->editItem(grid->item(at, 0));
}

void TCreateTableDlg::DeleteRow() {
    const bool onIndexes = pages_->currentWidget() == indexPage_;
    QTableWidget* grid = onIndexes ? indexes_ : columns_;
    if (grid->rowCount() == 0) return;
    int row = grid->currentRow();
    if (row >= grid->rowCount()) row = grid->rowCount() - 1;
    // With no current row the user is asked to select one, and nothing is deleted.
    if (row < 0) {
        Prompter().ShowMessage(onIndexes ? "Please select the INDEX you want to delete."
                                         : "Please select the COLUMN you want to delete.");
        return;
    }
    grid->removeRow(row);
}

void TCreateTableDlg::ViewSql() {
    view_->setText("View SQL");
    // The SQL panel is shown even without a creator, which leaves the editor unchanged.
    panels_->setCurrentWidget(sql_);
    if (!creator_) return;
    TTableInfo info = TCreateTableCommand::CollectTableInfo(Input());
    // The creator reads info only between these calls; resetting it to nullptr keeps it from
    // holding a pointer to this local after it goes out of scope.
    creator_->SetTableInfo(&info);
    creator_->Build();
    creator_->SetTableInfo(nullptr);
    sql_->setText(Q(creator_->GetSqlText()));
}

void TCreateTableDlg::ViewForm() {
    view_->setText("View Form");
    panels_->setCurrentWidget(pages_);
}

void TCreateTableDlg::ShowProblem(const TCreateTableProblem& p) {
    using P = TCreateTableProblem;
    // A table-name problem only focuses the name field; any other switches to the form, to the tab
    // of the grid at fault and, when the problem names a row, to the cell its kind points at, the
    // field name by default.
    if (p.Place == P::TPlace::TableName) {
        tableName_->setFocus();
    } else {
        ViewForm();
        const bool onIndexes = p.Place == P::TPlace::Indexes;
        QTableWidget* grid = onIndexes ? indexes_ : columns_;
        pages_->setCurrentWidget(onIndexes ? indexPage_ : pages_->widget(0));
        grid->setFocus();
        if (p.Row >= 0) {
            int column = kFieldName;
            if (p.Cell == P::TCell::Type) column = kDataType;
            else if (p.Cell == P::TCell::PrimaryKey) column = kPrimaryKey;
            else if (p.Cell == P::TCell::IndexColumns) column = kIndexColumns;
            grid->setCurrentCell(p.Row, column);
            grid->scrollToItem(grid->item(p.Row, column));
        }
    }
    Prompter().ShowMessage(p.Message);
}

void TCreateTableDlg::OkClicked() {
    // View-only mode closes without validating or creating anything, and result_ stays false.
    if (viewOnly_) {
        accept();
        return;
    }
    result_ = false;
    if (!creator_) return;
    const TCreateTableInput input = Input();
    // A problem found by Validate leaves the dialog open on the place at fault, and nothing runs.
    if (auto problem = TCreateTableCommand::Validate(*creator_, input)) {
        ShowProblem(problem);
        return;
    }
    TTableInfo info = TCreateTableCommand::CollectTableInfo(input);
    creator_->SetTableInfo(&info);
    bool created = false;
    try {
        // Runs Execute on the dictionary's connection, or passes a null connection when no
        // dictionary was set.
        RunOnConnection(dictionary_ ? dictionary_->Connection() : nullptr, "Create Table window", [&] { created = creator_->Execute(); });
    } catch (const DatabaseError& e) {
        // The database refused the statement: its own words (or, for a
        // database that takes no writes, a plain sentence), not a defect report.
        creator_->SetTableInfo(nullptr);
        Prompter().ShowError(IsReadOnlyRefusal(e) ? "The database is read-only" : e.what());
        return;  // the window stays open for corrections
    } catch (const std::exception& e) {
        creator_->SetTableInfo(nullptr);
        host_.HandleException(e.what());
        return;
    }
    // The table info is released on every path out of the execution.
    creator_->SetTableInfo(nullptr);
    // Execute returning false keeps the dialog open with result_ false.
    if (!created) return;
    TSqlMessageForm message(this);
    message.SetResultText("Table created.");
    message.SetSql(Q(creator_->GetSqlText()));
    // Centres the message on the parent's top-level window.
    if (parentWidget()) message.move(parentWidget()->window()->geometry().center() - message.rect().center());
    message.exec();
    result_ = true;
    accept();
}

void TCreateTableDlg::Setup(TDBDictionary& dictionary, TTableCreator& creator, const std::string& tableName,
                            const TNameTypeList& fields, const std::string& schema) {
    // Order matters: the creator sets the type choices and visible columns before rows are added,
    // and the catalogue picks the current or default schema before a given schema overrides it.
    SetTableCreator(creator);
    SetCatalogue(dictionary);
    if (!schema.empty()) SelectSchema(Q(schema));
    SetTableName(Q(tableName));
    SetProposedFields(fields);
    ShowProposedFields();
}

bool TCreateTableDlg::ShowModal() {
    result_ = false;
    exec();
    // True only when OkClicked created a table; closing, cancelling or OK in view-only mode give
    // false.
    return result_;
}

}  // namespace lw
