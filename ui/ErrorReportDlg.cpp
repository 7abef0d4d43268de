/*
 * Shows an error report as read-only text under a critical icon and a note; Copy puts the whole
 * text on the clipboard.
 */
#include "ui/ErrorReportDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lw {

TErrorReportDlg::TErrorReportDlg(const QString& report, QWidget* parent) : QDialog(parent) {
    setObjectName("ErrorReportDlg");
    setWindowTitle("Error Report - Loamwick");
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel("An unexpected error occurred. The report below has also been written to the "
                            "exception log; copy it into a bug report if the error comes back.");
    text->setWordWrap(true);
    head->addWidget(text, 1);
    layout->addLayout(head);
    memo_ = new QPlainTextEdit(report);
    memo_->setObjectName("memReport");
    memo_->setReadOnly(true);
    layout->addWidget(memo_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    auto* copy = buttons->addButton("Copy", QDialogButtonBox::ActionRole);
    copy->setObjectName("btnCopy");
    // The text is read at click time; since the memo is read-only, it is the report as given.
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(memo_->toPlainText()); });
    // The Close button has the reject role, so it ends exec with Rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(620, 380);
}

// Returns the shown text, which cannot differ from the report passed in because the memo is
// read-only.
QString TErrorReportDlg::Report() const { return memo_->toPlainText(); }

}  // namespace lw
