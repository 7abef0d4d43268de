#include "ui/SqlResultModel.h"

#include <QColor>
#include <QFont>

#include "engine/FieldType.h"

namespace lw {

void TSqlResultModel::Reset(const QStringList& columns, const QList<int>& types) {
    beginResetModel();
    columns_ = columns;
    types_ = types;
    rows_.clear();
    atEnd_ = false;
    pending_ = true;  // the first batch is on its way with the columns
    endResetModel();
}

void TSqlResultModel::AddRows(const QList<QVariantList>& rows, bool atEnd) {
    pending_ = false;
    atEnd_ = atEnd;
    if (rows.isEmpty()) return;
    beginInsertRows({}, static_cast<int>(rows_.size()), static_cast<int>(rows_.size() + rows.size() - 1));
    rows_ += rows;
    endInsertRows();
}

QString TSqlResultModel::CellText(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size()) return {};
    const QVariant& v = rows_[row][column];
    if (v.typeId() == QMetaType::QByteArray) return QString::fromLatin1(v.toByteArray().toHex().toUpper());
    return v.toString();
}

void TSqlResultModel::SetCell(int row, int column, const QString& text) {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size()) return;
    rows_[row][column] = text;
    emit dataChanged(index(row, column), index(row, column));
}

int TSqlResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TSqlResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TSqlResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const QVariant& v = rows_[index.row()][index.column()];
    if (role == Qt::DisplayRole) {
        // NULL reads apart from an empty text: a greyed, italic "NULL".
        if (v.isNull()) return QStringLiteral("NULL");
        if (v.typeId() == QMetaType::QByteArray) {
            QByteArray bytes = v.toByteArray();
            QString hex = QString::fromLatin1(bytes.left(64).toHex().toUpper());
            return bytes.size() > 64 ? hex + QStringLiteral("...") : hex;
        }
        QString text = v.toString();
        return text.size() > 500 ? text.left(500) + QStringLiteral("...") : text;
    }
    if (role == Qt::EditRole) return CellText(index.row(), index.column());
    if (role == Qt::ForegroundRole && v.isNull()) return QColor(Qt::gray);
    if (role == Qt::FontRole && v.isNull()) {
        QFont italic;
        italic.setItalic(true);
        return italic;
    }
    if (role == Qt::TextAlignmentRole) {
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
    return section + 1;
}

bool TSqlResultModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !atEnd_; }

void TSqlResultModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || atEnd_ || pending_ || !request_) return;
    pending_ = true;
    request_(kBatch);
}

}  // namespace lw
