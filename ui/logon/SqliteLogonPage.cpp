// The SQLite page: the database file (created when missing) and, optionally,
// the ODBC driver that reaches it.
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "base/StrUtil.h"
#include "db/LogonOption.h"
#include "ui/logon/LogonPage.h"
#include "ui/QtText.h"

namespace lw {

namespace {

class TSqliteLogonPage : public TLogonPage {
public:
    TSqliteLogonPage() : TLogonPage("pgSqlite") {
        auto* fileRow = new QHBoxLayout;
        file_ = NewLogonEdit("edtDatabaseFile");
        file_->setPlaceholderText("a file; created when missing");
        auto* browse = new QToolButton;
        browse->setObjectName("btnBrowseDatabaseFile");
        browse->setText("...");
        browse->setToolTip("Choose the database file");
        connect(browse, &QToolButton::clicked, this, [this] {
            // A save dialog lets the user choose a name that does not exist yet.
            // DontConfirmOverwrite keeps choosing an existing database file from asking about
            // overwriting it. The current text is the dialog's starting point.
            QString file = QFileDialog::getSaveFileName(this, "Database File", file_->text(),
                                                        "SQLite Database (*.db *.sqlite *.sqlite3);;All Files (*)",
                                                        nullptr, QFileDialog::DontConfirmOverwrite);
            // A cancelled dialog returns an empty string and leaves the field as it was.
            if (!file.isEmpty()) file_->setText(file);
        });
        fileRow->addWidget(file_);
        fileRow->addWidget(browse);
        auto* fileLabel = new QLabel("Database &File");
        fileLabel->setBuddy(file_);
        // The file edit and the browse button share one row; the label's buddy is the edit, so the
        // mnemonic focuses it.
        form_->addRow(fileLabel, fileRow);
        odbcDriver_ = NewLogonEdit("edtOdbcDriver");
        odbcDriver_->setPlaceholderText("empty: the built-in SQLite library");
        form_->addRow("ODBC &Driver", odbcDriver_);
    }

    void ShowOptions(TDBLogonOption& options) override {
        auto* of = dynamic_cast<TSqliteDBLogonOption*>(&options);
        if (!of) return;  // the options of another type: nothing of this page applies
        auto& lite = *of;
        file_->setText(Q(lite.Database));
        odbcDriver_->setText(Q(lite.OdbcDriver));
    }

    // The options keep the trimmed file name; the driver is stored empty when none is typed.
    void ReadOptions(TDBLogonOption& options) override {
        auto* of = dynamic_cast<TSqliteDBLogonOption*>(&options);
        if (!of) return;  // the options of another type: nothing of this page applies
        auto& lite = *of;
        lite.Database = Trim(S(file_->text()));
        lite.OdbcDriver = Trim(S(odbcDriver_->text()));
    }

    bool CheckInput(const TFail& fail) override {
        // Trimmed, so a file name of spaces fails even though FirstEmptyField, which is untrimmed,
        // treats it as filled.
        if (file_->text().trimmed().isEmpty()) return fail(file_, "Please input Database.");
        return true;
    }

    QWidget* FirstEmptyField() override { return file_->text().isEmpty() ? file_ : nullptr; }
    // A file database has no server logon, so the window hides Save Password and the SSH tunnel
    // for this page.
    bool HasServerLogon() const override { return false; }

private:
    QLineEdit* file_;
    QLineEdit* odbcDriver_;
};
}  // namespace

std::unique_ptr<TLogonPage> NewSqliteLogonPage() { return std::make_unique<TSqliteLogonPage>(); }

}  // namespace lw
