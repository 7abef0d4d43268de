/*
 * Builds and drives the main window. The constructor creates the centre first (object browser, tab
 * strip, MDI frame and its pager), then the actions, then the menus and toolbar, which look those
 * actions up by object name, so this order must hold. Actions registered in logonStateActions_
 * follow the logon state through SetLogonState, which the constructor, Logon and Logoff call.
 * Window commands follow whether the frame has any child. The database facade is optional: when
 * its construction throws, the logon-dependent commands stay off and Logon and Logoff return
 * false. Imports, sessions and dropped files all go through RunWizard and then refresh the
 * browser.
 */
#include "ui/MainForm.h"

#include "ui/wizard/SessionDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QDesktopServices>

#include "base/Error.h"
#include "base/Prompter.h"
#include "base/SettingsStore.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "sessions/AppSettings.h"
#include "sessions/DesktopHost.h"
#include "sessions/LogonBatchOptions.h"
#include "ui/ChildViews.h"
#include "ui/DBFacade.h"
#include "ui/DBInfoDlg.h"
#include "ui/DialogFactory.h"
#include "ui/FormManager.h"
#include "ui/Geometry.h"
#include "ui/HelpLinks.h"
#include "ui/Icons.h"
#include "ui/LoadOptionDlg.h"
#include "ui/Manual.h"
#include "ui/SelectConvertTypeDlg.h"
#include "ui/WizardHook.h"

namespace lw {

namespace {
// Set at start and after every successful logon; only Logoff sets the logged-off title.
const char* kTitle = "Loamwick";
const char* kTitleLoggedOff = "Loamwick -- Not Logged On";

// Tests a file suffix, case-insensitively, against the extensions that OpenDroppedFiles sends to
// the RDF import wizard; "TTL" and "ttl" both match.
bool IsRdfFile(const QString& suffix) {
    static const QStringList rdf = {"ttl", "n3", "nt", "ntriples", "nq", "nquads", "trig", "rdf", "owl", "xml", "jsonld", "json"};
    return rdf.contains(suffix.toLower());
}
}  // namespace

TMainForm::TMainForm(TDesktopHost& host, QWidget* parent) : QMainWindow(parent), host_(host) {
    setObjectName("MainForm");
    setWindowTitle(kTitle);
    setWindowIcon(AppIcon());
    setAcceptDrops(true);
    resize(1100, 720);

    // BuildCentre must come first: the popup below needs objectView_, and the pager it creates is
    // handed to the form manager.
    BuildCentre();
    BuildActions();
    // The object tree's popup menu ends with the two import commands; the
    // browser's own items stand above them.
    QMenu* popup = static_cast<TObjectBrowser*>(objectView_)->PopupMenu();
    // findChild finds these only because NewAction parents every action to this window and sets
    // its object name.
    popup->addAction(findChild<QAction*>("actImport1To1"));
    popup->addAction(findChild<QAction*>("actImportNTo1"));
    BuildMenus();
    BuildToolBar();
    statusBar()->setObjectName("StatusBar");

    // The dialog factory gets these callbacks so the start dialog can launch the same commands the
    // menu runs; the file variants skip the file chooser.
    TStartTaskCommands commands;
    commands.Import1To1 = [this] { Import1To1(); };
    commands.ImportNTo1 = [this] { ImportNTo1(); };
    commands.Open1To1 = [this] { Open1To1Session(); };
    commands.OpenNTo1 = [this] { OpenNTo1Session(); };
    commands.Open1To1File = [this](const QString& f) { Open1To1Session(f); };
    commands.OpenNTo1File = [this](const QString& f) { OpenNTo1Session(f); };
    dialogs_ = std::make_unique<TDialogFactory>(host_, *this, commands);
    // Created once as a child of the window, so Import1To1 reuses the same dialog each time.
    selectConvertType_ = new TSelectConvertTypeDlg(this);
    // If TDBFacade throws, facade_ stays null, IsLoggedOn is false and SetLogonState below
    // disables every logon-state command.
    try {
        facade_ = std::make_unique<TDBFacade>(host_.DestFactory());
    } catch (const std::exception&) {
        // A host without a database (tests of the frame alone): logon stays off.
    }
    // Runs after BuildToolBar, so the toolbar's drop-down faces, which BuildToolBar adds to
    // logonStateActions_, get their first state too.
    SetLogonState(IsLoggedOn());
    setWindowTitle(kTitle);
    // Runs after resize, so whatever geometry it sets replaces the default size.
    RestoreGeometry(this);
}

TMainForm::~TMainForm() {
    // The pager goes before the frame and the tab strip, so closing children
    // no longer reach a tab strip that is gone.
    delete pager_;
    pager_ = nullptr;
    // Closing the frame while the window is destroyed activates windows; the
    // command rules must not hear of it any more.
    disconnect(frame_, nullptr, this, nullptr);
    disconnect(tabs_, nullptr, this, nullptr);
}

// Every action is parented to this window, which keeps it alive and lets findChild find it by
// object name; an empty icon name or shortcut leaves that property unset.
QAction* TMainForm::NewAction(const char* name, const QString& caption, const QString& icon, const QKeySequence& shortcut) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    if (!icon.isEmpty()) action->setIcon(ThemeIcon(icon));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    return action;
}

