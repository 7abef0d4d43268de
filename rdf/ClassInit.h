// Registers the RDF loaders with the class registry (safe to call twice).
#pragma once

namespace lw {

void RegisterRdfClasses();

}  // namespace lw
