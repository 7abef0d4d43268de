/*
 * Builds each wizard page as a plain widget tree and gives every widget that is read or changed
 * later an object name. Each builder returns a new TWizardDlg that the caller owns; widgets start
 * in the state the page needs before any options load: some are hidden, some are disabled, and
 * some have defaults set. CreateForm chooses the builder from the item type and dialog type, and
 * the download page is built on its own. Layouts are given to their widgets, so the page owns
 * every widget it holds.
 */
#include "ui/wizard/WizardPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/Error.h"
#include "rdf/RdfFileStruct.h"

namespace lw {

TWizardDlg::TWizardDlg(const QString& objectName, QWidget* parent) : QWidget(parent) { setObjectName(objectName); }

// The steps are always stored, but the window title is set only when the index names a step; an
// index of -1 or one past the end keeps the old title.
void TWizardDlg::SetSteps(const TStepCaptions& steps, int index) {
    steps_ = steps;
    stepIndex_ = index;
    if (index >= 0 && index < static_cast<int>(steps.size())) setWindowTitle(steps[index].first);
}

namespace {

template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

QPushButton* Button(const QString& text, const char* name) {
    auto* b = Named(new QPushButton(text), name);
    // A button that is not auto-default never becomes the default button that Enter presses when
    // the page sits in a dialog.
    b->setAutoDefault(false);
    return b;
}

QLabel* NotifyLabel(const char* name) {
    auto* l = Named(new QLabel, name);
    l->setWordWrap(true);
    // Red, wrapped labels carry the page's warnings.
    l->setStyleSheet("color: red");
    return l;
}

TWizardDlg* FolderPage() {
    auto* page = new TWizardDlg("FolderPage");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel("<b>Open a folder of RDF files</b>"));
    auto* form = new QFormLayout;
    auto* folderRow = new QHBoxLayout;
    // The folder edit takes the row's spare width; the browse button keeps its own size.
    folderRow->addWidget(Named(new QLineEdit, "edtDataFolder"), 1);
    folderRow->addWidget(Button("...", "btnBrowseFolder"));
    form->addRow("Folder:", folderRow);
    // The filter's edit keeps the name it had as a plain edit.
    auto* filter = Named(new QComboBox, "cbbFilter");
    filter->setEditable(true);
    // Dumps often come compressed: their masks follow the plain ones.
    filter->addItems({"*.ttl", "*.nt", "*.ntriples", "*.nq", "*.trig", "*.nt.gz", "*.ttl.gz", "*.nq.gz", "*.nt.bz2", "*.nt.xz",
                      "*.nt.zst", "*.*"});
    filter->lineEdit()->setObjectName("edtFilter");
    filter->setMinimumWidth(160);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filter);
    filterRow->addStretch(1);
    form->addRow("File Filter:", filterRow);
    form->addRow("", Named(new QCheckBox("Include sub-folders"), "cbRecursive"));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Named(new QCheckBox("FileName As Column"), "chkFileNameAsColumn"));
    auto* withoutExt = Named(new QCheckBox("Without File Ext"), "chkWithoutExt");
    // Disabled until "FileName As Column" is checked.
    withoutExt->setEnabled(false);
    nameRow->addWidget(withoutExt);
    nameRow->addStretch(1);
    form->addRow("", nameRow);
    auto* moveRow = new QHBoxLayout;
    moveRow->addWidget(Named(new QCheckBox("Move converted files"), "cbMoveFiles"));
    moveRow->addSpacing(12);
    moveRow->addWidget(Named(new QLabel("Move To Folder"), "lblMoveToFolder"));
    auto* moveTo = Named(new QLineEdit, "edtMoveToFolder");
    // Disabled until "Move converted files" is checked.
    moveTo->setEnabled(false);
    moveRow->addWidget(moveTo, 1);
    form->addRow("", moveRow);
    layout->addLayout(form);
    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(Button("Preview", "btnScanFolder"));
    previewRow->addSpacing(12);
    previewRow->addWidget(Named(new QLabel("Files :"), "lblFileCount"));
    previewRow->addSpacing(24);
    previewRow->addWidget(Named(new QLabel("First File :"), "lblFirstFile"), 1);
    layout->addLayout(previewRow);
    // The file list takes all spare height on the page.
    layout->addWidget(Named(new QListWidget, "lstFiles"), 1);
    return page;
}