void TMainForm::BuildCentre() {
    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setObjectName("splMain");
    auto* browser = new TObjectBrowser(host_, nullptr);
    objectView_ = browser;
    connect(browser, &TObjectBrowser::openTableRequested, this, &TMainForm::ViewTableData);
    splitter_->addWidget(objectView_);

    auto* right = new QWidget;
    auto* layout = new QVBoxLayout(right);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabs_ = new QTabBar;
    tabs_->setObjectName("tabWindows");
    tabs_->setDocumentMode(true);
    tabs_->setExpanding(false);
    tabs_->setElideMode(Qt::ElideRight);
    tabs_->setUsesScrollButtons(true);
    layout->addWidget(tabs_);
    frame_ = new QMdiArea;
    frame_->setObjectName("mdiFrame");
    frame_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    frame_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(frame_, 1);
    splitter_->addWidget(right);
    // Only the right side grows when the window is resized; the start sizes 260 and 840 add up to
    // the default width of 1100 set in the constructor.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({260, 840});
    setCentralWidget(splitter_);

    // The pager links the frame's children with the tab strip; it is held as a raw pointer because
    // the destructor must delete it before the frame and tab strip go.
    pager_ = new TMDIPager(*frame_, *tabs_, *this);
    forms_ = std::make_unique<TDBConvertFormManager>(host_, *pager_, *this);
    // Both signals refresh the window commands, so they stay enabled exactly while the frame has
    // at least one child.
    connect(frame_, &QMdiArea::subWindowActivated, this, [this] { UpdateWindowCommands(); });
    connect(tabs_, &QTabBar::currentChanged, this, [this] { UpdateWindowCommands(); });
}

