// Registers the RDF source classes the session object factory creates by
// name: "URdfSourceOptions.TRdfSourceOptions" and
// "UFolderChoiceOptions.TFolderChoiceOptions". Safe to call more than once.
#pragma once

namespace lw {

void RegisterRdfSourceClasses();

}  // namespace lw
