/*
 * Builds and runs the conversion wizard. Build adds the pages in order (source pages from the
 * subclass, target, extra pages, summary, convert), wires their navigation and the convert page's
 * buttons, binds the UI packages to the pages, and then creates the session and the view
 * configuration over it. T1To1Wizard and TNTo1Wizard supply the source pages, step captions,
 * source-package binding and session preparation. From the target page, Next validates the
 * destination and field map and fills the summary. From the summary, Next runs the conversion, and
 * the convert page's buttons are disabled until the run reports back.
 */
#include "ui/wizard/ConvertWizard.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "base/Log.h"
#include "base/Prompter.h"
#include "engine/ConvertSession.h"
#include "engine/ConvertSessionObjectFactory.h"
#include "engine/DestOptions.h"
#include "engine/SourceOptions.h"
#include "sessions/DesktopHost.h"
#include "ui/wizard/ConvertSessionViewConfiguration.h"
#include "ui/wizard/ConvertUIPackages.h"
#include "ui/wizard/ExecuteController.h"
#include "ui/wizard/FieldMapController.h"
#include "ui/wizard/FolderChoiceController.h"
#include "ui/wizard/OpenUrlPage.h"
#include "ui/wizard/RdfSourceController.h"
#include "ui/wizard/TableDestController.h"
#include "ui/QtText.h"

