/*
 * Holds a query result as loaded rows plus a sparse map of unwritten edits by row and column, and
 * reads every cell through that map so the grid shows changes before they are written. Rows arrive
 * in batches through AddRows; fetchMore asks for the next batch through request_ only when none is
 * outstanding and the end has not been reached. Edit refuses changes unless IsEditable. Edits
 * turns the pending changes into per-row records keyed by the loaded key values; AcceptEdits folds
 * them into the rows after a write, and DiscardEdits drops them.
 */
#include "ui/SqlResultModel.h"

#include <QColor>
#include <QFont>
#include <algorithm>

#include "engine/FieldType.h"

namespace lw {

// Table, key and read-only reason are all cleared, so nothing of the previous result's editability
// carries over.
void TSqlResultModel::Reset(const QStringList& columns, const QList<int>& types) {
    beginResetModel();
    columns_ = columns;
    types_ = types;
    rows_.clear();
    edits_.clear();
    table_.clear();
    keyExpressions_.clear();
    keyIndexes_.clear();
    readOnlyReason_.clear();
    atEnd_ = false;
    pending_ = true;  // the first batch is on its way with the columns
    endResetModel();
}

void TSqlResultModel::AddRows(const QList<QVariantList>& rows, bool atEnd) {
    pending_ = false;
    atEnd_ = atEnd;
    // An empty batch still records the end and clears pending_, so a final empty batch stops
    // further fetching.
    if (rows.isEmpty()) return;
    // With 100 rows loaded and a batch of 50, rows 100 to 149 are announced.
    beginInsertRows({}, static_cast<int>(rows_.size()), static_cast<int>(rows_.size() + rows.size() - 1));
    rows_ += rows;
    endInsertRows();
}

// No bounds check here; callers must pass a row and column in range.
const QVariant& TSqlResultModel::Value(int row, int column) const {
    auto edited = edits_.constFind(row);
    if (edited != edits_.cend()) {
        auto cell = edited->constFind(column);
        if (cell != edited->cend()) return *cell;
    }
    return rows_[row][column];
}

QString TSqlResultModel::CellText(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size()) return {};
    const QVariant& v = Value(row, column);
    // Bytes come out as full uppercase hex, unlike the display text, which stops after 64 bytes.
    if (v.typeId() == QMetaType::QByteArray) return QString::fromLatin1(v.toByteArray().toHex().toUpper());
    return v.toString();
}

bool TSqlResultModel::Edit(int row, int column, const QVariant& value) {
    if (!IsEditable() || row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size()) return false;
    const QVariant& loaded = rows_[row][column];
    // Bytes are not edited as text.
    if (loaded.typeId() == QMetaType::QByteArray) return false;
    // The comparison is against the loaded value, not the pending edit, and it is by text: loaded
    // 5 and typed "5" count as the same, so the cell's edit is removed rather than stored.
    const bool same = loaded.isNull() == value.isNull() && (value.isNull() || loaded.toString() == value.toString());
    if (same) {
        auto edited = edits_.find(row);
        if (edited != edits_.end()) {
            edited->remove(column);
            // A row with no changed cells is dropped, so edits_ only ever holds rows that have
            // changes.
            if (edited->isEmpty()) edits_.erase(edited);
        }
    } else {
        edits_[row][column] = value;
    }
    // Signals go out even when the edit only removed a pending change.
    emit dataChanged(index(row, column), index(row, column));
    emit editsChanged();
    return true;
}

bool TSqlResultModel::SetCell(int row, int column, const QString& text) {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size()) return false;
    // Typing nothing into a NULL cell leaves it NULL.
    if (text.isEmpty() && rows_[row][column].isNull() && !(edits_.contains(row) && edits_[row].contains(column)))
        return IsEditable();
    return Edit(row, column, text);
}

// An invalid QVariant is the NULL marker; Edit and Edits recognise it through isNull.
bool TSqlResultModel::SetCellNull(int row, int column) { return Edit(row, column, QVariant()); }

void TSqlResultModel::SetEditable(const QString& table, const QStringList& keyExpressions, const QList<int>& keyIndexes) {
    table_ = table;
    keyExpressions_ = keyExpressions;
    keyIndexes_ = keyIndexes;
    readOnlyReason_.clear();
    edits_.clear();
    // Every cell is repainted because editability changes the flags, and the edits cleared here
    // drop their marks.
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit editsChanged();
}

void TSqlResultModel::SetReadOnly(const QString& reason) {
    table_.clear();
    keyExpressions_.clear();
    keyIndexes_.clear();
    readOnlyReason_ = reason;
    edits_.clear();
    emit editsChanged();
}

