#include "text/LineCounter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Error.h"
#include "base/Paths.h"
#include "text/Encoding.h"
#include "text/InputStream.h"

namespace lw {

namespace {

// Bytes read at a time: small enough to stay in the cache, even, so that a
// two-byte line feed sits at an even offset of every piece.
constexpr size_t kPiece = 1 << 20;

size_t CountByte(const char* p, size_t n, char c) {
    // Eight bytes at a time: a byte of x that is 0 (a byte equal to c) gets
    // its high bit set in t, every other byte gets 0, with no carry between
    // bytes.
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t pattern = 0x0101010101010101ULL * static_cast<unsigned char>(c);
    size_t count = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        x ^= pattern;
        const uint64_t t = ~(((x & kLow7) + kLow7) | x | kLow7);
        // The bytes of t >> 7 are 0 or 1; the multiplication sums them into
        // the top byte (no popcount instruction needed on every machine).
        count += size_t(((t >> 7) * 0x0101010101010101ULL) >> 56);
    }
    for (; i < n; ++i) count += p[i] == c;
    return count;
}

// Pairs hi,lo at even offsets of the piece.
size_t CountPairs(const char* p, size_t n, char first, char second) {
    size_t count = 0;
    for (size_t i = 0; i + 1 < n; i += 2)
        count += (p[i] == first) & (p[i + 1] == second);
    return count;
}

}  // namespace

int64_t TTxtFileLineCounter::CountLines() const { return CountLines(FileName); }

int64_t TTxtFileLineCounter::CountLines(const std::string& fileName) {
    std::string encoding = DetectEncodingName(fileName);
    // A compressed file counts the lines of its text.
    std::unique_ptr<TInputStream> decoded;
    if (FileCompression(fileName) != TCompression::None) {
        try {
            decoded = std::make_unique<TInputStream>(fileName);
        } catch (const IoError&) {
            return 0;
        }
    }
    int fd = decoded ? -1 : ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (!decoded && fd < 0) return 0;
    if (fd >= 0) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    bool le = encoding == kEncUnicode, be = encoding == kEncUnicodeBE;
    // Small files need no whole piece.
    struct stat st;
    size_t piece = kPiece;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && size_t(st.st_size) < kPiece) piece = size_t(st.st_size) + 1;
    std::vector<char> buf(piece);
    int64_t count = 0;
    size_t lastRead = 0;
    char last2[2] = {0, 0};
    size_t tailBytes = 0;  // bytes seen so far, capped at 2
    char beforeLast = 0;
    for (;;) {
        // Fill one whole piece (short reads from pipes or signals do not end the file).
        size_t got = 0;
        if (decoded) {
            try {
                got = decoded->Read(buf.data(), piece);
            } catch (const IoError&) {
                // Corrupt data: the lines before it (the reader reports the fault).
                got = 0;
            }
        }
        while (!decoded && got < piece) {
            ssize_t n = ::read(fd, buf.data() + got, piece - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        lastRead = got;
        if (got == 0) break;
        if (le) count += int64_t(CountPairs(buf.data(), got, '\n', '\0'));
        else if (be) count += int64_t(CountPairs(buf.data(), got, '\0', '\n'));
        else count += int64_t(CountByte(buf.data(), got, '\n'));
        beforeLast = got >= 2 ? buf[got - 2] : last2[1];
        last2[0] = beforeLast;
        last2[1] = buf[got - 1];
        tailBytes = std::min<size_t>(2, tailBytes + got);
        if (got < piece) break;
    }
    if (fd >= 0) ::close(fd);
    if (tailBytes == 0) return count;
    (void)lastRead;
    if (le || be) {
        bool endsLF = tailBytes >= 2 && (le ? (last2[0] == '\n' && last2[1] == '\0') : (last2[0] == '\0' && last2[1] == '\n'));
        if (!endsLF) ++count;
    } else if (last2[1] != '\n') {
        // A single 00 byte after a final line feed adds nothing.
        bool nulAfterLF = last2[1] == '\0' && (tailBytes == 1 || last2[0] == '\n');
        if (!nulAfterLF) ++count;
    }
    return count;
}

namespace {
struct CacheEntry {
    FileStamp stamp;
    int64_t count = 0;
};
std::mutex& CacheLock() {
    static std::mutex m;
    return m;
}
std::map<std::string, CacheEntry>& Cache() {
    static std::map<std::string, CacheEntry> c;
    return c;
}
}  // namespace

int64_t TFileLineCountCache::GetLineCount(const std::string& fileName) {
    FileStamp stamp = GetFileStamp(fileName);
    {
        std::lock_guard<std::mutex> lock(CacheLock());
        auto it = Cache().find(fileName);
        if (it != Cache().end() && it->second.stamp == stamp) return it->second.count;
    }
    int64_t count = TTxtFileLineCounter::CountLines(fileName);
    std::lock_guard<std::mutex> lock(CacheLock());
    Cache()[fileName] = {stamp, count};
    return count;
}

void TFileLineCountCache::Clear() {
    std::lock_guard<std::mutex> lock(CacheLock());
    Cache().clear();
}

}  // namespace lw
