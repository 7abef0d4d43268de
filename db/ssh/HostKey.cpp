/*
 * Parses and describes SSH public host key blobs. A blob is a run of strings, each preceded by a
 * 4-byte big-endian length. ReadSshString consumes one such string from a view, so FromBlob takes
 * the first one as the type name. Bits walks on from there to the RSA modulus or the DSA prime and
 * counts its bits with MpintBits. Fingerprint hashes the whole blob with nettle's SHA-256, and the
 * base64 helpers wrap nettle's raw encoder and streaming decoder.
 */
#include "db/ssh/HostKey.h"

#include <nettle/base64.h>
#include <nettle/sha2.h>

#include <cstdint>

namespace lw {

namespace {

// Reads one length-prefixed SSH string from the blob; false at the end.
bool ReadSshString(std::string_view& blob, std::string_view& out) {
    if (blob.size() < 4) return false;
    auto b = [&](size_t i) { return uint32_t(uint8_t(blob[i])); };
    uint32_t len = (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
    // The length is compared against size minus 4, which the check above keeps from wrapping,
    // instead of adding 4 to a length that can be near 2^32.
    if (blob.size() - 4 < len) return false;
    out = blob.substr(4, len);
    blob.remove_prefix(4 + size_t(len));
    return true;
}

// Bit length of an SSH mpint (big-endian, maybe with a leading zero byte).
int MpintBits(std::string_view n) {
    size_t i = 0;
    while (i < n.size() && n[i] == 0) ++i;
    if (i == n.size()) return 0;
    // Example: for the bytes 00 01 FF, the zero is skipped and two bytes remain, so the count is 8
    // bits for the lower byte plus 1 for the top byte 0x01, giving 9.
    int bits = int(n.size() - i - 1) * 8;
    for (unsigned top = uint8_t(n[i]); top; top >>= 1) ++bits;
    return bits;
}

}  // namespace

THostKey THostKey::FromBlob(std::string blob) {
    THostKey key;
    std::string_view rest = blob;
    std::string_view type;
    if (ReadSshString(rest, type)) key.Type = std::string(type);
    key.Blob = std::move(blob);
    return key;
}

std::string THostKey::Base64() const { return Base64Encode(Blob); }

std::string THostKey::Fingerprint() const {
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, Blob.size(), reinterpret_cast<const uint8_t*>(Blob.data()));
    sha256_digest(&ctx, sizeof digest, digest);
    return "SHA256:" + Base64Encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest), false);
}

int THostKey::Bits() const {
    std::string_view rest = Blob;
    std::string_view type, first, second;
    if (!ReadSshString(rest, type)) return 0;
    if (type == "ssh-rsa") {  // e, then the modulus n
        if (ReadSshString(rest, first) && ReadSshString(rest, second)) return MpintBits(second);
        return 0;
    }
    if (type == "ssh-dss") return ReadSshString(rest, first) ? MpintBits(first) : 0;
    if (type == "ecdsa-sha2-nistp256") return 256;
    if (type == "ecdsa-sha2-nistp384") return 384;
    if (type == "ecdsa-sha2-nistp521") return 521;
    if (type == "ssh-ed25519") return 256;
    if (type == "ssh-ed448") return 456;
    return 0;
}

std::string Base64Encode(std::string_view bytes, bool padded) {
    // The raw length is 4 characters per started group of 3 bytes. A 32-byte digest gives 44
    // characters including one '=', and 43 once the padding is trimmed.
    std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(out.data(), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    if (!padded)
        while (!out.empty() && out.back() == '=') out.pop_back();
    return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    // BASE64_DECODE_LENGTH is an upper bound. len comes back as the number of bytes actually
    // produced, and out is cut to that length once the final call confirms that the input ended
    // cleanly.
    out.assign(BASE64_DECODE_LENGTH(text.size()), '\0');
    size_t len = out.size();
    if (!base64_decode_update(&ctx, &len, reinterpret_cast<uint8_t*>(out.data()), text.size(), text.data()) ||
        !base64_decode_final(&ctx))
        return false;
    out.resize(len);
    return true;
}

}  // namespace lw