void TMainForm::BuildActions() {
    // Registers the action for SetLogonState and returns it unchanged, so it can wrap NewAction
    // inside the connect call.
    auto logonState = [this](QAction* a) {
        logonStateActions_.append(a);
        return a;
    };
    connect(logonState(NewAction("actImport1To1", "&Import 1 File to 1 Table", "document-import", QKeySequence("Ctrl+I"))),
            &QAction::triggered, this, &TMainForm::Import1To1);
    connect(logonState(NewAction("actImportNTo1", "Import &N Files to 1 Table", "document-import",
                                 QKeySequence("Ctrl+Shift+I"))),
            &QAction::triggered, this, &TMainForm::ImportNTo1);
    connect(logonState(NewAction("actSqlQuery", "&Sql Query", "document-new", QKeySequence::New)), &QAction::triggered,
            this, &TMainForm::NewQuery);
    connect(logonState(NewAction("actOpenSqlFile", "&Open Sql File", "document-open", QKeySequence::Open)),
            &QAction::triggered, this, &TMainForm::OpenSqlFile);
    connect(logonState(NewAction("actOpen1To1Session", "Open &1 To 1 Session", "document-open", QKeySequence("Ctrl+Shift+O"))),
            &QAction::triggered, this, [this] { Open1To1Session(); });
    connect(logonState(NewAction("actOpenNTo1Session", "Open N &To 1 Session", "document-open", QKeySequence("Ctrl+Alt+O"))), &QAction::triggered, this,
            [this] { OpenNTo1Session(); });
    connect(NewAction("actExit", "E&xit", "application-exit", QKeySequence("Ctrl+Q")), &QAction::triggered, this, &QWidget::close);

    // Logon and Logoff stay out of logonStateActions_ because SetLogonState gives them opposite
    // states.
    logon_ = NewAction("actLogon", "&Logon", "network-connect", QKeySequence("Ctrl+L"));
    connect(logon_, &QAction::triggered, this, &TMainForm::Logon);
    logoff_ = NewAction("actLogoff", "Log&off", "network-disconnect", QKeySequence("Ctrl+Shift+L"));
    connect(logoff_, &QAction::triggered, this, &TMainForm::Logoff);
    connect(NewAction("actDBInfo", "Database &Information"), &QAction::triggered, this, &TMainForm::ShowDatabaseInformation);

    connect(logonState(NewAction("actCreateBatchFile", "Create &Batch File")), &QAction::triggered, this,
            &TMainForm::CreateBatchFile);
    connect(NewAction("actScheduledTasks", "&Scheduled Tasks"), &QAction::triggered, this,
            [this] { forms_->ShowTaskList(); });
    connect(NewAction("actSettings", "&Settings"), &QAction::triggered, this, &TMainForm::ShowOptions);

    // Window commands are collected for UpdateWindowCommands and the Window menu; only Close
    // passes a key, and Ctrl+W then gets Ctrl+F4 as a second shortcut.
    auto windowCommand = [this](const char* name, const QString& caption, const QKeySequence& key = {}) {
        QAction* a = NewAction(name, caption, {}, key);
        if (key == QKeySequence("Ctrl+W")) a->setShortcuts({key, QKeySequence("Ctrl+F4")});
        windowActions_.append(a);
        return a;
    };
    connect(windowCommand("actArrange", "&Arrange"), &QAction::triggered, this, [this] { frame_->tileSubWindows(); });
    connect(windowCommand("actCascade", "&Cascade"), &QAction::triggered, this, [this] { frame_->cascadeSubWindows(); });
    connect(windowCommand("actClose", "C&lose", QKeySequence("Ctrl+W")), &QAction::triggered, this,
            [this] { frame_->closeActiveSubWindow(); });
    // Minimizes every child of the frame; Arrange and Cascade use the frame's own layouts.
    connect(windowCommand("actMinimizeAll", "&Minimize All"), &QAction::triggered, this, [this] {
        for (QMdiSubWindow* child : frame_->subWindowList()) child->showMinimized();
    });
    // TileChildren(true) stacks the children top to bottom at full width; false puts them side by
    // side at full height.
    connect(windowCommand("actTileHorizontally", "Tile &Horizontally"), &QAction::triggered, this,
            [this] { TileChildren(true); });
    connect(windowCommand("actTileVertically", "&Tile Vertically"), &QAction::triggered, this,
            [this] { TileChildren(false); });

    connect(NewAction("actContent", "&Content", "help-contents", QKeySequence::HelpContents), &QAction::triggered, this, [] {
        // OpenManual returning false means no manual was opened, so the user gets a message
        // instead of nothing.
        if (!OpenManual()) Prompter().ShowMessage("The manual could not be found beside the program.");
    });
    connect(NewAction("actShowLog", "Show &Log"), &QAction::triggered, this, [this] { forms_->ShowLog(); });
    connect(NewAction("actOpenExceptionFile", "Open &Exception File"), &QAction::triggered, this, [this] {
        // The host names the log file; when the default handler cannot open it, the message shows
        // the path.
        QString file = QString::fromStdString(host_.ExceptionLogFile());
        if (!OpenWithDefaultHandler(file))
            Prompter().ShowMessage("No exception has been logged yet (" + file.toStdString() + ").");
    });
    connect(NewAction("actHomepage", "Home&page"), &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(HelpLink(kHomepageValue))); });
    connect(NewAction("actSupportEmail", "Support E&mail"), &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl("mailto:" + HelpLink(kSupportEmailValue))); });
    connect(NewAction("actCheckUpdate", "Check &Update"), &QAction::triggered, this, [this] { dialogs_->CheckUpdate(); });
    connect(NewAction("actAbout", "&About Loamwick", "help-about"), &QAction::triggered, this,
            [this] { dialogs_->ShowAbout(); });
    connect(logonState(NewAction("actSelectTask", "Select Task", "go-home")), &QAction::triggered, this,
            [this] { dialogs_->ShowStartDialog(); });
}

