// Finds the documents a JSON-LD document names (remote contexts, imported
// contexts): "file:" IRIs are read from disk, IRIs under a mapped prefix
// from the mapped folder, and "http(s)" ones are fetched once into a cache
// folder through the download function the program installs (verified TLS,
// time-out and size limit live there). With the network off, a document
// that is neither local, mapped nor cached is an error naming its IRI.
// Each document is parsed once per loader. A document read over the
// network may name only http and https documents, never a local file.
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

// Downloads an address into a file, refusing a body over maxBytes (0: no
// limit of its own); raises lw::Error with the reason.
using TFetchFunction = std::function<void(const std::string& url, const std::string& fileName, int64_t maxBytes)>;

// The settings key of the JSON-LD limits: "MaxContextMB" (default 10), the
// largest context document read, and "MaxContextTerms" (default 100,000),
// the most terms one context may define.
inline constexpr const char* kJsonLdSettingsKey = "Software\\Kestrova\\Loamwick\\JsonLd";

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
    // A context document larger than this is refused (0: no limit).
    int64_t MaxContextBytes = 10 * 1024 * 1024;
    // A context defining more terms than this is refused (0: no limit).
    int64_t MaxContextTerms = 100000;
    // How statements are made of values with a base direction:
    // "i18n-datatype", "compound-literal" or "" (the direction is dropped).
    std::string RdfDirection;
    // Keep statements whose predicate is a blank node.
    bool GeneralizedRdf = false;
};
// The program's settings: the limits come from the settings store when
// first asked for.
TLoaderSettings& LoaderSettings();

// Parses "PREFIX=FOLDER": the split is at the last "=" whose right side is
// an existing folder (a prefix may hold "="), else at the first "=";
// raises lw::Error when the text has no "=".
std::pair<std::string, std::string> ParseIriMapping(const std::string& text);

class TDocumentLoader {
public:
    // Takes the settings as they are now.
    TDocumentLoader();
    explicit TDocumentLoader(TLoaderSettings settings) : settings_(std::move(settings)) {}
    virtual ~TDocumentLoader() = default;

    // The document at the address (fragment ignored); raises lw::Error with
    // the reason when it cannot be found, read or parsed, when it is larger
    // than MaxContextBytes, or when referrer (the address of the document
    // that names it; empty: the user) is a network address and the document
    // is not.
    virtual TRemoteDocument Load(const std::string& url, const std::string& referrer = {});

    // The local file that holds the address, or "" when it must be fetched.
    std::string LocalPath(const std::string& url) const;

    TLoaderSettings& Settings() { return settings_; }

private:
    std::string Fetched(const std::string& url);

    TLoaderSettings settings_;
    std::map<std::string, TRemoteDocument> loaded_;
};

}  // namespace lw::jsonld
