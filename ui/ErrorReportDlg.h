// The error report: an exception nothing else caught, with the system
// information, in a read-only text the user can copy into a bug report.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace lw {

class TErrorReportDlg : public QDialog {
    Q_OBJECT
public:
    explicit TErrorReportDlg(const QString& report, QWidget* parent = nullptr);
    QString Report() const;

private:
    QPlainTextEdit* memo_;
};

}  // namespace lw
