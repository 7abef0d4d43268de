/*
 * Builds the start dialog: two headed groups of rows, where each row has an icon button and a link
 * label that run the same command. The session rows also get a "..." button, whose menu lists
 * recent sessions read when the dialog is built. Every command, recent ones included, goes through
 * Run, which calls it and then accepts the dialog. The "Do not show on start" box saves its
 * setting as soon as it is clicked.
 */
#include "ui/StartTaskDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/SettingsStore.h"
#include "sessions/AppSettings.h"
#include "ui/Icons.h"

namespace lw {

namespace {
// The heading is bold and 1.15 times the label's default size, so a 9 pt font becomes 10.35 pt.
QLabel* Heading(const QString& text) {
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    label->setFont(f);
    return label;
}

// Adds one action per entry of the named recent list. Each action wraps open(path) in run, so
// picking a recent session also closes the dialog.
void FillRecent(QMenu* menu, const std::string& listName, const std::function<void(const QString&)>& open,
                const std::function<void(const std::function<void()>&)>& run) {
    for (const auto& file : TMruList(kLoamwickKey + "\\" + listName).Items()) {
        QString path = QString::fromStdString(file);
        QAction* item = menu->addAction(path);
        // The path is captured by value, so each action opens its own file.
        QObject::connect(item, &QAction::triggered, menu, [open, run, path] { run([open, path] { open(path); }); });
    }
    // An empty list gets one disabled placeholder, so the menu never pops up blank.
    if (menu->isEmpty()) menu->addAction("(no recent sessions)")->setEnabled(false);
}
}  // namespace

TStartTaskDlg::TStartTaskDlg(TStartTaskCommands commands, QWidget* parent)
    : QDialog(parent), commands_(std::move(commands)) {
    setObjectName("StartTaskDlg");
    setWindowTitle("Start a task - Loamwick");
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    // The menus exist before the rows are built, because LinkRow attaches them to the "..."
    // buttons. They are parented to the dialog.
    recent1To1_ = new QMenu(this);
    recent1To1_->setObjectName("pmRecent1To1");
    recentNTo1_ = new QMenu(this);
    recentNTo1_->setObjectName("pmRecentNTo1");
    auto run = [this](const std::function<void()>& c) { Run(c); };
    FillRecent(recent1To1_, "1To1SessionList", commands_.Open1To1File, run);
    FillRecent(recentNTo1_, "NTo1SessionList", commands_.OpenNTo1File, run);

    layout->addWidget(Heading("Wizard Import"));
    // Import rows pass nullptr, so they get no recent button.
    layout->addWidget(LinkRow("lnkWizard1To1", "Wizard - 1 File To 1 Table", "document-import", commands_.Import1To1, nullptr));
    layout->addWidget(LinkRow("lnkWizardNTo1", "Wizard - N Files To 1 Table ", "document-import", commands_.ImportNTo1, nullptr));
    layout->addSpacing(6);
    layout->addWidget(Heading("Open Saved Session"));
    layout->addWidget(LinkRow("lnkSession1To1", "Session - 1 File To 1 Table", "document-open", commands_.Open1To1, recent1To1_));
    layout->addWidget(LinkRow("lnkSessionNTo1", "Session - N Files To 1 Table", "document-open", commands_.OpenNTo1, recentNTo1_));
    layout->addSpacing(6);
    notShow_ = new QCheckBox("Do not show on start");
    notShow_->setObjectName("chkNotShowOnStart");
    // The box shows the inverse of ShowLaunch.
    notShow_->setChecked(!TAppSettings::ShowLaunch);
    // clicked fires only on the user's action, not on the setChecked above, and the setting is
    // saved at once rather than on Close.
    connect(notShow_, &QCheckBox::clicked, this, [this] {
        TAppSettings::ShowLaunch = !notShow_->isChecked();
        TAppSettings::SaveShowLaunch();
    });
    auto* buttons = new QDialogButtonBox;
    auto* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
    close->setObjectName("btnClose");
    // Close rejects the dialog, while every command accepts it.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(notShow_);
    bottom->addStretch();
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    setMinimumWidth(440);
}

QWidget* TStartTaskDlg::LinkRow(const QString& name, const QString& caption, const QString& icon,
                                std::function<void()> command, QMenu* recent) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    // The 16-pixel left margin indents the row under its heading.
    h->setContentsMargins(16, 0, 0, 0);
    auto* iconButton = new QToolButton;
    iconButton->setObjectName(name + "Icon");
    iconButton->setIcon(ThemeIcon(icon));
    iconButton->setIconSize(QSize(24, 24));
    iconButton->setAutoRaise(true);
    // The icon takes no focus, so the keyboard moves between the links instead.
    iconButton->setFocusPolicy(Qt::NoFocus);
    connect(iconButton, &QToolButton::clicked, this, [this, command] { Run(command); });
    h->addWidget(iconButton);
    // The caption is HTML-escaped, and the "#" target only makes it a link: linkActivated runs the
    // command whatever the target.
    auto* link = new QLabel("<a href=\"#\">" + caption.toHtmlEscaped() + "</a>");
    link->setObjectName(name);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(link, &QLabel::linkActivated, this, [this, command] { Run(command); });
    h->addWidget(link);
    h->addStretch();
    if (recent) {
        auto* more = new QToolButton;
        more->setObjectName(name + "Recent");
        more->setText("...");
        more->setToolTip("Recent sessions");
        // Clicking the main part of the button runs the row's command, and its arrow opens the
        // recent menu.
        more->setPopupMode(QToolButton::MenuButtonPopup);
        more->setMenu(recent);
        connect(more, &QToolButton::clicked, this, [this, command] { Run(command); });
        h->addWidget(more);
    }
    return row;
}

// An empty command only closes the dialog. The command runs before accept(), while the dialog is
// still open.
void TStartTaskDlg::Run(const std::function<void()>& command) {
    if (command) command();
    accept();
}

}  // namespace lw
