/*
 * Wraps a file or an in-memory text as a byte source, and builds TRdfInput on top of it. Fill
 * appends blocks of at most 1 MiB to buf_, drops text already consumed, strips a byte-order mark
 * and converts UTF-16 to UTF-8. Validate scans the new bytes from checked_ and records the first
 * non-UTF-8 byte in badAt_, unless the ANSI fallback replaces that byte. Peek and TakeRun raise an
 * error only when the parser reaches badAt_. The recovery skippers read through RawByte and
 * AdvanceRaw, which pass over the bad byte and restart validation after it. pos_, checked_ and
 * badAt_ are buffer-relative and shift together when Fill discards text, while offset_ holds the
 * absolute start of the buffer.
 */
#include "rdf/RdfInput.h"

#include <cstdio>

#include "base/Codec.h"
#include "rdf/RdfSyntax.h"

namespace lw {

namespace {

// Also the amount of consumed text past which Fill discards the buffer's head.
constexpr size_t kBlockSize = 1 << 20;

// Length of a valid UTF-8 sequence at p (n bytes available), 0 when invalid,
// -1 when the sequence may continue past the available bytes.
int Utf8SequenceLength(const unsigned char* p, size_t n) {
    unsigned char c = p[0];
    if (c < 0x80) return 1;
    int len;
    unsigned char lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms, so two-byte leads start at 0xC2.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        // After E0 the second byte must be at least A0 (no overlong form); after ED it is at most
        // 9F, which keeps out the surrogates U+D800..U+DFFF.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        // After F0 the second byte must be at least 90; after F4 it is at most 8F, so nothing lies
        // past U+10FFFF; leads above F4 are rejected.
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (int i = 1; i < len; ++i) {
        // A sequence cut off by the end of the bytes, e.g. E2 82 with n = 2, gives -1 so the
        // caller can wait for the next block.
        if (size_t(i) >= n) return -1;
        unsigned char d = p[i];
        // Only the second byte has the narrowed range; later bytes just need to be continuation
        // bytes.
        if (i == 1 ? (d < lo || d > hi) : (d < 0x80 || d > 0xBF)) return 0;
    }
    return len;
}

}  // namespace

void TRdfByteSource::OpenFile(const std::string& fileName) {
    // The stream is created before any member changes, so if opening raises, the source keeps its
    // previous state.
    auto file = std::make_unique<TInputStream>(fileName);
    name_ = fileName;
    file_ = std::move(file);
    text_.clear();
    textPos_ = 0;
}

void TRdfByteSource::OpenText(std::string text, const std::string& name) {
    name_ = name;
    file_.reset();
    text_ = std::move(text);
    textPos_ = 0;
}

void TRdfByteSource::Rewind() {
    if (file_) file_->Rewind();
    textPos_ = 0;
}

size_t TRdfByteSource::Read(char* out, size_t n) {
    if (file_) return file_->Read(out, n);
    // From memory, copies at most what remains after textPos_; 0 once everything has been read.
    n = std::min(n, text_.size() - textPos_);
    text_.copy(out, n, textPos_);
    textPos_ += n;
    return n;
}

int64_t TRdfByteSource::EstimatedSize() const {
    if (!file_) return int64_t(text_.size());
    // For uncompressed input, or before anything is read, the raw file size is used as it stands.
    if (file_->Compression() == TCompression::None || file_->RawPosition() == 0) return file_->RawSize();
    // Scales the bytes decoded so far by the ratio seen so far: 4 MB decoded from the first 1 MB
    // of a 10 MB file estimates 40 MB.
    return int64_t(double(file_->DecodedPosition()) * double(file_->RawSize()) / double(file_->RawPosition()));
}

void TRdfInput::OpenFile(const std::string& fileName) {
    source_.OpenFile(fileName);
    Rewind();
}

void TRdfInput::OpenText(std::string text, const std::string& name) {
    source_.OpenText(std::move(text), name);
    Rewind();
}

// Resets all buffer and validation state, then fills the first block; first_ makes Fill look for a
// byte-order mark again. line_ goes back to 1, so SetFirstLine must come after OpenFile, OpenText
// or Rewind.
void TRdfInput::Rewind() {
    source_.Rewind();
    buf_.clear();
    pos_ = 0;
    offset_ = 0;
    eof_ = false;
    checked_ = 0;
    badAt_ = SIZE_MAX;
    utf16_ = 0;
    pendingUtf16_.clear();
    line_ = 1;
    column_ = 1;
    first_ = true;
    Fill();
}

void TRdfInput::TakeMarkedText(std::string& out) const {
    // mark_ is absolute. If Fill has already discarded the marked text, the copy starts at the
    // buffer's head, and a mark past pos_ gives empty text.
    size_t from = mark_ > offset_ ? mark_ - offset_ : 0;
    if (from > pos_) from = pos_;
    out.assign(buf_, from, std::min(pos_ - from, kMaxSkippedText));
}

void TRdfInput::SkipPastLine(std::string& text) {
    for (;;) {
        const int c = RawByte();
        if (c < 0) return;
        Keep(text, c);
        AdvanceRaw();
        if (c == '\n') return;
        // A lone CR ends the line, and CR LF is consumed as one break.
        if (c == '\r') {
            if (RawByte() == '\n') AdvanceRaw();
            return;
        }
    }
}

bool TRdfInput::SkipToStatementEnd(std::string& text, bool graphs, bool inGraph) {
    // A small lexer that knows whether it is inside an IRI, a one-line or triple-quoted string, or
    // a comment, so a "." or brace found there does not end the statement.
    enum { Plain, Iri, Short, Long, Comment } state = Plain;
    int quote = 0;
    int braces = 0;
    for (;;) {
        const int c = RawByte();
        if (c < 0) return false;
        Keep(text, c);
        AdvanceRaw();
        switch (state) {
        case Plain:
            if (graphs && c == '{') {
                ++braces;
            } else if (graphs && c == '}') {
                // A "}" with no brace open closes the graph being read, and ends the statement
                // only when inGraph is set (return true); otherwise it is passed over.
                if (braces == 0) {
                    if (inGraph) return true;
                } else if (--braces == 0 && !inGraph) {
                    return false;
                }
            } else if (c == '<') {
                state = Iri;
            } else if (c == '"' || c == '\'') {
                quote = c;
                // Two more of the same quote make a long string (""" or '''), and all three
                // opening quotes are kept.
                if (RawByte() == c && RawByte(1) == c) {
                    Keep(text, c), AdvanceRaw(), Keep(text, c), AdvanceRaw();
                    state = Long;
                } else {
                    state = Short;
                }
            } else if (c == '#') {
                state = Comment;
            } else if (c == '.' && braces == 0) {
                // The dot ends the statement only before a blank, a break, "#", the end or (TriG)
                // "}", so the dots in "ex:a.b" or "1.5" do not.
                const int next = RawByte();
                if (next < 0 || next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '#' ||
                    (graphs && next == '}')) {
                    return false;
                }
            }
            break;
        case Iri:
            // An IRI never holds a blank or a line break: one that does was the fault.
            if (c == '>' || c == ' ' || c == '\n' || c == '\r') state = Plain;
            break;
        case Short:
        case Long:
            if (c == '\\') {
                // An escape carries the next byte with it, so \" does not close the string.
                if (RawByte() >= 0) Keep(text, RawByte()), AdvanceRaw();
            } else if (c == quote && state == Short) {
                state = Plain;
            } else if ((c == '\n' || c == '\r') && state == Short) {
                state = Plain;  // a short string ends at its line
            } else if (c == quote && RawByte() == quote && RawByte(1) == quote) {
                Keep(text, c), AdvanceRaw(), Keep(text, c), AdvanceRaw();
                state = Plain;
            }
            break;
        case Comment:
            if (c == '\n' || c == '\r') state = Plain;
            break;
        }
    }
}

void TRdfInput::AdvanceRaw() {
    // If this is the bad byte, validation restarts just past it, so the text after a skipped bad
    // byte is still checked; at the end, a sequence cut off there counts as bad.
    const bool bad = pos_ == badAt_;
    Advance();
    if (bad) {
        badAt_ = SIZE_MAX;
        checked_ = pos_;
        Validate(eof_);
    }
}

bool TRdfInput::Fill() {
    if (eof_) return false;
    // Once more than a block has been consumed, the consumed head is dropped, and every
    // buffer-relative offset moves back by pos_. offset_ grows by the same amount so that
    // TextPosition stays absolute. When the whole buffer is consumed it is simply cleared.
    if (pos_ > kBlockSize && pos_ == buf_.size()) {
        offset_ += pos_;
        checked_ -= std::min(checked_, pos_);
        if (badAt_ != SIZE_MAX) badAt_ -= pos_;
        buf_.clear();
        pos_ = 0;
    } else if (pos_ > kBlockSize) {
        buf_.erase(0, pos_);
        checked_ -= std::min(checked_, pos_);
        if (badAt_ != SIZE_MAX) badAt_ -= pos_;
        offset_ += pos_;
        pos_ = 0;
    }
    std::string block;
    block.resize(kBlockSize);
    block.resize(source_.Read(block.data(), block.size()));
    // At the end, a last Validate with atEnd reports a sequence that was cut off by the end as
    // bad.
    if (block.empty()) {
        eof_ = true;
        Validate(true);
        return false;
    }
    if (first_) {
        first_ = false;
        // FF FE is little-endian UTF-16 (utf16_ 1) and FE FF big-endian (2); a UTF-8 mark EF BB BF
        // is just dropped.
        if (block.size() >= 2 && ((block[0] == '\xFF' && block[1] == '\xFE') || (block[0] == '\xFE' && block[1] == '\xFF'))) {
            utf16_ = block[0] == '\xFE' ? 2 : 1;
            block.erase(0, 2);
        } else if (block.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            block.erase(0, 3);
        }
    }
    if (utf16_) {
        block.insert(0, pendingUtf16_);
        pendingUtf16_.clear();
        // An odd trailing byte, and a trailing high surrogate, are kept in pendingUtf16_ and put
        // in front of the next block, so no code unit or surrogate pair is split by the
        // conversion.
        size_t keep = block.size() % 2;
        if (block.size() >= 2 + keep) {
            // Keep a trailing high surrogate for the next block.
            size_t last = block.size() - keep - 2;
            // The high byte of the last code unit comes first in big-endian and second in
            // little-endian; with 7 bytes little-endian, keep is 1, last is 4 and the byte read is
            // block[5].
            unsigned hi = utf16_ == 2 ? static_cast<unsigned char>(block[last]) : static_cast<unsigned char>(block[last + 1]);
            if (hi >= 0xD8 && hi <= 0xDB) keep += 2;
        }
        pendingUtf16_ = block.substr(block.size() - keep);
        block.resize(block.size() - keep);
        block = Utf16ToUtf8(block, utf16_ == 2);
    }
    buf_ += block;
    // Only the bytes from checked_ on are scanned.
    Validate(false);
    return true;
}

void TRdfInput::Validate(bool atEnd) {
    // Once a bad byte is recorded, nothing after it is checked until AdvanceRaw passes it.
    if (badAt_ != SIZE_MAX) return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(buf_.data());
    size_t n = buf_.size();
    size_t i = checked_;
    while (i < n) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        int len = Utf8SequenceLength(p + i, n - i);
        // An incomplete sequence leaves checked_ at its first byte, so the next block's scan
        // starts there.
        if (len < 0 && !atEnd) break;  // completed by the next block
        if (len <= 0) {
            // The fallback converts just the one bad byte with AnsiToUtf8 in place. The buffer may
            // grow, so p and n are taken again and i moves past the inserted text.
            if (ansiFallback_) {
                std::string decoded = AnsiToUtf8(std::string_view(buf_).substr(i, 1));
                buf_.replace(i, 1, decoded);
                p = reinterpret_cast<const unsigned char*>(buf_.data());
                n = buf_.size();
                i += decoded.size();
                continue;
            }
            badAt_ = i;
            break;
        }
        i += size_t(len);
    }
    checked_ = i;
}

void TRdfInput::CheckBad(size_t ahead) {
    // Move the position to the bad byte so the message points at it.
    while (pos_ < badAt_ && ahead > 0) {
        Advance();
        --ahead;
    }
    while (pos_ < badAt_) Advance();
    char buf[8];
    // Fail reports line_ and column_, which the Advance loops have just moved onto the bad byte.
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(buf_[badAt_]));
    Fail(std::string("invalid UTF-8 (byte 0x") + buf + ")");
}

void TRdfInput::Fail(const std::string& reason) const { ThrowRdfSyntaxError(source_.Name(), line_, column_, reason); }

void TRdfInput::FailAt(int64_t line, int64_t column, const std::string& reason) const {
    ThrowRdfSyntaxError(source_.Name(), line, column, reason);
}

}  // namespace lw