TWizardDlg* SourcePage(bool nTo1) {
    auto* page = new TWizardDlg("SourcePage");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Named(new QLabel("<b>Open an RDF file</b>"), "lblDataFile"));
    auto* fileRow = new QHBoxLayout;
    auto* file = Named(new QLineEdit, "edtDataFile");
    auto* browse = Button("...", "btnBrowseFile");
    fileRow->addWidget(file, 1);
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);
    // With several files feeding one target, the file is not chosen here, so its edit and browse
    // button are disabled.
    if (nTo1) {
        file->setEnabled(false);
        browse->setEnabled(false);
    }
    auto* modeRow = new QHBoxLayout;
    auto* mode = Named(new QGroupBox("Data View As"), "rgDataViewAs");
    auto* modeLayout = new QHBoxLayout(mode);
    auto* spo = Named(new QRadioButton(QString::fromStdString(kModeSPO)), "rbSPO");
    // SPO is the default mode; the class row is hidden because it belongs to the relational mode.
    spo->setChecked(true);
    modeLayout->addWidget(spo);
    modeLayout->addWidget(Named(new QRadioButton(QString::fromStdString(kModeRelational)), "rbRelational"));
    modeRow->addWidget(mode);
    auto* classLabel = Named(new QLabel("RDF Class Type"), "lblRdfClassType");
    auto* classType = Named(new QComboBox, "cbbRdfClassType");
    classType->setMinimumWidth(320);
    classLabel->hide();
    classType->hide();
    modeRow->addSpacing(16);
    modeRow->addWidget(classLabel);
    modeRow->addWidget(classType);
    // How a predicate with several values for a subject is written.
    auto* multiLabel = Named(new QLabel("Several Values"), "lblMultiValues");
    auto* multi = Named(new QComboBox, "cbbMultiValues");
    // Each entry carries its mode as item data, so the shown text can differ from the saved value.
    multi->addItem("Join in one cell", QString::fromStdString(kMultiValuesJoin));
    multi->addItem("Child table", QString::fromStdString(kMultiValuesTable));
    multi->setToolTip("Join: the values in one cell, separated by \",\" and quoted as in CSV where needed.\n"
                      "Child table: one row per value in TABLE_COLUMN (subject, value, position), the cell left empty.");
    // Hidden with the class row until the relational mode is chosen.
    multiLabel->hide();
    multi->hide();
    modeRow->addSpacing(16);
    modeRow->addWidget(multiLabel);
    modeRow->addWidget(multi);
    modeRow->addStretch(1);
    layout->addLayout(modeRow);
    auto* reading = Named(new QProgressBar, "pbReadFile");
    reading->setTextVisible(true);
    // The progress bar is hidden until a file is being read.
    reading->hide();
    layout->addWidget(reading);
    auto* excerpt = Named(new QPlainTextEdit, "edtFileData");
    excerpt->setReadOnly(true);
    excerpt->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The excerpt stays short and unwrapped, so the grid below gets most of the height.
    excerpt->setMaximumHeight(170);
    layout->addWidget(excerpt);
    auto* grid = Named(new QTableView, "grdData");
    // Wide values are capped at 300 pixels per column; the grid is read-only.
    grid->horizontalHeader()->setMaximumSectionSize(300);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    grid->setAlternatingRowColors(true);
    layout->addWidget(grid, 1);
    return page;
}

TWizardDlg* TargetPage() {
    auto* page = new TWizardDlg("TargetPage");
    auto* layout = new QVBoxLayout(page);
    auto* schemaRow = new QHBoxLayout;
    schemaRow->addWidget(Named(new QLabel("Schema"), "lblDestSchema"));
    auto* schema = Named(new QComboBox, "cbbDestSchema");
    schema->setMinimumWidth(280);
    schemaRow->addWidget(schema);
    schemaRow->addStretch(1);
    layout->addLayout(schemaRow);
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(new QLabel("Table"));
    auto* table = Named(new QComboBox, "cbbDestTable");
    table->setMinimumWidth(280);
    tableRow->addWidget(table);
    auto* newTable = Button("New", "btnNewTable");
    newTable->setToolTip("Create New Table");
    auto* refresh = Button("Refresh", "btnRefreshTables");
    refresh->setToolTip("Refresh Tables");
    tableRow->addWidget(newTable);
    tableRow->addWidget(refresh);
    tableRow->addSpacing(20);
    tableRow->addWidget(new QLabel("Load Type "));
    auto* loadType = Named(new QComboBox, "cbbLoadType");
    // Append is at index 0, the fallback when a load type is missing or unknown.
    loadType->addItems({"Append", "Replace", "Update", "Upsert"});
    tableRow->addWidget(loadType);
    auto* keyLabel = Named(new QLabel("Update Key"), "lblUpdateKey");
    auto* key = Named(new QComboBox, "cbbUpdateKey");
    // Editable, so a key can be typed when it is not listed.
    key->setEditable(true);
    key->setMinimumWidth(160);
    // Hidden until a keyed load type is chosen.
    keyLabel->hide();
    key->hide();
    tableRow->addWidget(keyLabel);
    tableRow->addWidget(key);
    tableRow->addStretch(1);
    layout->addLayout(tableRow);
    layout->addWidget(new QLabel("Columns Map"));
    // Five columns: the include box, file column, table field, format and NULLIF text.
    auto* fields = Named(new QTableWidget(0, 5), "grdFields");
    fields->setHorizontalHeaderLabels({"Include", "File Column", "Table Field", "Date/Number Format", "NULLIF"});
    // The file column takes the spare width; the field and format columns keep 220 pixels each.
    fields->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    fields->setColumnWidth(2, 220);
    fields->setColumnWidth(3, 220);
    fields->setSelectionBehavior(QAbstractItemView::SelectRows);
    fields->setAlternatingRowColors(true);
    layout->addWidget(fields, 1);
    auto* selectRow = new QHBoxLayout;
    selectRow->addWidget(Button("Select All", "btnSelectAll"));
    selectRow->addWidget(Button("Select None", "btnSelectNone"));
    selectRow->addWidget(Button("Auto Map", "btnAutoMap"));
    selectRow->addStretch(1);
    layout->addLayout(selectRow);
    return page;
}

