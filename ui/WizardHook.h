// Where the import wizards plug into the main window: the main window builds
// a request (the kind, the source origin, a session file or an RDF file) and
// hands it to the runner the wizards register. Without one, the user is told
// that this build has no wizard.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace lw {

class TDesktopHost;

struct TWizardRequest {
    QString Kind;         // "RdfToTable" (1 To 1) or "RdfSetToTable" (N To 1)
    QString Origin;       // "File" or "Url" for a new 1 To 1 import
    QString SessionFile;  // a saved session to open
    QString SourceFile;   // an RDF file dropped on the main window
};

using TWizardRunner = std::function<void(TDesktopHost& host, QWidget* parent, const TWizardRequest& request)>;

void SetWizardRunner(TWizardRunner runner);
// Runs the registered wizard modally; false when none is registered.
bool RunWizard(TDesktopHost& host, QWidget* parent, const TWizardRequest& request);

}  // namespace lw