void TMainForm::BuildMenus() {
    // Looks actions up by the object names set in BuildActions, so a renamed action must be
    // renamed here too.
    auto find = [this](const char* name) { return findChild<QAction*>(name); };
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    for (const char* n : {"actImport1To1", "actImportNTo1", "actSqlQuery", "actOpenSqlFile", "actOpen1To1Session",
                          "actOpenNTo1Session"})
        file->addAction(find(n));
    file->addSeparator();
    file->addAction(find("actExit"));
    QMenu* database = menuBar()->addMenu("&Database");
    database->setObjectName("mnuDatabase");
    for (const char* n : {"actLogon", "actLogoff", "actDBInfo"}) database->addAction(find(n));
    QMenu* tools = menuBar()->addMenu("&Tools");
    tools->setObjectName("mnuTools");
    for (const char* n : {"actCreateBatchFile", "actScheduledTasks"}) tools->addAction(find(n));
    QMenu* options = menuBar()->addMenu("&Options");
    options->setObjectName("mnuOptions");
    options->addAction(find("actSettings"));
    QMenu* window = menuBar()->addMenu("&Window");
    window->setObjectName("mnuWindow");
    // The Window menu lists windowActions_ in the order BuildActions created them.
    for (QAction* a : windowActions_) window->addAction(a);
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("mnuHelp");
    help->addAction(find("actContent"));
    help->addSeparator();
    help->addAction(find("actShowLog"));
    help->addAction(find("actOpenExceptionFile"));
    QAction* linksSeparator = help->addSeparator();
    help->addAction(find("actHomepage"));
    help->addAction(find("actSupportEmail"));
    QAction* updateSeparator = help->addSeparator();
    help->addAction(find("actCheckUpdate"));
    help->addAction(find("actAbout"));
    // The maker's addresses come from the settings; an empty one hides its item.
    connect(help, &QMenu::aboutToShow, this, [=] {
        bool home = !HelpLink(kHomepageValue).isEmpty(), mail = !HelpLink(kSupportEmailValue).isEmpty();
        find("actHomepage")->setVisible(home);
        find("actSupportEmail")->setVisible(mail);
        linksSeparator->setVisible(home || mail);
        find("actCheckUpdate")->setVisible(!HelpLink(kUpdateUrlValue).isEmpty());
        updateSeparator->setVisible(true);
    });
    // The first visibility, for the time before the Help menu is ever opened.
    find("actHomepage")->setVisible(!HelpLink(kHomepageValue).isEmpty());
    find("actSupportEmail")->setVisible(!HelpLink(kSupportEmailValue).isEmpty());
    find("actCheckUpdate")->setVisible(!HelpLink(kUpdateUrlValue).isEmpty());
}

void TMainForm::BuildToolBar() {
    QToolBar* bar = addToolBar("Main");
    bar->setObjectName("tbMain");
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(24, 24));
    bar->addAction(logon_);
    bar->addAction(logoff_);
    bar->addSeparator();
    // Each drop-down is a toolbar button whose face action has no slot; its menu holds existing
    // actions, so they keep their own enabled state and shortcuts.
    auto dropDown = [this, bar](const char* name, const QString& caption, const QString& icon,
                                std::initializer_list<const char*> items) {
        auto* menu = new QMenu(this);
        for (const char* n : items) menu->addAction(findChild<QAction*>(n));
        // The face does nothing; the arrow opens the menu.
        auto* face = NewAction(name, caption, icon);
        face->setMenu(menu);
        // The face joins logonStateActions_, so the whole button is disabled while logged off.
        logonStateActions_.append(face);
        bar->addAction(face);
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(face))) {
            // Replaces "act" with "btn" for the button's object name, so "actImportMenu" becomes
            // "btnImportMenu".
            button->setObjectName(QString(name).replace("act", "btn"));
            // MenuButtonPopup splits the button: the arrow opens the menu and the face triggers
            // the face action.
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    };
    dropDown("actImportMenu", "Import", "document-import", {"actImport1To1", "actImportNTo1"});
    bar->addAction(findChild<QAction*>("actSqlQuery"));
    dropDown("actSessionMenu", "Session", "document-open", {"actOpen1To1Session", "actOpenNTo1Session"});
    bar->addAction(findChild<QAction*>("actSelectTask"));
}

// The one place that switches the logon-dependent commands; Logon and Logoff always get opposite
// states.
void TMainForm::SetLogonState(bool loggedOn) {
    for (QAction* a : logonStateActions_) a->setEnabled(loggedOn);
    logon_->setEnabled(!loggedOn);
    logoff_->setEnabled(loggedOn);
    UpdateWindowCommands();
    QString desc;
    // The connection text is read only with a facade; if reading it throws, the status bar shows
    // "Connected: " with nothing after it.
    if (loggedOn && facade_) {
        try {
            desc = QString::fromStdString(host_.DestFactory().GetDBLogon()->ConnectionDesc());
        } catch (const std::exception&) {
        }
    }
    statusBar()->showMessage(loggedOn ? "Connected: " + desc : "Not logged on");
}

