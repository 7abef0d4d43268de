/*
 * Produces the size text, line count and excerpt that LogFileInfo writes to the debug log, once
 * per file. FileExcerpt chooses its shape from the file's compression, size and line count. It
 * gives the head of a compressed file's decoded text, the start of a file with very long lines, 80
 * head lines plus the last 20 lines of the final MiB, or up to 100 head lines. Head lines come
 * through TBlockTextReader, while raw ranges are read directly with stdio.
 */
#include "text/FileFacts.h"

#include <algorithm>
#include <clocale>
#include <cstdio>

#include "base/Codec.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/StrUtil.h"
#include "text/BlockTextReader.h"
#include "text/Encoding.h"
#include "text/InputStream.h"
#include "text/LineCounter.h"

namespace lw {

namespace {
const std::string kExcerptSeparator = "\r\n\r\n...\r\n\r\n\r\n";

// printf with the locale's decimal separator (C++ streams and snprintf use
// the "C" numeric locale unless the program set another).
std::string FormatSize(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

std::string ReadRange(const std::string& fileName, int64_t from, int64_t count) {
    std::string out;
    FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) return out;
    if (std::fseek(f, long(from), SEEK_SET) == 0) {
        out.resize(size_t(count));
        // The second resize trims the string to the bytes actually read, so a range past the end
        // of the file comes back shorter or empty.
        out.resize(std::fread(out.data(), 1, size_t(count), f));
    }
    std::fclose(f);
    return out;
}
// The head of a compressed file's text: its tail would take decoding the
// whole file. Up to 100 lines of the first MiB, then the separator when
// more follows.
std::string CompressedExcerpt(const std::string& fileName, const std::string& encoding) {
    constexpr size_t kHead = 1 << 20;
    // Asking for one byte beyond the MiB shows whether more text follows without decoding any
    // further.
    std::string bytes = TInputStream::ReadHead(fileName, kHead + 1);
    const bool more = bytes.size() > kHead;
    bytes.resize(std::min(bytes.size(), kHead));
    std::string text = DecodeText(bytes, encoding);
    if (encoding == kEncUtf8 && !IsValidUtf8(text)) text = AnsiToUtf8(bytes);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::string out;
    size_t start = 0;
    int lines = 0;
    while (start < text.size() && lines < 100) {
        size_t e = text.find_first_of("\r\n", start);
        if (e == std::string::npos) {
            // A line cut at the end of the head is left out.
            if (more) break;
            e = text.size();
        }
        out += TrimRight(text.substr(start, e - start)) + "\r\n";
        ++lines;
        // Steps past the line end: two bytes for CR LF and one otherwise, including a CR that is
        // the last byte.
        start = e + ((e + 1 < text.size() && text[e] == '\r' && text[e + 1] == '\n') ? 2 : 1);
    }
    // The separator marks text left out, either beyond the MiB or after the hundredth line.
    if (more || start < text.size()) out += kExcerptSeparator;
    return out;
}
}  // namespace

std::string FileSizeText(int64_t size) {
    if (size < 1024) return std::to_string(size) + " Bytes";
    // Example: 1536 bytes give "1.500 KB", and 2097152 give "   2.000 MB" because width 8 pads the
    // megabyte figure.
    if (size > 1048575) return FormatSize("%8.3f", double(size) / 1048576.0) + " MB";
    return FormatSize("%3.3f", double(size) / 1024.0) + " KB";
}

std::string FileSizeText(const std::string& fileName) {
    FileStamp st = GetFileStamp(fileName);
    if (st.size < 0) ReadFileBytes(fileName);  // raises the file system's error
    return FileSizeText(st.size);
}

std::string ReadHeadLines(const std::string& fileName, int n, const std::string& encodingName) {
    TBlockTextReader reader;
    reader.Open(fileName);
    reader.SetEncoding(encodingName);
    std::string out;
    for (int i = 0; i < n && reader.HasMore(); ++i) {
        out += TrimRight(reader.ReadLine());
        out += "\r\n";
    }
    return out;
}

std::string FileExcerpt(const std::string& fileName, int64_t lineCount) {
    FileStamp st = GetFileStamp(fileName);
    if (st.size < 0) ReadFileBytes(fileName);
    std::string encoding = DetectEncodingName(fileName);
    if (FileCompression(fileName) != TCompression::None) return CompressedExcerpt(fileName, encoding);
    // Two or fewer lines in a file of at least 100001 bytes is treated as a few very long lines,
    // and Utf8Left cuts the decoded text to 100000.
    if (lineCount <= 2 && st.size >= 100001) {
        // A file of very long lines: the start of its text.
        std::string bytes = ReadRange(fileName, 0, 400004);
        std::string text = DecodeText(bytes, encoding);
        if (encoding == kEncUtf8 && !IsValidUtf8(text)) text = AnsiToUtf8(bytes);
        return Utf8Left(text, 100000) + kExcerptSeparator;
    }
    if (lineCount > 100) {
        std::string head = ReadHeadLines(fileName, 80, encoding);
        // The tail is the last MiB, or the whole file when it is smaller. Its first line may begin
        // mid-line, but only the last 20 lines are kept.
        int64_t tailSize = std::min<int64_t>(st.size, 1048576);
        std::string tail = AnsiToUtf8(ReadRange(fileName, st.size - tailSize, tailSize));
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < tail.size()) {
            size_t e = tail.find_first_of("\r\n", start);
            if (e == std::string::npos) e = tail.size();
            lines.push_back(tail.substr(start, e - start));
            // A tail "a\r\nb\n" splits into "a" and "b". A final line end adds no empty line
            // because the loop stops at the end of the tail.
            start = e + ((e + 1 < tail.size() && tail[e] == '\r' && tail[e + 1] == '\n') ? 2 : 1);
        }
        std::string tailText;
        size_t first = lines.size() > 20 ? lines.size() - 20 : 0;
        for (size_t i = first; i < lines.size(); ++i) tailText += lines[i] + "\r\n";
        return head + kExcerptSeparator + tailText;
    }
    return ReadHeadLines(fileName, 100, encoding);
}

void LogFileInfo(const std::string& fileName, bool withLineCount, bool withExcerpt) {
    // Each file is logged only once; AddLogged on both exits records it.
    if (TDebugHelper::IsLogged(fileName)) return;
    TLogger& log = TLog::Global();
    log.Debug(fileName);
    const TCompression compression = FileCompression(fileName);
    if (compression != TCompression::None) {
        // Counting its lines would decode the whole file once more.
        log.Debug(FileSizeText(fileName) + " (" + CompressionName(compression) + ")");
        if (withExcerpt) log.Debug(FileExcerpt(fileName, 0));
        TDebugHelper::AddLogged(fileName);
        return;
    }
    log.Debug(FileSizeText(fileName));
    // The count is fetched even when withLineCount is false, because FileExcerpt needs it to
    // choose its shape.
    int64_t count = TFileLineCountCache::GetLineCount(fileName);
    if (withLineCount) log.Debug(std::to_string(count) + " lines");
    if (withExcerpt) log.Debug(FileExcerpt(fileName, count));
    TDebugHelper::AddLogged(fileName);
}

}  // namespace lw
