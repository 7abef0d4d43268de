#include "rdf/ClassInit.h"

#include "base/Error.h"
#include "base/RttiUtil.h"
#include "rdf/RdfLoader.h"
#include "rdf/StatementLoader.h"
#include "rdf/JsonLdLoader.h"

namespace lw {

void RegisterRdfClasses() {
    TRttiUtil::RegisterClass<TNtLoader>();
    TRttiUtil::RegisterClass<TNqLoader>();
    TRttiUtil::RegisterClass<TTrigLoader>();
    TRttiUtil::RegisterClass<TTurtleLoader>();
    TRttiUtil::RegisterClass<TXmlLoader>();
    TRttiUtil::RegisterClass<TJsonLdLoader>();
    RegisterJsonLdParser();
}

std::unique_ptr<TRdfLoader> CreateRdfLoader(TRdfFormat format) {
    const char* loader = RdfFormatInfo(format).LoaderClass;
    if (!loader) throw Error("Not supported RDF format");
    RegisterRdfClasses();
    return TRttiUtil::CreateInstanceAs<TRdfLoader>(TRttiUtil::QualifiedName(loader));
}

std::unique_ptr<TRdfLoader> CreateRdfLoader(const std::string& format) {
    const TRdfFormatInfo* info = FindRdfFormat(format);
    if (!info) throw Error("Not supported RDF format");
    return CreateRdfLoader(info->Format);
}

}  // namespace lw