void TMainForm::UpdateWindowCommands() {
    // All window commands share one state: enabled while the frame has at least one child.
    bool any = !frame_->subWindowList().isEmpty();
    for (QAction* a : windowActions_) a->setEnabled(any);
}

void TMainForm::TileChildren(bool horizontally) {
    const auto children = frame_->subWindowList();
    if (children.isEmpty()) return;
    // Tiles within the frame's viewport, not the whole frame widget.
    QRect area = frame_->viewport()->rect();
    int n = children.size();
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* child = children[i];
        // showNormal first, so a minimized or maximized child takes the geometry set below.
        child->showNormal();
        if (horizontally) {
            // Integer division: with a viewport 700 high and 3 children, h is 233 and the children
            // start at 0, 233 and 466, leaving the last pixel row uncovered.
            int h = area.height() / n;
            child->setGeometry(0, i * h, area.width(), h);
        } else {
            int w = area.width() / n;
            child->setGeometry(i * w, 0, w, area.height());
        }
    }
}

// False without a facade, so the frame alone never counts as logged on.
bool TMainForm::IsLoggedOn() const { return facade_ && facade_->IsLoggedOn(); }

// False when there is no facade or the facade's logon fails; only a successful logon runs
// LoggedOn.
bool TMainForm::Logon() {
    if (!facade_) return false;
    if (!facade_->Logon()) return false;
    LoggedOn();
    return true;
}

void TMainForm::LoggedOn() {
    SetLogonState(true);
    static_cast<TObjectBrowser*>(objectView_)->Fill();
    setWindowTitle(kTitle);
}

bool TMainForm::Logoff() {
    if (!facade_) return false;
    // The SQL windows go first: they use the connection.
    forms_->CloseAll();
    if (!facade_->Logoff()) return false;
    SetLogonState(false);
    static_cast<TObjectBrowser*>(objectView_)->Clear();
    setWindowTitle(kTitleLoggedOff);
    return true;
}

void TMainForm::StartUp() {
    // Set here too, so a direct call also stops showEvent from queuing a second start-up.
    startedUp_ = true;
    // If the logon is cancelled or fails, the start dialog is skipped.
    if (!IsLoggedOn()) Logon();
    if (IsLoggedOn()) dialogs_->ShowStartDialogOnce();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (startUpOnShow_ && !startedUp_) {
        // Set before the timer fires, so another show event in between cannot queue a second
        // StartUp.
        startedUp_ = true;
        // A zero timer runs StartUp from the event loop after this show event has returned.
        QTimer::singleShot(0, this, &TMainForm::StartUp);
    }
}

void TMainForm::NewQuery() { forms_->NewQueryWindow(); }

void TMainForm::OpenSqlFile() {
    QFileDialog dlg(this, "Open Sql File");
    dlg.setObjectName("dlgOpenSqlFile");
    dlg.setNameFilter("Sql File (*.sql)");
    dlg.setDefaultSuffix("sql");
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDirectory(LastFolder("SqlFile"));
    // A cancelled dialog or an empty selection opens nothing and leaves the remembered folder
    // unchanged.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    SetLastFolder("SqlFile", dlg.selectedFiles().first());
    forms_->OpenSqlFileWindow(dlg.selectedFiles().first());
}

void TMainForm::RefreshBrowser() {
    // Does nothing while logged off, so callers after an import need not check.
    if (IsLoggedOn()) static_cast<TObjectBrowser*>(objectView_)->RefreshObjects();
}

void TMainForm::Import1To1() {
    QString origin;
    // The dialog fills origin; the wizard runs only when the dialog is accepted, but the main
    // window is brought forward either way.
    if (selectConvertType_->Execute(origin)) {
        RunWizard(host_, this, {"RdfToTable", origin, {}, {}});
        RefreshBrowser();
    }
    raise();
    activateWindow();
}

void TMainForm::ImportNTo1() {
    // No type is chosen for the N-to-1 import; the wizard gets only its name, with the other
    // fields empty.
    RunWizard(host_, this, {"RdfSetToTable", {}, {}, {}});
    RefreshBrowser();
    raise();
    activateWindow();
}

