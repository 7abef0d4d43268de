// "Database Information": the information texts of the source and target
// databases in a read-only memo, with Close and Copy.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace lw {

class TDBInfoDlg : public QDialog {
    Q_OBJECT
public:
    TDBInfoDlg(const QString& sourceInfo, const QString& targetInfo, QWidget* parent = nullptr);
    // "[Source DB]", text, empty line; then "[Target DB]", text, empty line;
    // each only when its text is not empty.
    static QString InfoText(const QString& sourceInfo, const QString& targetInfo);
    QString Text() const;

private:
    QPlainTextEdit* memo_;
};

}  // namespace lw