std::vector<TRowEdit> TSqlResultModel::Edits() const {
    QList<int> rows = edits_.keys();
    std::sort(rows.begin(), rows.end());
    std::vector<TRowEdit> out;
    for (int row : rows) {
        TRowEdit edit;
        // Row is 1-based, the same record number the vertical header shows.
        edit.Row = row + 1;
        for (int at : keyIndexes_) {
            // Key values come from the loaded row, not from edits, so the row is found by its key
            // as loaded even if a key column was changed; a key index past the row's end gives
            // NULL.
            const QVariant& v = at < rows_[row].size() ? rows_[row][at] : QVariant();
            edit.Key.push_back(v.isNull() ? std::nullopt : std::optional<std::string>(v.toString().toStdString()));
        }
        QList<int> columns = edits_[row].keys();
        std::sort(columns.begin(), columns.end());
        for (int c : columns) {
            // Values are named by their column titles, in column order.
            const QVariant& v = edits_[row][c];
            edit.Values.emplace_back(columns_[c].toStdString(), v.isNull() ? std::nullopt
                                                                           : std::optional<std::string>(v.toString().toStdString()));
        }
        out.push_back(std::move(edit));
    }
    return out;
}

void TSqlResultModel::AcceptEdits() {
    for (auto row = edits_.cbegin(); row != edits_.cend(); ++row)
        for (auto cell = row->cbegin(); cell != row->cend(); ++cell) rows_[row.key()][cell.key()] = cell.value();
    edits_.clear();
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit editsChanged();
}

void TSqlResultModel::DiscardEdits() {
    edits_.clear();
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit editsChanged();
}

Qt::ItemFlags TSqlResultModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Byte cells are never editable, in line with Edit refusing them.
    if (index.isValid() && IsEditable() && rows_[index.row()][index.column()].typeId() != QMetaType::QByteArray)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TSqlResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    // Only the edit role is accepted, and it goes through SetCell so the empty-into-NULL rule
    // applies.
    return SetCell(index.row(), index.column(), value.toString());
}

int TSqlResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TSqlResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TSqlResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const QVariant& v = Value(index.row(), index.column());
    // A changed NULL cell keeps its grey foreground from further down, since the black foreground
    // below is only for non-NULL values.
    if (role == Qt::BackgroundRole && edits_.contains(index.row()) && edits_[index.row()].contains(index.column()))
        return QColor(255, 243, 178);  // a changed cell, not yet written
    if (role == Qt::ForegroundRole && !v.isNull() && edits_.contains(index.row()) &&
        edits_[index.row()].contains(index.column()))
        return QColor(Qt::black);  // readable on the mark in a dark palette too
    if (role == Qt::DisplayRole) {
        // NULL reads apart from an empty text: a greyed, italic "NULL".
        if (v.isNull()) return QStringLiteral("NULL");
        if (v.typeId() == QMetaType::QByteArray) {
            QByteArray bytes = v.toByteArray();
            // At most 64 bytes are shown (128 hex characters) and then "..."; texts longer than
            // 500 characters are cut the same way.
            QString hex = QString::fromLatin1(bytes.left(64).toHex().toUpper());
            return bytes.size() > 64 ? hex + QStringLiteral("...") : hex;
        }
        QString text = v.toString();
        return text.size() > 500 ? text.left(500) + QStringLiteral("...") : text;
    }
    // The cell editor gets the full text, not the shortened display text.
    if (role == Qt::EditRole) return CellText(index.row(), index.column());
    if (role == Qt::ForegroundRole && v.isNull()) return QColor(Qt::gray);
    if (role == Qt::FontRole && v.isNull()) {
        QFont italic;
        italic.setItalic(true);
        return italic;
    }
    if (role == Qt::TextAlignmentRole) {
        // Numeric field types are right-aligned; any other type keeps the view's default
        // alignment.
        switch (static_cast<TFieldType>(FieldType(index.column()))) {
        case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftFloat: case ftCurrency:
        case ftBCD: case ftFMTBcd: case ftAutoInc: case ftShortint: case ftByte: case ftLongWord:
        case ftExtended: case ftSingle:
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    return {};
}

QVariant TSqlResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section < columns_.size() ? columns_[section] : QVariant();
    // The vertical header shows 1-based record numbers.
    return section + 1;
}

// This stays true while a batch is outstanding; fetchMore then does nothing until AddRows clears
// pending_.
bool TSqlResultModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !atEnd_; }

void TSqlResultModel::fetchMore(const QModelIndex& parent) {
    // Without a request_ callback, no further rows are ever fetched.
    if (parent.isValid() || atEnd_ || pending_ || !request_) return;
    pending_ = true;
    request_(kBatch);
}

}  // namespace lw
