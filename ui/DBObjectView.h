// The object browser: the "Schema" label and list above a tree of the
// database with a folder of tables and a folder of views of the chosen
// schema; a table or view opens to its columns, primary key and indexes.
// Its popup menu refreshes the tree, creates, drops and shows the structure
// of tables and opens a table's or view's rows. Catalogue reads run off the
// GUI thread and fill the tree when they answer; the window keeps answering
// meanwhile.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace lw {

class TCatalogueCalls;
class TCreateTableDlg;
class TDBDictionary;
class TDBObjectFactory;
class TDesktopHost;
class TTableInfo;
class TUniSqlExecutor;

class TDBObjectView : public QWidget {
    Q_OBJECT
public:
    TDBObjectView(TDesktopHost& host, QWidget* parent = nullptr);
    ~TDBObjectView() override;

    // After a logon: binds the destination factory, fills the schema list and
    // the tree, enables the menu items.
    void Fill();
    // After a logoff: empties the list and the tree, disables the items.
    void Clear();
    void RefreshObjects();
    // Handles events until every catalogue read asked so far has answered.
    void WaitIdle();

    // The selected table (a node under "Tables"); empty otherwise.
    QString SelectedTable() const;
    // The selected table or view; empty otherwise.
    QString SelectedObject() const;
    QString CurrentSchema() const;
    // The popup menu of the tree: the browser's five items come first; the
    // main window may add its own entries below them.
    QMenu* PopupMenu() const { return popup_; }

    void CreateTable();
    void DropTable();
    void ViewTableStruct();
    void ViewTableData();

signals:
    void openTableRequested(const QString& schema, const QString& table);

private:
    void SchemaChanged(const QString& schema);
    void SelectionChanged();
    void LoadDetails(QTreeWidgetItem* item);
    void ShowDetails(QTreeWidgetItem* item, const TTableInfo& details);
    void ShowTableStruct(const TTableInfo& info);
    // Runs catalogue or statement work off the GUI thread, then (on the GUI
    // thread) then(ok); an error goes to the application's error display.
    void Catalogue(std::function<void()> work, std::function<void(bool ok)> then);

    TDesktopHost& host_;
    TDBObjectFactory* factory_ = nullptr;
    TDBDictionary* dictionary_ = nullptr;
    std::unique_ptr<TUniSqlExecutor> executor_;
    QLabel* schemaLabel_;
    QComboBox* schemas_;
    QTreeWidget* tree_;
    QMenu* popup_;
    QAction* refresh_;
    QAction* create_;
    QAction* drop_;
    QAction* viewStruct_;
    QAction* viewData_;
    bool filling_ = false;
    // Counts fills and refreshes of the tree: an answer for an older tree is dropped.
    int treeGeneration_ = 0;
    TCatalogueCalls* catalogue_;
};

}  // namespace lw
