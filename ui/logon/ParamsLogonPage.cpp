// The page of any other registered database type: user, password,
// database, host and port, read and written through the type's logon
// parameters ("username=...", "database=...").
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <map>

#include "base/StrUtil.h"
#include "db/LogonOption.h"
#include "ui/logon/LogonPage.h"
#include "ui/QtText.h"

namespace lw {

namespace {

// name="value" pairs of a parameter text, names without their type prefix
// ("db2_username" -> "username").
std::map<std::string, std::string> ParamPairs(const std::string& text) {
    // Each match is name="value" with no quote inside the value. If a name appears twice, the
    // later value wins.
    std::map<std::string, std::string> pairs;
    static const QRegularExpression re(R"re(([A-Za-z0-9_]+)="([^"]*)")re");
    auto it = re.globalMatch(Q(text));
    while (it.hasNext()) {
        auto m = it.next();
        QString name = m.captured(1).toLower();
        // Only the part up to the first underscore is dropped, e.g. db2_user_name becomes
        // user_name. A name without an underscore is kept whole after lowering.
        int underscore = name.indexOf('_');
        if (underscore >= 0) name = name.mid(underscore + 1);
        pairs[S(name)] = S(m.captured(2));
    }
    return pairs;
}

class TParamsLogonPage : public TLogonPage {
public:
    TParamsLogonPage() : TLogonPage("pgOther") {
        user_ = NewLogonEdit("edtOtherUsername");
        form_->addRow("&Username", user_);
        password_ = NewLogonEdit("edtOtherPassword", true);
        form_->addRow("&Password", password_);
        database_ = NewLogonEdit("edtOtherDatabase");
        form_->addRow("&Database", database_);
        host_ = NewLogonEdit("edtOtherHostname");
        form_->addRow("&Hostname", host_);
        port_ = NewLogonEdit("edtOtherPort");
        form_->addRow("P&ort", port_);
    }

    void ShowOptions(TDBLogonOption& options) override {
        // A name missing from the text reads as an empty string, since operator[] inserts an empty
        // value.
        auto pairs = ParamPairs(options.ToParams());
        user_->setText(Q(pairs["username"]));
        // The password comes from the option itself, not from the parameter text.
        password_->setText(Q(options.Password));
        // A type that names its database "server" in its parameters still fills the Database
        // field.
        database_->setText(Q(pairs.count("database") ? pairs["database"] : pairs["server"]));
        host_->setText(Q(pairs["hostname"]));
        port_->setText(Q(pairs["port"]));
    }

    void ReadOptions(TDBLogonOption& options) override {
        // SavePassword is kept aside and written back after LoadFromParams, so the flag the window
        // set survives whatever that load does to it.
        const bool savePassword = options.SavePassword;
        std::string database = Trim(S(database_->text()));
        // The one Database field feeds both the server and the database parameter, so either name
        // the type reads gets it. The password is passed untrimmed and without quotes.
        options.LoadFromParams({"username=" + Trim(S(user_->text())), "password=" + S(password_->text()),
                                "server=" + database, "database=" + database, "hostname=" + Trim(S(host_->text())),
                                "port=" + Trim(S(port_->text()))});
        options.SavePassword = savePassword;
    }

    bool CheckInput(const TFail& fail) override {
        // An untrimmed check, so a database of spaces passes here.
        if (database_->text().isEmpty()) return fail(database_, "Please input Database.");
        return true;
    }

    // An empty database sends focus to the user field at the top of the form rather than to the
    // database field itself.
    QWidget* FirstEmptyField() override { return database_->text().isEmpty() ? user_ : nullptr; }

private:
    QLineEdit* user_;
    QLineEdit* password_;
    QLineEdit* database_;
    QLineEdit* host_;
    QLineEdit* port_;
};
}  // namespace

std::unique_ptr<TLogonPage> NewParamsLogonPage() { return std::make_unique<TParamsLogonPage>(); }

}  // namespace lw
