#include "rdf/source/ClassInit.h"

#include "base/RttiUtil.h"
#include "rdf/ClassInit.h"
#include "rdf/source/FolderChoiceOptions.h"
#include "rdf/source/RdfSourceOptions.h"

namespace lw {

void RegisterRdfSourceClasses() {
    // The loaders first: the source options parse files through them.
    RegisterRdfClasses();
    TRttiUtil::RegisterClass<TRdfSourceOptions>();
    TRttiUtil::RegisterClass<TFolderChoiceOptions>();
}

}  // namespace lw
