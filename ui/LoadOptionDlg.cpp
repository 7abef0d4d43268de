/*
 * Builds the Options dialog: a combo filled with the column types that the table creator for the
 * given database type offers, with the stored default type preselected. OK writes the chosen type
 * into the import settings and saves them.
 */
#include "ui/LoadOptionDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Error.h"
#include "base/Prompter.h"
#include "db/DBImportSettings.h"
#include "db/DBObjectFactory.h"
#include "db/TableCreator.h"

namespace lw {

TLoadOptionDlg::TLoadOptionDlg(const std::string& dbType, QWidget* parent) : QDialog(parent) {
    setObjectName("LoadOptionDlg");
    setWindowTitle("Options");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    types_ = new QComboBox;
    types_->setObjectName("cbbDefaultFieldType");
    types_->setMinimumContentsLength(20);
    // When no creator can be made, the error is shown and the list stays empty; the dialog still
    // opens.
    try {
        auto creator = TDBObjectFactory::CreateTableCreator(dbType);
        for (const auto& type : creator->TypeChoices()) types_->addItem(QString::fromStdString(type));
    } catch (const Error& e) {
        Prompter().ShowError(e.what());
    }
    // A stored type that is not among the choices gives -1, and the combo keeps its first item.
    int current = types_->findText(QString::fromStdString(TDBImportSettings::DefaultFieldType()));
    if (current >= 0) types_->setCurrentIndex(current);
    form->addRow("Default Field Type", types_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TLoadOptionDlg::accept() {
    // With an empty list, currentText is empty and that empty text is stored.
    TDBImportSettings::SetDefaultFieldType(types_->currentText().toStdString());
    try {
        TDBImportSettings::Save();
    } catch (const Error& e) {
        Prompter().ShowError(e.what());
    }
    // The dialog closes even when saving failed; the new type then stays set in memory only.
    QDialog::accept();
}

}  // namespace lw
