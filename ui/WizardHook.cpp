/*
 * Keeps the one wizard runner in a function-local static std::function, empty until
 * SetWizardRunner fills it, and calls it for each request.
 */
#include "ui/WizardHook.h"

#include "base/Prompter.h"

namespace lw {

namespace {
TWizardRunner& Runner() {
    static TWizardRunner runner;
    return runner;
}
}  // namespace

void SetWizardRunner(TWizardRunner runner) { Runner() = std::move(runner); }

bool RunWizard(TDesktopHost& host, QWidget* parent, const TWizardRequest& request) {
    // An empty runner means no wizard was registered.
    if (!Runner()) {
        Prompter().ShowMessage("The import wizard is not part of this build. Import from the command line: "
                               "loamwick session=<file>.rif logfile=<file>.log");
        return false;
    }
    Runner()(host, parent, request);
    return true;
}

}  // namespace lw
