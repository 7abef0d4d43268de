/*
 * Reads input files as decoded bytes, recognising gzip, bzip2, xz and zstd by their leading magic
 * bytes rather than by name. TInputStream's Impl reads the file into a raw buffer and hands the
 * unconsumed span to one TDecoder, which wraps zlib, libbz2, liblzma or libzstd behind Step and
 * Reset. For gzip and bzip2, Impl finds each stream's end itself and restarts the decoder when
 * another stream follows; the xz and zstd decoders read concatenated streams on their own.
 * Failures surface as IoError naming the file.
 */
#include "text/InputStream.h"

#include <bzlib.h>
#include <fcntl.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/Error.h"
#include "base/StrUtil.h"

namespace lw {

namespace {

// The raw buffer starts at 256 KiB and exists only for compressed files. FillRaw doubles it when a
// decoder cannot progress on a full buffer.
constexpr size_t kRawBlock = 1 << 18;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A bzip2 stream is "BZh", the block size digit, then the magic of a block
// or of the end of the stream: ten bytes, so a Turtle file that happens to
// begin with "BZh1" is not taken for one.
bool IsBzip2Head(std::string_view head) {
    // Needs all ten bytes: the three-letter prefix, a block-size digit from 1 to 9, and six bytes
    // matching either the block magic or the end-of-stream magic.
    if (head.size() < 10 || !StartsWith(head, "BZh") || head[3] < '1' || head[3] > '9') return false;
    std::string_view magic = head.substr(4, 6);
    return magic == std::string_view("\x31\x41\x59\x26\x53\x59", 6) || magic == std::string_view("\x17\x72\x45\x38\x50\x90", 6);
}

// One decoder: turns the compressed bytes it is handed into plain bytes.
class TDecoder {
public:
    virtual ~TDecoder() = default;
    // Decodes from [in, in + inSize) into [out, out + outSize); sets how many
    // bytes it consumed and produced. Returns true when a compressed stream
    // ended exactly there (another may follow).
    virtual bool Step(const char* in, size_t inSize, char* out, size_t outSize, size_t* consumed, size_t* produced) = 0;
    // Ready for a new stream (after an end, or to rewind).
    virtual void Reset() = 0;
    // True when the decoder reads concatenated streams by itself.
    virtual bool Concatenates() const { return false; }
};

// Inflates one gzip member or zlib stream per Reset. Step returns true at the member's end, after
// which ReadDecoded asks NextStreamFollows whether to reset for the next member.
class TGzipDecoder : public TDecoder {
public:
    explicit TGzipDecoder(const std::string& name) : name_(name) {
        // 15 + 32: a gzip or zlib header, detected.
        if (inflateInit2(&z_, 15 + 32) != Z_OK) throw IoError("Cannot read file \"" + name + "\": out of memory");
    }
    ~TGzipDecoder() override { inflateEnd(&z_); }
    bool Step(const char* in, size_t inSize, char* out, size_t outSize, size_t* consumed, size_t* produced) override {
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        // zlib counts in uInt, so larger buffers are clamped and the rest is handed over in later
        // steps.
        z_.avail_in = static_cast<uInt>(std::min<size_t>(inSize, UINT32_MAX));
        z_.next_out = reinterpret_cast<Bytef*>(out);
        z_.avail_out = static_cast<uInt>(std::min<size_t>(outSize, UINT32_MAX));
        const uInt inBefore = z_.avail_in, outBefore = z_.avail_out;
        int rc = inflate(&z_, Z_NO_FLUSH);
        *consumed = inBefore - z_.avail_in;
        *produced = outBefore - z_.avail_out;
        if (rc == Z_STREAM_END) return true;
        // Z_BUF_ERROR only says no progress was possible. It passes when bytes moved or no input
        // was given; otherwise, and for any other code, Step throws with zlib's message.
        if (rc == Z_OK || (rc == Z_BUF_ERROR && (*consumed || *produced || inSize == 0))) return false;
        throw IoError("Cannot read file \"" + name_ + "\": corrupt gzip data (" + (z_.msg ? z_.msg : zError(rc)) + ")");
    }
    void Reset() override { inflateReset(&z_); }

private:
    std::string name_;
    z_stream z_{};
};

// libbz2 has no reset call, so Reset ends the stream and initialises a fresh one.
class TBzip2Decoder : public TDecoder {
public:
    explicit TBzip2Decoder(const std::string& name) : name_(name) { Init(); }
    ~TBzip2Decoder() override { BZ2_bzDecompressEnd(&bz_); }
    bool Step(const char* in, size_t inSize, char* out, size_t outSize, size_t* consumed, size_t* produced) override {
        bz_.next_in = const_cast<char*>(in);
        bz_.avail_in = static_cast<unsigned>(std::min<size_t>(inSize, UINT32_MAX));
        bz_.next_out = out;
        bz_.avail_out = static_cast<unsigned>(std::min<size_t>(outSize, UINT32_MAX));
        const unsigned inBefore = bz_.avail_in, outBefore = bz_.avail_out;
        int rc = BZ2_bzDecompress(&bz_);
        *consumed = inBefore - bz_.avail_in;
        *produced = outBefore - bz_.avail_out;
        if (rc == BZ_STREAM_END) return true;
        if (rc == BZ_OK) return false;
        const char* what = rc == BZ_MEM_ERROR ? "out of memory" : rc == BZ_DATA_ERROR_MAGIC ? "not bzip2 data" : "corrupt bzip2 data";
        throw IoError("Cannot read file \"" + name_ + "\": " + what);
    }
    void Reset() override {
        BZ2_bzDecompressEnd(&bz_);
        Init();
    }

private:
    void Init() {
        bz_ = bz_stream{};
        if (BZ2_bzDecompressInit(&bz_, 0, 0) != BZ_OK) throw IoError("Cannot read file \"" + name_ + "\": out of memory");
    }
    std::string name_;
    bz_stream bz_{};
};

// Uses liblzma with LZMA_CONCATENATED, so one decoder handles every stream in the file and
// Concatenates returns true. UINT64_MAX sets no memory limit.
class TXzDecoder : public TDecoder {
public:
    explicit TXzDecoder(const std::string& name) : name_(name) { Init(); }
    ~TXzDecoder() override { lzma_end(&xz_); }
    bool Step(const char* in, size_t inSize, char* out, size_t outSize, size_t* consumed, size_t* produced) override {
        xz_.next_in = reinterpret_cast<const uint8_t*>(in);
        xz_.avail_in = inSize;
        xz_.next_out = reinterpret_cast<uint8_t*>(out);
        xz_.avail_out = outSize;
        // With LZMA_CONCATENATED the decoder knows the input is over only
        // when told so: an empty step at the end of the file finishes it.
        lzma_ret rc = lzma_code(&xz_, inSize == 0 ? LZMA_FINISH : LZMA_RUN);
        *consumed = inSize - xz_.avail_in;
        *produced = outSize - xz_.avail_out;
        if (rc == LZMA_STREAM_END) return true;
        // LZMA_BUF_ERROR while input remains is just a step without progress. After the finishing
        // empty step, it means the data stopped mid-stream and is reported as truncated.
        if (rc == LZMA_OK || (rc == LZMA_BUF_ERROR && inSize != 0)) return false;
        const char* what = rc == LZMA_MEM_ERROR      ? "out of memory"
                           : rc == LZMA_FORMAT_ERROR ? "not xz data"
                           : rc == LZMA_BUF_ERROR    ? "the xz data ends early (a truncated file)"
                                                     : "corrupt xz data";
        throw IoError("Cannot read file \"" + name_ + "\": " + what);
    }
    void Reset() override {
        lzma_end(&xz_);
        Init();
    }
    bool Concatenates() const override { return true; }

private:
    void Init() {
        xz_ = LZMA_STREAM_INIT;
        if (lzma_stream_decoder(&xz_, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) {
            throw IoError("Cannot read file \"" + name_ + "\": out of memory");
        }
    }
    std::string name_;
    lzma_stream xz_ = LZMA_STREAM_INIT;
};

// A streaming zstd context that continues across concatenated frames by itself.
class TZstdDecoder : public TDecoder {
public:
    explicit TZstdDecoder(const std::string& name) : name_(name), z_(ZSTD_createDStream()) {
        if (!z_) throw IoError("Cannot read file \"" + name + "\": out of memory");
        ZSTD_DCtx_setParameter(z_, ZSTD_d_windowLogMax, 31);
    }
    ~TZstdDecoder() override { ZSTD_freeDStream(z_); }
    bool Step(const char* in, size_t inSize, char* out, size_t outSize, size_t* consumed, size_t* produced) override {
        ZSTD_inBuffer input{in, inSize, 0};
        ZSTD_outBuffer output{out, outSize, 0};
        size_t rc = ZSTD_decompressStream(z_, &output, &input);
        if (ZSTD_isError(rc)) {
            throw IoError("Cannot read file \"" + name_ + "\": corrupt zstd data (" + ZSTD_getErrorName(rc) + ")");
        }
        *consumed = input.pos;
        *produced = output.pos;
        // 0: a frame ended and everything of it was flushed.
        return rc == 0;
    }
    // Resets only the session, so the window limit set in the constructor is kept.
    void Reset() override { ZSTD_DCtx_reset(z_, ZSTD_reset_session_only); }
    bool Concatenates() const override { return true; }

private:
    std::string name_;
    ZSTD_DStream* z_;
};

}  // namespace

// Tests in a fixed order and returns the first match. The xz magic has an explicit length because
// it contains a zero byte.
TCompression CompressionOfHead(std::string_view head) {
    if (StartsWith(head, "\x1F\x8B")) return TCompression::Gzip;
    if (IsBzip2Head(head)) return TCompression::Bzip2;
    if (StartsWith(head, std::string_view("\xFD\x37\x7A\x58\x5A\x00", 6))) return TCompression::Xz;
    if (StartsWith(head, "\x28\xB5\x2F\xFD")) return TCompression::Zstd;
    return TCompression::None;
}

// Sniffs the raw first 16 bytes without decoding. A file that cannot be opened or is empty counts
// as None, and nothing is raised.
TCompression FileCompression(const std::string& fileName) {
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return TCompression::None;
    char head[16];
    ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    return got > 0 ? CompressionOfHead(std::string_view(head, size_t(got))) : TCompression::None;
}

const char* CompressionName(TCompression kind) {
    switch (kind) {
    case TCompression::Gzip: return "gzip";
    case TCompression::Bzip2: return "bzip2";
    case TCompression::Xz: return "xz";
    case TCompression::Zstd: return "zstd";
    case TCompression::None: break;
    }
    return "";
}

const std::string* CompressionSuffixes(size_t* count) {
    static const std::string suffixes[] = {".gz", ".bz2", ".xz", ".zst"};
    *count = std::size(suffixes);
    return suffixes;
}

std::string WithoutCompressionSuffix(const std::string& fileName) {
    size_t count = 0;
    const std::string* suffixes = CompressionSuffixes(&count);
    const std::string lower = LowerCase(fileName);
    for (size_t i = 0; i < count; ++i) {
        const std::string& s = suffixes[i];
        // Compares in lower case but cuts the original, keeping its case: "Data.NT.GZ" gives
        // "Data.NT". A name no longer than the suffix, such as ".gz", is kept whole.
        if (lower.size() > s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0) {
            return fileName.substr(0, fileName.size() - s.size());
        }
    }
    return fileName;
}

int64_t EstimateTextSize(const std::string& fileName) {
    constexpr int64_t kSample = 1 << 20;
    try {
        TInputStream in(fileName);
        if (in.Compression() == TCompression::None) return in.RawSize();
        std::vector<char> buffer(1 << 20);
        int64_t decoded = 0;
        for (;;) {
            const size_t got = in.Read(buffer.data(), buffer.size());
            decoded += int64_t(got);
            if (got < buffer.size()) return decoded;
            // Sampling stops once at least 1 MiB of the compressed file has been read into the raw
            // buffer.
            if (in.RawPosition() >= kSample) break;
        }
        // Scales the decoded count by the file's size over the raw bytes read so far, including
        // bytes buffered but not yet decoded. For example, 8 MiB decoded from 1 MiB read of a 10
        // MiB file estimates 80 MiB.
        return int64_t(double(decoded) * double(in.RawSize()) / double(in.RawPosition()));
    } catch (const IoError&) {
        return -1;
    }
}

// State of one open file. raw holds file bytes with [rawStart, rawEnd) not yet consumed by the
// decoder. rawEof marks the end of the file, and done marks the end of the decoded data, after
// which Read returns 0 until Rewind.
struct TInputStream::Impl {
    std::string name;
    int fd = -1;
    TCompression kind = TCompression::None;
    int64_t rawSize = 0;
    int64_t rawPosition = 0;
    int64_t decodedPosition = 0;
    std::unique_ptr<TDecoder> decoder;
    std::vector<char> raw;
    size_t rawStart = 0, rawEnd = 0;
    bool rawEof = false;
    bool inStream = false;  // between a stream's first byte and its end
    bool done = false;

