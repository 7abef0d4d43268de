// The bytes of an input file as they were before compression. A file
// compressed with gzip, bzip2, xz or zstd is recognised by its magic bytes
// (whatever its name) and decoded as it is read, a block at a time, never
// whole; any other file is read as it is. Concatenated streams (pigz,
// pbzip2, `cat a.gz b.gz`) read as one. Every reader of input files opens
// them through TInputStream, so a compressed dump is read wherever a plain
// file is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lw {

enum class TCompression { None, Gzip, Bzip2, Xz, Zstd };

// The compression whose magic bytes begin `head` (None when none does).
TCompression CompressionOfHead(std::string_view head);
// The compression of the file by its first bytes; None when it cannot be read.
TCompression FileCompression(const std::string& fileName);
// "gzip", "bzip2", "xz", "zstd", or "" for None.
const char* CompressionName(TCompression kind);
// The name without a trailing ".gz", ".bz2", ".xz" or ".zst" (any case):
// "people.nt.gz" -> "people.nt". Other names come back unchanged.
std::string WithoutCompressionSuffix(const std::string& fileName);
// The suffixes above, with their dots, in this order: ".gz", ".bz2", ".xz", ".zst".
const std::string* CompressionSuffixes(size_t* count);

// The size of the file's text: its size when it is not compressed, else the
// decoded size, exact for a file of up to about 1 MiB and extrapolated from
// its first MiB beyond. -1 when the file cannot be opened.
int64_t EstimateTextSize(const std::string& fileName);

class TInputStream {
public:
    // Opens the file; raises IoError "Cannot open file \"NAME\": reason".
    explicit TInputStream(const std::string& fileName);
    ~TInputStream();
    TInputStream(const TInputStream&) = delete;
    TInputStream& operator=(const TInputStream&) = delete;

    // Fills up to `size` decoded bytes and returns how many; fewer only at
    // the end of the input, 0 past it. Raises IoError naming the file when it
    // cannot be read or its compressed data is corrupt or cut short.
    size_t Read(char* buffer, size_t size);
    // Back to the first byte.
    void Rewind();

    TCompression Compression() const;
    const std::string& FileName() const;
    // Bytes of the file itself (compressed, when it is) read so far, and its
    // size: the share of the file done, for progress and estimates.
    int64_t RawPosition() const;
    int64_t RawSize() const;
    // Decoded bytes handed out by Read so far.
    int64_t DecodedPosition() const;

    // Up to `size` decoded bytes from the start of the file; "" when it
    // cannot be opened or read (corrupt data included): for sniffing only.
    static std::string ReadHead(const std::string& fileName, size_t size);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lw
