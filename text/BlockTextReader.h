// Reads a text file line by line in decoded blocks of 4 MiB, without ever
// holding the whole file as one string. A line that straddles two blocks is
// carried into the next block, so lines of any length come out whole. Lines
// end at CR, LF or CR LF; the decoded byte-order mark is removed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace lw {

class TBlockTextReader {
public:
    static constexpr int64_t kBlockSize = 4194304;

    TBlockTextReader();
    ~TBlockTextReader();
    TBlockTextReader(const TBlockTextReader&) = delete;
    TBlockTextReader& operator=(const TBlockTextReader&) = delete;

    // Opens the file (raises IoError naming it when it cannot be opened) and
    // selects the encoding from its byte-order mark ("Auto Detect").
    void Open(const std::string& fileName);
    // "" or "Auto Detect": from the byte-order mark; otherwise the named encoding.
    void SetEncoding(const std::string& name);
    void SetStartOffset(int64_t offset);
    void Restart();
    bool HasMore() const;
    // The next line (empty past the end); LinesRead counts every call.
    const std::string& ReadLine();
    void CloseFile();

    // Test hook: a smaller block size to exercise block boundaries.
    void SetBlockSizeForTest(int64_t size) { blockSize_ = size; }

    std::string FileName;
    std::string CurrentLine;
    int64_t LinesRead = 0;
    int64_t FileSize = 0;
    int64_t StartOffset = 0;
    std::string EncodingName;
    std::string Bom;

private:
    bool NeedBlock() const;
    void LoadBlock();
    int64_t BlockEnd(int64_t start);
    std::string ReadBytes(int64_t from, int64_t count);

    struct FileCloser {
        void operator()(FILE* f) const {
            if (f) std::fclose(f);
        }
    };
    std::unique_ptr<FILE, FileCloser> file_;
    int64_t position_ = 0;
    int64_t blockSize_ = kBlockSize;
    // The decoded block (with the line carried from the previous block in
    // front) and the spans of its lines.
    struct Span {
        size_t offset;
        size_t length;
    };
    std::string block_;
    std::vector<Span> lines_;
    size_t lineIndex_ = 0;
    size_t lineCount_ = 0;
    bool lastLineIncomplete_ = false;
    bool pendingLineFeed_ = false;
    bool firstBlock_ = true;
};

}  // namespace lw
