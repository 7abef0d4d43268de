// "Select Convert Type": where the one RDF file of a 1 To 1 import comes
// from, "File" or "Url". Confirmed only with OK.
#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QRadioButton;

namespace lw {

class TSelectConvertTypeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSelectConvertTypeDlg(QWidget* parent = nullptr);
    // Shows the dialog; true after OK, with the chosen item's text in origin.
    bool Execute(QString& origin);
    QString Origin() const;

private:
    QRadioButton* file_;
    QRadioButton* url_;
};

}  // namespace lw
