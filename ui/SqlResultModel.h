// The SQL window's result grid as a model over a cursor: rows are asked of
// the worker in batches as the view scrolls (canFetchMore / fetchMore), so
// a select of millions of rows shows its first rows at once and holds only
// the rows scrolled to. The vertical header is the record number.
// A result whose rows can be found again by a key (a select of one table
// with its primary key, or SQLite's rowid) is editable: changed cells are
// kept apart from the loaded values, shown marked, and written or dropped
// together (Edits, AcceptEdits, DiscardEdits).
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QVariantList>
#include <QHash>
#include <functional>
#include <vector>

#include "db/RowEditor.h"

namespace lw {

class TSqlResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kBatch = 256;
    // request(rows) asks the cursor for more rows; they arrive through AddRows.
    explicit TSqlResultModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetRequest(std::function<void(int rows)> request) { request_ = std::move(request); }
    void Reset(const QStringList& columns, const QList<int>& types);
    void Clear() { Reset({}, {}); atEnd_ = true; }
    void AddRows(const QList<QVariantList>& rows, bool atEnd);
    bool AtEnd() const { return atEnd_; }
    int FieldType(int column) const { return column < types_.size() ? types_[column] : 0; }
    const QStringList& ColumnNames() const { return columns_; }
    // The value of a cell as the clipboard gets it ("" for null, bytes as
    // upper-case hexadecimal).
    QString CellText(int row, int column) const;
    // Changes a cell of an editable result (a pending edit); false, with
    // nothing changed, when the result is read-only.
    bool SetCell(int row, int column, const QString& text);
    bool SetCellNull(int row, int column);

    // Editing. keyIndexes: where each key value sits in a row as loaded (a
    // visible column, or past the visible ones for a hidden rowid).
    void SetEditable(const QString& table, const QStringList& keyExpressions, const QList<int>& keyIndexes);
    void SetReadOnly(const QString& reason);
    bool IsEditable() const { return !table_.isEmpty(); }
    const QString& ReadOnlyReason() const { return readOnlyReason_; }
    const QString& EditTable() const { return table_; }
    const QStringList& KeyExpressions() const { return keyExpressions_; }
    bool HasEdits() const { return !edits_.isEmpty(); }
    int EditedRowCount() const { return static_cast<int>(edits_.size()); }
    // The pending edits, one per changed row, in row order.
    std::vector<TRowEdit> Edits() const;
    // The edits were written: they become the loaded values.
    void AcceptEdits();
    // The edits are dropped: the loaded values show again.
    void DiscardEdits();

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void editsChanged();

private:
    // The value shown: the pending edit when there is one, else the loaded one.
    const QVariant& Value(int row, int column) const;
    bool Edit(int row, int column, const QVariant& value);
    QStringList columns_;
    QList<int> types_;
    QList<QVariantList> rows_;
    bool atEnd_ = true;
    bool pending_ = false;
    std::function<void(int)> request_;
    QString table_;
    QStringList keyExpressions_;
    QList<int> keyIndexes_;
    QString readOnlyReason_;
    QHash<int, QHash<int, QVariant>> edits_;  // row -> column -> new value
};

}  // namespace lw
