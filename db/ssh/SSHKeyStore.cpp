/*
 * Reads and appends OpenSSH-style known_hosts lines and lists the store's default private key
 * files. EntriesFor parses the whole file on every call, skipping comments, malformed lines and
 * marker lines other than "@revoked", and keeps only lines whose name field matches the host-key
 * name. Check and KnownTypes both build on it, so each call rereads the file. Add rewrites the
 * whole file atomically with the new line appended.
 */
#include "db/ssh/SSHKeyStore.h"

#include <nettle/hmac.h>
#include <sys/stat.h>

#include "base/Error.h"
#include "base/Paths.h"
#include "base/StrUtil.h"

namespace lw {

namespace {

// "|1|<base64 salt>|<base64 HMAC-SHA1(salt, name)>", OpenSSH's hashed names.
bool HashedNameMatches(std::string_view pattern, const std::string& name) {
    // Drops the "|1|" prefix, which the caller has already checked.
    pattern.remove_prefix(3);
    size_t bar = pattern.find('|');
    if (bar == std::string_view::npos) return false;
    std::string salt, hash;
    // A salt or hash that is not valid base64 makes the line not match, rather than raising.
    if (!Base64Decode(pattern.substr(0, bar), salt) || !Base64Decode(pattern.substr(bar + 1), hash)) return false;
    hmac_sha1_ctx ctx;
    hmac_sha1_set_key(&ctx, salt.size(), reinterpret_cast<const uint8_t*>(salt.data()));
    hmac_sha1_update(&ctx, name.size(), reinterpret_cast<const uint8_t*>(name.data()));
    uint8_t digest[SHA1_DIGEST_SIZE];
    hmac_sha1_digest(&ctx, sizeof digest, digest);
    // The decoded hash must equal the whole HMAC-SHA1 digest byte for byte, so a shorter or longer
    // hash never matches.
    return hash == std::string_view(reinterpret_cast<const char*>(digest), sizeof digest);
}

// OpenSSH's host patterns: "*" any run of characters, "?" one character,
// everything else literal ("[" included: "[host]:port" names are plain).
bool GlobMatches(std::string_view pattern, std::string_view name) {
    // Greedy matching with one backtrack point: star is the last '*' seen and mark the name
    // position where the rest of the pattern is being tried; "db*.lan" against "db1.x.lan" matches
    // "db", then each mismatch lets the star take one more character until ".lan" lines up at the
    // end.
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Whether a comma-separated host pattern list names the host.
bool NamesMatch(std::string_view names, const std::string& name) {
    // The whole field is treated as one hashed name, without splitting on commas.
    if (names.starts_with("|1|")) return HashedNameMatches(names, name);
    bool matched = false;
    for (const std::string& raw : Split(names, ',')) {
        std::string pattern = LowerCase(raw);
        // Any matching negated pattern rejects the host at once, whatever else matches:
        // "*.lan,!db.lan" refuses "db.lan".
        bool negated = !pattern.empty() && pattern[0] == '!';
        if (negated) pattern.erase(0, 1);
        if (!GlobMatches(pattern, name)) continue;
        if (negated) return false;
        matched = true;
    }
    return matched;
}

std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

}  // namespace

TSSHKeyStore::TSSHKeyStore(std::string folder) : folder_(std::move(folder)) {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

TSSHKeyStore TSSHKeyStore::ForUser() { return TSSHKeyStore(AppDataDir("Loamwick") + "ssh/"); }

std::string TSSHKeyStore::HostKeyName(const std::string& host, int port) {
    std::string h = LowerCase(host);
    // Port 22 gives "db.lan"; port 2222 gives "[db.lan]:2222", which the glob matcher treats
    // literally.
    return port == 22 ? h : "[" + h + "]:" + std::to_string(port);
}

std::vector<TSSHKeyStore::Entry> TSSHKeyStore::EntriesFor(const std::string& name) const {
    std::vector<Entry> entries;
    if (!FileExists(KnownHostsFile())) return entries;
    for (const std::string& rawLine : Split(ReadFileBytes(KnownHostsFile()), '\n')) {
        std::string line = Trim(rawLine);
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = Fields(line);
        Entry e;
        // Fields never returns empty strings, so f[0][0] exists; the marker is removed so the
        // remaining fields line up as names, type and key.
        if (!f.empty() && f[0][0] == '@') {
            if (f[0] != "@revoked") continue;  // certificate authorities are not used
            e.revoked = true;
            f.erase(f.begin());
        }
        if (f.size() < 3 || !NamesMatch(f[0], name) || !Base64Decode(f[2], e.blob)) continue;
        e.type = f[1];
        entries.push_back(std::move(e));
    }
    return entries;
}

TSSHKeyStore::TCheck TSSHKeyStore::Check(const std::string& name, const THostKey& key) const {
    bool any = false, known = false;
    for (const Entry& e : EntriesFor(name)) {
        // A revoked copy of the key wins at once; only non-revoked lines count as stored keys, so
        // a host with nothing but other, revoked keys is Unknown.
        if (e.blob == key.Blob) {
            if (e.revoked) return TCheck::Revoked;
            known = true;
        }
        if (!e.revoked) any = true;
    }
    return known ? TCheck::Known : any ? TCheck::Changed : TCheck::Unknown;
}

std::vector<std::string> TSSHKeyStore::KnownTypes(const std::string& name) const {
    std::vector<std::string> types;
    for (const Entry& e : EntriesFor(name))
        if (!e.revoked) types.push_back(e.type);
    return types;
}

std::string TSSHKeyStore::KnownHostsLine(const std::string& name, const THostKey& key) {
    return name + " " + key.Type + " " + key.Base64();
}

void TSSHKeyStore::Add(const std::string& name, const THostKey& key) {
    if (!ForceDirectories(folder_)) throw IoError("Cannot create \"" + folder_ + "\"");
    ::chmod(folder_.c_str(), 0700);
    std::string text = FileExists(KnownHostsFile()) ? ReadFileBytes(KnownHostsFile()) : std::string();
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += KnownHostsLine(name, key) + "\n";
    WriteFileAtomic(KnownHostsFile(), text);
}

std::vector<std::string> TSSHKeyStore::DefaultKeyFiles() const {
    std::vector<std::string> files;
    for (const char* n : {"id_ed25519", "id_ecdsa", "id_rsa"})
        if (FileExists(folder_ + n)) files.push_back(folder_ + n);
    return files;
}

}  // namespace lw
