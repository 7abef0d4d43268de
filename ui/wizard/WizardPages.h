// The wizard's page windows: each page lays out its named controls and
// carries the three callbacks the wizard sets (Back, Next, Close). Pages
// hold no logic of their own; UI packages bind their controls by name and
// controllers drive them.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lw {

using TStepCaptions = std::vector<std::pair<QString, QString>>;  // (step key, caption)

class TWizardDlg : public QWidget {
    Q_OBJECT
public:
    explicit TWizardDlg(const QString& objectName, QWidget* parent = nullptr);

    std::function<void()> OnBack;
    std::function<void()> OnNext;
    std::function<void()> OnClose;

    // Pages without "Back" (the first page of a 1 To 1 wizard) hide it.
    void SetHasBack(bool hasBack) { hasBack_ = hasBack; }
    bool HasBack() const { return hasBack_; }
    // The convert page has buttons of its own instead of Back/Next/Cancel.
    void SetOwnButtons(bool own) { ownButtons_ = own; }
    bool OwnButtons() const { return ownButtons_; }
    // The caption of the frame's Next button on this page.
    QString NextCaption = "Next";

    // The step list's entries and this page's index in it; the page's title
    // becomes the key at its index.
    void SetSteps(const TStepCaptions& steps, int index);
    const TStepCaptions& Steps() const { return steps_; }
    int StepIndex() const { return stepIndex_; }

private:
    bool hasBack_ = true;
    bool ownButtons_ = false;
    TStepCaptions steps_;
    int stepIndex_ = -1;
};

// The page of an item type ("Rdf", "RdfSet", "Table") and dialog type
// ("Source", "SourceSet", "SourceFirst", "Dest", "DestSet", "Summary",
// "Convert"); an unknown pair raises "Error ItemType/DlgType: <item>/<dlg>".
// nTo1 chooses the N To 1 variant of the source and convert pages.
TWizardDlg* CreateForm(const std::string& itemType, const std::string& dlgType, bool nTo1);
// The download page of a 1 To 1 "Url" session.
TWizardDlg* CreateOpenUrlDlg();

}  // namespace lw
