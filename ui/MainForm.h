// The main window: menu and toolbar with the logon-state rules, the object
// browser on the left, the tab strip of SQL windows on the right, the title
// that tells the logon state, the start dialog after logon, and drag and drop
// of files.
#pragma once

#include <QList>
#include <QMainWindow>
#include <memory>

class QAction;
class QMdiArea;
class QSplitter;
class QTabBar;
class QToolButton;

namespace lw {

class TDBConvertFormManager;
class TDBFacade;
class TDesktopHost;
class TDialogFactory;
class TMDIPager;
class TSelectConvertTypeDlg;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The object browser reads the database's objects again (after DDL in an
    // SQL window, an import, ...); nothing while logged off.
    Q_INVOKABLE void RefreshBrowser();
    explicit TMainForm(TDesktopHost& host, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Runs the first time the window is shown when set (the program sets it;
    // tests drive the steps themselves): logon when not connected, then the
    // start dialog once.
    void SetStartUpOnShow(bool on) { startUpOnShow_ = on; }
    void StartUp();

    // The commands, as the menu runs them.
    bool Logon();
    bool Logoff();
    // What a successful logon changes: the commands, the object browser, the title.
    void LoggedOn();
    void NewQuery();
    void OpenSqlFile();
    void Import1To1();
    void ImportNTo1();
    void Open1To1Session(const QString& file = {});
    void OpenNTo1Session(const QString& file = {});
    void ShowDatabaseInformation();
    void ShowOptions();
    void CreateBatchFile();
    void ViewTableData(const QString& schema, const QString& table);
    // Opens the files as a drop does: ".sql" in a SQL window, sessions and
    // RDF files in the wizard.
    void OpenDroppedFiles(const QStringList& files);

    bool IsLoggedOn() const;
    TDBConvertFormManager& FormManager() { return *forms_; }
    TMDIPager& Pager() { return *pager_; }
    TDialogFactory& Dialogs() { return *dialogs_; }
    QTabBar& TabStrip() { return *tabs_; }
    QMdiArea& Frame() { return *frame_; }

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QAction* NewAction(const char* name, const QString& caption, const QString& icon = {},
                       const QKeySequence& shortcut = {});
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildCentre();
    void SetLogonState(bool loggedOn);
    void UpdateWindowCommands();
    void TileChildren(bool horizontally);
    bool EnsureLoggedOn();

    TDesktopHost& host_;
    std::unique_ptr<TDBFacade> facade_;
    std::unique_ptr<TDialogFactory> dialogs_;
    std::unique_ptr<TDBConvertFormManager> forms_;
    TMDIPager* pager_ = nullptr;
    TSelectConvertTypeDlg* selectConvertType_ = nullptr;
    QWidget* objectView_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QMdiArea* frame_ = nullptr;
    bool startUpOnShow_ = false;
    bool startedUp_ = false;

    QList<QAction*> logonStateActions_;
    QList<QAction*> windowActions_;
    QAction* logon_ = nullptr;
    QAction* logoff_ = nullptr;
};

}  // namespace lw
