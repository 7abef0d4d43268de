// What a session kind keeps about its files: the recent-list key, the
// dialog filter, the default extension and the main section.
#pragma once

#include <string>

namespace lw {

struct TSessionFileSetting {
    std::string ListKey;           // "1To1SessionList"
    std::string Filter;            // "1 To 1 Rdf Import Session (*.rif)|*.rif"
    std::string DefaultExt;        // "rif"
    std::string Section;           // "Load"
};

}  // namespace lw
