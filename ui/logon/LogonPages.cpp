/*
 * Gives every logon page a zero-margin QFormLayout and a component name, and supplies line edits
 * named for the form. It also holds the ordered list of page kinds that picks a page for a
 * database type.
 */
#include <QFormLayout>
#include <QLineEdit>

#include "base/RttiUtil.h"
#include "ui/logon/LogonPage.h"

namespace lw {

TLogonPage::TLogonPage(const char* objectName) : form_(new QFormLayout(this)) {
    setObjectName(objectName);
    // Zero margins let the page's form line up with the window's own form around it.
    form_->setContentsMargins(0, 0, 0, 0);
}

QLineEdit* NewLogonEdit(const char* name, bool masked) {
    // Created without a parent; addRow on a page's form reparents it to the page.
    auto* e = new QLineEdit;
    e->setObjectName(name);
    if (masked) e->setEchoMode(QLineEdit::Password);
    return e;
}

const std::vector<TLogonPageKind>& LogonPageKinds() {
    // Asked in this order; the parameters page comes last because it serves
    // any type.
    static const std::vector<TLogonPageKind> kinds = {
        {[](const std::string& t) { return t == "DB2"; }, NewDB2LogonPage},
        {[](const std::string& t) { return t == "SQLite" || NormalizeDBType(t) == "Sqlite"; }, NewSqliteLogonPage},
        {[](const std::string& t) { return t == "PostgreSQL"; }, NewPostgresLogonPage},
        {[](const std::string&) { return true; }, NewParamsLogonPage},
    };
    return kinds;
}

}  // namespace lw
