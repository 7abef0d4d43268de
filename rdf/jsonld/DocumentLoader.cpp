/*
 * Loads JSON-LD documents named by IRIs. Load strips the fragment, refuses local documents named
 * by network documents, and reuses earlier loads. Otherwise it finds a file through LocalPath (the
 * IRI prefix map or a file: URL) or through Fetched (a download cache), then checks the file's
 * size before parsing and storing the result. Settings come from a process-wide TLoaderSettings
 * read once from the settings store.
 */
#include "rdf/jsonld/DocumentLoader.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "base/Error.h"
#include "base/Paths.h"
#include "base/SettingsStore.h"
#include "base/StrUtil.h"

namespace lw::jsonld {

namespace {
// An empty, non-numeric or negative value gives the default.
int64_t SettingNumber(const char* name, int64_t def) {
    long long v = 0;
    std::string text = Trim(TSettingsStore::ReadValue(kJsonLdSettingsKey, name, ""));
    return TryStrToInt64(text, v) && v >= 0 ? v : def;
}

TLoaderSettings FromSettingsStore() {
    TLoaderSettings s;
    // The setting is in megabytes and is stored as bytes. For example, 5 gives 5242880 bytes.
    s.MaxContextBytes = SettingNumber("MaxContextMB", s.MaxContextBytes / (1024 * 1024)) * 1024 * 1024;
    s.MaxContextTerms = SettingNumber("MaxContextTerms", s.MaxContextTerms);
    return s;
}
}  // namespace

// The static is filled from the settings store on the first call only; later calls return the same
// object.
TLoaderSettings& LoaderSettings() {
    static TLoaderSettings settings = FromSettingsStore();
    return settings;
}

std::pair<std::string, std::string> ParseIriMapping(const std::string& text) {
    // An IRI prefix may hold "=" (a query): the split is at the last "="
    // whose right side is an existing folder, else at the first "=".
    size_t eq = text.find('=');
    // The `at > 0` bound keeps at - 1 from wrapping below zero.
    for (size_t at = text.rfind('='); at != std::string::npos && at > 0; at = text.rfind('=', at - 1)) {
        if (at > 0 && at + 1 < text.size() && DirectoryExists(text.substr(at + 1))) {
            eq = at;
            break;
        }
    }
    // This throws when there is no "=", or when the prefix or the folder would be empty.
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size())
        throw Error("--map-iri expects PREFIX=FOLDER, not \"" + text + "\"");
    return {text.substr(0, eq), text.substr(eq + 1)};
}

TDocumentLoader::TDocumentLoader() : settings_(LoaderSettings()) {}

