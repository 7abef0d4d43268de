#include "ui/SqlMessageForm.h"

#include <Qsci/qsciscintilla.h>
#include <Qsci/qscilexersql.h>

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lw {

QsciScintilla* NewSqlEditor(QWidget* parent, const QString& name, bool readOnly) {
    auto* editor = new QsciScintilla(parent);
    editor->setObjectName(name);
    auto* lexer = new QsciLexerSQL(editor);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    lexer->setDefaultFont(font);
    lexer->setFont(font);
    editor->setLexer(lexer);
    editor->setUtf8(true);
    editor->setMarginType(0, QsciScintilla::NumberMargin);
    editor->setMarginWidth(0, QStringLiteral("00000"));
    editor->setMarginsFont(font);
    editor->setAutoIndent(true);
    editor->setTabWidth(4);
    editor->setReadOnly(readOnly);
    // The horizontal scroll bar appears only for lines wider than the view.
    editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
    return editor;
}

TSqlMessageForm::TSqlMessageForm(QWidget* parent) : QDialog(parent) {
    setObjectName("SqlMessageForm");
    setWindowTitle("Sql Message");
    auto* layout = new QVBoxLayout(this);
    message_ = new QLabel(this);
    message_->setObjectName("lblMessage");
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setWordWrap(true);
    layout->addWidget(message_);
    editor_ = NewSqlEditor(this, "SqlEditor", true);
    layout->addWidget(editor_, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* close = buttons->addButton("Close", QDialogButtonBox::AcceptRole);
    close->setObjectName("btnClose");
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(640, 420);
}

void TSqlMessageForm::SetResultText(const QString& text, bool error) {
    message_->setText(text);
    message_->setStyleSheet(error ? "color: red;" : "");
}

void TSqlMessageForm::SetSql(const QString& sql) { editor_->setText(sql); }

}  // namespace lw
