/*
 * Opens modal dialogs over the main window: the start dialog with the stored commands, the about
 * box with the host's version, and the update address in the desktop's browser.
 */
#include "ui/DialogFactory.h"

#include <QDesktopServices>
#include <QUrl>

#include "sessions/AppSettings.h"
#include "sessions/DesktopHost.h"
#include "ui/AboutDlg.h"
#include "ui/HelpLinks.h"

namespace lw {

void TDialogFactory::ShowStartDialog() {
    TStartTaskDlg dlg(commands_, &parent_);
    dlg.exec();
}

void TDialogFactory::ShowStartDialogOnce() {
    // The flag is set before the dialog opens, so it counts as shown even if the user closes it at
    // once.
    if (!TAppSettings::ShowLaunch || startShown_) return;
    startShown_ = true;
    ShowStartDialog();
}

void TDialogFactory::ShowAbout() {
    TAboutDlg dlg(QString::fromStdString(host_.Version()), &parent_);
    dlg.exec();
}

void TDialogFactory::CheckUpdate() {
    QString url = HelpLink(kUpdateUrlValue);
    if (!url.isEmpty()) QDesktopServices::openUrl(QUrl(url));
}

}  // namespace lw
