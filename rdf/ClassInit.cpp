/*
 * Maps an RDF format name to a loader object, which the class registry creates by class name after
 * the loaders are registered. The format table pairs each supported name with a loader class, and
 * "turtle" and "n3" share one. Registering the classes also adds the JSON-LD reader for file
 * parsing.
 */
#include "rdf/ClassInit.h"

#include "base/Error.h"
#include "base/RttiUtil.h"
#include "rdf/RdfLoader.h"
#include "rdf/StatementLoader.h"
#include "rdf/JsonLdLoader.h"

namespace lw {

namespace {
// The formats with a loader, in the order of the format table; every other
// format name has no loader.
struct LoaderEntry {
    const char* format;
    const char* className;
};
constexpr LoaderEntry kLoaders[] = {
    {"turtle", "TTurtleLoader"}, {"n3", "TTurtleLoader"}, {"ntriples", "TNtLoader"},
    {"nquads", "TNqLoader"},     {"xml", "TXmlLoader"},   {"jsonld", "TJsonLdLoader"},
    {"trig", "TTrigLoader"},
};
}  // namespace

void RegisterRdfClasses() {
    TRttiUtil::RegisterClass<TNtLoader>();
    TRttiUtil::RegisterClass<TNqLoader>();
    TRttiUtil::RegisterClass<TTrigLoader>();
    TRttiUtil::RegisterClass<TTurtleLoader>();
    TRttiUtil::RegisterClass<TXmlLoader>();
    TRttiUtil::RegisterClass<TJsonLdLoader>();
    RegisterJsonLdParser();
}

std::unique_ptr<TRdfLoader> CreateRdfLoader(const std::string& format) {
    for (const auto& entry : kLoaders) {
        if (format == entry.format) {
            // Registration runs before each creation, so a caller gets a loader even when nothing
            // registered the classes earlier.
            RegisterRdfClasses();
            return TRttiUtil::CreateInstanceAs<TRdfLoader>(TRttiUtil::QualifiedName(entry.className));
        }
    }
    // Names match exactly and with case, so "Turtle" or any name missing from the table ends here.
    throw Error("Not supported RDF format");
}

}  // namespace lw
