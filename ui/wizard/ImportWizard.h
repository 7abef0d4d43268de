// The import wizards' window: the step list on the left, the pages in a
// stack in the middle and "Back", "Next" and "Cancel" below (the convert page
// has buttons of its own). The 1 To 1 wizard (an RDF file or a web address
// into one table) and the N To 1 wizard (the RDF files of a folder into one
// table) differ in their source pages; TConvertWizard decides the pages,
// their order and what each button does, and the controllers behind the
// pages move the controls' values into the session.
#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

#include "ui/wizard/ConvertWizard.h"

class QListWidget;
class QPushButton;
class QStackedWidget;

namespace lw {

class TConvertSession;
class TDesktopHost;

class TImportWizard : public QDialog, public TWizardFrame {
    Q_OBJECT
public:
    // Creates the wizard of the kind ("RdfToTable" or "RdfSetToTable");
    // origin "Url" adds the download page first.
    TImportWizard(TDesktopHost& host, const QString& kind, const QString& origin, QWidget* parent = nullptr);
    ~TImportWizard() override;

    // Loads a saved session into every page and shows the page to start
    // from. Raises "Can not load session" (the detail goes to the log).
    void OpenSession(const QString& fileName);
    // Opens the source page with the file loaded.
    void PresetSourceFile(const QString& fileName);

    // The step keys, in page order ("Source", "Target", ...).
    QStringList StepKeys() const;
    int CurrentStep() const;
    // The current page's Next and Back.
    void GoNext();
    void GoBack();
    // The source file's parse is done (the worker finished).
    bool SourceLoaded() const;
    bool IsConverting() const;
    bool LastRunOk() const;
    TConvertSession& Session();
    TConvertWizard& Wizard() { return *wizard_; }

    // Copies every page into the session's models.
    void SaveAllPages();
    // "Save Session": asks for the file name and saves; true when saved.
    bool SaveSession();

    // TWizardFrame
    void AddPage(TWizardDlg* page) override;
    void ShowPage(TWizardDlg* page) override;
    TWizardDlg* CurrentPage() const override;
    void CloseAll() override;
    void SetStepCaptions(const TStepCaptions& steps) override;
    int Exec() override { return exec(); }
    QWidget* Window() override { return this; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    std::unique_ptr<TConvertWizard> wizard_;
    QListWidget* steps_;
    QStackedWidget* pages_;
    QPushButton* back_;
    QPushButton* next_;
    QPushButton* cancel_;
    bool closingAll_ = false;
};

// Registers the wizards with the main window.
void RegisterImportWizards();

}  // namespace lw
