/*
 * Builds a read-only information dialog. The constructor normalises line endings, fills the memo
 * through InfoText, connects Copy to the clipboard and Close to reject, and Text reads the memo
 * back.
 */
#include "ui/DBInfoDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lw {

QString TDBInfoDlg::InfoText(const QString& sourceInfo, const QString& targetInfo) {
    QString text;
    if (!sourceInfo.isEmpty()) text += "[Source DB]\n" + sourceInfo + "\n\n";
    if (!targetInfo.isEmpty()) text += "[Target DB]\n" + targetInfo + "\n\n";
    return text;
}

TDBInfoDlg::TDBInfoDlg(const QString& sourceInfo, const QString& targetInfo, QWidget* parent) : QDialog(parent) {
    setObjectName("DBInfoDlg");
    setWindowTitle("Database Information");
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    memo_ = new QPlainTextEdit;
    memo_->setObjectName("memInfo");
    memo_->setReadOnly(true);
    // CRLF pairs become LF before the texts are joined, so the memo and the copied text contain
    // only '\n' line breaks; the copies are needed because replace changes its QString in place.
    memo_->setPlainText(InfoText(QString(sourceInfo).replace("\r\n", "\n"), QString(targetInfo).replace("\r\n", "\n")));
    tabs->addTab(memo_, " Info");
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox;
    auto* copy = buttons->addButton("Copy", QDialogButtonBox::ActionRole);
    copy->setObjectName("btnCopy");
    auto* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
    close->setObjectName("btnClose");
    // Copy puts the whole memo on the clipboard and leaves the dialog open.
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(memo_->toPlainText()); });
    // Close has the reject role, so the dialog always ends rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(480, 300);
}

QString TDBInfoDlg::Text() const { return memo_->toPlainText(); }

}  // namespace lw