    ~Impl() {
        if (fd >= 0) ::close(fd);
    }
    [[noreturn]] void Fail(const std::string& reason) const {
        throw IoError("Cannot read file \"" + name + "\": " + reason);
    }
    // Reads raw bytes behind those not yet consumed; false at the end of the file.
    bool FillRaw() {
        if (rawEof) return false;
        // Moves the unconsumed bytes to the front so the read appends behind them, keeping a
        // partly decoded block contiguous.
        if (rawStart > 0) {
            std::memmove(raw.data(), raw.data() + rawStart, rawEnd - rawStart);
            rawEnd -= rawStart;
            rawStart = 0;
        }
        // A decoder that cannot go on with a whole buffer gets a larger one
        // (a read into no room would look like the end of the file).
        if (rawEnd == raw.size()) raw.resize(raw.size() * 2);
        for (;;) {
            ssize_t n = ::read(fd, raw.data() + rawEnd, raw.size() - rawEnd);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Fail(std::strerror(errno));
            if (n == 0) {
                rawEof = true;
                return false;
            }
            rawEnd += size_t(n);
            rawPosition += n;
            return true;
        }
    }
    // Loops until size bytes arrive or the file ends, so a short count means the end of the file.
    size_t ReadPlain(char* buffer, size_t size) {
        size_t got = 0;
        while (got < size) {
            ssize_t n = ::read(fd, buffer + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Fail(std::strerror(errno));
            if (n == 0) break;
            got += size_t(n);
            rawPosition += n;
        }
        return got;
    }
    // After a stream ended with bytes left: another stream of the same kind
    // follows, or only zero padding (tar blocks, dd) that ends the data.
    bool NextStreamFollows() {
        // Gathers at least 16 bytes, enough for every magic CompressionOfHead tests, unless the
        // file ends first.
        while (rawEnd - rawStart < 16 && FillRaw()) {
        }
        std::string_view rest(raw.data() + rawStart, rawEnd - rawStart);
        if (rest.empty()) return false;
        // Only the same kind continues the data. A gzip member followed by bzip2 data falls
        // through to the padding check and fails there.
        if (CompressionOfHead(rest) == kind) return true;
        for (;;) {
            if (std::any_of(rest.begin(), rest.end(), [](char c) { return c != '\0'; })) {
                Fail(std::string("unexpected data after the end of the ") + CompressionName(kind) + " data");
            }
            // Zero padding is consumed and more is read until the end of the file, which then ends
            // the data.
            rawStart = rawEnd;
            if (!FillRaw()) return false;
            rest = std::string_view(raw.data() + rawStart, rawEnd - rawStart);
        }
    }
    size_t ReadDecoded(char* buffer, size_t size) {
        size_t got = 0;
        while (got < size && !done) {
            if (rawStart == rawEnd && !rawEof) FillRaw();
            const size_t available = rawEnd - rawStart;
            // For gzip and bzip2, an empty buffer at the end of the file ends the data. It ends
            // cleanly between streams, but as truncation when inStream shows a stream had started.
            if (available == 0 && rawEof && !decoder->Concatenates()) {
                if (inStream) Fail(std::string("the ") + CompressionName(kind) + " data ends early (a truncated file)");
                done = true;
                break;
            }
            size_t consumed = 0, produced = 0;
            // Decodes into the unfilled part of the caller's buffer, then advances past what the
            // decoder consumed.
            bool ended = decoder->Step(raw.data() + rawStart, available, buffer + got, size - got, &consumed, &produced);
            rawStart += consumed;
            got += produced;
            if (consumed || produced) inStream = true;
            if (decoder->Concatenates()) {
                // xz and zstd also get empty steps at the end of the file and decide there
                // themselves. With LZMA_CONCATENATED the stream end arrives only after the
                // finishing step, so it ends the whole data.
                if (ended && kind == TCompression::Xz) {
                    done = true;
                } else if (available == 0 && rawEof && consumed == 0 && produced == 0) {
                    // zstd at the end of the file: whole only when its last frame ended.
                    if (inStream && !ended) Fail(std::string("the ") + CompressionName(kind) + " data ends early (a truncated file)");
                    done = true;
                } else if (ended) {
                    inStream = false;
                }
                continue;
            }
            // When a stream ends, either the decoder restarts for the next one or the data is
            // done. When the decoder makes no progress on the bytes at hand, more are read, and a
            // file with no new bytes is reported as truncated.
            if (ended) {
                inStream = false;
                // Resets only when the next stream's magic already sits at rawStart. Otherwise
                // NextStreamFollows has consumed the zero padding or reached the end of the file.
                if (NextStreamFollows()) {
                    decoder->Reset();
                } else {
                    done = true;
                }
            } else if (consumed == 0 && produced == 0 && available > 0 && got < size) {
                // The decoder needs more than the bytes at hand.
                if (!FillRaw() && rawEnd - rawStart == available) Fail(std::string("the ") + CompressionName(kind) + " data ends early (a truncated file)");
            }
        }
        // Fewer than size bytes come back only after done was set, which keeps Read's contract.
        return got;
    }
};

// Opens the file and takes its raw size from fstat, leaving 0 when fstat fails. It sniffs the
// magic with pread, which leaves the file offset at 0 for the first Read.
TInputStream::TInputStream(const std::string& fileName) : impl_(std::make_unique<Impl>()) {
    impl_->name = fileName;
    impl_->fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (impl_->fd < 0) throw IoError("Cannot open file \"" + fileName + "\": " + std::strerror(errno));
    struct stat st;
    if (::fstat(impl_->fd, &st) == 0) impl_->rawSize = st.st_size;
    ::posix_fadvise(impl_->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    char head[16];
    ssize_t got = ::pread(impl_->fd, head, sizeof head, 0);
    impl_->kind = got > 0 ? CompressionOfHead(std::string_view(head, size_t(got))) : TCompression::None;
    switch (impl_->kind) {
    case TCompression::Gzip: impl_->decoder = std::make_unique<TGzipDecoder>(fileName); break;
    case TCompression::Bzip2: impl_->decoder = std::make_unique<TBzip2Decoder>(fileName); break;
    case TCompression::Xz: impl_->decoder = std::make_unique<TXzDecoder>(fileName); break;
    case TCompression::Zstd: impl_->decoder = std::make_unique<TZstdDecoder>(fileName); break;
    case TCompression::None: break;
    }
    // Only decoders use the raw buffer; plain files are read straight into the caller's buffer.
    if (impl_->decoder) impl_->raw.resize(kRawBlock);
}

TInputStream::~TInputStream() = default;

size_t TInputStream::Read(char* buffer, size_t size) {
    if (size == 0) return 0;
    const size_t got = impl_->decoder ? impl_->ReadDecoded(buffer, size) : impl_->ReadPlain(buffer, size);
    impl_->decodedPosition += int64_t(got);
    return got;
}

void TInputStream::Rewind() {
    // Seeks the descriptor back and clears every position and end flag. The raw buffer keeps its
    // size, and the decoder is reset for a fresh first stream.
    if (::lseek(impl_->fd, 0, SEEK_SET) < 0) impl_->Fail(std::strerror(errno));
    impl_->rawPosition = 0;
    impl_->decodedPosition = 0;
    impl_->rawStart = impl_->rawEnd = 0;
    impl_->rawEof = false;
    impl_->inStream = false;
    impl_->done = false;
    if (impl_->decoder) impl_->decoder->Reset();
}

TCompression TInputStream::Compression() const { return impl_->kind; }
const std::string& TInputStream::FileName() const { return impl_->name; }
int64_t TInputStream::RawPosition() const { return impl_->rawPosition; }
int64_t TInputStream::RawSize() const { return impl_->rawSize; }
int64_t TInputStream::DecodedPosition() const { return impl_->decodedPosition; }

std::string TInputStream::ReadHead(const std::string& fileName, size_t size) {
    std::string head;
    try {
        TInputStream in(fileName);
        head.resize(size);
        size_t got = 0;
        try {
            got = in.Read(head.data(), size);
        } catch (const IoError&) {
            // Corrupt or cut short: the caller gets no head rather than a wrong one.
            got = 0;
        }
        head.resize(got);
    } catch (const IoError&) {
        head.clear();
    }
    return head;
}

}  // namespace lw
