/*
 * Keeps a tab bar in step with the subwindows of an MDI area. Each tab stores its subwindow's
 * address as a number, and ChildOfTab looks that number up in the area's current list, so a
 * destroyed window's tab yields null. syncing_ is set while one side is changed by code, so
 * TabClicked and ChildActivated do not echo each other. TDBConvertFormManager creates SQL windows
 * through the pager and asks the main window to refresh its object browser when one reports
 * changed objects.
 */
#include "ui/FormManager.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <exception>

#include "ui/ChildViews.h"
#include "ui/LogForm.h"
#include "ui/TaskListDlg.h"

namespace lw {

TRenameTabDlg::TRenameTabDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("RenameTabDlg");
    setWindowTitle("Rename Tab Name");
    auto* layout = new QVBoxLayout(this);
    current_ = new QLabel;
    current_->setObjectName("lblCurrentTabName");
    layout->addWidget(current_);
    auto* form = new QFormLayout;
    edit_ = new QLineEdit;
    edit_->setObjectName("edtNewTabName");
    edit_->setMinimumWidth(280);
    form->addRow("New Tab name: ", edit_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The old name is preselected, so typing replaces it.
void TRenameTabDlg::Prepare(const QString& caption) {
    current_->setText("Current Tab name: " + caption);
    edit_->setText(caption);
    edit_->selectAll();
    edit_->setFocus();
}

// Returns false on Cancel or on a blank name: "  " fails. Any other name is returned as typed,
// spaces included.
bool TRenameTabDlg::Execute(const QString& caption, QString& newName) {
    Prepare(caption);
    if (exec() != QDialog::Accepted || edit_->text().trimmed().isEmpty()) return false;
    newName = edit_->text();
    return true;
}

// The tab bar stays hidden until the first child. Close and Rename act on popupIndex_, which is
// set when the menu opens.
TMDIPager::TMDIPager(QMdiArea& frame, QTabBar& tabs, QWidget& parentWindow)
    : QObject(&parentWindow), frame_(frame), tabs_(tabs) {
    popup_ = new QMenu(&parentWindow);
    popup_->setObjectName("pmTabs");
    QAction* close = popup_->addAction("Close");
    close->setObjectName("actTabClose");
    QAction* rename = popup_->addAction("Rename");
    rename->setObjectName("actTabRename");
    connect(close, &QAction::triggered, this, [this] { CloseTab(popupIndex_); });
    connect(rename, &QAction::triggered, this, [this] { RenameTab(popupIndex_); });
    renameDlg_ = new TRenameTabDlg(&parentWindow);

    tabs_.setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click beside the tabs gives -1 and is ignored. Otherwise the tab is selected first,
    // so the menu acts on the window in view.
    connect(&tabs_, &QTabBar::customContextMenuRequested, this, [this](const QPoint& pos) {
        int index = tabs_.tabAt(pos);
        if (index < 0) return;
        SelectTab(index);
        popupIndex_ = index;
        popup_->popup(tabs_.mapToGlobal(pos));
    });
    connect(&tabs_, &QTabBar::currentChanged, this, &TMDIPager::TabClicked);
    connect(&frame_, &QMdiArea::subWindowActivated, this, &TMDIPager::ChildActivated);
    tabs_.setVisible(false);
}

// When content is null or adding it throws, the content is deleted, an error box is shown and null
// is returned. Otherwise the area holds the window.
QMdiSubWindow* TMDIPager::AddChild(QWidget* content, const QString& caption) {
    QMdiSubWindow* child = nullptr;
    try {
        if (!content) throw std::runtime_error("no window");
        child = frame_.addSubWindow(content);
    } catch (const std::exception&) {
        delete content;
        QMessageBox::critical(frame_.window(), "System Error", "The window \"" + caption.trimmed() + "\" could not be created.");
        return nullptr;
    }
    // Closing destroys the window, and its destroyed signal removes the tab in ChildClosed.
    child->setAttribute(Qt::WA_DeleteOnClose);
    // The Window menu's commands carry the keys; the child's own system menu
    // keeping them too would make every such key ambiguous and do nothing.
    if (child->systemMenu())
        for (QAction* a : child->systemMenu()->actions()) a->setShortcuts({});
    child->setWindowTitle(caption);
    // The address is kept only as a number to compare, never to reach the window after it is gone.
    auto identity = reinterpret_cast<quintptr>(child);
    connect(child, &QObject::destroyed, this, [this, identity] { ChildClosed(identity); });
    // The new tab becoming current would reach TabClicked; activation is done explicitly below
    // instead.
    syncing_ = true;
    int index = tabs_.addTab(caption);
    tabs_.setTabData(index, QVariant::fromValue(identity));
    tabs_.setCurrentIndex(index);
    syncing_ = false;
    tabs_.setVisible(true);
    child->showMaximized();
    frame_.setActiveSubWindow(child);
    return child;
}

void TMDIPager::CloseAll() {
    // Each window runs its own close handling and may refuse, which keeps its tab.
    for (int i = tabs_.count() - 1; i >= 0; --i) {
        if (QMdiSubWindow* child = ChildOfTab(i)) {
            child->close();
        }
    }
}

void TMDIPager::SelectTab(int index) {
    if (index < 0 || index >= tabs_.count()) return;
    tabs_.setCurrentIndex(index);
    if (QMdiSubWindow* child = ChildOfTab(index)) frame_.setActiveSubWindow(child);
}

int TMDIPager::TabCount() const { return tabs_.count(); }

QMdiSubWindow* TMDIPager::ChildOfTab(int index) const {
    if (index < 0 || index >= tabs_.count()) return nullptr;
    auto identity = tabs_.tabData(index).value<quintptr>();
    for (QMdiSubWindow* child : frame_.subWindowList())
        if (reinterpret_cast<quintptr>(child) == identity) return child;
    return nullptr;
}

QMdiSubWindow* TMDIPager::CurrentChild() const { return ChildOfTab(tabs_.currentIndex()); }

int TMDIPager::TabOf(quintptr identity) const {
    for (int i = 0; i < tabs_.count(); ++i)
        if (tabs_.tabData(i).value<quintptr>() == identity) return i;
    return -1;
}

void TMDIPager::CloseTab(int index) {
    if (QMdiSubWindow* child = ChildOfTab(index)) child->close();
}

void TMDIPager::RenameTab(int index) {
    QMdiSubWindow* child = ChildOfTab(index);
    if (!child) return;
    QString name;
    if (!renameDlg_->Execute(tabs_.tabText(index), name)) return;
    tabs_.setTabText(index, name);
    child->setWindowTitle(name);
}

// With tabs A, B and C, closing B selects A, and closing A selects the last tab.
void TMDIPager::ChildClosed(quintptr identity) {
    int removed = TabOf(identity);
    if (removed < 0) return;
    syncing_ = true;
    tabs_.removeTab(removed);
    syncing_ = false;
    if (tabs_.count() == 0) {
        tabs_.setVisible(false);
        return;
    }
    // The tab before the removed one, or the last when the first was removed.
    SelectTab(removed == 0 ? tabs_.count() - 1 : removed - 1);
}

// Tab changes made by the pager itself are skipped; a click activates the tab's window.
void TMDIPager::TabClicked(int index) {
    if (syncing_ || index < 0) return;
    if (QMdiSubWindow* child = ChildOfTab(index)) {
        syncing_ = true;
        frame_.setActiveSubWindow(child);
        syncing_ = false;
    }
}

// Moves the current tab to the window activated in the area, unless the pager caused the
// activation.
void TMDIPager::ChildActivated(QMdiSubWindow* child) {
    if (syncing_ || !child) return;
    int index = TabOf(reinterpret_cast<quintptr>(child));
    if (index >= 0 && index != tabs_.currentIndex()) {
        syncing_ = true;
        tabs_.setCurrentIndex(index);
        syncing_ = false;
    }
}

TDBConvertFormManager::TDBConvertFormManager(TDesktopHost& host, TMDIPager& pager, QWidget& parentWindow)
    : TMDIFormManager(pager), host_(host), parentWindow_(parentWindow) {}

// The form is created without a parent, and AddChild either takes it or deletes it; null means it
// failed. The refresh is called by name, so it needs the main window to provide an invokable
// RefreshBrowser.
QWidget* TDBConvertFormManager::NewSqlWindow(const QString& caption) {
    auto* form = new TSqlWindow(host_, nullptr);
    // The main window's object browser follows the DDL run here.
    QObject::connect(form, &TSqlForm::objectsChanged, &parentWindow_,
                     [this] { QMetaObject::invokeMethod(&parentWindow_, "RefreshBrowser"); });
    if (!pager_.AddChild(form, caption)) return nullptr;
    return form;
}

QWidget* TDBConvertFormManager::NewQueryWindow() { return NewSqlWindow(" Query"); }

QWidget* TDBConvertFormManager::OpenSqlFileWindow(const QString& file) {
    // The caption is a space and the file's name alone; the file loads only if the window was
    // created.
    auto* form = static_cast<TSqlWindow*>(NewSqlWindow(" " + QFileInfo(file).fileName()));
    if (form) form->LoadFile(file);
    return form;
}

QWidget* TDBConvertFormManager::OpenSqlTextWindow(const QString& text) {
    // The whole text becomes the caption, and it runs at once in the new window.
    auto* form = static_cast<TSqlWindow*>(NewSqlWindow(" " + text));
    if (form) form->SetTextAndRun(text);
    return form;
}

void TDBConvertFormManager::ShowTaskList() {
    TTaskListDlg dlg(&parentWindow_);
    dlg.exec();
}

void TDBConvertFormManager::ShowLog() {
    TLogForm form(&parentWindow_);
    form.exec();
}

// Empty when no window is open.
QString TDBConvertFormManager::CurrentWindowText() const {
    QMdiSubWindow* child = pager_.CurrentChild();
    return child ? child->windowTitle() : QString();
}

}  // namespace lw
