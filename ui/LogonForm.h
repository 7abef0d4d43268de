// The logon window: the database type (every type with registered logon
// options), the recent databases of that type from the settings store, the
// connection values of the type, the SSH tunnel, the connect button with its
// status text. Connecting runs on a worker thread; the window stays
// responsive and closes after a successful single logon.
#pragma once

#include <QDialog>
#include <vector>

#include "db/LogonDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace lw {

class TFittingScrollArea;
class TLogonPage;

class TDBLogon;
class TDBLogonOption;
class TTaskRunner;

class TDBLogonForm : public QDialog, public TLogonDialog {
    Q_OBJECT
    LW_CLASS(TDBLogonForm)
public:
    explicit TDBLogonForm(QWidget* parent = nullptr);
    ~TDBLogonForm() override;

    void SetLogon(TDBLogon& logon) override;
    void SetFormUseMode(TFormUseMode mode) override;
    void Execute() override { exec(); }

    TFormUseMode FormUseMode() const { return mode_; }
    TTaskRunner& Runner() { return *runner_; }
    // Starts a connect as the "Connect" button does; false when the input
    // checks stopped it.
    bool Connect();

    // Closing cancels, except while a connect is under way.
    void reject() override;

protected:
    // Fills the recent list of the current type and shows its last entry.
    virtual void InitControls();
    virtual bool CheckInput();
    virtual void BeforeConnect() {}
    virtual QString ErrorSuffix() const { return {}; }
    virtual void ShowOptions(TDBLogonOption& options);
    virtual void ReadOptions(TDBLogonOption& options);

private:
    void BuildControls();
    void TypeChosen(const QString& type);
    void RecentChosen(int index);
    void ConnectFinished(bool ok, const QString& error);
    void SetStatus(const QString& text, const QColor& color);
    bool Fail(QWidget* field, const QString& message);
    // The page of the type's kind (LogonPageKinds), and the page shown.
    TLogonPage* PageOfType(const std::string& dbType) const;
    TLogonPage* CurrentTypePage() const;

    TDBLogon* logon_ = nullptr;
    TFormUseMode mode_ = TFormUseMode::fumSingleLogon;
    TTaskRunner* runner_;
    bool filling_ = false;

    QComboBox* dbType_;
    QComboBox* recent_;
    QStackedWidget* pages_;
    std::vector<TLogonPage*> typePages_;  // owned by pages_
    // shared
    QCheckBox* savePassword_;
    QGroupBox* ssh_;
    QLineEdit* sshHost_;
    QSpinBox* sshPort_;
    QLineEdit* sshUser_;
    QLineEdit* sshPassword_;
    QCheckBox* sshSavePassword_;
    QLabel* status_;
    TFittingScrollArea* fields_ = nullptr;
    QPushButton* connect_;
    QPushButton* help_;
};

// The folder of the DB2 command-line-interface driver, kept as
// "CLIDriverFolder" of "Software\Kestrova\DB2List"; the DB2 connection finds
// the driver library there.
class TConfigCliDlg : public QDialog {
    Q_OBJECT
public:
    explicit TConfigCliDlg(QWidget* parent = nullptr);
    // Shows the stored folder modally; true when "OK" stored a folder.
    bool Open();

protected:
    void accept() override;

private:
    QLineEdit* folder_;
};

}  // namespace lw
