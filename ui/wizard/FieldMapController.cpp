/*
 * The field map page's grid view and its controllers. TFieldMapView builds each grid row from a
 * check item, a read-only column name, a table field combo, an editable format combo and a NULLIF
 * text item, and reports user edits through Changed. TFieldMapController builds one row per source
 * column, maps them with AutoMapFields, and moves the grid to and from the source options' column
 * selection and the destination options' items; Validate hands the rows to CheckFieldMap.
 * TTableFieldMapController supplies the table's field and date format choices and the update key,
 * and must get its destination options before InitUI.
 */
#include "ui/wizard/FieldMapController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "base/Prompter.h"
#include "dbwrite/TableDestOptions.h"
#include "engine/SourceOptions.h"
#include "ui/wizard/ConvertUIPackages.h"
#include "values/DateFormatMatcher.h"
#include "ui/QtText.h"

namespace lw {

namespace {
// Grid column indices in left-to-right order; every item() and cellWidget() lookup below relies on
// them.
enum { kInclude, kFileColumn, kTableField, kFormat, kNullIf };
}  // namespace

// ---------------------------------------------------------------- view

TFieldMapView::TFieldMapView(TFieldMapUIPackage& package) : p_(package) {
    QTableWidget* grid = p_.grdFields;
    // Each SetIncluded suspends events for its own row, so a single Changed after the loop reports
    // the whole selection change.
    auto setAll = [this](bool included) {
        for (int r = 0; r < RowCount(); ++r) SetIncluded(r, included);
        Changed();
    };
    QObject::connect(p_.btnSelectAll, &QPushButton::clicked, grid, [setAll] { setAll(true); });
    QObject::connect(p_.btnSelectNone, &QPushButton::clicked, grid, [setAll] { setAll(false); });
    // Only Include and NULLIF items count here: the file column item is not editable, and the two
    // combo columns report through their own signals set up in BuildRow.
    QObject::connect(grid, &QTableWidget::itemChanged, grid, [this](QTableWidgetItem* item) {
        if (item->column() == kInclude || item->column() == kNullIf) Changed();
    });
    RegisterEvent(grid, "OnSetEditText");
    if (p_.cbMapColumns) {
        // Unchecking hides the grid and both select buttons; IsMapping then reads false and
        // SaveToOptions stops writing the map.
        auto show = [this](bool on) {
            p_.grdFields->setVisible(on);
            p_.btnSelectAll->setVisible(on);
            p_.btnSelectNone->setVisible(on);
            Changed();
        };
        QObject::connect(p_.cbMapColumns, &QCheckBox::toggled, grid, show);
        RegisterEvent(p_.cbMapColumns, "OnClick");
    }
}

int TFieldMapView::RowCount() const { return p_.grdFields->rowCount(); }

void TFieldMapView::SetRowCount(int n) {
    // Only rows past the old count are built. Growing from 3 to 5 builds rows 3 and 4, and
    // shrinking just drops the trailing rows.
    TSuspendEvents suspend(this);
    int old = RowCount();
    p_.grdFields->setRowCount(n);
    for (int r = old; r < n; ++r) BuildRow(r);
}

void TFieldMapView::BuildRow(int r) {
    QTableWidget* grid = p_.grdFields;
    auto* include = new QTableWidgetItem;
    include->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    include->setCheckState(Qt::Checked);
    grid->setItem(r, kInclude, include);
    auto* column = new QTableWidgetItem;
    column->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid->setItem(r, kFileColumn, column);
    // Index 0 of the field combo is a blank entry meaning no field, so a new row starts unmapped;
    // the grid takes ownership of the items and cell widgets.
    auto* field = new QComboBox;
    field->setObjectName(QString("cbbTableField%1").arg(r));
    field->addItem(QString());
    field->addItems(tableFields_);
    grid->setCellWidget(r, kTableField, field);
    auto* format = new QComboBox;
    format->setObjectName(QString("cbbFormat%1").arg(r));
    // Editable, so a format that is not among the choices can be typed in.
    format->setEditable(true);
    format->addItem(QString());
    format->addItems(formatChoices_);
    format->setCurrentIndex(0);
    grid->setCellWidget(r, kFormat, format);
    grid->setItem(r, kNullIf, new QTableWidgetItem("NULL"));
    // Cell editors come and go with the rows: they check the suspension
    // themselves instead of being registered one by one.
    QObject::connect(field, &QComboBox::currentTextChanged, grid, [this, r](const QString& name) {
        // r is captured when the row is built. Rows are only added or removed at the end, so the
        // index stays right for the row's lifetime.
        if (Suspended()) return;
        if (OnTableFieldChosen) OnTableFieldChosen(r, name);
        Changed();
    });
    QObject::connect(format, &QComboBox::currentTextChanged, grid, [this] { Changed(); });
}

// Needs a row built by BuildRow, which always sets the check item.
bool TFieldMapView::IsIncluded(int row) const { return p_.grdFields->item(row, kInclude)->checkState() == Qt::Checked; }

void TFieldMapView::SetIncluded(int row, bool included) {
    TSuspendEvents suspend(this);
    p_.grdFields->item(row, kInclude)->setCheckState(included ? Qt::Checked : Qt::Unchecked);
}

QString TFieldMapView::GetFileColumn(int row) const { return p_.grdFields->item(row, kFileColumn)->text(); }

void TFieldMapView::SetFileColumn(int row, const QString& name) {
    TSuspendEvents suspend(this);
    p_.grdFields->item(row, kFileColumn)->setText(name);
}

QString TFieldMapView::GetTableField(int row) const {
    return static_cast<QComboBox*>(p_.grdFields->cellWidget(row, kTableField))->currentText();
}

void TFieldMapView::SetTableField(int row, const QString& name) {
    TSuspendEvents suspend(this);
    auto* field = static_cast<QComboBox*>(p_.grdFields->cellWidget(row, kTableField));
    // An empty name, or one not in the list, selects the blank entry. For example, "Price" missing
    // from the table's fields leaves the row unmapped.
    int at = name.isEmpty() ? 0 : field->findText(name);
    field->setCurrentIndex(at < 0 ? 0 : at);
}

QString TFieldMapView::GetFormat(int row) const {
    // Trimmed because the combo is editable and typed text may carry blanks.
    return static_cast<QComboBox*>(p_.grdFields->cellWidget(row, kFormat))->currentText().trimmed();
}

void TFieldMapView::SetFormat(int row, const QString& format) {
    TSuspendEvents suspend(this);
    static_cast<QComboBox*>(p_.grdFields->cellWidget(row, kFormat))->setCurrentText(format);
}

QString TFieldMapView::GetNullIf(int row) const {
    auto* item = p_.grdFields->item(row, kNullIf);
    // A row without a NULLIF item reads as empty instead of failing.
    return item ? item->text() : QString();
}

void TFieldMapView::SetNullIf(int row, const QString& text) {
    TSuspendEvents suspend(this);
    p_.grdFields->item(row, kNullIf)->setText(text);
}

void TFieldMapView::ClearRow(int row) {
    SetTableField(row, {});
    SetFormat(row, {});
    SetNullIf(row, {});
}

void TFieldMapView::MapRow(int row, const QString& name) {
    SetTableField(row, name);
    SetNullIf(row, "NULL");
}

void TFieldMapView::SetFormatChoices(const QStringList& choices) {
    formatChoices_ = choices;
    // With no choices, for example a table without a date format matcher, the format column is
    // hidden.
    p_.grdFields->setColumnHidden(kFormat, choices.isEmpty());
    TSuspendEvents suspend(this);
    for (int r = 0; r < RowCount(); ++r) {
        auto* format = static_cast<QComboBox*>(p_.grdFields->cellWidget(r, kFormat));
        // Clearing the combo drops its text, so the text is read first and put back. Because the
        // combo is editable, a typed format survives even when it is not in the new list.
        QString text = format->currentText();
        format->clear();
        format->addItem(QString());
        format->addItems(choices);
        format->setCurrentText(text);
    }
}

void TFieldMapView::SetTableFieldChoices(const QStringList& choices) {
    tableFields_ = choices;
    TSuspendEvents suspend(this);
    for (int r = 0; r < RowCount(); ++r) {
        auto* field = static_cast<QComboBox*>(p_.grdFields->cellWidget(r, kTableField));
        QString text = field->currentText();
        field->clear();
        field->addItem(QString());
        field->addItems(choices);
        // Unlike the format, a field that is no longer among the choices falls back to the blank
        // entry.
        int at = text.isEmpty() ? 0 : field->findText(text);
        field->setCurrentIndex(at < 0 ? 0 : at);
    }
}

int TFieldMapView::SelectedRow() const { return p_.grdFields->currentRow(); }
void TFieldMapView::SelectRow(int row) { p_.grdFields->selectRow(row); }
void TFieldMapView::FocusGrid() { p_.grdFields->setFocus(); }
// A package without the map-columns checkbox always maps.
bool TFieldMapView::IsMapping() const { return !p_.cbMapColumns || p_.cbMapColumns->isChecked(); }

std::vector<int> TFieldMapView::IncludedRows() const {
    std::vector<int> rows;
    for (int r = 0; r < RowCount(); ++r)
        if (IsIncluded(r)) rows.push_back(r);
    return rows;
}

std::vector<TFieldMapRow> TFieldMapView::Rows() const {
    std::vector<TFieldMapRow> rows;
    for (int r = 0; r < RowCount(); ++r)
        rows.push_back({IsIncluded(r), S(GetFileColumn(r)), S(GetTableField(r)), S(GetFormat(r)), S(GetNullIf(r))});
    return rows;
}

// ---------------------------------------------------------------- controllers

void TFieldMapController::InitUI() {
    auto* package = dynamic_cast<TFieldMapUIPackage*>(Package());
    if (!package)
        throw Error(std::string("Cast Error: TUIPackage to TFieldMapUIPackage, Real type: ") + Package()->ClassName());
    auto view = std::make_unique<TFieldMapView>(*package);
    // Picking a field asks FormatForRow for that row's format. The base version gives "", and the
    // table controller asks the date format matcher.
    view->OnTableFieldChosen = [this](int row, const QString& field) { MapView()->SetFormat(row, FormatForRow(field, row)); };
    SetView(std::move(view));
    if (package->btnAutoMap)
        QObject::connect(package->btnAutoMap, &QPushButton::clicked, package->grdFields, [this] {
            AutoMap();
            // AutoMap's setters run suspended, so the change is reported once here.
            MapView()->Changed();
        });
}

QString TFieldMapController::FormatForRow(const QString&, int) const { return {}; }

void TFieldMapController::RefreshRows() {
    TFieldMapView* view = MapView();
    // Without source options there are no rows. Shrinking to 0 first means every row is rebuilt
    // with fresh combos.
    std::vector<std::string> columns = source_ ? source_->ColumnNames : std::vector<std::string>{};
    view->SetRowCount(0);
    view->SetRowCount(static_cast<int>(columns.size()));
    for (int r = 0; r < static_cast<int>(columns.size()); ++r) {
        view->SetIncluded(r, true);
        view->SetFileColumn(r, Q(columns[r]));
        view->SetTableField(r, {});
        view->SetNullIf(r, "NULL");
    }
}

void TFieldMapController::AutoMap() {
    TFieldMapView* view = MapView();
    if (!dest_ || !source_) return;
    QStringList fields;
    // The choice list of the first row is the table's field list.
    std::vector<std::string> table;
    auto* package = static_cast<TFieldMapUIPackage*>(Package());
    if (view->RowCount() > 0)
        if (auto* combo = static_cast<QComboBox*>(package->grdFields->cellWidget(0, kTableField)))
            for (int i = 1; i < combo->count(); ++i) table.push_back(S(combo->itemText(i)));
    int rows = view->RowCount();
    // Nothing is changed when the table lists no fields, the grid is empty, or the source has
    // fewer columns than the grid has rows.
    if (table.empty() || rows == 0 || static_cast<int>(source_->ColumnNames.size()) < rows) return;
    std::vector<std::string> columns;
    for (int r = 0; r < rows; ++r) columns.push_back(S(view->GetFileColumn(r)));
    std::vector<std::string> mapped = AutoMapFields(columns, table);
    for (int r = 0; r < rows; ++r) {
        // Each row is cleared first, so a row with no match loses any earlier mapping. mapped has
        // one entry per column. For example, columns "order.id" and "name" with fields "order_id"
        // and "total" give "order_id" by the underscore rule, then "total" by position because the
        // counts are equal.
        view->ClearRow(r);
        if (mapped[r].empty()) continue;
        view->MapRow(r, Q(mapped[r]));
        view->SetFormat(r, FormatForRow(Q(mapped[r]), r));
    }
}

void TFieldMapController::SourceChanged() {
    RefreshRows();
    AutoMap();
}

void TFieldMapController::DestChanged() {
    RefreshRows();
    // Must come before AutoMap, which reads the field list from row 0's combo; the rows just
    // rebuilt still hold the old choices.
    RefreshTableFields();
    AutoMap();
}

void TFieldMapController::SaveToOptions() {
    TFieldMapView* view = MapView();
    if (!source_ || !dest_) return;
    // The flag is always saved. With mapping off, the earlier selection and destination items are
    // left as they were.
    source_->MapColumns = view->IsMapping();
    if (!source_->MapColumns) return;
    source_->SelectedColumns.clear();
    source_->SelectedColumnNames.clear();
    // The selection and the destination items are rebuilt together in grid order, so the n-th
    // selected column and the n-th item describe the same row.
    dest_->ClearItems();
    for (int r : view->IncludedRows()) {
        source_->SelectedColumns.push_back(r);
        source_->SelectedColumnNames.push_back(S(view->GetFileColumn(r)));
        // The destination keeps a format only for its date fields.
        dest_->AddItem(S(view->GetTableField(r)), S(view->GetFormat(r)), S(view->GetNullIf(r)), false);
    }
}

void TFieldMapController::LoadToView() {
    TFieldMapView* view = MapView();
    if (!source_ || !dest_) return;
    TSuspendEvents suspend(view);
    // Copies: refreshing the rows must not lose what the session holds.
    std::vector<std::string> selected = source_->SelectedColumnNames;
    std::vector<TFieldMapRow> written;
    for (int i = 0; i < dest_->ItemCount(); ++i)
        written.push_back({true, "", dest_->ItemName(i), dest_->ItemDateFormat(i), dest_->ItemNullIf(i)});
    RefreshRows();
    RefreshTableFields();
    int rows = view->RowCount();
    // i counts the included rows so far, which is a row's position among the written items when
    // they follow the grid order.
    int i = 0;
    for (int j = 0; j < rows; ++j) {
        std::string column = S(view->GetFileColumn(j));
        auto at = std::find(selected.begin(), selected.end(), column);
        // An empty saved selection includes every row. Otherwise a column missing from it is
        // unchecked and left unmapped.
        if (!selected.empty() && at == selected.end()) {
            view->SetIncluded(j, false);
            view->SetTableField(j, {});
            continue;
        }
        view->SetIncluded(j, true);
        if (!written.empty()) {
            // With fewer items than rows, k is the count of included rows before this one.
            // Otherwise k is the column's position in the selection. For example, rows a and b,
            // selection {b, a} and two items give a k=1 and b k=0.
            size_t k = static_cast<int>(written.size()) < rows ? static_cast<size_t>(i)
                                                               : static_cast<size_t>(at - selected.begin());
            if (selected.empty()) k = static_cast<size_t>(j);
            // A k past the items leaves the row as RefreshRows set it.
            if (k < written.size()) {
                view->SetTableField(j, Q(written[k].TableField));
                view->SetFormat(j, Q(written[k].Format));
                view->SetNullIf(j, Q(written[k].NullIf));
            }
        }
        ++i;
    }
}

bool TFieldMapController::Validate() {
    TFieldMapView* view = MapView();
    if (!view->IsMapping()) return true;
    TFieldMapProblem problem = CheckFieldMap(view->Rows(), UpdateKey());
    if (problem.Message.empty()) return true;
    // Problems with Row -1, such as nothing included or a missing update key, select no row. The
    // message is shown, the grid focused, and false keeps the page.
    if (problem.Row >= 0) view->SelectRow(problem.Row);
    Prompter().ShowMessage(problem.Message);
    view->FocusGrid();
    return false;
}

void TTableFieldMapController::SetDestOptions(TDestOptions* dest) {
    TFieldMapController::SetDestOptions(dest);
    // Assumes the destination options are table options.
    table_ = static_cast<TTableDestOptions*>(dest);
}

void TTableFieldMapController::InitUI() {
    TFieldMapController::InitUI();
    // Runs after the base InitUI, because RefreshTableFields writes through the view that InitUI
    // creates.
    RefreshTableFields();
}

void TTableFieldMapController::RefreshTableFields() {
    QStringList fields, formats;
    if (table_) {
        for (const auto& f : table_->TableStruct().TableFields) fields << Q(f);
        if (auto* matcher = table_->DateFormatMatcher())
            for (const auto& c : matcher->DateFormatChoices()) formats << Q(c);
    }
    // Without table options both lists are empty: the format column hides and each field combo
    // keeps only its blank entry.
    MapView()->SetFormatChoices(formats);
    MapView()->SetTableFieldChoices(fields);
}

QString TTableFieldMapController::FormatForRow(const QString& field, int row) const {
    if (field.isEmpty() || !table_ || !source_) return {};
    // Row r is source column r, since RefreshRows makes one row per column. Any exception from the
    // matcher leaves the row without a format.
    try {
        if (auto* matcher = table_->DateFormatMatcher())
            return Q(matcher->MatchFormat(S(field), static_cast<size_t>(row), source_->SampleRows));
    } catch (const std::exception&) {
    }
    return {};
}

std::string TTableFieldMapController::UpdateKey() const {
    if (!table_) return {};
    const auto& o = table_->TableOptions();
    // Other load types give "", so CheckFieldMap skips the update key check.
    return o.LoadType == "Update" || o.LoadType == "Upsert" ? o.UpdateKey : std::string();
}

}  // namespace lw
