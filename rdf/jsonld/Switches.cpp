/*
 * Scans the command line once for the JSON-LD switches, writes each one into the shared loader
 * settings as it is met, and keeps every other argument in its original order. A rejected value
 * stops the scan at once with a message. Settings applied by earlier switches stay applied, and
 * args is left unchanged. JsonLdSwitchesUsage supplies the matching help text.
 */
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
        } else if (a == "--rdf-direction") {
            // A switch that takes a value consumes the next argument, so a value switch given last
            // is reported instead of being read past the end.
            if (i + 1 >= args.size()) return "--rdf-direction needs i18n-datatype or compound-literal";
            const std::string& value = args[++i];
            if (value != "i18n-datatype" && value != "compound-literal") {
                return "--rdf-direction needs i18n-datatype or compound-literal, not \"" + value + "\"";
            }
            LoaderSettings().RdfDirection = value;
        } else if (a == "--generalized-rdf") {
            LoaderSettings().GeneralizedRdf = true;
        } else if (a == "--map-iri") {
            if (i + 1 >= args.size()) return "--map-iri needs PREFIX=FOLDER";
            try {
                // ParseIriMapping reports a malformed PREFIX=FOLDER by throwing Error, and its
                // message becomes the returned problem. Each valid mapping is appended, so the
                // switch can be repeated.
                LoaderSettings().IriMap.push_back(ParseIriMapping(args[++i]));
            } catch (const Error& e) {
                return e.what();
            }
        } else {
            rest.push_back(a);
        }
    }
    // args is replaced only after the whole scan succeeds, so a failing switch leaves the caller's
    // arguments as they were.
    args = std::move(rest);
    return {};
}

const char* JsonLdSwitchesUsage() {
    return "  --map-iri PREFIX=FOLDER\n"
           "                      read JSON-LD documents and contexts whose IRI starts\n"
           "                      with PREFIX from FOLDER instead of the network (split at\n"
           "                      the last \"=\" before an existing folder)\n"
           "  --offline           never download JSON-LD contexts; one that is not local,\n"
           "                      mapped or already cached is an error naming its IRI\n"
           "  --rdf-direction i18n-datatype|compound-literal\n"
           "                      JSON-LD values with a base direction (\"@direction\")\n"
           "                      become literals with an i18n datatype, or blank nodes\n"
           "                      with rdf:value, rdf:language and rdf:direction (default:\n"
           "                      the direction is dropped)\n"
           "  --generalized-rdf   keep JSON-LD statements whose predicate is a blank node\n";
}

}  // namespace lw::jsonld
