// The import wizards: one window with the step list on the left, one page per
// step in the middle and "Back", "Next" and "Cancel" below. The 1 To 1 wizard
// (an RDF file or a web address into one table) and the N To 1 wizard (the
// RDF files of a folder into one table) share the target, summary and convert
// pages. Each page's controls carry fixed object names; the wizard copies
// them into the session's option models when a page is left, and the convert
// page runs the same session executor as the command line, on a worker
// thread.
#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "ui/wizard/FieldMapRules.h"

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
class QStackedWidget;
class QTableView;
class QTableWidget;

namespace lw {

class TConvertSession;
class TConvertSessionExecutor;
class TDesktopHost;
class TRdfFileStruct;
class TRdfPreviewModel;
class TTaskRunner;
class TWizardOutputer;
struct TWizardRequest;

class TImportWizard : public QDialog {
    Q_OBJECT
public:
    // Creates the session of the request's kind ("RdfToTable" or
    // "RdfSetToTable"); origin "Url" adds the download page first.
    TImportWizard(TDesktopHost& host, const QString& kind, const QString& origin, QWidget* parent = nullptr);
    ~TImportWizard() override;

    // Loads a saved session into every page and opens the summary page.
    // Raises "Can not load session" (the detail goes to the log).
    void OpenSession(const QString& fileName);
    // Opens the source page with the file loaded.
    void PresetSourceFile(const QString& fileName);

    // The step keys, in page order ("Source", "Target", ...).
    QStringList StepKeys() const;
    int CurrentStep() const;
    void GoNext();
    void GoBack();
    // The source file's parse is done (the worker finished).
    bool SourceLoaded() const;
    bool IsConverting() const;
    TConvertSession& Session() { return *session_; }

    // Copies every page into the session's models.
    void SaveAllPages();
    // "Save Session": asks for the file name and saves; true when saved.
    bool SaveSession();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    enum class TPage { Url, Folder, Source, Target, Summary, Convert };
    void BuildUrlPage();
    void BuildFolderPage();
    void BuildSourcePage();
    void BuildTargetPage();
    void BuildSummaryPage();
    void BuildConvertPage();
    void AddPage(TPage kind, const QString& key, const QString& caption, QWidget* page);
    void ShowPage(int index);
    TPage PageKind(int index) const { return pageKinds_[index]; }
    int IndexOf(TPage kind) const;
    bool ValidatePage(TPage kind);
    void Warn(const QString& text, QWidget* focus = nullptr);

    // Source page.
    void LoadSourceFile(const QString& fileName);
    void SourceFileParsed();
    void ApplyDataMode();
    void ApplyClassType();
    QString DataMode() const;
    std::vector<std::string> SourceColumns() const;
    void SourceToOptions();
    // Folder page.
    void ScanFolder();
    void FolderToOptions();
    // Download page.
    void StartDownload();
    bool CheckDownloadInput();
    // Target page.
    void ReloadTables();
    void SelectTable(const QString& name);
    void TableChanged();
    void LoadTypeChanged();
    void RefreshFieldRows();
    void AutoMap();
    void CreateNewTable();
    std::vector<TFieldMapRow> FieldRows() const;
    void SetFieldRow(int row, const TFieldMapRow& values);
    QString FormatFor(const QString& field, int row) const;
    void TargetToOptions();
    // Summary and convert pages.
    void SummaryToOptions();
    void FillSummary();
    void StartConvert();
    void ConvertFinished(bool ok, const QString& error);
    void StopConvert();
    void ShowDestination();
    void SetRunning(bool running);
    bool MayClose();
    // Loading a saved session into the pages.
    void LoadPagesFromSession();

    TDesktopHost& host_;
    QString kind_;
    QString origin_;
    std::unique_ptr<TConvertSession> session_;
    std::vector<TPage> pageKinds_;
    QStringList keys_;
    QListWidget* steps_;
    QStackedWidget* pages_;
    QPushButton* back_;
    QPushButton* next_;
    QPushButton* cancel_;
    TTaskRunner* parser_;
    TTaskRunner* worker_;
    bool closing_ = false;

    // Download page.
    QLineEdit* url_ = nullptr;
    QLineEdit* saveTo_ = nullptr;
    QPushButton* saveFile_ = nullptr;
    QPushButton* stopSave_ = nullptr;
    QProgressBar* downloadBar_ = nullptr;
    QLabel* downloadPercent_ = nullptr;
    QLabel* downloadMessage_ = nullptr;
    QLabel* downloadNotify_ = nullptr;
    bool downloaded_ = false;
    std::shared_ptr<void> downloader_;
    // Folder page.
    QLineEdit* folder_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QCheckBox* recursive_ = nullptr;
    QListWidget* folderFiles_ = nullptr;
    QCheckBox* moveFiles_ = nullptr;
    QLineEdit* moveTo_ = nullptr;
    // Source page.
    QLineEdit* dataFile_ = nullptr;
    QGroupBox* dataMode_ = nullptr;
    QRadioButton* spo_ = nullptr;
    QRadioButton* relational_ = nullptr;
    QLabel* classLabel_ = nullptr;
    QComboBox* classType_ = nullptr;
    QPlainTextEdit* excerpt_ = nullptr;
    QTableView* preview_ = nullptr;
    TRdfPreviewModel* previewModel_ = nullptr;
    std::shared_ptr<TRdfFileStruct> fileStruct_;
    QString parsedFile_;
    QString pendingClass_;
    QString pendingMode_;
    // Target page.
    QComboBox* table_ = nullptr;
    QPushButton* newTable_ = nullptr;
    QPushButton* refreshTables_ = nullptr;
    QComboBox* loadType_ = nullptr;
    QLabel* updateKeyLabel_ = nullptr;
    QComboBox* updateKey_ = nullptr;
    QTableWidget* fields_ = nullptr;
    QStringList tableFields_;
    QStringList formatChoices_;
    bool filling_ = false;
    // Summary page.
    QPlainTextEdit* summary_ = nullptr;
    QComboBox* convertRows_ = nullptr;
    QSpinBox* rowCount_ = nullptr;
    QLabel* skipLabel_ = nullptr;
    QSpinBox* skipRows_ = nullptr;
    QSpinBox* errorsToAllow_ = nullptr;
    QLineEdit* logFile_ = nullptr;
    // Convert page.
    QLabel* notify_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* errors_ = nullptr;
    QPlainTextEdit* output_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* saveSession_ = nullptr;
    QPushButton* view_ = nullptr;
    QPushButton* convertBack_ = nullptr;
    std::unique_ptr<TConvertSessionExecutor> executor_;
    std::unique_ptr<TWizardOutputer> outputer_;
    bool lastRunOk_ = false;

public:
    bool LastRunOk() const { return lastRunOk_; }
};

// Registers the wizards with the main window.
void RegisterImportWizards();

}  // namespace lw
