#include "rdf/jsonld/Switches.h"

#include "base/Error.h"
#include "rdf/jsonld/DocumentLoader.h"

namespace lw::jsonld {

std::string TakeJsonLdSwitches(std::vector<std::string>& args) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--offline") {
            LoaderSettings().NetworkAllowed = false;
        } else if (a == "--map-iri") {
            if (i + 1 >= args.size()) return "--map-iri needs PREFIX=FOLDER";
            try {
                LoaderSettings().IriMap.push_back(ParseIriMapping(args[++i]));
            } catch (const Error& e) {
                return e.what();
            }
        } else {
            rest.push_back(a);
        }
    }
    args = std::move(rest);
    return {};
}

const char* JsonLdSwitchesUsage() {
    return "  --map-iri PREFIX=FOLDER\n"
           "                      read JSON-LD documents and contexts whose IRI starts\n"
           "                      with PREFIX from FOLDER instead of the network (split at\n"
           "                      the last \"=\" before an existing folder)\n"
           "  --offline           never download JSON-LD contexts; one that is not local,\n"
           "                      mapped or already cached is an error naming its IRI\n";
}

}  // namespace lw::jsonld
