// The SQL window's result grid as a model over a cursor: rows are asked of
// the worker in batches as the view scrolls (canFetchMore / fetchMore), so
// a select of millions of rows shows its first rows at once and holds only
// the rows scrolled to. The vertical header is the record number.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QVariantList>
#include <functional>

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
    void SetCell(int row, int column, const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    QStringList columns_;
    QList<int> types_;
    QList<QVariantList> rows_;
    bool atEnd_ = true;
    bool pending_ = false;
    std::function<void(int)> request_;
};

}  // namespace lw
