// The child windows of the main window: a tab strip over a multiple-document
// area. TMDIPager ties each tab to one child window through the window's
// identity; TDBConvertFormManager opens SQL windows in it.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;

namespace lw {

class TDesktopHost;

// "Rename Tab Name": the current caption and an edit prefilled with it.
class TRenameTabDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRenameTabDlg(QWidget* parent = nullptr);
    // Shows the dialog; true after OK with a text that is not blank (the
    // text as typed is in newName).
    bool Execute(const QString& caption, QString& newName);
    // Fills the labels and the edit from the caption (Execute does this first).
    void Prepare(const QString& caption);

private:
    QLabel* current_;
    QLineEdit* edit_;
};

class TMDIPager : public QObject {
    Q_OBJECT
public:
    // The frame and the tab strip belong to the main window.
    TMDIPager(QMdiArea& frame, QTabBar& tabs, QWidget& parentWindow);

    // Puts the window into a new child (maximised) and a new tab at the end
    // of the strip; the strip becomes visible. Returns the child, or nullptr
    // when it could not be created (reported as "System Error").
    QMdiSubWindow* AddChild(QWidget* content, const QString& caption);
    // Closes every child, from the last to the first.
    void CloseAll();
    void SelectTab(int index);
    int TabCount() const;
    // The child of a tab, and the caption of both.
    QMdiSubWindow* ChildOfTab(int index) const;
    QMdiSubWindow* CurrentChild() const;
    // The tab popup's commands on the tab last right-clicked.
    void CloseTab(int index);
    void RenameTab(int index);
    QMenu& Popup() { return *popup_; }
    TRenameTabDlg& RenameDialog() { return *renameDlg_; }

private:
    int TabOf(quintptr identity) const;
    void ChildClosed(quintptr identity);
    void TabClicked(int index);
    void ChildActivated(QMdiSubWindow* child);

    QMdiArea& frame_;
    QTabBar& tabs_;
    QMenu* popup_;
    TRenameTabDlg* renameDlg_;
    int popupIndex_ = -1;
    bool syncing_ = false;
};

// The five operations every form manager offers.
class TFormManager {
public:
    virtual ~TFormManager() = default;
    virtual QWidget* OpenWindowByText(const QString& text) = 0;
    virtual void SelectTab(int index) = 0;
    virtual QString CurrentWindowText() const = 0;
    virtual int TabCount() const = 0;
    virtual void CloseAll() = 0;
};

class TMDIFormManager : public TFormManager {
public:
    explicit TMDIFormManager(TMDIPager& pager) : pager_(pager) {}
    void SelectTab(int index) override { pager_.SelectTab(index); }
    int TabCount() const override { return pager_.TabCount(); }
    void CloseAll() override { pager_.CloseAll(); }
    TMDIPager& Pager() { return pager_; }

protected:
    TMDIPager& pager_;
};

class TDBConvertFormManager : public TMDIFormManager {
public:
    TDBConvertFormManager(TDesktopHost& host, TMDIPager& pager, QWidget& parentWindow);

    // An empty SQL window captioned " Query".
    QWidget* NewQueryWindow();
    // A SQL window captioned " " + the file's name, holding the file.
    QWidget* OpenSqlFileWindow(const QString& file);
    // A SQL window captioned " " + the text, running the text.
    QWidget* OpenSqlTextWindow(const QString& text);
    // The user's scheduled runs of the program (crontab), modally.
    void ShowTaskList();
    // The window "Log" with the in-memory log text, modally.
    void ShowLog();

    QWidget* OpenWindowByText(const QString& text) override { return OpenSqlTextWindow(text); }
    QString CurrentWindowText() const override;

private:
    QWidget* NewSqlWindow(const QString& caption);
    TDesktopHost& host_;
    QWidget& parentWindow_;
};

}  // namespace lw
