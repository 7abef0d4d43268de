// The UI packages of the wizard's pages: each binds the controls of one page
// area by object name (see TUIPackage), and TConvertUIPackage holds one of
// each for a session kind.
#pragma once

#include <memory>
#include <string>

#include "ui/wizard/DataConvertController.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QTableWidget;

namespace lw {

class TConvertTypeOptions;

#define LW_UI_PACKAGE(Name) \
public:                     \
    const char* ClassName() const override { return #Name; }

// The RDF source page. For "SetType1To1" the file edit is required; for the
// folder's first-file page the label and edit are optional and disabled.
class TRdfSourceUIPackage : public TUIPackage {
    LW_UI_PACKAGE(TRdfSourceUIPackage)
public:
    explicit TRdfSourceUIPackage(std::string setType = "SetType1To1") : SetType(std::move(setType)) {}
    void Bind(QObject* owner) override;
    std::string SetType;
    QLabel* lblDataFile = nullptr;
    QLineEdit* edtDataFile = nullptr;
    QPushButton* btnBrowseFile = nullptr;
    QGroupBox* rgDataViewAs = nullptr;
    QRadioButton* rbSPO = nullptr;
    QRadioButton* rbRelational = nullptr;
    QLabel* lblRdfClassType = nullptr;
    QComboBox* cbbRdfClassType = nullptr;
    // "Relational": joined cells or child tables (optional).
    QLabel* lblMultiValues = nullptr;
    QComboBox* cbbMultiValues = nullptr;
    QPlainTextEdit* edtFileData = nullptr;
    QTableView* grdData = nullptr;
    // Reading a big file's classes or its Relational rows (optional).
    QProgressBar* pbReadFile = nullptr;
};

// The folder page of an N To 1 source.
class TFolderChoiceUIPackage : public TUIPackage {
    LW_UI_PACKAGE(TFolderChoiceUIPackage)
public:
    void Bind(QObject* owner) override;
    QLineEdit* edtDataFolder = nullptr;
    QPushButton* btnBrowseFolder = nullptr;
    QComboBox* cbbFilter = nullptr;  // its edit is "edtFilter"
    QCheckBox* cbRecursive = nullptr;
    QLabel* lblFileCount = nullptr;
    QPushButton* btnPreview = nullptr;  // "btnScanFolder"
    QCheckBox* cbMoveFiles = nullptr;
    QLineEdit* edtMoveToFolder = nullptr;
    QLabel* lblMoveToFolder = nullptr;
    QLabel* lblFirstFile = nullptr;  // optional
    QCheckBox* chkFileNameAsColumn = nullptr;
    QCheckBox* chkWithoutExt = nullptr;
    QListWidget* lstFiles = nullptr;  // optional
};

// The folder page and, on the first-file page, the RDF source package.
class TNItemSourceSetUIPackage : public TUIPackage {
    LW_UI_PACKAGE(TNItemSourceSetUIPackage)
public:
    TNItemSourceSetUIPackage() : First("SetTypeNTo1") {}
    void Bind(QObject* owner) override { Folder.Bind(owner); }
    void BindFirst(QObject* owner) { First.Bind(owner); }
    TFolderChoiceUIPackage Folder;
    TRdfSourceUIPackage First;
};

class TDestSchemaUIPackage : public TUIPackage {
    LW_UI_PACKAGE(TDestSchemaUIPackage)
public:
    void Bind(QObject* owner) override;
    QLabel* lblDestSchema = nullptr;
    QComboBox* cbbDestSchema = nullptr;
    QTableView* grdTableList = nullptr;  // optional, absent on the target page
};

class TDestTableUIPackage : public TUIPackage {
    LW_UI_PACKAGE(TDestTableUIPackage)
public:
    void Bind(QObject* owner) override;
    QComboBox* cbbDestTable = nullptr;
    QPushButton* btnNewTable = nullptr;
    QPushButton* btnRefreshTables = nullptr;
    QComboBox* cbbLoadType = nullptr;
    QLabel* lblUpdateKey = nullptr;
    QComboBox* cbbUpdateKey = nullptr;
    QPushButton* btnShowTableData = nullptr;   // optional
    QPushButton* btnShowTableCount = nullptr;  // optional
};

class TTableDestUIPackage : public TUIPackage {
    LW_UI_PACKAGE(TTableDestUIPackage)
public:
    void Bind(QObject* owner) override {
        Schema.Bind(owner);
        Table.Bind(owner);
    }
    TDestSchemaUIPackage Schema;
    TDestTableUIPackage Table;
};

class TFieldMapUIPackage : public TUIPackage {
    LW_UI_PACKAGE(TFieldMapUIPackage)
public:
    void Bind(QObject* owner) override;
    QCheckBox* cbMapColumns = nullptr;  // optional
    QTableWidget* grdFields = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnSelectNone = nullptr;
    QPushButton* btnAutoMap = nullptr;  // optional
};

class TGridPreviewUIPackage : public TUIPackage {
    LW_UI_PACKAGE(TGridPreviewUIPackage)
public:
    void Bind(QObject* owner) override;
    QTableWidget* grdPreview = nullptr;
};

class TConvertRowsSelectUIPackage : public TUIPackage {
    LW_UI_PACKAGE(TConvertRowsSelectUIPackage)
public:
    void Bind(QObject* owner) override;
    QComboBox* cbbConvertRows = nullptr;
    QSpinBox* edtConvertRows = nullptr;
    QSpinBox* edtSkipRows = nullptr;
    QLabel* lblSkipRows = nullptr;
};

class TConvertMiscUIPackage : public TUIPackage {
    LW_UI_PACKAGE(TConvertMiscUIPackage)
public:
    void Bind(QObject* owner) override;
    QSpinBox* edtErrorsToAllow = nullptr;
    QLineEdit* edtLogFile = nullptr;
    QPushButton* btnBrowseLogFile = nullptr;  // optional
};

class TOutputUIPackage : public TUIPackage {
    LW_UI_PACKAGE(TOutputUIPackage)
public:
    void Bind(QObject* owner) override;
    QProgressBar* pbConvert = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblNotify = nullptr;
    QLabel* lblPercent = nullptr;
    QPlainTextEdit* memOutput = nullptr;
    QLabel* lblErrors = nullptr;  // optional
};

class TConvertExecuteUIPackage : public TOutputUIPackage {
    LW_UI_PACKAGE(TConvertExecuteUIPackage)
public:
    void Bind(QObject* owner) override;
    QPushButton* btnView = nullptr;
};

// The files bar of an N To 1 run (the page has no "grdTables" grid).
class TNItemConvertExecuteUIPackage : public TConvertExecuteUIPackage {
    LW_UI_PACKAGE(TNItemConvertExecuteUIPackage)
public:
    void Bind(QObject* owner) override;
    QTableWidget* grdTables = nullptr;  // optional; when present the bar is not bound
    QProgressBar* pbBatch = nullptr;
    QLabel* lblBatchMessage = nullptr;
    QLabel* lblBatchNotify = nullptr;
    QLabel* lblBatchPercent = nullptr;
};

// One package per page area, made for the session's kind.
class TConvertUIPackage {
public:
    explicit TConvertUIPackage(const TConvertTypeOptions& type);
    ~TConvertUIPackage();
    bool NTo1() const { return nTo1_; }
    // The source area: the 1 To 1 source page's package, or the folder
    // page's (whose First package binds the first-file page).
    TUIPackage& SourcePackage() { return nTo1_ ? static_cast<TUIPackage&>(*setPackage_) : *sourcePackage_; }
    TRdfSourceUIPackage* RdfSource() { return nTo1_ ? &setPackage_->First : sourcePackage_.get(); }
    TNItemSourceSetUIPackage* SourceSet() { return setPackage_.get(); }
    TTableDestUIPackage& DestPackage() { return dest_; }
    TFieldMapUIPackage& FieldMapPackage() { return fieldMap_; }
    TGridPreviewUIPackage& PreviewPackage() { return preview_; }
    TConvertRowsSelectUIPackage& RowsSelectPackage() { return rows_; }
    TConvertExecuteUIPackage& ExecutePackage() { return *execute_; }
    TConvertMiscUIPackage& MiscPackage() { return misc_; }

private:
    bool nTo1_;
    std::unique_ptr<TRdfSourceUIPackage> sourcePackage_;
    std::unique_ptr<TNItemSourceSetUIPackage> setPackage_;
    TTableDestUIPackage dest_;
    TFieldMapUIPackage fieldMap_;
    TGridPreviewUIPackage preview_;
    TConvertRowsSelectUIPackage rows_;
    std::unique_ptr<TConvertExecuteUIPackage> execute_;
    TConvertMiscUIPackage misc_;
};

}  // namespace lw
