/*
 * Reads a text file line by line, loading fixed-size byte blocks, decoding each to UTF-8 and
 * splitting it into line spans. Open takes the encoding from the byte-order mark, opens the file
 * and resets all line state. ReadLine calls LoadBlock whenever at most one line of the current
 * block is left. That last line is carried into the next block and joined with it when the block
 * boundary fell inside it, so a line over many blocks comes out whole. BlockEnd moves each block's
 * end back so no UTF-8 character or UTF-16 surrogate pair is split. A flag makes a CR LF split
 * across two blocks count as one break.
 */
#include "text/BlockTextReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/Codec.h"
#include "base/Error.h"
#include "base/Log.h"
#include "text/Encoding.h"

namespace lw {

TBlockTextReader::TBlockTextReader() = default;
TBlockTextReader::~TBlockTextReader() = default;

void TBlockTextReader::Open(const std::string& fileName) {
    FileName = fileName;
    // The BOM is read first because auto-detection in SetEncoding derives the encoding name from
    // it.
    Bom = ReadBom(fileName);
    SetEncoding(kEncAutoDetect);
    CloseFile();
    FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) throw IoError("Cannot open file \"" + fileName + "\": " + std::strerror(errno));
    file_.reset(f);
    struct stat st;
    // If fstat fails the size is 0, so HasMore and NeedBlock treat the file as empty.
    FileSize = ::fstat(fileno(f), &st) == 0 ? int64_t(st.st_size) : 0;
    // A reader opened again starts from nothing: no lines of the previous file survive.
    Restart();
}

void TBlockTextReader::SetEncoding(const std::string& name) {
    // An empty or auto-detect name falls back to the BOM's encoding; any other name is used as
    // given.
    EncodingName = (name.empty() || name == kEncAutoDetect) ? BomEncodingName(Bom) : name;
    TLog::Global().Debug("BlockTextReader EncodingName " + EncodingName);
}

// Moves the read position at once; Restart later returns to this offset as well.
void TBlockTextReader::SetStartOffset(int64_t offset) {
    StartOffset = offset;
    position_ = offset;
}

// firstBlock_ is set again so the in-text BOM check also runs on the first block after a restart.
void TBlockTextReader::Restart() {
    position_ = StartOffset;
    block_.clear();
    lines_.clear();
    lineIndex_ = lineCount_ = 0;
    lastLineIncomplete_ = false;
    pendingLineFeed_ = false;
    firstBlock_ = true;
    LinesRead = 0;
    CurrentLine.clear();
}

bool TBlockTextReader::HasMore() const { return lineIndex_ < lineCount_ || position_ < FileSize; }

// A block is loaded when at most one unread line remains, because that last line may continue in
// the bytes not yet read; LoadBlock carries it over.
bool TBlockTextReader::NeedBlock() const {
    return file_ && position_ < FileSize && (lineCount_ == 0 || lineIndex_ + 1 >= lineCount_);
}

// Past the end an empty line is returned, and LinesRead still counts the call.
const std::string& TBlockTextReader::ReadLine() {
    // A line longer than a block grows over several blocks until it is whole.
    while (NeedBlock()) LoadBlock();
    if (lineIndex_ < lineCount_) {
        const Span& s = lines_[lineIndex_++];
        CurrentLine.assign(block_, s.offset, s.length);
    } else {
        CurrentLine.clear();
    }
    ++LinesRead;
    return CurrentLine;
}

void TBlockTextReader::CloseFile() { file_.reset(); }

// pread reads at an absolute offset and retries on EINTR. A zero read ends early, so the result is
// shorter at the end of the file.
std::string TBlockTextReader::ReadBytes(int64_t from, int64_t count) {
    std::string out(size_t(count), '\0');
    int fd = fileno(file_.get());
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, out.data() + done, size_t(count - done), off_t(from + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw IoError("Cannot read file \"" + FileName + "\": " + std::strerror(errno));
        if (n == 0) break;
        done += n;
    }
    out.resize(size_t(done));
    return out;
}

// UTF-8 example: probe holds bytes end-3..end, and each of bytes end, end-1 and end-2 that is a
// continuation byte (10xxxxxx) moves the end back one, so the next block starts on a lead byte. In
// UTF-16 the end is made even, and if the block's last unit is a high surrogate (high byte D8–DB)
// the end moves back before it.
int64_t TBlockTextReader::BlockEnd(int64_t start) {
    int64_t end = start + blockSize_;
    // Fewer than 8 bytes after the candidate end: the block runs to the end.
    if (end + 8 > FileSize) return FileSize;
    if (EncodingName == kEncUtf8) {
        // Never end inside a multi-byte character.
        std::string probe = ReadBytes(end - 3, 4);
        int back = 0;
        while (back < 3 && (static_cast<unsigned char>(probe[size_t(3 - back)]) & 0xC0) == 0x80) ++back;
        return end - back;
    }
    if (EncodingName == kEncUnicode || EncodingName == kEncUnicodeBE) {
        if (end % 2) --end;
        std::string unit = ReadBytes(end - 2, 2);
        unsigned hi = static_cast<unsigned char>(EncodingName == kEncUnicode ? unit[1] : unit[0]);
        if (hi >= 0xD8 && hi <= 0xDB) end -= 2;  // keep a surrogate pair together
        return end;
    }
    return end;
}