TWizardDlg* SummaryPage() {
    auto* page = new TWizardDlg("SummaryPage");
    // The summary page's next button reads "Convert", since leaving it starts the conversion.
    page->NextCaption = "Convert";
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Named(new QLabel("Summary"), "Summary"));
    auto* summary = Named(new QPlainTextEdit, "memSummary");
    summary->setReadOnly(true);
    summary->setMaximumHeight(110);
    layout->addWidget(summary, 1);
    layout->addWidget(Named(new QLabel("Preview"), "Preview"));
    auto* preview = Named(new QTableWidget(0, 0), "grdPreview");
    preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview->setAlternatingRowColors(true);
    preview->setWordWrap(false);
    layout->addWidget(preview, 2);
    auto* form = new QFormLayout;
    auto* rowsRow = new QHBoxLayout;
    auto* convertRows = Named(new QComboBox, "cbbConvertRows");
    convertRows->addItems({"All", "Part"});
    auto* rowCount = Named(new QSpinBox, "edtConvertRows");
    // The range runs from 0 to 2,000,000,000, which stays within the int range of QSpinBox.
    rowCount->setRange(0, 2000000000);
    auto* skipLabel = Named(new QLabel("Skip Rows"), "lblSkipRows");
    auto* skip = Named(new QSpinBox, "edtSkipRows");
    skip->setRange(0, 2000000000);
    // The count and skip boxes start hidden because "All" is the first choice.
    rowCount->hide();
    skipLabel->hide();
    skip->hide();
    rowsRow->addWidget(convertRows);
    rowsRow->addWidget(rowCount);
    rowsRow->addWidget(skipLabel);
    rowsRow->addWidget(skip);
    rowsRow->addStretch(1);
    form->addRow("Convert Rows ", rowsRow);
    auto* errors = Named(new QSpinBox, "edtErrorsToAllow");
    errors->setRange(0, 2000000000);
    errors->setMinimumWidth(140);
    auto* errorsRow = new QHBoxLayout;
    errorsRow->addWidget(errors);
    errorsRow->addStretch(1);
    form->addRow("Errors to allow", errorsRow);
    auto* logRow = new QHBoxLayout;
    auto* log = Named(new QLineEdit, "edtLogFile");
    log->setReadOnly(true);  // chosen with the browse button
    logRow->addWidget(log, 1);
    logRow->addWidget(Button("...", "btnBrowseLogFile"));
    form->addRow("Log File", logRow);
    layout->addLayout(form);
    return page;
}

