#include "rdf/source/ClassInit.h"

#include "base/RttiUtil.h"
#include "rdf/ClassInit.h"
#include "rdf/jsonld/DocumentLoader.h"
#include "rdf/source/FileDownloader.h"
#include "rdf/source/FolderChoiceOptions.h"
#include "rdf/source/RdfSourceOptions.h"

namespace lw {

void RegisterRdfSourceClasses() {
    // The loaders first: the source options parse files through them.
    RegisterRdfClasses();
    TRttiUtil::RegisterClass<TRdfSourceOptions>();
    TRttiUtil::RegisterClass<TFolderChoiceOptions>();
    // Remote JSON-LD contexts download like source files (verified TLS,
    // limits and time-outs).
    if (!jsonld::LoaderSettings().Fetch) {
        jsonld::LoaderSettings().Fetch = [](const std::string& url, const std::string& file, int64_t maxBytes) {
            TFileDownloader downloader;
            if (maxBytes > 0 && (downloader.MaxBytes <= 0 || maxBytes < downloader.MaxBytes)) {
                downloader.MaxBytes = maxBytes;
                downloader.MaxBytesSetting = "MaxContextMB";
            }
            downloader.Download(url, file);
        };
    }
}

}  // namespace lw