namespace {
std::string WithoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

bool IsNetworkAddress(const std::string& url) {
    // With no colon, find returns npos and npos + 1 is 0, so the scheme is empty. The comparison
    // ignores case.
    std::string scheme = LowerCase(url.substr(0, url.find(':') + 1));
    return scheme == "http:" || scheme == "https:";
}

// For example, 1048576 gives "1 MB" and 1000 gives "1000 bytes".
std::string MegabytesText(int64_t bytes) {
    return bytes % (1024 * 1024) == 0 ? std::to_string(bytes / (1024 * 1024)) + " MB"
                                      : std::to_string(bytes) + " bytes";
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A '%' not followed by two hex digits is copied as it is.
        if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
            out += char(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string CacheFolder(const TLoaderSettings& s) {
    // An explicit folder comes first, then the XDG_CACHE_HOME environment variable, then .cache
    // under the home folder.
    if (!s.CacheFolder.empty()) return s.CacheFolder;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::string root = xdg && *xdg ? xdg : HomeDir() + "/.cache";
    return root + "/loamwick/jsonld";
}

// A file name for an address: a stable hash plus the address's last
// segment, so the folder stays readable.
std::string CacheName(const std::string& url) {
    // The same address always gives the same 16-hex-digit name. The tail keeps only letters,
    // digits, '.', '-' and '_', up to 40 characters, so ".../v1.jsonld" ends in "-v1.jsonld".
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : url) h = (h ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    std::string tail = url.substr(url.find_last_of('/') + 1);
    std::string safe;
    for (char c : tail)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') safe += c;
    if (safe.size() > 40) safe.resize(40);
    return std::string(hex) + (safe.empty() ? "" : "-" + safe);
}
}  // namespace

std::string TDocumentLoader::LocalPath(const std::string& address) const {
    std::string url = WithoutFragment(address);
    size_t best = 0;
    std::string path;
    for (const auto& [prefix, folder] : settings_.IriMap) {
        if (prefix.size() > best && url.compare(0, prefix.size(), prefix) == 0) {
            best = prefix.size();
            std::string rest = PercentDecode(url.substr(prefix.size()));
            size_t q = rest.find('?');
            if (q != std::string::npos) rest.erase(q);
            // The rest stays inside the folder.
            std::filesystem::path p = std::filesystem::path(rest).lexically_normal();
            // A rest that normalizes to an absolute path or starts with ".." is skipped.
            if (!rest.empty() && (p.is_absolute() || *p.begin() == "..")) continue;
            path = folder + (folder.empty() || folder.back() == '/' || rest.empty() || rest[0] == '/' ? "" : "/") + rest;
        }
    }
    if (best > 0) return path;
    if (url.rfind("file://", 0) == 0) return PercentDecode(url.substr(7));
    if (url.rfind("file:", 0) == 0) return PercentDecode(url.substr(5));
    // An empty result tells Load to try Fetched.
    return {};
}

// The cached file is used if it is younger than CacheSeconds, or at any age while the network is
// off. If a download fails, an existing cached copy is still returned.
std::string TDocumentLoader::Fetched(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        throw Error("cannot load \"" + url + "\": not a file, http or https address");
    std::string folder = CacheFolder(settings_);
    std::string file = folder + "/" + CacheName(url);
    struct stat st {};
    bool cached = ::stat(file.c_str(), &st) == 0;
    bool fresh = cached && std::time(nullptr) - st.st_mtime < settings_.CacheSeconds;
    if (fresh || (cached && !settings_.NetworkAllowed)) return file;
    if (!settings_.NetworkAllowed)
        throw Error("cannot load \"" + url + "\": network access is off (map it to a folder with --map-iri)");
    if (!settings_.Fetch) throw Error("cannot load \"" + url + "\": no download function");
    if (!ForceDirectories(folder)) throw IoError("Cannot create \"" + folder + "\"");
    try {
        settings_.Fetch(url, file, settings_.MaxContextBytes);
    } catch (const std::exception& e) {
        if (cached) return file;
        throw Error("cannot load \"" + url + "\": " + e.what());
    }
    return file;
}

TRemoteDocument TDocumentLoader::Load(const std::string& address, const std::string& referrer) {
    std::string url = WithoutFragment(address);
    // What a server sends must not make the program read the user's files.
    if (IsNetworkAddress(referrer) && !IsNetworkAddress(url))
        throw Error("cannot load \"" + url + "\": it is named by \"" + WithoutFragment(referrer) +
                    "\", a document from the network, which may name only http and https documents");
    // Loads are remembered by URL without fragment, so "x#a" and "x#b" share one load.
    auto it = loaded_.find(url);
    if (it != loaded_.end()) return it->second;
    std::string path = LocalPath(url);
    if (path.empty()) path = Fetched(url);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw Error("cannot load \"" + url + "\": no file \"" + path + "\"");
    // A limit of 0 turns the size check off.
    if (settings_.MaxContextBytes > 0 && st.st_size > settings_.MaxContextBytes)
        throw Error("cannot load \"" + url + "\": the document is larger than the limit of " +
                    MegabytesText(settings_.MaxContextBytes) + " (setting MaxContextMB)");
    TRemoteDocument doc;
    doc.DocumentUrl = url;
    doc.Document = std::make_shared<const Json>(ParseJsonFile(path, url));
    loaded_.emplace(url, doc);
    return doc;
}

}  // namespace lw::jsonld