TWizardDlg* ConvertPage(bool nTo1) {
    auto* page = new TWizardDlg("ConvertPage");
    // The convert page shows its own Back, Stop, Save Session, View and Close buttons.
    page->SetOwnButtons(true);
    auto* layout = new QVBoxLayout(page);
    // Batch progress widgets exist only when several files feed one target; they sit above the
    // per-file widgets.
    if (nTo1) {
        layout->addWidget(NotifyLabel("lblBatchNotify"));
        auto* batchRow = new QHBoxLayout;
        auto* batch = Named(new QProgressBar, "pbBatch");
        batch->setTextVisible(false);
        auto* batchPercent = Named(new QLabel, "lblBatchPercent");
        batchPercent->setMinimumWidth(60);
        batchRow->addWidget(batch, 1);
        batchRow->addWidget(batchPercent);
        layout->addLayout(batchRow);
        layout->addWidget(Named(new QLabel, "lblBatchMessage"));
    }
    layout->addWidget(NotifyLabel("lblNotify"));
    auto* barRow = new QHBoxLayout;
    auto* bar = Named(new QProgressBar, "pbConvert");
    bar->setTextVisible(false);
    auto* percent = Named(new QLabel, "lblPercent");
    percent->setMinimumWidth(60);
    barRow->addWidget(bar, 1);
    barRow->addWidget(percent);
    layout->addLayout(barRow);
    auto* infoRow = new QHBoxLayout;
    auto* message = Named(new QLabel, "lblMessage");
    message->setWordWrap(true);
    infoRow->addWidget(message, 1);
    infoRow->addWidget(Named(new QLabel("Errors: 0"), "lblErrors"));
    layout->addLayout(infoRow);
    layout->addWidget(Named(new QLabel("Output"), "Output"));
    auto* output = Named(new QPlainTextEdit, "memOutput");
    output->setReadOnly(true);
    layout->addWidget(output, 1);
    auto* buttons = new QHBoxLayout;
    auto* stop = Button("Stop", "btnStop");
    // Stop and View start disabled until a conversion runs or finishes.
    stop->setEnabled(false);
    auto* close = Button("Close", "btnClose");
    close->setToolTip("Close wizard and see import results");
    auto* view = Button("View", "btnView");
    view->setToolTip("Show the destination table");
    view->setEnabled(false);
    buttons->addStretch(1);
    buttons->addWidget(Button("Back", "btnConvertBack"));
    buttons->addWidget(stop);
    buttons->addWidget(Button("Save Session", "btnSaveSession"));
    buttons->addWidget(view);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    return page;
}

}  // namespace

TWizardDlg* CreateOpenUrlDlg() {
    auto* page = new TWizardDlg("UrlPage");
    auto* form = new QFormLayout(page);
    form->addRow(new QLabel("<b>Download an RDF file</b>"));
    auto* url = Named(new QLineEdit, "edtUrl");
    // The placeholder shows the expected form of an address.
    url->setPlaceholderText("https://example.org/data.ttl");
    form->addRow("Url:", url);
    form->addRow("Save To: ", Named(new QLineEdit, "edtSaveTo"));
    auto* row = new QHBoxLayout;
    auto* stop = Button("Stop", "btnStopSave");
    stop->setToolTip("Stop Save");
    stop->setEnabled(false);
    row->addWidget(Button("Save File", "btnSaveFile"));
    row->addWidget(stop);
    row->addStretch(1);
    form->addRow(row);
    auto* bar = new QHBoxLayout;
    auto* percent = Named(new QLabel, "lblDownloadPercent");
    percent->setMinimumWidth(90);
    auto* progress = Named(new QProgressBar, "pbDownload");
    progress->setTextVisible(false);
    bar->addWidget(percent);
    bar->addWidget(progress, 1);
    form->addRow(bar);
    form->addRow(Named(new QLabel, "lblDownloadMessage"));
    form->addRow(NotifyLabel("lblDownloadNotify"));
    // The rest of the page shows the first lines of the file downloaded.
    form->addRow(new QLabel("First lines of the downloaded file:"));
    auto* excerpt = Named(new QPlainTextEdit, "memDownloaded");
    excerpt->setReadOnly(true);
    excerpt->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-width font keeps the columns of the downloaded lines aligned.
    excerpt->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    excerpt->setPlaceholderText("Nothing downloaded yet.");
    form->addRow(excerpt);
    return page;
}

TWizardDlg* CreateForm(const std::string& itemType, const std::string& dlgType, bool nTo1) {
    // "Rdf" and "RdfSet" share the single-file source and convert pages; only "RdfSet" has the
    // folder page.
    bool rdf = itemType == "Rdf" || itemType == "RdfSet";
    if (rdf && (dlgType == "Source" || dlgType == "SourceFirst")) return SourcePage(nTo1);
    if (itemType == "RdfSet" && dlgType == "SourceSet") return FolderPage();
    if (itemType == "Table" && (dlgType == "Dest" || dlgType == "DestSet")) return TargetPage();
    // The summary page does not depend on the item type.
    if (dlgType == "Summary") return SummaryPage();
    if (rdf && dlgType == "Convert") return ConvertPage(nTo1);
    // Any other pairing throws, for example "Rdf"/"SourceSet", or "Table"/"Source".
    throw Error("Error ItemType/DlgType: " + itemType + "/" + dlgType);
}

}  // namespace lw
