/*
 * Builds SQL editors with a fixed-pitch font, a line-number margin and the SQL lexer, and attaches
 * two event filters owned by the editor: one keeps Scintilla's colours in step with the
 * application palette, the other hands Escape, Enter and Return to the enclosing dialog.
 * TSqlMessageForm puts a read-only editor of this kind under a selectable, word-wrapped label,
 * with a "Close" button that is the default. Together with the key filter, this lets Enter in the
 * read-only SQL close the dialog.
 */
#include "ui/SqlMessageForm.h"

#include <Qsci/qsciscintilla.h>
#include <Qsci/qscilexersql.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lw {

namespace {
// Scintilla paints with colours of its own, not the widget palette: the
// editor takes its paper, text, margin and selection colours from the
// palette, and brighter syntax colours when the palette is dark, again
// whenever the palette changes.
void FollowPalette(QsciScintilla& editor, QsciLexerSQL& lexer) {
    const QPalette palette = QApplication::palette(&editor);
    const QColor paper = palette.color(QPalette::Base), text = palette.color(QPalette::Text);
    // The palette counts as dark when its base colour's lightness is below the middle of the 0–255
    // scale.
    const bool dark = paper.lightness() < 128;
    lexer.setDefaultPaper(paper);
    // Style -1 applies the paper to every style, so no style keeps the background from a previous
    // palette.
    lexer.setPaper(paper, -1);
    lexer.setDefaultColor(text);
    if (dark) {
        lexer.setColor(text, -1);
        for (int style : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                          QsciLexerSQL::CommentLineHash})
            lexer.setColor(QColor(120, 190, 120), style);
        for (int style : {QsciLexerSQL::Keyword, QsciLexerSQL::KeywordSet5, QsciLexerSQL::PlusKeyword})
            lexer.setColor(QColor(110, 170, 240), style);
        for (int style : {QsciLexerSQL::SingleQuotedString, QsciLexerSQL::DoubleQuotedString})
            lexer.setColor(QColor(230, 170, 110), style);
        lexer.setColor(QColor(190, 210, 130), QsciLexerSQL::Number);
    } else {
        // A fresh lexer holds Scintilla's built-in colours; copying them back into every style
        // undoes the brighter colours left from an earlier dark pass.
        QsciLexerSQL plain;
        for (int style = 0; style < 128; ++style) lexer.setColor(plain.defaultColor(style), style);
    }
    editor.setCaretForegroundColor(text);
    editor.setMarginsBackgroundColor(palette.color(QPalette::Window));
    editor.setMarginsForegroundColor(palette.color(QPalette::WindowText));
    editor.setSelectionBackgroundColor(palette.color(QPalette::Highlight));
    editor.setSelectionForegroundColor(palette.color(QPalette::HighlightedText));
}

// Scintilla takes Escape, Enter and Return for itself. In a dialog, Escape
// closes the dialog (unless a completion list is open), and in a read-only
// editor Enter and Return press the dialog's default button.
class TDialogKeys : public QObject {
public:
    // Parented to the editor, so it is deleted with it; the filter is active from construction on.
    explicit TDialogKeys(QsciScintilla& editor) : QObject(&editor), editor_(editor) { editor_.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &editor_ || event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* dialog = qobject_cast<QDialog*>(editor_.window());
        // Only unmodified keys (keypad keys allowed) are taken, so Shift+Enter and the like still
        // reach Scintilla; without a dialog around the editor nothing is taken.
        if (!dialog || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        // While a completion list or call tip is open, Escape stays with Scintilla so it closes
        // that first.
        const bool escape = key->key() == Qt::Key_Escape && !editor_.isListActive() && !editor_.isCallTipActive();
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && editor_.isReadOnly();
        if (!escape && !enter) return false;
        // A new event goes to the dialog so its own Escape and default-button handling runs;
        // returning true keeps Scintilla from also acting on the key.
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers());
        QApplication::sendEvent(dialog, &copy);
        return true;
    }

private:
    QsciScintilla& editor_;
};

class TPaletteFollower : public QObject {
public:
    TPaletteFollower(QsciScintilla& editor, QsciLexerSQL& lexer) : QObject(&editor), editor_(editor), lexer_(lexer) {
        FollowPalette(editor_, lexer_);
        editor_.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The flag keeps a PaletteChange raised while the colours are being set from starting
        // another pass.
        if (watched == &editor_ && event->type() == QEvent::PaletteChange && !applying_) {
            applying_ = true;
            FollowPalette(editor_, lexer_);
            applying_ = false;
        }
        // Always false, so the editor still handles every event itself.
        return false;
    }

private:
    QsciScintilla& editor_;
    QsciLexerSQL& lexer_;
    bool applying_ = false;
};
}  // namespace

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
    // The line-number margin is as wide as five digits in the margin font.
    editor->setMarginWidth(0, QStringLiteral("00000"));
    editor->setMarginsFont(font);
    editor->setAutoIndent(true);
    editor->setTabWidth(4);
    editor->setReadOnly(readOnly);
    // The horizontal scroll bar appears only for lines wider than the view.
    editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
    // Both helpers are owned by the editor; the caller needs to keep neither.
    new TPaletteFollower(*editor, *lexer);
    new TDialogKeys(*editor);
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
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // As the default button, Close is what Enter in the read-only editor presses.
    close->setDefault(true);
    resize(640, 420);
}

void TSqlMessageForm::SetResultText(const QString& text, bool error) {
    message_->setText(text);
    // An empty style sheet brings back the normal text colour after an error.
    message_->setStyleSheet(error ? "color: red;" : "");
}

void TSqlMessageForm::SetSql(const QString& sql) { editor_->setText(sql); }

}  // namespace lw
