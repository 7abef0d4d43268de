/*
 * Points each page area's widget fields at the controls found by object name under a given owner,
 * and builds the set of packages for a session kind. Find is used for controls a package needs.
 * FindOptional is used for controls a page may lack, and callers test those for null before use.
 * The execute packages call their base class's Bind first and then add their own controls.
 * TConvertUIPackage picks the source and execute packages by whether the type is N To 1.
 */
#include "ui/wizard/ConvertUIPackages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>

#include "engine/ConvertTypeOptions.h"

namespace lw {

void TRdfSourceUIPackage::Bind(QObject* owner) {
    // With any other set type, such as the "SetTypeNTo1" given by TNItemSourceSetUIPackage, the
    // file edit may be missing. When it is found it is disabled, so no file name is typed on that
    // page.
    if (SetType == "SetType1To1") {
        lblDataFile = FindOptional<QLabel>(owner, "lblDataFile");
        edtDataFile = Find<QLineEdit>(owner, "edtDataFile");
    } else {
        lblDataFile = FindOptional<QLabel>(owner, "lblDataFile");
        edtDataFile = FindOptional<QLineEdit>(owner, "edtDataFile");
        if (edtDataFile) edtDataFile->setEnabled(false);
    }
    // The remaining controls are bound the same way for every set type.
    btnBrowseFile = FindOptional<QPushButton>(owner, "btnBrowseFile");
    rgDataViewAs = Find<QGroupBox>(owner, "rgDataViewAs");
    rbSPO = Find<QRadioButton>(owner, "rbSPO");
    rbRelational = Find<QRadioButton>(owner, "rbRelational");
    lblRdfClassType = FindOptional<QLabel>(owner, "lblRdfClassType");
    cbbRdfClassType = Find<QComboBox>(owner, "cbbRdfClassType");
    lblMultiValues = FindOptional<QLabel>(owner, "lblMultiValues");
    cbbMultiValues = FindOptional<QComboBox>(owner, "cbbMultiValues");
    edtFileData = Find<QPlainTextEdit>(owner, "edtFileData");
    grdData = Find<QTableView>(owner, "grdData");
    pbReadFile = FindOptional<QProgressBar>(owner, "pbReadFile");
}

void TFolderChoiceUIPackage::Bind(QObject* owner) {
    edtDataFolder = Find<QLineEdit>(owner, "edtDataFolder");
    btnBrowseFolder = FindOptional<QPushButton>(owner, "btnBrowseFolder");
    cbbFilter = Find<QComboBox>(owner, "cbbFilter");
    cbRecursive = Find<QCheckBox>(owner, "cbRecursive");
    lblFileCount = Find<QLabel>(owner, "lblFileCount");
    btnPreview = Find<QPushButton>(owner, "btnScanFolder");
    cbMoveFiles = Find<QCheckBox>(owner, "cbMoveFiles");
    edtMoveToFolder = Find<QLineEdit>(owner, "edtMoveToFolder");
    lblMoveToFolder = Find<QLabel>(owner, "lblMoveToFolder");
    lblFirstFile = FindOptional<QLabel>(owner, "lblFirstFile");
    chkFileNameAsColumn = Find<QCheckBox>(owner, "chkFileNameAsColumn");
    chkWithoutExt = Find<QCheckBox>(owner, "chkWithoutExt");
    lstFiles = FindOptional<QListWidget>(owner, "lstFiles");
}

void TDestSchemaUIPackage::Bind(QObject* owner) {
    lblDestSchema = Find<QLabel>(owner, "lblDestSchema");
    cbbDestSchema = Find<QComboBox>(owner, "cbbDestSchema");
    grdTableList = FindOptional<QTableView>(owner, "grdTableList");
}

void TDestTableUIPackage::Bind(QObject* owner) {
    cbbDestTable = Find<QComboBox>(owner, "cbbDestTable");
    btnNewTable = Find<QPushButton>(owner, "btnNewTable");
    btnRefreshTables = Find<QPushButton>(owner, "btnRefreshTables");
    cbbLoadType = Find<QComboBox>(owner, "cbbLoadType");
    lblUpdateKey = Find<QLabel>(owner, "lblUpdateKey");
    cbbUpdateKey = Find<QComboBox>(owner, "cbbUpdateKey");
    btnShowTableData = FindOptional<QPushButton>(owner, "btnShowTableData");
    btnShowTableCount = FindOptional<QPushButton>(owner, "btnShowTableCount");
}

void TFieldMapUIPackage::Bind(QObject* owner) {
    cbMapColumns = FindOptional<QCheckBox>(owner, "cbMapColumns");
    grdFields = Find<QTableWidget>(owner, "grdFields");
    btnSelectAll = Find<QPushButton>(owner, "btnSelectAll");
    btnSelectNone = Find<QPushButton>(owner, "btnSelectNone");
    btnAutoMap = FindOptional<QPushButton>(owner, "btnAutoMap");
}

void TGridPreviewUIPackage::Bind(QObject* owner) { grdPreview = Find<QTableWidget>(owner, "grdPreview"); }

void TConvertRowsSelectUIPackage::Bind(QObject* owner) {
    cbbConvertRows = Find<QComboBox>(owner, "cbbConvertRows");
    edtConvertRows = Find<QSpinBox>(owner, "edtConvertRows");
    edtSkipRows = Find<QSpinBox>(owner, "edtSkipRows");
    lblSkipRows = Find<QLabel>(owner, "lblSkipRows");
}

void TConvertMiscUIPackage::Bind(QObject* owner) {
    edtErrorsToAllow = Find<QSpinBox>(owner, "edtErrorsToAllow");
    edtLogFile = Find<QLineEdit>(owner, "edtLogFile");
    btnBrowseLogFile = FindOptional<QPushButton>(owner, "btnBrowseLogFile");
}

void TOutputUIPackage::Bind(QObject* owner) {
    pbConvert = Find<QProgressBar>(owner, "pbConvert");
    lblMessage = Find<QLabel>(owner, "lblMessage");
    lblNotify = Find<QLabel>(owner, "lblNotify");
    lblPercent = Find<QLabel>(owner, "lblPercent");
    memOutput = Find<QPlainTextEdit>(owner, "memOutput");
    lblErrors = FindOptional<QLabel>(owner, "lblErrors");
}

// The output controls (progress bar, labels, memo) are bound by the base class before btnView is
// added.
void TConvertExecuteUIPackage::Bind(QObject* owner) {
    TOutputUIPackage::Bind(owner);
    btnView = Find<QPushButton>(owner, "btnView");
}

// When a "grdTables" grid is found, the batch bar is not looked up and its four pointers stay
// null. Otherwise all four batch controls are looked up with Find.
void TNItemConvertExecuteUIPackage::Bind(QObject* owner) {
    TConvertExecuteUIPackage::Bind(owner);
    grdTables = FindOptional<QTableWidget>(owner, "grdTables");
    if (grdTables) return;
    pbBatch = Find<QProgressBar>(owner, "pbBatch");
    lblBatchMessage = Find<QLabel>(owner, "lblBatchMessage");
    lblBatchNotify = Find<QLabel>(owner, "lblBatchNotify");
    lblBatchPercent = Find<QLabel>(owner, "lblBatchPercent");
}

// Only one of setPackage_ and sourcePackage_ is created. The accessors choose by nTo1_, and
// SourceSet() returns null for a 1 To 1 type.
TConvertUIPackage::TConvertUIPackage(const TConvertTypeOptions& type) : nTo1_(type.IsNToOne()) {
    if (nTo1_) {
        setPackage_ = std::make_unique<TNItemSourceSetUIPackage>();
        execute_ = std::make_unique<TNItemConvertExecuteUIPackage>();
    } else {
        // The 1 To 1 source page requires its data-file edit.
        sourcePackage_ = std::make_unique<TRdfSourceUIPackage>("SetType1To1");
        execute_ = std::make_unique<TConvertExecuteUIPackage>();
    }
}

TConvertUIPackage::~TConvertUIPackage() = default;

}  // namespace lw
