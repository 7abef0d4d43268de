/*
 * The folder choice page and the controller that joins it to one sample file's page.
 * TFolderChoiceView scans the chosen folder with its filter and recursion. Any edit to those three
 * settings drops the scan and prompts for Preview, and Validate scans again when there is no
 * result. TFolderChoiceController copies the page into TFolderChoiceOptions and refreshes the file
 * list only when the scan settings changed or the list is empty. TNItemSourceSetController owns a
 * folder sub-controller and a file sub-controller. FolderNext saves the folder, picks the sample
 * item and shows that file on the file page.
 */
#include "ui/wizard/FolderChoiceController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolTip>

#include "engine/SourceSetOptions.h"
#include "rdf/source/FolderChoiceOptions.h"
#include "rdf/source/RdfSourceOptions.h"
#include "ui/Geometry.h"
#include "ui/wizard/ConvertUIPackages.h"
#include "ui/wizard/RdfSourceController.h"
#include "ui/QtText.h"

namespace lw {

namespace {
// Adds a trailing "/" for the scanner; an empty folder stays empty.
std::string WithSlash(const QString& folder) {
    std::string f = S(folder);
    if (!f.empty() && f.back() != '/') f += '/';
    return f;
}
}  // namespace

// ---------------------------------------------------------------- view

TFolderChoiceView::TFolderChoiceView(TFolderChoiceUIPackage& package) : p_(package) {
    p_.edtDataFolder->setPlaceholderText("Please select a data folder.");
    // Each of the three scan settings resets the scan through SettingChanged.
    QObject::connect(p_.edtDataFolder, &QLineEdit::textChanged, p_.edtDataFolder, [this] { SettingChanged(); });
    QObject::connect(p_.cbbFilter, &QComboBox::currentTextChanged, p_.cbbFilter, [this] { SettingChanged(); });
    QObject::connect(p_.cbRecursive, &QCheckBox::toggled, p_.cbRecursive, [this] { SettingChanged(); });
    RegisterEvent(p_.edtDataFolder, "OnChange");
    RegisterEvent(p_.cbbFilter, "OnChange");
    RegisterEvent(p_.cbRecursive, "OnClick");
    QObject::connect(p_.btnPreview, &QPushButton::clicked, p_.btnPreview, [this] { Preview(); });
    // The move-to folder is editable only while moving is on, and without-extension only while the
    // file name is a column.
    QObject::connect(p_.cbMoveFiles, &QCheckBox::toggled, p_.edtMoveToFolder, &QWidget::setEnabled);
    QObject::connect(p_.chkFileNameAsColumn, &QCheckBox::toggled, p_.chkWithoutExt, &QWidget::setEnabled);
    if (p_.btnBrowseFolder)
        QObject::connect(p_.btnBrowseFolder, &QPushButton::clicked, p_.btnBrowseFolder, [this] {
            // Starts at the typed folder, otherwise at the last folder stored under "RdfFolder". A
            // cancelled dialog returns "" and changes nothing. Setting the text resets the scan,
            // and Preview then scans again.
            QString start = Folder().isEmpty() ? LastFolder("RdfFolder") : Folder();
            QString dir = QFileDialog::getExistingDirectory(p_.edtDataFolder->window(), "Select Folder", start);
            if (dir.isEmpty()) return;
            SetLastFolder("RdfFolder", dir + "/");
            p_.edtDataFolder->setText(dir);
            Preview();
        });
}

QString TFolderChoiceView::Folder() const { return p_.edtDataFolder->text().trimmed(); }
QString TFolderChoiceView::Filter() const { return p_.cbbFilter->currentText().trimmed(); }

void TFolderChoiceView::SettingChanged() {
    // The labels and list are cleared with the scan, so counts from old settings are never shown.
    // The hint appears below Preview for 5 seconds, and only while the button is visible.
    scanner_.Reset();
    scanned_ = false;
    p_.lblFileCount->setText("Files :");
    if (p_.lblFirstFile) p_.lblFirstFile->setText("First File :");
    if (p_.lstFiles) p_.lstFiles->clear();
    if (p_.btnPreview->isVisible())
        QToolTip::showText(p_.btnPreview->mapToGlobal(QPoint(0, p_.btnPreview->height())),
                           "Click \"Preview\" button to see the chanage", p_.btnPreview, {}, 5000);
}

void TFolderChoiceView::ShowScan(int count, const std::string& firstFile, const std::vector<std::string>& files) {
    p_.lblFileCount->setText("Files : " + QString::number(count));
    if (p_.lblFirstFile) p_.lblFirstFile->setText("First File : " + Q(firstFile));
    if (p_.lstFiles) {
        p_.lstFiles->clear();
        for (const auto& f : files) p_.lstFiles->addItem(Q(f));
    }
}

void TFolderChoiceView::Preview() {
    QToolTip::hideText();
    scanner_.Reset();
    // With an empty folder no scan runs, and the reset scanner's results are shown.
    if (!Folder().isEmpty()) {
        scanner_.SetFolder(WithSlash(Folder()));
        scanner_.SetFilter(S(Filter()));
        scanner_.SetRecursive(p_.cbRecursive->isChecked());
        scanner_.Scan();
    }
    scanned_ = true;
    ShowScan(scanner_.FileCount, scanner_.FirstFile, scanner_.Files);
    if (scanner_.FileCount == 0) Warn(S("No " + Filter() + " file in this folder."), p_.cbbFilter);
}

void TFolderChoiceView::ShowOptions(const TFolderChoiceOptions& options) {
    // Suspended so that filling the fields does not fire SettingChanged, which would discard the
    // scanner copied from the options below. The saved file list is then shown without a new scan.
    TSuspendEvents suspend(this);
    p_.edtDataFolder->setText(Q(options.DataFolder));
    p_.cbbFilter->setCurrentText(Q(options.Filter));
    p_.cbRecursive->setChecked(options.Recursive);
    p_.chkFileNameAsColumn->setChecked(options.FileNameAsColumn);
    p_.chkWithoutExt->setChecked(options.WithoutExt);
    p_.chkWithoutExt->setEnabled(options.FileNameAsColumn);
    p_.cbMoveFiles->setChecked(options.MoveFiles);
    p_.edtMoveToFolder->setText(Q(options.MoveToFolder));
    p_.edtMoveToFolder->setEnabled(options.MoveFiles);
    scanner_ = options.Scanner;
    scanned_ = true;
    ShowScan(options.ItemCount(), options.GetFirstFile(), options.Scanner.Files);
}

bool TFolderChoiceView::Validate() {
    // The comma expression warns and then returns false. The checks stop at the first failure.
    if (Folder().isEmpty()) return Warn("Please select data folder.", p_.edtDataFolder), false;
    if (p_.cbMoveFiles->isChecked()) {
        QString to = p_.edtMoveToFolder->text().trimmed();
        if (to.isEmpty()) return Warn("Please select Move To Folder.", p_.edtMoveToFolder), false;
        if (!QFileInfo(to).isDir())
            return Warn(S("The Move To Folder \"" + to + "\" not exists."), p_.edtMoveToFolder), false;
        // Canonical paths are compared, so "dir" and "dir/" count as the same folder.
        if (QDir(to).canonicalPath() == QDir(Folder()).canonicalPath())
            return Warn("The Move To Folder can not same to Data Folder.", p_.edtMoveToFolder), false;
    }
    // Scans again when there was no scan or it found nothing, so the page passes only with at
    // least one file.
    if (!scanned_ || scanner_.FileCount == 0) Preview();
    return scanner_.FileCount > 0;
}

// ---------------------------------------------------------------- controllers

TFolderChoiceOptions& TFolderChoiceController::Options() const { return *static_cast<TFolderChoiceOptions*>(Model()); }

void TFolderChoiceController::InitUI() {
    auto* package = dynamic_cast<TFolderChoiceUIPackage*>(Package());
    if (!package)
        throw Error(std::string("Cast Error: TUIPackage to TFolderChoiceUIPackage, Real type: ") + Package()->ClassName());
    SetView(std::make_unique<TFolderChoiceView>(*package));
}

void TFolderChoiceController::SaveToOptions() {
    auto& p = *static_cast<TFolderChoiceUIPackage*>(Package());
    TFolderChoiceOptions& o = Options();
    std::string folder = S(p.edtDataFolder->text().trimmed()), filter = S(p.cbbFilter->currentText().trimmed());
    bool recursive = p.cbRecursive->isChecked();
    // A rescan is needed when any scan setting differs or the list is empty; the other options are
    // copied without one.
    bool rescan = folder != o.DataFolder || filter != o.Filter || recursive != o.Recursive || o.ItemCount() == 0;
    o.DataFolder = folder;
    o.Filter = filter;
    o.Recursive = recursive;
    o.FileNameAsColumn = p.chkFileNameAsColumn->isChecked();
    // Without-extension is saved as true only while the file name is a column.
    o.WithoutExt = o.FileNameAsColumn && p.chkWithoutExt->isChecked();
    o.MoveFiles = p.cbMoveFiles->isChecked();
    o.MoveToFolder = S(p.edtMoveToFolder->text().trimmed());
    if (rescan) o.Refresh();
}

void TFolderChoiceController::LoadToView() { static_cast<TFolderChoiceView*>(View())->ShowOptions(Options()); }

TNItemSourceSetController::TNItemSourceSetController() {
    // The sub-controllers are added once, here, and the pointers returned are kept for direct
    // calls.
    folder_ = static_cast<TFolderChoiceController*>(AddSubController(std::make_unique<TFolderChoiceController>()));
    first_ = static_cast<TRdfSourceController*>(AddSubController(std::make_unique<TRdfSourceController>()));
}

TNItemSourceSetOptions& TNItemSourceSetController::Options() const {
    return *static_cast<TNItemSourceSetOptions*>(Model());
}

void TNItemSourceSetController::SetOptions(TDataConvertModel* model) {
    // Each sub-controller edits its part of the set options in place, so what the sub-controllers
    // save is what the set holds.
    TDataConvertController::SetOptions(model);
    folder_->SetOptions(&Options().Choice());
    first_->SetOptions(&Options().SourceOptions());
}

void TNItemSourceSetController::InitUIForSubControllers() {
    auto* package = dynamic_cast<TNItemSourceSetUIPackage*>(Package());
    if (!package)
        throw Error(std::string("Cast Error: TUIPackage to TNItemSourceSetUIPackage, Real type: ") +
                    Package()->ClassName());
    folder_->Init(&package->Folder);
    first_->Init(&package->First);
    // The first file's page changing is this controller's change.
    first_->SetOnChange([this](TDataConvertController*) { ViewChanged(); });
}

void TNItemSourceSetController::LoadToView() {
    // A loaded session has selected its sample item already; the pages show
    // the folder and that file (the sub-controllers load next).
    auto& choice = Options().Choice();
    // Selects the sample item only when the folder has items and no source file is chosen yet.
    if (choice.ItemCount() > 0 && Options().SourceOptions().GetSourceFile().empty())
        Options().SelectItem(choice.SampleItemIndex());
}

bool TNItemSourceSetController::FolderNext() {
    // The order matters: check the page, save it (which may rescan), then pick the sample item. An
    // empty folder stops here with false. The file page then shows the sample, and Notify runs.
    if (!folder_->CheckValid()) return false;
    folder_->SaveToOptions();
    auto& choice = Options().Choice();
    if (choice.ItemCount() == 0) return false;
    Options().SelectItem(choice.SampleItemIndex());
    first_->ShowFile(Q(Options().SourceOptions().GetSourceFile()));
    Notify();
    return true;
}

}  // namespace lw
