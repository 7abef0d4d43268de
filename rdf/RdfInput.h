// The input of the RDF readers, in two layers:
// - TRdfByteSource: the bytes of a file (plain or compressed, see
//   text/InputStream.h) or of a text in memory, a block at a time. The
//   RDF/XML reader feeds them to its XML parser, which decodes them itself.
// - TRdfInput: blocks of UTF-8 text on top of a byte source, with the
//   position (line and column) of the next character, for the line and
//   Turtle family readers.
//
// Contract of TRdfInput:
// - Text is read in blocks of 1 MiB, never whole. A byte-order mark is
//   dropped; a UTF-16 file (with its mark) is decoded to UTF-8.
// - Bytes that are not UTF-8 make the read fail with a syntax error naming
//   the file, line and column when the parser reaches them, or, with
//   SetAnsiFallback, are decoded as Windows-1252.
// - Columns count characters from 1; lines count "\n" from 1.
// - After a syntax error a reader that goes on skips the bad statement with
//   SkipPastLine or SkipToStatementEnd, which pass over bad bytes as well.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "text/InputStream.h"

namespace lw {

// Bytes that end a run of plain characters (line breaks always do).
struct TStopTable {
    explicit TStopTable(const char* stops) {
        for (const char* p = stops; *p; ++p) stop[static_cast<unsigned char>(*p)] = true;
        stop['\n'] = stop['\r'] = true;
    }
    bool operator[](unsigned char c) const { return stop[c]; }
    bool stop[256] = {};
};

class TRdfByteSource {
public:
    // Raises IoError naming the file when it cannot be opened.
    void OpenFile(const std::string& fileName);
    // name is used in messages.
    void OpenText(std::string text, const std::string& name);
    void Rewind();
    // Up to n bytes into out; 0 at the end.
    size_t Read(char* out, size_t n);
    const std::string& Name() const { return name_; }
    bool Compressed() const { return file_ && file_->Compression() != TCompression::None; }
    // The size of the text once read whole (compressed input: estimated from
    // the part read so far).
    int64_t EstimatedSize() const;

private:
    std::string name_;
    std::unique_ptr<TInputStream> file_;  // null when reading from memory
    std::string text_;
    size_t textPos_ = 0;
};

class TRdfInput {
public:
    void OpenFile(const std::string& fileName);
    void OpenText(std::string text, const std::string& name);
    void SetAnsiFallback(bool on) { ansiFallback_ = on; }
    // The number of the line the text begins with (a piece of a larger file).
    void SetFirstLine(int64_t line) { line_ = line; }
    bool Compressed() const { return source_.Compressed(); }
    void Rewind();
    const std::string& Name() const { return source_.Name(); }
    int64_t Line() const { return line_; }
    int64_t Column() const { return column_; }
    int64_t TextPosition() const { return int64_t(offset_ + pos_); }
    int64_t EstimatedTextSize() const { return source_.EstimatedSize(); }

    // The byte `ahead` bytes after the current one; -1 past the end.
    int Peek(size_t ahead = 0) {
        while (pos_ + ahead >= buf_.size()) {
            if (eof_ || !Fill()) return -1;
        }
        if (pos_ + ahead >= badAt_) CheckBad(ahead);
        return static_cast<unsigned char>(buf_[pos_ + ahead]);
    }
    void Advance() {
        unsigned char c = buf_[pos_++];
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column_;
        }
    }
    // The code point at the current position and its byte length (0 at the end).
    char32_t PeekCodePoint(size_t ahead, int* length) {
        int c = Peek(ahead);
        if (c < 0) {
            *length = 0;
            return 0;
        }
        if (c < 0x80) {
            *length = 1;
            return char32_t(c);
        }
        int n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        char32_t cp = char32_t(c) & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
        for (int i = 1; i < n; ++i) {
            int d = Peek(ahead + i);
            if (d < 0) {
                *length = i;
                return 0xFFFD;
            }
            cp = (cp << 6) | (char32_t(d) & 0x3F);
        }
        *length = n;
        return cp;
    }
    // Copies the run of bytes up to (not including) a byte marked in `stops`
    // (line breaks always are), and advances past it.
    void TakeRun(std::string& out, const TStopTable& stops) {
        for (;;) {
            if (pos_ >= buf_.size() && (eof_ || !Fill())) return;
            size_t end = std::min(buf_.size(), badAt_);
            size_t start = pos_;
            while (pos_ < end) {
                unsigned char c = buf_[pos_];
                if (stops[c]) break;
                if ((c & 0xC0) != 0x80) ++column_;
                ++pos_;
            }
            out.append(buf_, start, pos_ - start);
            if (pos_ < buf_.size()) {
                if (pos_ >= badAt_) Peek();  // raises at the bad byte
                return;
            }
        }
    }
    // ---- error recovery: skipping a bad statement ----------------------
    // Marks the start of a statement: the text skipped after an error is
    // taken from here.
    void Mark() { mark_ = offset_ + pos_; }
    // The text from the mark to the current position (as much of it as the
    // buffer still holds), cut at kMaxSkippedText bytes.
    void TakeMarkedText(std::string& out) const;
    // Moves past the end of the current line, appending what it passes to
    // `text` (up to kMaxSkippedText bytes). Bytes that are not UTF-8 are
    // passed over too.
    void SkipPastLine(std::string& text);
    // Moves past the next "." that ends a statement: outside IRIs, string
    // literals and comments, followed by a blank, a line break, a comment or
    // the end of the input. Appends what it passes to `text`.
    // With `graphs` (TriG) a "{ ... }" block passed over is skipped whole
    // (its end ends the statement); with `inGraph` as well, the "}" that
    // closes the block being read ends the statement too: the return value
    // tells that it was passed.
    bool SkipToStatementEnd(std::string& text, bool graphs = false, bool inGraph = false);
    [[noreturn]] void Fail(const std::string& reason) const;
    [[noreturn]] void FailAt(int64_t line, int64_t column, const std::string& reason) const;

private:
    static constexpr size_t kMaxSkippedText = 65536;
    static void Keep(std::string& text, int c) {
        if (text.size() < kMaxSkippedText) text += char(c);
    }
    // The byte `ahead` bytes on, -1 past the end, whether it is UTF-8 or not.
    int RawByte(size_t ahead = 0) {
        while (pos_ + ahead >= buf_.size()) {
            if (eof_ || !Fill()) return -1;
        }
        return static_cast<unsigned char>(buf_[pos_ + ahead]);
    }
    // Advance over a byte that may be the bad one: reading goes on checked
    // from the byte after it.
    void AdvanceRaw();
    // Appends the next block to the buffer; false at the end of the input.
    bool Fill();
    void Validate(bool atEnd);
    [[noreturn]] void CheckBad(size_t ahead);

    TRdfByteSource source_;
    std::string buf_;
    size_t pos_ = 0;
    size_t offset_ = 0;
    size_t checked_ = 0;
    size_t badAt_ = SIZE_MAX;
    size_t mark_ = 0;
    bool eof_ = false;
    bool first_ = true;
    bool ansiFallback_ = false;
    int utf16_ = 0;  // 1 little-endian, 2 big-endian
    std::string pendingUtf16_;
    int64_t line_ = 1;
    int64_t column_ = 1;
};

}  // namespace lw