namespace lw {

namespace {

// Returns null when the page has no such button, so callers skip the buttons a page lacks.
QPushButton* PageButton(TWizardDlg* page, const char* name) { return page->findChild<QPushButton*>(name); }

// Matches "Set" anywhere in the text: "RdfSet" gives true and "Rdf" gives false.
bool IsSetType(const std::string& type) { return type.find("Set") != std::string::npos; }
}  // namespace

TConvertWizard::TConvertWizard(TDesktopHost& host, const TConvertTypeOptions& type, TWizardFrame& frame)
    : host_(host), type_(type), frame_(frame) {}

TConvertWizard::~TConvertWizard() {
    // The controllers go before the pages their views drive (the frame owns
    // the pages and outlives the wizard).
    config_.reset();
}

// Build calls virtual hooks, so it runs here on the finished object rather than in the base
// constructor, where those calls would not reach the subclass.
std::unique_ptr<TConvertWizard> TConvertWizard::Make(TDesktopHost& host, const TConvertTypeOptions& type,
                                                     TWizardFrame& frame) {
    std::unique_ptr<TConvertWizard> wizard;
    if (type.IsNToOne())
        wizard = std::make_unique<TNTo1Wizard>(host, type, frame);
    else
        wizard = std::make_unique<T1To1Wizard>(host, type, frame);
    wizard->Build();
    return wizard;
}

// The wizard's own list drives Back navigation and step indexes, and the frame gets the same page
// to display.
void TConvertWizard::AddPage(TWizardDlg* page) {
    pages_.push_back(page);
    frame_.AddPage(page);
}

void TConvertWizard::Build() {
    // Pages, in page order.
    CreateSourcePages();
    // "DestSet" is used only when both the source and destination types are set types; a source
    // type of "Rdf" always gives "Dest".
    bool sets = IsSetType(type_.SourceType) && IsSetType(type_.DestType);
    target_ = CreateForm(type_.DestType, sets ? "DestSet" : "Dest", type_.IsNToOne());
    AddPage(target_);
    CreateExtraPages();
    summary_ = CreateForm(type_.DestType, "Summary", type_.IsNToOne());
    AddPage(summary_);
    // The convert form is chosen by the source type, while the target and summary forms are chosen
    // by the destination type.
    convert_ = CreateForm(type_.SourceType, "Convert", type_.IsNToOne());
    AddPage(convert_);

    // Callbacks.
    target_->OnNext = [this] { TargetNext(); };
    summary_->OnNext = [this] { Run(); };
    // Back goes to the previous page in pages_ order. The first page has none, and Back is ignored
    // while a conversion runs.
    for (size_t i = 0; i < pages_.size(); ++i) {
        TWizardDlg* before = i > 0 ? pages_[i - 1] : nullptr;
        pages_[i]->OnBack = [this, before] {
            if (before && !IsConverting()) ShowPage(before);
        };
        // closing_ makes only the first close request call CloseAll; any later OnClose returns at
        // once.
        pages_[i]->OnClose = [this] {
            if (closing_) return;
            closing_ = true;
            frame_.CloseAll();
        };
    }
    // Stop enables Close at once, while the other buttons stay disabled until the run's callback
    // calls LeaveRunning.
    if (auto* stop = PageButton(convert_, "btnStop"))
        QObject::connect(stop, &QPushButton::clicked, convert_, [this] {
            config_->ExecuteController().StopConvert();
            if (auto* close = PageButton(convert_, "btnClose")) close->setEnabled(true);
        });
    if (auto* save = PageButton(convert_, "btnSaveSession"))
        QObject::connect(save, &QPushButton::clicked, convert_, [this] { config_->Agent().Save(frame_.Window()); });
    if (auto* view = PageButton(convert_, "btnView"))
        QObject::connect(view, &QPushButton::clicked, convert_, [this] {
            try {
                config_->DestController().ShowDestination(frame_.Window());
            } catch (const std::exception& e) {
                Prompter().ShowError(e.what());
            }
        });
    if (auto* close = PageButton(convert_, "btnClose"))
        QObject::connect(close, &QPushButton::clicked, convert_, [this] {
            // The user is asked about saving first; a refusal keeps the wizard open.
            if (!MayClose()) return;
            convert_->OnClose();
        });
    if (auto* back = PageButton(convert_, "btnConvertBack"))
        QObject::connect(back, &QPushButton::clicked, convert_, [this] { convert_->OnBack(); });

    // Packages, bound to their pages.
    package_ = std::make_unique<TConvertUIPackage>(type_);
    AfterPackageCreated();
    BindPackages();

    // The session and the controllers over it.
    session_ = host_.SessionObjectFactory().NewSession(type_);
    // This runs before the configuration exists, so the controllers are built over the prepared
    // options, such as InBatch for N To 1.
    PrepareSession();
    config_ = std::make_unique<TConvertSessionViewConfiguration>(host_, *session_, *package_);

    FillStepCaptions();
    // Each page gets the full caption list and its own index in it.
    for (size_t i = 0; i < pages_.size(); ++i) pages_[i]->SetSteps(stepCaptions_, static_cast<int>(i));
    frame_.SetStepCaptions(stepCaptions_);
    ShowPage(pages_.front());
}

// Subclasses bind their source packages first and then call this to bind the shared ones.
void TConvertWizard::BindPackages() {
    package_->DestPackage().Bind(target_);
    package_->FieldMapPackage().Bind(target_);
    package_->RowsSelectPackage().Bind(summary_);
    package_->MiscPackage().Bind(summary_);
    package_->PreviewPackage().Bind(summary_);
    package_->ExecutePackage().Bind(convert_);
}

void TConvertWizard::RunNew() { frame_.Exec(); }

void TConvertWizard::OpenSession(const QString& fileName) {
    TLog::Global().Debug("Load session file: " + S(fileName));
    config_->Agent().Open(S(fileName));
    ShowLoadedSession();
}

void TConvertWizard::ShowLoadedSession() {
    FillSummary();
    ShowPage(summary_);
}

// Example for the grid: with SelectedColumns {2,0} and FieldNames {"A"}, the headers are "A" and
// "", and grid column 0 shows row[2] while grid column 1 shows row[0]. A column index outside a
// row gives an empty cell.
void TConvertWizard::FillSummary() {
    if (auto* memo = summary_->findChild<QPlainTextEdit*>("memSummary"))
        memo->setPlainText(Q(session_->Description()).replace("\r\n", "\n"));
    // What the first rows will write: the table's fields over the source's
    // sample values of the included columns.
    auto* grid = summary_->findChild<QTableWidget*>("grdPreview");
    if (!grid) return;
    const TSourceOptions& source = session_->SourceSet().SourceOptions();
    const TDestOptions& dest = session_->DestSet().DestOptions();
    std::vector<int> columns = source.SelectedColumns;
    // No selection means every source column, from 0 to the column count minus 1.
    if (columns.empty())
        for (int i = 0; i < static_cast<int>(source.ColumnNames.size()); ++i) columns.push_back(i);
    QStringList headers;
    for (size_t i = 0; i < columns.size(); ++i)
        headers << (i < dest.FieldNames.size() ? Q(dest.FieldNames[i]) : QString());
    // clear drops the old items and headers before the grid is resized. The grid takes ownership
    // of each new item given to setItem.
    grid->clear();
    grid->setColumnCount(static_cast<int>(columns.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->setRowCount(static_cast<int>(source.SampleRows.size()));
    for (int r = 0; r < static_cast<int>(source.SampleRows.size()); ++r)
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            const auto& row = source.SampleRows[r];
            int at = columns[c];
            grid->setItem(r, c, new QTableWidgetItem(at >= 0 && at < static_cast<int>(row.size()) ? Q(row[at]) : QString()));
        }
    grid->resizeColumnsToContents();
}

// The destination must validate and be saved before the field map is checked. A failure at either
// step leaves the user on the target page.
void TConvertWizard::TargetNext() {
    TTableDestController& dest = config_->DestController();
    TTableFieldMapController& map = config_->FieldMapController();
    if (!dest.CheckValid()) return;
    dest.SaveSessionOptions();
    if (!map.CheckValid()) return;
    map.Commit();
    FillSummary();
    ShowPage(summary_);
}

// This is false while Build runs and config_ is still null.
bool TConvertWizard::IsConverting() const { return config_ && config_->ExecuteController().IsRunning(); }

void TConvertWizard::EnterRunning() {
    for (const char* name : {"btnConvertBack", "btnClose", "btnSaveSession", "btnView"})
        if (auto* b = PageButton(convert_, name)) b->setEnabled(false);
    if (auto* stop = PageButton(convert_, "btnStop")) stop->setEnabled(true);
    // The source preview is frozen for the run and thawed in LeaveRunning; for N To 1 this is the
    // first file's view.
    config_->RdfSourceController().SourceView()->PreviewModel().SetFrozen(true);
}

void TConvertWizard::LeaveRunning() {
    for (const char* name : {"btnConvertBack", "btnClose", "btnSaveSession", "btnView"})
        if (auto* b = PageButton(convert_, name)) b->setEnabled(true);
    if (auto* stop = PageButton(convert_, "btnStop")) stop->setEnabled(false);
    config_->RdfSourceController().SourceView()->PreviewModel().SetFrozen(false);
}

void TConvertWizard::Run() {
    // A second request during a run is ignored.
    if (IsConverting()) return;
    // The run writes the log the user chose, or does not start.
    if (!config_->MiscController().CheckValid()) return;
    // The convert page is shown before the views are copied. If copying fails, the error is shown
    // there and no run starts.
    ShowPage(convert_);
    try {
        config_->FormMapper().SaveAll();
    } catch (const std::exception& e) {
        Prompter().ShowError(e.what());
        return;
    }
    EnterRunning();
    // The flag is reset before the run, and the completion callback sets it and restores the
    // buttons.
    lastRunOk_ = false;
    config_->ExecuteController().RunConvert([this](bool ok) {
        lastRunOk_ = ok;
        LeaveRunning();
    });
}

// Closing is refused outright during a conversion; otherwise the agent decides.
bool TConvertWizard::MayClose() {
    if (IsConverting()) return false;
    return config_->Agent().CanClose(frame_.Window());
}

// ---------------------------------------------------------------- 1 To 1

T1To1Wizard::~T1To1Wizard() = default;

void T1To1Wizard::CreateSourcePages() {
    // A URL source gets an extra first page before the source page. Whichever page comes first has
    // no Back button.
    if (type_.SourceStoreType == "Url") {
        urlPage_ = CreateOpenUrlDlg();
        AddPage(urlPage_);
        urlPage_->OnNext = [this] { UrlNext(); };
    }
    sourcePage_ = CreateForm(type_.SourceType, "Source", false);
    AddPage(sourcePage_);
    sourcePage_->OnNext = [this] { SourceNext(); };
    pages_.front()->SetHasBack(false);
}

// The captions follow the page order, with a URL step only when the URL page exists.
void T1To1Wizard::FillStepCaptions() {
    stepCaptions_.clear();
    if (urlPage_) {
        stepCaptions_.push_back({"Url", "Open Url"});
        stepCaptions_.push_back({"Source", "Config Source"});
    } else {
        stepCaptions_.push_back({"Source", "Open Source"});
    }
    stepCaptions_.push_back({"Target", "Set Target"});
    stepCaptions_.push_back({"Summary", "Summary"});
    stepCaptions_.push_back({"Convert", "Convert Data"});
}

void T1To1Wizard::BindPackages() {
    package_->SourcePackage().Bind(sourcePage_);
    // The URL package and its view exist only when the URL page was created.
    if (urlPage_) {
        urlPackage_ = std::make_unique<TOpenUrlUIPackage>();
        urlPackage_->Bind(urlPage_);
        urlView_ = std::make_unique<TOpenUrlView>(*urlPackage_, type_.SourceType);
    }
    TConvertWizard::BindPackages();
}

// The file saved from the URL is shown on the source page, and the URL itself is kept in the
// source options as the "Url" parameter.
void T1To1Wizard::UrlNext() {
    if (!urlView_->Validate()) return;
    ShowPage(sourcePage_);
    config_->RdfSourceController().ShowFile(urlView_->SaveTo());
    session_->SourceSet().SourceOptions().SetParam("Url", S(urlView_->Url()));
}

void T1To1Wizard::SourceNext() {
    if (!config_->SourceController().CheckValid()) return;
    ShowPage(target_);
}

void T1To1Wizard::PresetSourceFile(const QString& fileName) {
    ShowPage(sourcePage_);
    config_->RdfSourceController().ShowFile(fileName);
}

// A loaded URL session is preset from its "Url" and "DataFile" parameters and starts on the URL
// page, with the summary already filled.
void T1To1Wizard::ShowLoadedSession() {
    if (urlPage_) {
        TSourceOptions& source = session_->SourceSet().SourceOptions();
        urlView_->Preset(Q(source.GetParam("Url")), Q(source.GetParam("DataFile")));
        FillSummary();
        ShowPage(urlPage_);
        return;
    }
    TConvertWizard::ShowLoadedSession();
}

// ---------------------------------------------------------------- N To 1

void TNTo1Wizard::CreateSourcePages() {
    setPage_ = CreateForm(type_.SourceType, "SourceSet", true);
    AddPage(setPage_);
    setPage_->OnNext = [this] { SourceSetNext(); };
    // "RdfSet" without "Set" is a file source: its first file gets a page.
    std::string itemType = type_.SourceType.substr(0, type_.SourceType.rfind("Set"));
    needFirstFilePage_ = itemType == "Rdf";
    if (needFirstFilePage_) {
        firstPage_ = CreateForm(type_.SourceType, "SourceFirst", true);
        AddPage(firstPage_);
        firstPage_->OnNext = [this] { FirstFileNext(); };
    }
    pages_.front()->SetHasBack(false);
}

void TNTo1Wizard::FillStepCaptions() {
    stepCaptions_.clear();
    stepCaptions_.push_back({"Open Source", "Open Source Set"});
    if (firstPage_) stepCaptions_.push_back({"Source Config", "Config Source"});
    stepCaptions_.push_back({"Target", "Set Target"});
    stepCaptions_.push_back({"Summary", "Summary"});
    stepCaptions_.push_back({"Convert", "Convert Data"});
}

// Without a first-file page, the First package is never bound and its optional controls stay null.
void TNTo1Wizard::BindPackages() {
    package_->SourceSet()->Bind(setPage_);
    if (firstPage_) package_->SourceSet()->BindFirst(firstPage_);
    TConvertWizard::BindPackages();
}

// Every N To 1 destination writes in batch mode.
void TNTo1Wizard::PrepareSession() { session_->DestSet().DestOptions().InBatch = true; }

void TNTo1Wizard::SourceSetNext() {
    auto& set = static_cast<TNItemSourceSetController&>(config_->SourceController());
    // The folder step must pass. The next page is then the first-file page when it exists, or else
    // the target page.
    if (!set.FolderNext()) return;
    ShowPage(firstPage_ ? firstPage_ : target_);
}

void TNTo1Wizard::FirstFileNext() {
    if (!config_->RdfSourceController().CheckValid()) return;
    ShowPage(target_);
}

}  // namespace lw
