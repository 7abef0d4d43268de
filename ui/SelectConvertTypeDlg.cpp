/*
 * Builds a dialog offering File or Url as the source of a conversion, with File checked at start.
 * Execute runs it modally. Only when the dialog is accepted does Execute write the checked
 * button's caption into origin. Callers therefore receive the literal texts "File" or "Url".
 */
#include "ui/SelectConvertTypeDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lw {

TSelectConvertTypeDlg::TSelectConvertTypeDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("SelectConvertTypeDlg");
    setWindowTitle("Select Convert Type");
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel("Source Type");
    label->setObjectName("lblSourceType");
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);
    auto* from = new QGroupBox("From");
    from->setObjectName("rgFrom");
    auto* row = new QHBoxLayout(from);
    file_ = new QRadioButton("File");
    file_->setObjectName("rbFile");
    // Both radio buttons sit in the same group box, which makes them mutually exclusive, so
    // exactly one is always checked.
    file_->setChecked(true);
    url_ = new QRadioButton("Url");
    url_->setObjectName("rbUrl");
    row->addWidget(file_);
    row->addWidget(url_);
    row->addStretch();
    layout->addWidget(from);
    // The formats group exists for sources with a choice of format; an RDF
    // file's format comes from its extension, so it stays hidden.
    auto* formats = new QGroupBox("Format");
    formats->setObjectName("rgSourceFormat");
    // Hidden and empty, it adds nothing to the result.
    formats->setVisible(false);
    layout->addWidget(formats);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

// Returns the caption rather than an index, so renaming a button changes the value callers get.
QString TSelectConvertTypeDlg::Origin() const { return url_->isChecked() ? url_->text() : file_->text(); }

bool TSelectConvertTypeDlg::Execute(QString& origin) {
    // OK, through accepted(), is the only path that returns true. Cancel, Escape or closing the
    // window leave origin untouched.
    if (exec() != QDialog::Accepted) return false;
    origin = Origin();
    return true;
}

}  // namespace lw
