// The tunnel's key store: a folder in the per-user application-data folder
// ("<AppDataDir("Loamwick")>ssh/") holding
//   - known_hosts: the accepted server host keys, in OpenSSH's known-hosts
//     format ("<names> <key type> <base64 key>" per line; names may be
//     comma-separated, "|1|" hashed, or wildcard patterns, "!" negates;
//     lines marked "@revoked" refuse that key, "@cert-authority" lines are
//     ignored), so a line copied from ssh-keyscan or ~/.ssh/known_hosts works;
//   - the user's private keys for public-key authentication: id_ed25519,
//     id_ecdsa and id_rsa (tried in this order), each with an optional .pub.
// A host is stored under its host-key name: the host name for port 22,
// "[host]:port" for any other port, lower-cased, as OpenSSH writes it.
#pragma once

#include <string>
#include <vector>

#include "db/ssh/HostKey.h"

namespace lw {

class TSSHKeyStore {
public:
    enum class TCheck { Known, Unknown, Changed, Revoked };

    // folder: the key store folder with a trailing "/"; created (mode 0700)
    // on the first Add.
    explicit TSSHKeyStore(std::string folder);
    // The store of this user: AppDataDir("Loamwick") + "ssh/".
    static TSSHKeyStore ForUser();

    const std::string& Folder() const { return folder_; }
    std::string KnownHostsFile() const { return folder_ + "known_hosts"; }

    static std::string HostKeyName(const std::string& host, int port);

    // Known: the key is stored for the name. Changed: keys are stored for
    // the name but this key is not one of them. Revoked: the key is marked
    // "@revoked". Unknown: nothing is stored for the name.
    TCheck Check(const std::string& name, const THostKey& key) const;
    // The key types stored for the name, in file order.
    std::vector<std::string> KnownTypes(const std::string& name) const;
    // Appends "<name> <type> <base64>" to known_hosts; raises IoError.
    void Add(const std::string& name, const THostKey& key);
    static std::string KnownHostsLine(const std::string& name, const THostKey& key);

    // The private key files of the store that exist, in the order tried.
    std::vector<std::string> DefaultKeyFiles() const;

private:
    struct Entry {
        bool revoked = false;
        std::string type;
        std::string blob;
    };
    std::vector<Entry> EntriesFor(const std::string& name) const;

    std::string folder_;
};

}  // namespace lw
