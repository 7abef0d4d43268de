// A server's public host key as the SSH protocol sends it (the key blob) and
// the facts shown to the user about it.
#pragma once

#include <string>
#include <string_view>

namespace lw {

struct THostKey {
    std::string Type;  // the blob's key type name: "ssh-ed25519", "ssh-rsa", "ecdsa-sha2-nistp256", ...
    std::string Blob;  // the key in SSH wire format

    // Reads the type name out of a key blob; Type stays empty for a blob
    // that does not start with a type name.
    static THostKey FromBlob(std::string blob);
    // The blob in base64, padded: the key field of a known-hosts line.
    std::string Base64() const;
    // "SHA256:" + the unpadded base64 of the blob's SHA-256 digest, the way
    // OpenSSH shows fingerprints.
    std::string Fingerprint() const;
    // The key length in bits: the modulus of RSA, the prime p of DSA, the
    // curve size of ECDSA, 256 for Ed25519; 0 when unknown.
    int Bits() const;

    bool operator==(const THostKey&) const = default;
};

std::string Base64Encode(std::string_view bytes, bool padded = true);
// Decodes base64; false when the text is not valid base64.
bool Base64Decode(std::string_view text, std::string& out);

}  // namespace lw
