/*
 * Fills the generic session object factory with this product's two RDF-to-table kinds. File
 * extensions map to kind names, and each kind gets its session file setting. The Rdf source and
 * the Table destination map generic option roles to concrete class names. CreateExecutor adds the
 * recent-session dump as a hook before each run.
 */
#include "sessions/LoamframeSessionObjectFactory.h"

#include "rdf/source/ClassInit.h"
#include "sessions/SessionFile.h"

namespace lw {

// Initialize runs in this constructor's body, so any virtual call it makes reaches the overrides
// below rather than the base versions.
TLoamframeSessionObjectFactory::TLoamframeSessionObjectFactory() { Initialize(); }

void TLoamframeSessionObjectFactory::RegisterExtensions() {
    RegisterExtension(".rif", "RdfToTable");
    RegisterExtension(".rin", "RdfSetToTable");
}

void TLoamframeSessionObjectFactory::RegisterSessionFileSettings() {
    RegisterSessionFileSetting("RdfToTable", {"1To1SessionList", "1 To 1 Rdf Import Session (*.rif)|*.rif", "rif", "Load"});
    RegisterSessionFileSetting("RdfSetToTable", {"NTo1SessionList", "N To 1 Rdf Import Session (*.rin)|*.rin", "rin", "Load"});
}

void TLoamframeSessionObjectFactory::RegisterClasses() {
    RegisterRdfSourceClasses();
    RegisterSourceClass("Rdf", "SourceOptions", "RdfSourceOptions");
    RegisterSourceClass("Rdf", "SourceSetChoiceOptions", "FolderChoiceOptions");
    // The table destination's classes are registered with the class registry
    // by the database writing library.
    RegisterDestClass("Table", "DestOptions", "TableDestOptions");
}

std::unique_ptr<TConvertSessionExecutor> TLoamframeSessionObjectFactory::CreateExecutor() {
    auto executor = TConvertSessionObjectFactory::CreateExecutor();
    // The hook is set in every process; DumpRecentSession itself returns at once on the command
    // line.
    executor->BeforeRun = [](TConvertSession& session) { DumpRecentSession(session); };
    return executor;
}

}  // namespace lw
