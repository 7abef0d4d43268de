// File facts for the log and the source view: size text, head-and-tail
// excerpt, the first lines, and the diagnostic block logged once per file.
#pragma once

#include <cstdint>
#include <string>

namespace lw {

// "1023 Bytes", "   1.000 KB" style ("%3.3f KB"), "   1.000 MB" ("%8.3f MB").
std::string FileSizeText(const std::string& fileName);
std::string FileSizeText(int64_t size);
// Head and tail of the file, joined by "\r\n\r\n...\r\n\r\n\r\n".
std::string FileExcerpt(const std::string& fileName, int64_t lineCount);
// Up to n lines, trailing blanks removed, each followed by "\r\n".
std::string ReadHeadLines(const std::string& fileName, int n, const std::string& encodingName);
// Logs name, size, line count and excerpt at debug level on "Global", once per file.
void LogFileInfo(const std::string& fileName, bool withLineCount = true, bool withExcerpt = true);

}  // namespace lw
