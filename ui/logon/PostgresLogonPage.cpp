// The PostgreSQL page: host, port, database (a name, a connection string or
// a URI), user and password (without one libpq's own sources apply), the
// lock time-out, and the ODBC driver for a route without libpq.
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include "base/StrUtil.h"
#include "db/LogonOption.h"
#include "ui/logon/LogonPage.h"
#include "ui/QtText.h"

namespace lw {

namespace {

class TPostgresLogonPage : public TLogonPage {
public:
    TPostgresLogonPage() : TLogonPage("pgPostgres") {
        host_ = NewLogonEdit("edtPgHost");
        host_->setPlaceholderText("localhost");
        form_->addRow("H&ost", host_);
        port_ = new QSpinBox;
        port_->setObjectName("sePgPort");
        port_->setRange(0, 65535);
        // 0 shows as "default (5432)", and ReadOptions stores it as an empty port.
        port_->setSpecialValueText("default (5432)");
        port_->setValue(0);
        form_->addRow("&Port", port_);
        database_ = NewLogonEdit("edtPgDatabase");
        database_->setPlaceholderText("name, key=value text or postgresql:// URI");
        form_->addRow("&Database", database_);
        user_ = NewLogonEdit("edtPgUser");
        form_->addRow("&User", user_);
        password_ = NewLogonEdit("edtPgPassword", true);
        password_->setPlaceholderText("empty: PGPASSWORD or ~/.pgpass");
        form_->addRow("Pass&word", password_);
        lockTimeout_ = new QSpinBox;
        lockTimeout_->setObjectName("sePgLockTimeout");
        lockTimeout_->setRange(0, 86400);
        lockTimeout_->setSuffix(" s");
        // 0 shows as "no limit". Any lock time-out is clamped to 0..86400 seconds.
        lockTimeout_->setSpecialValueText("no limit");
        // The preset and the fallback for an unreadable stored value both come from
        // kDefaultLockTimeout.
        lockTimeout_->setValue(QString(TPostgresDBLogonOption::kDefaultLockTimeout).toInt());
        form_->addRow("&Lock Time-out", lockTimeout_);
        odbcDriver_ = NewLogonEdit("edtPgOdbcDriver");
        odbcDriver_->setPlaceholderText("empty: the built-in PostgreSQL client");
        form_->addRow("ODBC Dri&ver", odbcDriver_);
    }

    void ShowOptions(TDBLogonOption& options) override {
        auto* of = dynamic_cast<TPostgresDBLogonOption*>(&options);
        if (!of) return;  // the options of another type: nothing of this page applies
        auto& pg = *of;
        host_->setText(Q(pg.HostName));
        // An empty or non-numeric stored port becomes 0 and therefore shows the default text.
        port_->setValue(Q(pg.Port).trimmed().toInt());
        database_->setText(Q(pg.Database));
        user_->setText(Q(pg.UserName));
        password_->setText(Q(pg.Password));
        bool ok = false;
        int seconds = Q(pg.LockTimeout).trimmed().toInt(&ok);
        // The ok flag separates a stored "0", meaning no limit, from text that does not parse,
        // which falls back to the default.
        lockTimeout_->setValue(ok ? seconds : QString(TPostgresDBLogonOption::kDefaultLockTimeout).toInt());
        odbcDriver_->setText(Q(pg.OdbcDriver));
    }

    void ReadOptions(TDBLogonOption& options) override {
        auto* of = dynamic_cast<TPostgresDBLogonOption*>(&options);
        if (!of) return;  // the options of another type: nothing of this page applies
        auto& pg = *of;
        pg.HostName = Trim(S(host_->text()));
        // A port of 0 is stored as an empty string, e.g. the default shown as "default (5432)" is
        // stored as "".
        pg.Port = port_->value() > 0 ? std::to_string(port_->value()) : std::string();
        pg.Database = Trim(S(database_->text()));
        pg.UserName = Trim(S(user_->text()));
        pg.Password = S(password_->text());
        pg.LockTimeout = std::to_string(lockTimeout_->value());
        pg.OdbcDriver = Trim(S(odbcDriver_->text()));
        // A password typed into a connection text moves to the password field.
        pg.LoadFromParams({"database=" + pg.Database, "hostname=" + pg.HostName, "port=" + pg.Port,
                           "username=" + pg.UserName, "locktimeout=" + pg.LockTimeout,
                           "odbcdriver=" + pg.OdbcDriver});
        // A typed password wins over one taken from the connection text; an empty field keeps
        // whatever the load produced.
        if (!password_->text().isEmpty()) pg.Password = S(password_->text());
    }

    bool CheckInput(const TFail& fail) override {
        // Trimmed, unlike FirstEmptyField, so spaces alone fail this check.
        if (database_->text().trimmed().isEmpty()) return fail(database_, "Please input Database.");
        return true;
    }

    // An empty database starts the keyboard at the host field, the first row of the form.
    QWidget* FirstEmptyField() override { return database_->text().isEmpty() ? host_ : nullptr; }

private:
    QLineEdit* host_;
    QSpinBox* port_;
    QLineEdit* database_;
    QLineEdit* user_;
    QLineEdit* password_;
    QSpinBox* lockTimeout_;
    QLineEdit* odbcDriver_;
};
}  // namespace

std::unique_ptr<TLogonPage> NewPostgresLogonPage() { return std::make_unique<TPostgresLogonPage>(); }

}  // namespace lw
