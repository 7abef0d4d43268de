// The create-table window: table name, schema and field type mode above two
// pages, "Columns" (name, type, default, not null, primary key, auto
// increment) and "Indexes" (name, columns, kind); "View SQL" shows the
// statements the table creator builds from the grids, "OK" checks the input
// and creates the table through the creator. In view-only mode it shows an
// existing table's structure. The checks and the collection of the grids
// into a table description are TCreateTableCommand's, without Qt.
#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "db/TableCreateHelper.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QsciScintilla;

namespace lw {

class TDesktopHost;
class TDBDictionary;
class TTableCreator;

class TCreateTableDlg : public QDialog, public TCreateTableDialog {
    Q_OBJECT
public:
    // Grid columns.
    enum { kFieldName, kDataType, kDefault, kNotNull, kPrimaryKey, kAutoIncrement };
    enum { kIndexName, kIndexColumns, kIndexType };

    TCreateTableDlg(TDesktopHost& host, QWidget* parent = nullptr);
    ~TCreateTableDlg() override;

    void SetViewOnly(bool viewOnly);
    void SetTableCreator(TTableCreator& creator);
    void SetCatalogue(TDBDictionary& dictionary);
    void SelectSchema(const QString& name);
    void SetTableName(const QString& name);
    QString EnteredTableName() const;
    void SetProposedFields(const TNameTypeList& fields) { proposed_ = fields; }
    void ShowProposedFields();
    void ShowTableInfo(const TTableInfo& info);
    bool Result() const { return result_; }

    // The grids as plain rows.
    TCreateTableInput Input() const;
    void ViewSql();
    void ViewForm();
    void InsertRow();
    void DeleteRow();
    void SetFieldTypeMode(const QString& mode);

    // TCreateTableDialog
    void Setup(TDBDictionary& dictionary, TTableCreator& creator, const std::string& tableName,
               const TNameTypeList& fields, const std::string& schema) override;
    bool ShowModal() override;
    std::string CreatedTableName() const override { return EnteredTableName().trimmed().toStdString(); }

private:
    void OkClicked();
    void AddColumnRow(int at, const TCreateTableColumnRow& row);
    void AddIndexRow(int at, const TCreateTableIndexRow& row);
    void SetColumnRows(const std::vector<TCreateTableColumnRow>& rows);
    void ShowProblem(const TCreateTableProblem& problem);
    void ItemChanged(int row, int column);
    QString CellText(QTableWidget* grid, int row, int column) const;
    bool Checked(QTableWidget* grid, int row, int column) const;

    TDesktopHost& host_;
    TTableCreator* creator_ = nullptr;
    TDBDictionary* dictionary_ = nullptr;
    TNameTypeList proposed_;
    std::map<std::string, std::string> remembered_;  // field name -> type as first placed
    bool viewOnly_ = false;
    bool result_ = false;
    bool filling_ = false;

    QLineEdit* tableName_;
    QLabel* schemaLabel_;
    QComboBox* schema_;
    QComboBox* fieldType_;
    QStackedWidget* panels_;
    QTabWidget* pages_;
    QWidget* indexPage_;
    QTableWidget* columns_;
    QTableWidget* indexes_;
    QsciScintilla* sql_;
    QToolButton* view_;
    QPushButton* buttons_[4];  // insert/delete column, insert/delete index
};

}  // namespace lw
