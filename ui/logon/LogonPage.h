// One page of the logon window per database type: the connection fields of
// the type, how they show and read the type's logon options, the checks
// before a connect and the field where typing is still needed. The window
// keeps what every type shares (type, recent databases, Save Password, SSH
// tunnel, status, buttons). A new database type is one new page file and
// one line in the ordered list of LogonPages.cpp.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFormLayout;
class QLineEdit;

namespace lw {

class TDBLogonOption;

class TLogonPage : public QWidget {
public:
    // Reports a missing or wrong field: shows the message, focuses the field,
    // and returns false (so a check can "return fail(field, message)").
    using TFail = std::function<bool(QWidget* field, const QString& message)>;

    // objectName: the page's component name ("pgDB2").
    explicit TLogonPage(const char* objectName);

    // The options of the page's type into the fields, and back.
    virtual void ShowOptions(TDBLogonOption& options) = 0;
    virtual void ReadOptions(TDBLogonOption& options) = 0;
    // The required fields are filled in; the first one that is not fails.
    virtual bool CheckInput(const TFail& fail) = 0;
    // Where the keyboard starts: the first field still to be typed, or
    // nullptr when everything is there (the connect button then).
    virtual QWidget* FirstEmptyField() = 0;
    // False for a database without a server logon (a file): the window
    // hides Save Password and the SSH tunnel.
    virtual bool HasServerLogon() const { return true; }
    // The page's form, whose label column the window lines up with its own.
    QFormLayout* Form() const { return form_; }

protected:
    QFormLayout* form_;
};

// A page kind: whether it serves a database type, and how to make one.
struct TLogonPageKind {
    std::function<bool(const std::string& dbType)> Serves;
    std::function<std::unique_ptr<TLogonPage>()> Make;
};

// The kinds in the order they are asked; the last one serves every type
// (through the type's logon parameters).
const std::vector<TLogonPageKind>& LogonPageKinds();

// The pages, each in a file of its own.
std::unique_ptr<TLogonPage> NewDB2LogonPage();
std::unique_ptr<TLogonPage> NewSqliteLogonPage();
std::unique_ptr<TLogonPage> NewPostgresLogonPage();
std::unique_ptr<TLogonPage> NewParamsLogonPage();

// A line edit with its component name, optionally masked.
QLineEdit* NewLogonEdit(const char* name, bool masked = false);

}  // namespace lw
