#include "ui/LogForm.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/Log.h"
#include "ui/Geometry.h"

namespace lw {

namespace {
// The lines of the diagnostic log as (time, level, message) rows: a line
// that starts with a time begins an entry, any other line continues the
// message before it.
QList<QStringList> LogRows(const QString& text) {
    static const QRegularExpression entry(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d[:.]\d+)\t(\[[a-z]+\])\t?(.*)$)");
    QList<QStringList> rows;
    for (const QString& line : text.split('\n')) {
        const QString trimmed = QString(line).remove('\r');
        auto m = entry.match(trimmed);
        if (m.hasMatch()) rows.append({m.captured(1), m.captured(2), m.captured(3)});
        else if (!rows.isEmpty()) rows.last()[2] += "\n" + trimmed;
        else if (!trimmed.isEmpty()) rows.append({QString(), QString(), trimmed});
    }
    return rows;
}
}  // namespace

TLogForm::TLogForm(QWidget* parent) : QDialog(parent) {
    setObjectName("LogForm");
    setWindowTitle("Log");
    auto* layout = new QVBoxLayout(this);
    // Time and level take what they need; the message has the rest of the
    // width and wraps, so a long message is read without scrolling sideways.
    auto* grid = new QTableWidget(this);
    grid->setObjectName("grdLog");
    grid->setColumnCount(3);
    grid->setHorizontalHeaderLabels({"Time", "Level", "Message"});
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setWordWrap(true);
    grid->setAlternatingRowColors(true);
    const QList<QStringList> rows = LogRows(QString::fromStdString(TDebugHelper::GetLog()));
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            grid->setItem(r, c, item);
        }
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(860, 480);
    RestoreGeometry(this);
    if (grid->rowCount() > 0) grid->scrollToBottom();
}

}  // namespace lw
