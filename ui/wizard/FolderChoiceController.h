// The folder page of an N To 1 import (the folder, its file filter, the
// sub-folder and move options, and a preview of the matching files), and
// the source-set controller that owns it together with the first-file page.
#pragma once

#include <QString>

#include "rdf/source/FolderScanner.h"
#include "ui/wizard/DataConvertController.h"

namespace lw {

class TFolderChoiceOptions;
class TFolderChoiceUIPackage;
class TNItemSourceSetOptions;
class TRdfSourceController;

class TFolderChoiceView : public TDataConvertView {
public:
    explicit TFolderChoiceView(TFolderChoiceUIPackage& package);
    // Scans the chosen folder and shows the count, the first file and the
    // files; "No <filter> file in this folder." when none matches.
    void Preview();
    // Shows the options' folder, filter, boxes, move-to folder and scan.
    void ShowOptions(const TFolderChoiceOptions& options);
    bool Validate() override;

    QString Folder() const;
    QString Filter() const;
    const TFolderScanner& Scanner() const { return scanner_; }

private:
    void SettingChanged();
    void ShowScan(int count, const std::string& firstFile, const std::vector<std::string>& files);
    TFolderChoiceUIPackage& p_;
    TFolderScanner scanner_;
    bool scanned_ = false;
};

class TFolderChoiceController : public TDataConvertController {
public:
    const char* ClassName() const override { return "TFolderChoiceController"; }
    void InitUI() override;
    void SaveToOptions() override;
    void LoadToView() override;
    TFolderChoiceOptions& Options() const;
};

// The source set of an N To 1 import: the folder controller and the RDF
// source controller of the first file, in that order.
class TNItemSourceSetController : public TDataConvertController {
public:
    TNItemSourceSetController();
    const char* ClassName() const override { return "TNItemSourceSetController"; }
    void SetOptions(TDataConvertModel* model) override;
    void InitUIForSubControllers() override;
    void LoadToView() override;
    // The folder page's "Next": the folder's checks, then the first item is
    // selected, the options committed and the first file shown.
    bool FolderNext();
    TFolderChoiceController& Folder() const { return *folder_; }
    TRdfSourceController& First() const { return *first_; }
    TNItemSourceSetOptions& Options() const;

private:
    TFolderChoiceController* folder_;
    TRdfSourceController* first_;
};

}  // namespace lw
