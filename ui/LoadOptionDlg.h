// "Options": the default field type of new tables, chosen from the target
// database's column types and kept in "config.ini".
#pragma once

#include <QDialog>
#include <string>

class QComboBox;

namespace lw {

class TLoadOptionDlg : public QDialog {
    Q_OBJECT
public:
    // dbType: the target database's type, whose table creator lists the types.
    explicit TLoadOptionDlg(const std::string& dbType, QWidget* parent = nullptr);

protected:
    void accept() override;

private:
    QComboBox* types_;
};

}  // namespace lw
