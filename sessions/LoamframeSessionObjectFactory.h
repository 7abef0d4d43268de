// The product's session object factory: the kinds "RdfToTable" (".rif",
// one RDF file into one table) and "RdfSetToTable" (".rin", the RDF files
// of a folder into one table), their session file settings, and the class
// names of the "Rdf" source and the "Table" destination.
#pragma once

#include <memory>

#include "engine/ConvertSessionExecutor.h"
#include "engine/ConvertSessionObjectFactory.h"

namespace lw {

class TLoamframeSessionObjectFactory : public TConvertSessionObjectFactory {
public:
    // Runs the registrations (which also register the RDF source classes
    // with the class registry).
    TLoamframeSessionObjectFactory();

    // An executor that, in the desktop program, takes the "recent." dump of
    // the session before each run.
    std::unique_ptr<TConvertSessionExecutor> CreateExecutor() override;

protected:
    void RegisterExtensions() override;
    void RegisterSessionFileSettings() override;
    void RegisterClasses() override;
};

}  // namespace lw
