// The import wizards' logic: which pages a session kind has and in what
// order, their step keys and captions, the Back / Next / Close callbacks of
// every page, and the run. The pages live in a frame window (one window with
// a page stack and the step list); the wizard owns the session, its UI
// packages and the view configuration that ties the controllers to the
// session's option models.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "engine/ConvertTypeOptions.h"
#include "ui/wizard/WizardPages.h"

class QWidget;

namespace lw {

class TConvertSession;
class TConvertSessionViewConfiguration;
class TConvertUIPackage;
class TDesktopHost;
class TOpenUrlUIPackage;
class TOpenUrlView;

// The window the pages live in.
class TWizardFrame {
public:
    virtual ~TWizardFrame() = default;
    // Takes the page (the frame owns it from now on).
    virtual void AddPage(TWizardDlg* page) = 0;
    // Shows the page, brings it to the front and hides the current one.
    virtual void ShowPage(TWizardDlg* page) = 0;
    virtual TWizardDlg* CurrentPage() const = 0;
    // Closes every page; the wizard ends.
    virtual void CloseAll() = 0;
    virtual void SetStepCaptions(const TStepCaptions& steps) = 0;
    // Shows the frame modally; returns when every page is closed.
    virtual int Exec() = 0;
    virtual QWidget* Window() = 0;
};

class TConvertWizard {
public:
    TConvertWizard(TDesktopHost& host, const TConvertTypeOptions& type, TWizardFrame& frame);
    virtual ~TConvertWizard();
    // The kind's wizard, built (pages, packages, session, controllers, steps).
    static std::unique_ptr<TConvertWizard> Make(TDesktopHost& host, const TConvertTypeOptions& type,
                                                TWizardFrame& frame);

    // Shows the first page modally; returns when all pages are closed.
    void RunNew();
    // Loads a saved session into every page and shows the page to start
    // from (the caller runs the frame). Raises "Can not load session".
    void OpenSession(const QString& fileName);

    // The Next of the summary page: save every page into the session and
    // convert on a worker thread.
    void Run();
    bool IsConverting() const;
    bool LastRunOk() const { return lastRunOk_; }
    // The convert page's "Close": asks whether the session may close.
    bool MayClose();

    const TStepCaptions& StepCaptions() const { return stepCaptions_; }
    const std::vector<TWizardDlg*>& Pages() const { return pages_; }
    TWizardDlg* TargetPage() const { return target_; }
    TWizardDlg* SummaryPage() const { return summary_; }
    TWizardDlg* ConvertPage() const { return convert_; }
    TConvertSession& Session() const { return *session_; }
    TConvertSessionViewConfiguration& Configuration() const { return *config_; }
    TConvertUIPackage& Package() const { return *package_; }
    const TConvertTypeOptions& TypeOptions() const { return type_; }

protected:
    virtual void CreateSourcePages() = 0;
    virtual void CreateExtraPages() {}
    virtual void FillStepCaptions() = 0;
    virtual void BindPackages();
    virtual void PrepareSession() {}
    virtual void AfterPackageCreated() {}
    virtual void TargetNext();
    virtual void ShowLoadedSession();

    void Build();
    void AddPage(TWizardDlg* page);
    void ShowPage(TWizardDlg* page) { frame_.ShowPage(page); }
    void FillSummary();
    void EnterRunning();
    void LeaveRunning();

    TDesktopHost& host_;
    TConvertTypeOptions type_;
    TWizardFrame& frame_;
    std::unique_ptr<TConvertSession> session_;
    std::unique_ptr<TConvertUIPackage> package_;
    std::unique_ptr<TConvertSessionViewConfiguration> config_;
    TStepCaptions stepCaptions_;
    TWizardDlg* target_ = nullptr;
    TWizardDlg* summary_ = nullptr;
    TWizardDlg* convert_ = nullptr;
    std::vector<TWizardDlg*> pages_;
    bool lastRunOk_ = false;
    bool closing_ = false;
};

class T1To1Wizard : public TConvertWizard {
public:
    using TConvertWizard::TConvertWizard;
    ~T1To1Wizard() override;
    // Opens the source page with the file loaded (a file dropped on the main window).
    void PresetSourceFile(const QString& fileName);
    TWizardDlg* UrlPage() const { return urlPage_; }
    TWizardDlg* SourcePage() const { return sourcePage_; }

protected:
    void CreateSourcePages() override;
    void FillStepCaptions() override;
    void BindPackages() override;
    void ShowLoadedSession() override;

private:
    void UrlNext();
    void SourceNext();
    TWizardDlg* urlPage_ = nullptr;
    TWizardDlg* sourcePage_ = nullptr;
    std::unique_ptr<TOpenUrlUIPackage> urlPackage_;
    std::unique_ptr<TOpenUrlView> urlView_;
};

class TNTo1Wizard : public TConvertWizard {
public:
    using TConvertWizard::TConvertWizard;
    TWizardDlg* SourceSetPage() const { return setPage_; }
    TWizardDlg* FirstFilePage() const { return firstPage_; }

protected:
    void CreateSourcePages() override;
    void FillStepCaptions() override;
    void BindPackages() override;
    void PrepareSession() override;

private:
    void SourceSetNext();
    void FirstFileNext();
    TWizardDlg* setPage_ = nullptr;
    bool needFirstFilePage_ = true;
    TWizardDlg* firstPage_ = nullptr;
};

}  // namespace lw
