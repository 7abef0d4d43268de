/*
 * Builds the import wizard's window and links it to the TConvertWizard that drives it. The
 * constructor lays out the step list, the scrolling page stack and the three buttons, then makes
 * the wizard, which fills the window through AddPage, SetStepCaptions and ShowPage. Back and Next
 * only forward to the current page's OnBack and OnNext. Every way of closing ends in closeEvent,
 * where the wizard may refuse unless CloseAll set closingAll_. RegisterImportWizards installs a
 * runner that takes the kind from a session file or the request, builds the window, opens the
 * session or presets the source file, and runs it.
 */
#include "ui/wizard/ImportWizard.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/Prompter.h"
#include "engine/ConvertSession.h"
#include "sessions/DesktopHost.h"
#include "ui/Geometry.h"
#include "ui/WizardHook.h"
#include "ui/wizard/ConvertSessionViewConfiguration.h"
#include "ui/wizard/RdfSourceController.h"
#include "ui/QtText.h"

namespace lw {

namespace {

// Auto-default is off on every button, so Enter presses only the button marked default (Next) and
// not whichever button last had the focus.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TImportWizard::TImportWizard(TDesktopHost& host, const QString& kind, const QString& origin, QWidget* parent)
    : QDialog(parent) {
    // Any kind other than "RdfSetToTable" builds the 1 To 1 wizard.
    bool nTo1 = kind == "RdfSetToTable";
    setObjectName(nTo1 ? "NTo1Wizard" : "OneTo1Wizard");
    setWindowTitle(Q(host.AppName()) + (nTo1 ? " - N To 1 Import" : " - 1 To 1 Import"));
    resize(1100, 700);
    // This comes after resize, so a geometry it restores is not overwritten by the default size.
    RestoreGeometry(this);

    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    steps_ = new QListWidget(this);
    steps_->setObjectName("StepList");
    steps_->setFixedWidth(170);
    steps_->setSelectionMode(QAbstractItemView::SingleSelection);
    steps_->setFocusPolicy(Qt::NoFocus);
    steps_->setSpacing(4);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName("Pages");
    // On a small screen (or at a large scale) the page scrolls; the step
    // list and the buttons stay in sight.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("PageScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget, the page stack fills the scroll area and scrolls only when the area
    // is smaller than the page's minimum size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(pages_);
    body->addWidget(steps_);
    // Stretch 1 gives all spare width to the pages; the step list keeps its fixed 170 pixels.
    body->addWidget(scroll, 1);
    layout->addLayout(body, 1);
    auto* buttons = new QHBoxLayout;
    back_ = Button("Back", "btnBack", this);
    next_ = Button("Next", "btnNext", this);
    cancel_ = Button("Cancel", "btnCancel", this);
    next_->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(back_, &QPushButton::clicked, this, &TImportWizard::GoBack);
    connect(next_, &QPushButton::clicked, this, &TImportWizard::GoNext);
    // Cancel goes through close(), so it takes the same closeEvent path as Escape and the close
    // box.
    connect(cancel_, &QPushButton::clicked, this, &TImportWizard::close);

    TConvertTypeOptions type = TConvertTypeOptions::FromKind(S(kind));
    // Only the 1 To 1 wizard can read from an address; for N To 1 the origin is ignored.
    if (origin == "Url" && !nTo1) type.SourceStoreType = "Url";
    // Make adds the pages through this window, so CurrentPage has a page to search once it
    // returns.
    wizard_ = TConvertWizard::Make(host, type, *this);
    // The keyboard starts in the first page's file, folder or address field.
    for (const char* name : {"edtUrl", "edtDataFolder", "edtDataFile"})
        if (auto* field = CurrentPage()->findChild<QWidget*>(name)) {
            field->setFocus();
            break;
        }
}

TImportWizard::~TImportWizard() {
    // The controllers and their workers end while the pages still exist.
    // From here on no control speaks to them: hiding the window moves the
    // focus, and a field losing it ("editingFinished") would reach a view
    // that is gone.
    for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
    // The reset is explicit, so the controllers end here, before QDialog's destructor deletes the
    // page widgets.
    wizard_.reset();
}

void TImportWizard::AddPage(TWizardDlg* page) { pages_->addWidget(page); }

void TImportWizard::SetStepCaptions(const TStepCaptions& steps) {
    steps_->clear();
    for (const auto& [key, caption] : steps) {
        // Each item shows the step key on one line and its caption, indented, on the next.
        auto* item = new QListWidgetItem(key + "\n   " + caption, steps_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    // Rebuilding the list drops the selection, so the current page's step is selected again.
    if (auto* page = CurrentPage()) steps_->setCurrentRow(page->StepIndex());
}

void TImportWizard::ShowPage(TWizardDlg* page) {
    pages_->setCurrentWidget(page);
    steps_->setCurrentRow(page->StepIndex());
    // A page with its own buttons hides all three; Back is also hidden on a page without HasBack.
    bool own = page->OwnButtons();
    back_->setVisible(!own && page->HasBack());
    next_->setVisible(!own);
    cancel_->setVisible(!own);
    // The caption is read on every show, so each page may give Next its own text.
    next_->setText(page->NextCaption);
}

TWizardDlg* TImportWizard::CurrentPage() const { return static_cast<TWizardDlg*>(pages_->currentWidget()); }

void TImportWizard::CloseAll() {
    // Set before close(), so closeEvent skips both the save question and the page's OnClose.
    closingAll_ = true;
    close();
}

QStringList TImportWizard::StepKeys() const {
    QStringList keys;
    for (const auto& step : wizard_->StepCaptions()) keys << step.first;
    return keys;
}

int TImportWizard::CurrentStep() const { return pages_->currentIndex(); }

void TImportWizard::GoNext() {
    TWizardDlg* page = CurrentPage();
    // Next does nothing on pages with their own buttons, during a conversion, or without an OnNext
    // handler; this also covers Enter on the default button.
    if (!page || page->OwnButtons() || wizard_->IsConverting() || !page->OnNext) return;
    try {
        page->OnNext();
    } catch (const std::exception& e) {
        // A failing step shows its message, and the wizard stays on the same page.
        Prompter().ShowError(e.what());
    }
}

void TImportWizard::GoBack() {
    TWizardDlg* page = CurrentPage();
    if (page && page->HasBack() && page->OnBack) page->OnBack();
}

bool TImportWizard::SourceLoaded() const {
    // True once the source view has a file structure and its parser is idle.
    return wizard_->Configuration().RdfSourceController().SourceView()->IsLoaded();
}

bool TImportWizard::IsConverting() const { return wizard_->IsConverting(); }
bool TImportWizard::LastRunOk() const { return wizard_->LastRunOk(); }
TConvertSession& TImportWizard::Session() { return wizard_->Session(); }

void TImportWizard::SaveAllPages() { wizard_->Configuration().FormMapper().SaveAll(); }

bool TImportWizard::SaveSession() { return wizard_->Configuration().Agent().Save(this); }

void TImportWizard::OpenSession(const QString& fileName) { wizard_->OpenSession(fileName); }

void TImportWizard::PresetSourceFile(const QString& fileName) {
    // For the N To 1 wizard the cast fails, and the file is ignored.
    if (auto* oneToOne = dynamic_cast<T1To1Wizard*>(wizard_.get())) oneToOne->PresetSourceFile(fileName);
}

void TImportWizard::closeEvent(QCloseEvent* event) {
    if (!closingAll_) {
        // Closing on any page (Cancel, Escape, the close box) asks whether a
        // changed session is to be saved; Cancel there returns to the wizard.
        if (!wizard_->MayClose()) {
            event->ignore();
            return;
        }
        // Set before OnClose, so any further close request skips MayClose.
        closingAll_ = true;
        if (CurrentPage() && CurrentPage()->OnClose) CurrentPage()->OnClose();
    }
    event->accept();
    // This calls the base reject, not the override below, so exec ends as rejected without
    // entering closeEvent again.
    QDialog::reject();
}

// Escape calls reject; routing it to close() gives Escape the same save question as Cancel.
void TImportWizard::reject() { close(); }

// ---------------------------------------------------------------- registration

void RegisterImportWizards() {
    SetWizardRunner([](TDesktopHost& host, QWidget* parent, const TWizardRequest& request) {
        QString kind = request.Kind;
        QString origin = request.Origin;
        if (!request.SessionFile.isEmpty()) {
            // A session file overrides the requested kind and origin.
            if (auto type = TConvertTypeOptions::FromSessionFile(S(request.SessionFile))) {
                kind = Q(type->ConvertType);
                if (type->SourceStoreType == "Url") origin = "Url";
            } else {
                // When the type can't be read from the file, the extension decides,
                // case-insensitively: "data.RIN" opens the N To 1 wizard and any other name opens
                // 1 To 1.
                kind = request.SessionFile.endsWith(".rin", Qt::CaseInsensitive) ? "RdfSetToTable" : "RdfToTable";
            }
        }
        // A request with neither a kind nor a readable session opens the 1 To 1 wizard.
        if (kind.isEmpty()) kind = "RdfToTable";
        std::unique_ptr<TImportWizard> wizard;
        try {
            wizard = std::make_unique<TImportWizard>(host, kind, origin, parent);
            if (!request.SessionFile.isEmpty())
                wizard->OpenSession(request.SessionFile);
            else if (!request.SourceFile.isEmpty())
                wizard->PresetSourceFile(request.SourceFile);
        } catch (const std::exception& e) {
            Prompter().ShowError(e.what());
            return;
        }
        // The unique_ptr owns the window, so it lives until the runner returns.
        wizard->Wizard().RunNew();
    });
}

}  // namespace lw
