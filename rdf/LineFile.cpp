/*
 * Reads the lines of a file, either by scanning raw bytes in a buffer that grows when it must or,
 * for UTF-16 files, through a block text reader. Open picks the path from the byte-order mark, and
 * Restart seeks past that mark. HasMore and ReadLine fill the buffer on demand and hand out views
 * into it, so each view lasts only until the next call moves the buffer.
 */
#include "rdf/LineFile.h"

#include <cerrno>
#include <cstring>

#include "base/Codec.h"
#include "base/Error.h"
#include "text/BlockTextReader.h"
#include "text/Encoding.h"

namespace lw {

namespace {
constexpr size_t kBlock = 1 << 20;
}

TLineFile::TLineFile() = default;
TLineFile::~TLineFile() = default;

void TLineFile::Open(const std::string& fileName, bool ansiFallback) {
    fileName_ = fileName;
    ansiFallback_ = ansiFallback;
    std::string bom = ReadBom(fileName);
    // Only the two UTF-16 marks switch to the decoder; a UTF-8 mark is skipped by seeking past
    // bomSize_.
    if (bom == "\xFF\xFE" || bom == "\xFE\xFF") {
        decoder_ = std::make_unique<TBlockTextReader>();
        decoder_->Open(fileName);
        decoder_->SetEncoding(BomEncodingName(bom));
        fileSize_ = decoder_->FileSize;
        return;
    }
    file_.reset(std::fopen(fileName.c_str(), "rb"));
    if (!file_) throw IoError("Cannot open file \"" + fileName + "\": " + std::strerror(errno));
    std::fseek(file_.get(), 0, SEEK_END);
    fileSize_ = std::ftell(file_.get());
    bomSize_ = bom.size();
    buffer_.resize(kBlock);
    Restart();
}

void TLineFile::Restart() {
    lineNumber_ = 0;
    if (decoder_) {
        decoder_->Restart();
        return;
    }
    std::fseek(file_.get(), long(bomSize_), SEEK_SET);
    pos_ = end_ = 0;
    eof_ = false;
    skipLf_ = false;
}

bool TLineFile::Fill() {
    if (eof_) return false;
    // Unread bytes move to the front so that a partial line stays in one piece; earlier views
    // become stale.
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    // The buffer doubles only when one line fills it entirely; a 1.5 MiB line grows it from 1 MiB
    // to 2 MiB.
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_.get());
    if (got == 0) {
        if (std::ferror(file_.get())) throw IoError("Cannot read file \"" + fileName_ + "\": " + std::strerror(errno));
        eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

bool TLineFile::HasMore() {
    if (decoder_) return decoder_->HasMore();
    // A line ended by CR leaves the LF of a CR LF pair unread. It is skipped here, even when it
    // begins the next block.
    if (skipLf_) {
        if (pos_ == end_) Fill();
        if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
        skipLf_ = false;
    }
    if (pos_ < end_) return true;
    return Fill();
}

bool TLineFile::ReadLine(std::string_view& line) {
    if (decoder_) {
        if (!decoder_->HasMore()) return false;
        line = decoder_->ReadLine();
        ++lineNumber_;
        return true;
    }
    if (!HasMore()) return false;
    size_t scanFrom = pos_;
    for (;;) {
        const char* base = buffer_.data();
        const void* hit = nullptr;
        size_t i = scanFrom;
        // LF is the common end of line; a CR before it is dropped below, and
        // a CR alone also ends a line.
        hit = std::memchr(base + i, '\n', end_ - i);
        // CR is looked for only before the first LF, so in "a\r\nb" the CR ends "a" and skipLf_
        // later swallows the LF.
        const void* cr = std::memchr(base + i, '\r', (hit ? static_cast<const char*>(hit) : base + end_) - (base + i));
        if (cr) {
            size_t at = static_cast<const char*>(cr) - base;
            line = std::string_view(base + pos_, at - pos_);
            pos_ = at + 1;
            skipLf_ = true;
            break;
        }
        if (hit) {
            size_t at = static_cast<const char*>(hit) - base;
            line = std::string_view(base + pos_, at - pos_);
            pos_ = at + 1;
            break;
        }
        // Remembered so that bytes already scanned are not searched again once Fill has moved the
        // rest to the front.
        size_t scanned = end_ - pos_;
        if (!Fill()) {
            // At the end of the file the remaining bytes form the last line, even without an
            // end-of-line character.
            line = std::string_view(buffer_.data() + pos_, end_ - pos_);
            pos_ = end_;
            break;
        }
        scanFrom = pos_ + scanned;
    }
    ++lineNumber_;
    // The converted text lives in scratch_, so the returned line is again valid only until the
    // next call.
    if (ansiFallback_ && !IsValidUtf8(line)) {
        scratch_ = AnsiToUtf8(line);
        line = scratch_;
    }
    return true;
}

}  // namespace lw
