#include "engine/BadFileCreator.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/Error.h"
#include "base/Log.h"
#include "base/Paths.h"

namespace lw {

namespace {
// True when the file can be created or appended to. Never truncates what is
// already there: an earlier bad-row file is kept for the backup.
bool CanWrite(const std::string& path, std::string& failure) {
    bool existed = FileExists(path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        failure = std::strerror(errno);
        return false;
    }
    ::close(fd);
    if (!existed) ::unlink(path.c_str());
    return true;
}
}  // namespace

TBadFileCreator::TBadFileCreator() : writer_(std::make_unique<TTxtWriter>()) {
    writer_->SetEncoding("UTF-8 + BOM");
}

TBadFileCreator::~TBadFileCreator() {
    try {
        Close();
    } catch (...) {
    }
}

void TBadFileCreator::Setup(TDataReader* reader) {
    reader_ = reader;
    path_ = reader->BadFileName();
    writer_->SetDelimiter(",");
    writer_->SetQuoteChar('"');
    writer_->SetHeader(reader->HasFieldNames());
    // Values keep their line breaks inside the quotes: a row reads back whole.
    writer_->SetReplaceLineBreaks(false);
    columnCount_ = reader->FieldCount();
    std::vector<std::string> names;
    for (int i = 0; i < columnCount_; ++i) names.push_back(reader->FieldName(i));
    writer_->SetFieldNames(names);
    writer_->SetSourceFields(names);
}

void TBadFileCreator::OpenIfNeeded() {
    if (opened_) return;
    written_ = false;
    std::string failure;
    if (!CanWrite(path_, failure)) {
        std::string folder = DocumentsDir() + "/Loamwick";
        if (!DirectoryExists(folder)) ForceDirectories(folder);
        std::string fallback = folder + "/" + ExtractFileName(path_);
        if (!CanWrite(fallback, failure))
            throw Stopping(IoError("Cannot create the bad-row file \"" + path_ + "\": " + failure));
        path_ = fallback;
    }
    writer_->SetFileName(path_);
    writer_->BeforeWork();
    opened_ = true;
}

void TBadFileCreator::Close() {
    if (!opened_) return;
    opened_ = false;
    writer_->AfterWork();
}

void TBadFileCreator::WriteCurrentRecord() {
    OpenIfNeeded();
    writer_->BeginRow();
    for (int i = 0; i < columnCount_; ++i) writer_->SetValue(i, reader_->FieldValue(i));
    writer_->Write();
    // Each bad row reaches the disk at once, so a full disk shows here.
    writer_->Flush();
    written_ = true;
}

void TBadFileCreator::WriteRecord(const std::vector<std::string>& values) {
    // As WriteCurrentRecord: a refused row that cannot be kept stops the run.
    OpenIfNeeded();
    writer_->BeginRow();
    for (int i = 0; i < columnCount_; ++i)
        writer_->SetValue(i, i < static_cast<int>(values.size()) ? values[i] : std::string());
    writer_->Write();
    writer_->Flush();
    written_ = true;
}

void TBadFileCreator::WriteText(const std::string& text) {
    OpenIfNeeded();
    writer_->WriteText(text + "\r\n");
    writer_->Flush();
    written_ = true;
}

void TBadFileCreator::Finish() {
    Close();
    if (!written_ && !path_.empty()) {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
}

}  // namespace lw
