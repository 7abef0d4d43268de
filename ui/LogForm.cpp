#include "ui/LogForm.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/Log.h"
#include "ui/Geometry.h"

namespace lw {

TLogForm::TLogForm(QWidget* parent) : QDialog(parent) {
    setObjectName("LogForm");
    setWindowTitle("Log");
    auto* layout = new QVBoxLayout(this);
    auto* memo = new QPlainTextEdit(QString::fromStdString(TDebugHelper::GetLog()));
    memo->setObjectName("memLog");
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    layout->addWidget(memo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(860, 480);
    RestoreGeometry(this);
}

}  // namespace lw