void TBlockTextReader::LoadBlock() {
    std::string carried;
    // The last line of the previous block has not been returned yet. It is copied before block_ is
    // overwritten.
    bool hasCarried = lineCount_ > 0;
    if (hasCarried) {
        const Span& last = lines_[lineCount_ - 1];
        carried.assign(block_, last.offset, last.length);
    }
    // Whether the carried line continues into this block was decided when the previous block was
    // loaded.
    bool joinCarried = lastLineIncomplete_;

    int64_t start = position_;
    int64_t end = BlockEnd(start);
    std::string bytes = ReadBytes(start, end - start);
    position_ = start + int64_t(bytes.size());
    if (bytes.empty()) position_ = FileSize;  // the file shrank under us

    bool utf16 = EncodingName == kEncUnicode || EncodingName == kEncUnicodeBE;
    bool endsLF = false, endsCR = false;
    if (utf16 && bytes.size() >= 2) {
        std::string_view tail(bytes.data() + bytes.size() - 2, 2);
        endsLF = tail == (EncodingName == kEncUnicode ? std::string_view("\n\0", 2) : std::string_view("\0\n", 2));
        endsCR = tail == (EncodingName == kEncUnicode ? std::string_view("\r\0", 2) : std::string_view("\0\r", 2));
    } else if (!utf16 && !bytes.empty()) {
        endsLF = bytes.back() == '\n';
        endsCR = bytes.back() == '\r';
    }
    // A block that ends on a line break ends its line; a CR at the very end
    // may be the first half of CR LF, whose LF then opens the next block.
    lastLineIncomplete_ = !(position_ >= FileSize || endsLF || endsCR);

    bool invalid = false;
    std::string text = DecodeText(bytes, EncodingName, &invalid);
    // If the bytes are not valid in the chosen encoding, this block alone is decoded as 8-bit
    // text.
    if (invalid) text = AnsiToUtf8(bytes);  // invalid UTF-8: this block is 8-bit text
    bytes.clear();
    bytes.shrink_to_fit();

    size_t from = 0;
    // The previous block ended in CR and this one opens with LF, so the LF is skipped and the CR
    // LF pair counts as one break.
    if (pendingLineFeed_ && !text.empty() && text[0] == '\n') from = 1;
    pendingLineFeed_ = endsCR;

    // Only in the first block: a UTF-8 BOM found before the first line break is skipped, together
    // with anything in front of it.
    if (firstBlock_) {
        size_t lineEnd = text.find_first_of("\r\n", from);
        size_t bom = text.find("\xEF\xBB\xBF", from);
        if (bom != std::string::npos && (lineEnd == std::string::npos || bom < lineEnd)) from = bom + 3;
        firstBlock_ = false;
    }

    block_.clear();
    if (hasCarried) {
        block_ = std::move(carried);
        // A carried line that was complete gets its own line break, so the new text starts a new
        // line.
        if (!joinCarried) block_ += '\n';
    }
    size_t textStart = block_.size();
    block_.append(text, from, std::string::npos);
    text.clear();
    text.shrink_to_fit();

    // Split: CR, LF or CR LF end a line; a final break makes no empty line.
    lines_.clear();
    const char* p = block_.data();
    size_t n = block_.size(), lineStart = 0;
    (void)textStart;
    // The stop is the first CR or LF; with neither, the loop ends and the rest becomes a trailing
    // span. Example: "a\r\nb" gives "a" and "b", and "a\n" gives only "a".
    for (size_t i = 0; i < n;) {
        const void* nl = std::memchr(p + i, '\n', n - i);
        size_t stop = nl ? size_t(static_cast<const char*>(nl) - p) : n;
        const void* cr = std::memchr(p + i, '\r', stop - i);
        if (cr) stop = size_t(static_cast<const char*>(cr) - p);
        if (stop >= n) break;
        lines_.push_back({lineStart, stop - lineStart});
        i = stop + 1;
        if (p[stop] == '\r' && i < n && p[i] == '\n') ++i;
        lineStart = i;
    }
    if (lineStart < n) lines_.push_back({lineStart, n - lineStart});
    else if (lines_.empty() && hasCarried) lines_.push_back({0, 0});
    lineIndex_ = 0;
    lineCount_ = lines_.size();
}

}  // namespace lw
