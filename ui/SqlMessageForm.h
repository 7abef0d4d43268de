// The "Sql Message" window: a result text (black, or red for an error) above
// the SQL it is about, in a read-only editor, and a "Close" button.
#pragma once

#include <QDialog>

class QLabel;
class QsciScintilla;

namespace lw {

class TSqlMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TSqlMessageForm(QWidget* parent = nullptr);
    void SetResultText(const QString& text, bool error = false);
    void SetSql(const QString& sql);

private:
    QLabel* message_;
    QsciScintilla* editor_;
};

// A read-only SQL editor with SQL highlighting, as every SQL view shows it.
QsciScintilla* NewSqlEditor(QWidget* parent, const QString& name, bool readOnly);

}  // namespace lw
