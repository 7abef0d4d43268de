// The DB2 page: user, password, database, protocol (TCPIP shows host and
// port), Unicode, and the link to the CLI driver's folder.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "base/SettingsStore.h"
#include "base/StrUtil.h"
#include "db/LogonOption.h"
#include "ui/LogonForm.h"
#include "ui/logon/LogonPage.h"
#include "ui/QtText.h"

namespace lw {

namespace {

class TDB2LogonPage : public TLogonPage {
public:
    // Fields are added in tab order; the hostname and port rows keep their own labels so
    // ProtocolChanged can hide each label together with its field.
    TDB2LogonPage() : TLogonPage("pgDB2") {
        username_ = NewLogonEdit("edtUsername");
        form_->addRow("&Username", username_);
        password_ = NewLogonEdit("edtPassword", true);
        form_->addRow("&Password", password_);
        database_ = new QComboBox;
        database_->setObjectName("cbbDatabase");
        database_->setEditable(true);
        database_->addItem("sample");
        form_->addRow("&Database", database_);
        auto* protocolRow = new QHBoxLayout;
        // Both radio buttons share a parent and are auto-exclusive, so checking Standard unchecks
        // TCPIP, and the toggled signal of TCPIP alone covers both changes.
        tcpip_ = new QRadioButton("TCPIP");
        tcpip_->setObjectName("rbTCPIP");
        tcpip_->setChecked(true);
        standard_ = new QRadioButton("Standard");
        standard_->setObjectName("rbStandard");
        protocolRow->addWidget(tcpip_);
        protocolRow->addWidget(standard_);
        protocolRow->addStretch();
        form_->addRow("Protocol", protocolRow);
        hostname_ = NewLogonEdit("edtHostname");
        hostname_->setText("127.0.0.1");
        hostLabel_ = new QLabel("&Hostname");
        hostLabel_->setBuddy(hostname_);
        form_->addRow(hostLabel_, hostname_);
        port_ = new QSpinBox;
        port_->setObjectName("sePort");
        // The range 0..65535 clamps whatever ShowOptions sets; 50000 is only the preset for a new
        // page.
        port_->setRange(0, 65535);
        port_->setValue(50000);
        portLabel_ = new QLabel("P&ort");
        portLabel_->setBuddy(port_);
        form_->addRow(portLabel_, port_);
        useUnicode_ = new QCheckBox("Use &Unicode");
        useUnicode_->setObjectName("chkUseUnicode");
        useUnicode_->setChecked(true);
        form_->addRow(QString(), useUnicode_);
        // The anchor "#cli" is never followed as a link; activating it only opens the CLI driver
        // dialog over the page's window.
        auto* cliLink = new QLabel("<a href=\"#cli\">Configure DB2 CLI Driver</a>");
        cliLink->setObjectName("lnkConfigCliDriver");
        cliLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(cliLink, &QLabel::linkActivated, this, [this] {
            TConfigCliDlg dlg(window());
            dlg.Open();
        });
        form_->addRow(QString(), cliLink);
        connect(tcpip_, &QRadioButton::toggled, this, [this] { ProtocolChanged(); });
    }

    void ShowOptions(TDBLogonOption& options) override {
        auto* of = dynamic_cast<TDB2DBLogonOption*>(&options);
        if (!of) return;  // the options of another type: nothing of this page applies
        auto& db2 = *of;
        username_->setText(Q(db2.UserName));
        password_->setText(Q(db2.Password));
        database_->setCurrentText(Q(db2.Database));
        // A stored protocol that matches neither button leaves TCPIP chosen.
        standard_->setChecked(db2.Protocol == "Standard");
        tcpip_->setChecked(db2.Protocol != "Standard");
        hostname_->setText(Q(db2.HostName));
        // toInt yields 0 for an empty or non-numeric stored port, e.g. "" shows as 0, and values
        // above 65535 are clamped by the spin box.
        port_->setValue(QString::fromStdString(db2.Port).toInt());
        // Preset to false, so the box is unchecked unless TextToBool sets the value to true.
        bool unicode = false;
        TSettingsStore::TextToBool(db2.UseUnicode, unicode);
        useUnicode_->setChecked(unicode);
        // Called even when setChecked changed nothing, so host and port visibility always match
        // the shown protocol.
        ProtocolChanged();
    }

    void ReadOptions(TDBLogonOption& options) override {
        auto* of = dynamic_cast<TDB2DBLogonOption*>(&options);
        if (!of) return;  // the options of another type: nothing of this page applies
        auto& db2 = *of;
        db2.UserName = Trim(S(username_->text()));
        db2.Password = Trim(S(password_->text()));
        db2.Database = Trim(S(database_->currentText()));
        db2.HostName = Trim(S(hostname_->text()));
        // The protocol is stored as the button's caption, "TCPIP" or "Standard", which is the same
        // text ShowOptions and Tcp compare against.
        db2.Protocol = tcpip_->isChecked() ? S(tcpip_->text()) : S(standard_->text());
        db2.Port = std::to_string(port_->value());
        // Stored as the text "True" or "False", which ShowOptions reads back through TextToBool.
        db2.UseUnicode = useUnicode_->isChecked() ? "True" : "False";
    }

    bool CheckInput(const TFail& fail) override {
        // Tested as typed, not trimmed.
        if (Tcp() && hostname_->text().isEmpty()) return fail(hostname_, "Please input Hostname.");
        // Host and port are required only with TCPIP. The checks run in the form's order, and the
        // first empty field ends the check through fail, which returns false.
        if (Tcp() && port_->text().isEmpty()) return fail(port_, "Please input Port.");
        if (database_->currentText().isEmpty()) return fail(database_, "Please input Database.");
        if (username_->text().isEmpty()) return fail(username_, "Please input Username.");
        if (password_->text().isEmpty()) return fail(password_, "Please input edtPassword.");
        return true;
    }

    // Only user and password are looked at, so a page with an empty database but both credentials
    // filled hands focus to the connect button.
    QWidget* FirstEmptyField() override {
        if (username_->text().isEmpty()) return username_;
        if (password_->text().isEmpty()) return password_;
        return nullptr;
    }

private:
    // TCP means the TCPIP button is checked and its caption contains "TCP", which holds for the
    // caption "TCPIP".
    bool Tcp() const { return tcpip_->isChecked() && tcpip_->text().contains("TCP"); }
    void ProtocolChanged() {
        for (QWidget* w : std::initializer_list<QWidget*>{hostLabel_, hostname_, portLabel_, port_}) w->setVisible(Tcp());
    }

    QLineEdit* username_;
    QLineEdit* password_;
    QComboBox* database_;
    QRadioButton* tcpip_;
    QRadioButton* standard_;
    QLabel* hostLabel_;
    QLineEdit* hostname_;
    QLabel* portLabel_;
    QSpinBox* port_;
    QCheckBox* useUnicode_;
};
}  // namespace

std::unique_ptr<TLogonPage> NewDB2LogonPage() { return std::make_unique<TDB2LogonPage>(); }

}  // namespace lw
