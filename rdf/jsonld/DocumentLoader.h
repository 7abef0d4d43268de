// Finds the documents a JSON-LD document names (remote contexts, imported
// contexts): "file:" IRIs are read from disk, IRIs under a mapped prefix
// from the mapped folder, and "http(s)" ones are fetched once into a cache
// folder through the download function the program installs (verified TLS,
// time-out and size limit live there). With the network off, a document
// that is neither local, mapped nor cached is an error naming its IRI.
// Each document is parsed once per loader.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rdf/jsonld/Json.h"

namespace lw::jsonld {

struct TRemoteDocument {
    std::string DocumentUrl;
    std::shared_ptr<const Json> Document;
};

// Downloads an address into a file; raises lw::Error with the reason.
using TFetchFunction = std::function<void(const std::string& url, const std::string& fileName)>;

// The settings the command line and sessions change for every loader made
// afterwards: IRI prefix to folder mappings, the network switch, the cache
// folder and the download function.
struct TLoaderSettings {
    std::vector<std::pair<std::string, std::string>> IriMap;
    bool NetworkAllowed = true;
    // Empty: $XDG_CACHE_HOME/loamwick/jsonld (default ~/.cache/...).
    std::string CacheFolder;
    TFetchFunction Fetch;
    // Cached downloads older than this are fetched again (the old copy
    // serves when that fails).
    int64_t CacheSeconds = 7 * 24 * 3600;
    // The base IRI of documents read into tables; empty: each file's own address.
    std::string Base;
};
TLoaderSettings& LoaderSettings();

// Parses "PREFIX=FOLDER"; raises lw::Error when the text has no "=".
std::pair<std::string, std::string> ParseIriMapping(const std::string& text);

class TDocumentLoader {
public:
    // Takes the settings as they are now.
    TDocumentLoader();
    explicit TDocumentLoader(TLoaderSettings settings) : settings_(std::move(settings)) {}
    virtual ~TDocumentLoader() = default;

    // The document at the address (fragment ignored); raises lw::Error with
    // the reason when it cannot be found, read or parsed.
    virtual TRemoteDocument Load(const std::string& url);

    // The local file that holds the address, or "" when it must be fetched.
    std::string LocalPath(const std::string& url) const;

    TLoaderSettings& Settings() { return settings_; }

private:
    std::string Fetched(const std::string& url);

    TLoaderSettings settings_;
    std::map<std::string, TRemoteDocument> loaded_;
};

}  // namespace lw::jsonld