namespace {
// Returns the chosen file, or an empty string on cancel; both session kinds share the "Session"
// remembered folder.
QString ChooseSession(QWidget* parent, const QString& filter, const QString& ext) {
    QFileDialog dlg(parent, "Open Session");
    dlg.setNameFilter(filter);
    dlg.setDefaultSuffix(ext);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDirectory(LastFolder("Session"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    SetLastFolder("Session", dlg.selectedFiles().first());
    return dlg.selectedFiles().first();
}
}  // namespace

void TMainForm::Open1To1Session(const QString& chosen) {
    // An empty argument means the menu command, so the user chooses the file; a file passed by the
    // start dialog or a drop is used as given.
    QString file = chosen.isEmpty() ? ChooseSession(this, "1 To 1 RDF Import Session (*.rif)", "rif") : chosen;
    if (file.isEmpty()) return;
    // The absolute path goes into the 1-to-1 recent list before the wizard runs, whatever the
    // wizard's outcome.
    TMruList(kLoamwickKey + "\\1To1SessionList").Add(QFileInfo(file).absoluteFilePath().toStdString());
    // The session file goes in the third place, where Import1To1 passes its origin in the second.
    RunWizard(host_, this, {"RdfToTable", {}, file, {}});
    RefreshBrowser();
}

void TMainForm::OpenNTo1Session(const QString& chosen) {
    QString file = chosen.isEmpty() ? ChooseSession(this, "N To 1 RDF Import Session (*.rin)", "rin") : chosen;
    if (file.isEmpty()) return;
    // Same steps as Open1To1Session, with the N-to-1 recent list and wizard.
    TMruList(kLoamwickKey + "\\NTo1SessionList").Add(QFileInfo(file).absoluteFilePath().toStdString());
    RunWizard(host_, this, {"RdfSetToTable", {}, file, {}});
    RefreshBrowser();
}

void TMainForm::ShowDatabaseInformation() {
    // Both the source and destination descriptions come from the host as text.
    TDBInfoDlg dlg(QString::fromStdString(host_.SourceDBInfo()), QString::fromStdString(host_.DestDBInfo()), this);
    dlg.exec();
}

void TMainForm::ShowOptions() {
    // DB2 is the fallback type when the destination factory throws, so the options dialog still
    // opens without a connection.
    std::string type = "DB2";
    try {
        type = host_.DestFactory().GetDBType();
    } catch (const std::exception&) {
    }
    TLoadOptionDlg dlg(type, this);
    dlg.exec();
}

void TMainForm::CreateBatchFile() { RunBatchFileDialog(host_, this, QString()); }

void TMainForm::ViewTableData(const QString& schema, const QString& table) {
    // An empty table name, as when no table or view is selected, only shows a message.
    if (table.isEmpty()) {
        Prompter().ShowMessage("Please select a table or view.");
        return;
    }
    TDBDictionary* dictionary = host_.DestFactory().GetDBDictionary();
    // The dictionary builds the SELECT for the schema and table, and the text opens in a new SQL
    // window.
    forms_->OpenSqlTextWindow(QString::fromStdString(dictionary->GetSelectSql(schema.toStdString(), table.toStdString())));
}

// Short-circuits: Logon runs only when not yet logged on, and its result decides.
bool TMainForm::EnsureLoggedOn() { return IsLoggedOn() || Logon(); }

void TMainForm::OpenDroppedFiles(const QStringList& files) {
    for (const QString& file : files) {
        // Suffixes are compared lower-cased, so "Query.SQL" opens as SQL; files with any other
        // suffix are skipped without a message.
        QString suffix = QFileInfo(file).suffix().toLower();
        if (suffix == "sql") {
            // Each file asks for a logon on its own, so when the user cancels the logon, the next
            // file asks again.
            if (EnsureLoggedOn()) forms_->OpenSqlFileWindow(file);
        } else if (suffix == "rif") {
            if (EnsureLoggedOn()) Open1To1Session(file);
        } else if (suffix == "rin") {
            if (EnsureLoggedOn()) OpenNTo1Session(file);
        } else if (IsRdfFile(suffix)) {
            if (EnsureLoggedOn()) {
                // A single RDF file goes to the 1-to-1 wizard with "File" as origin and the file
                // in the fourth place.
                RunWizard(host_, this, {"RdfToTable", "File", {}, file});
                RefreshBrowser();
            }
        }
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag carrying URLs is accepted here; dropEvent keeps only local files.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    QStringList files;
    // Non-local URLs are left out without notice; the list is copied into the deferred call below.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    event->acceptProposedAction();
    // After the drop returns, so the dragging application is not kept waiting.
    QTimer::singleShot(0, this, [this, files] { OpenDroppedFiles(files); });
}

}  // namespace lw
