// "About Loamwick": the version and the libraries the program is built on,
// each with its version (where the library tells it) and its licence.
#pragma once

#include <QDialog>

namespace lw {

class TAboutDlg : public QDialog {
    Q_OBJECT
public:
    TAboutDlg(const QString& version, QWidget* parent = nullptr);
};

}  // namespace lw
