// A fast forward reader of the lines of an RDF text file. UTF-8 files (with
// or without a byte-order mark) are read as raw bytes in 1 MiB blocks and a
// line comes back as a view into the block; files with a UTF-16 byte-order
// mark are decoded through the block text reader. Lines end at LF or CR LF
// (a lone CR also ends a line); the end-of-line characters are not part of
// the line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

class TBlockTextReader;

class TLineFile {
public:
    TLineFile();
    ~TLineFile();
    TLineFile(const TLineFile&) = delete;
    TLineFile& operator=(const TLineFile&) = delete;

    // Raises IoError naming the file when it cannot be opened. With
    // ansiFallback, a line that is not valid UTF-8 is read as Windows-1252.
    void Open(const std::string& fileName, bool ansiFallback = false);
    // The next line into `line` (valid until the next call); false at the end.
    bool ReadLine(std::string_view& line);
    bool HasMore();
    void Restart();
    // Number of the line returned last (1 for the first).
    int64_t LineNumber() const { return lineNumber_; }
    int64_t FileSize() const { return fileSize_; }
    const std::string& FileName() const { return fileName_; }

private:
    bool Fill();

    struct FileCloser {
        void operator()(FILE* f) const {
            if (f) std::fclose(f);
        }
    };
    std::string fileName_;
    std::unique_ptr<FILE, FileCloser> file_;
    std::unique_ptr<TBlockTextReader> decoder_;
    std::vector<char> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    bool ansiFallback_ = false;
    bool skipLf_ = false;
    int64_t lineNumber_ = 0;
    int64_t fileSize_ = 0;
    size_t bomSize_ = 0;
    std::string scratch_;
};

}  // namespace lw
