/*
 * Implements the writers into one file. The given name has its date macros expanded at the moment
 * it is set, and the source table structure fills in the table name, field lists and types.
 * TFlatFileWriter owns one locked FILE handle, made with a backup and a byte-order mark, and
 * encodes each text written to it. TTxtWriter builds delimited lines on top of it. The expected
 * order is SetFileName and SetEncoding, then Open (through BeforeWork in TTxtWriter), then
 * BeginRow, SetValue per field and Write for each row, and AfterWork to close.
 */
#include "engine/FileWriter.h"

#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/Codec.h"
#include "base/Error.h"
#include "base/Paths.h"
#include "base/StrUtil.h"

namespace lw {

namespace {
// Pads to two digits, so 7 becomes "07".
std::string Two(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Replaces every occurrence of the macro, compared without regard to case.
void ReplaceMacro(std::string& s, std::string_view macro, const std::string& value) {
    // Only the text is lowered, so the macro must be passed in lower case; matches do not overlap
    // and scanning resumes after each replaced macro, so "#YYYY#" in "out_#YYYY#.csv" is found and
    // the rest is copied from the unlowered text.
    std::string lower = LowerCase(s);
    size_t pos = 0;
    std::string out;
    size_t from = 0;
    while ((pos = lower.find(macro, from)) != std::string::npos) {
        out.append(s, from, pos - from);
        out += value;
        from = pos + macro.size();
    }
    out.append(s, from, std::string::npos);
    s = std::move(out);
}
}  // namespace

std::string ExpandDateMacros(const std::string& name, const std::tm& now) {
    // A name without '#' cannot hold a macro and is returned as is.
    if (name.find('#') == std::string::npos) return name;
    std::string s = name;
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; tm_mon 0 yields "01".
    ReplaceMacro(s, "#yyyy#", std::to_string(now.tm_year + 1900));
    ReplaceMacro(s, "#mm#", Two(now.tm_mon + 1));
    ReplaceMacro(s, "#dd#", Two(now.tm_mday));
    ReplaceMacro(s, "#hh#", Two(now.tm_hour));
    ReplaceMacro(s, "#mi#", Two(now.tm_min));
    ReplaceMacro(s, "#ss#", Two(now.tm_sec));
    return s;
}

void TFileWriter::SetFileName(const std::string& name) {
    givenFileName_ = name;
    // The time is read once, so all macros in one name share the same instant.
    std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    fileName_ = ExpandDateMacros(name, now);
}

void TFileWriter::InitBySourceTableStruct(const TTableStruct& structure) {
    tableName_ = structure.Table;
    // Written field names already set are kept; the source fields are always replaced by the
    // structure's selection.
    if (fieldNames_.empty()) fieldNames_ = structure.SelectedFields;
    sourceFields_ = structure.SelectedFields;
    fieldTypes_.clear();
    for (const auto& [name, type] : structure.FieldTypes)
        if (!name.empty()) fieldTypes_[name] = type;
}

void TFlatFileWriter::FileCloser::operator()(FILE* f) const {
    if (f) std::fclose(f);
}

TFlatFileWriter::TFlatFileWriter() = default;
TFlatFileWriter::~TFlatFileWriter() = default;

void TFlatFileWriter::Open() {
    // Opening again first closes the current file, and a failing close raises before anything else
    // happens.
    CloseFile();
    const std::string& name = FileName();
    std::string dir = ExtractFileDir(name);
    if (!dir.empty() && !DirectoryExists(dir) && !ForceDirectories(dir))
        throw IoError("Cannot create folder \"" + dir + "\" for \"" + name + "\"");
    // The error code is reused: a failed removal of the old backup is overwritten by the rename's
    // outcome, so only a failed rename raises.
    std::error_code ec;
    if (FileExists(name)) {
        std::filesystem::remove(name + ".bak", ec);
        std::filesystem::rename(name, name + ".bak", ec);
        if (ec) throw IoError("Cannot back up \"" + name + "\": " + ec.message());
    }
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) throw IoError("Cannot create \"" + name + "\": " + std::strerror(errno));
    file_.reset(f);
    // The lock is non-blocking, so a file locked elsewhere fails at once; resetting file_ closes
    // the handle just opened.
    if (flock(fileno(f), LOCK_EX | LOCK_NB) != 0) {
        file_.reset();
        throw IoError("Cannot lock \"" + name + "\": it is in use by another writer");
    }
    // Every other encoding name, "Unicode" and the empty name included, gets the little-endian
    // mark FF FE; ANSI is matched without regard to case, the other names exactly.
    const std::string& enc = Encoding();
    std::string bom;
    // Every UTF-16 file starts with its byte-order mark, so that it can be
    // told from other text when it is read back.
    if (enc == "UTF-8 + BOM")
        bom = "\xEF\xBB\xBF";
    else if (enc == "Unicode Big Endian")
        bom = "\xFE\xFF";
    else if (!SameText(enc, "ANSI") && enc.find("UTF-8") == std::string::npos)
        bom = "\xFF\xFE";
    if (!bom.empty() && std::fwrite(bom.data(), 1, bom.size(), f) != bom.size())
        throw IoError("Cannot write \"" + name + "\": " + std::strerror(errno));
}

void TFlatFileWriter::WriteText(const std::string& text) {
    if (!file_) throw IoError("The file is not open: " + FileName());
    const std::string& enc = Encoding();
    std::string bytes;
    if (SameText(enc, "ANSI"))
        bytes = Utf8ToAnsi(text);
    else if (enc.find("UTF-8") != std::string::npos)
        bytes = text;
    else
        bytes = Utf8ToUtf16(text, enc == "Unicode Big Endian");
    // A short write counts as a failure, as does a failed one.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
        throw Stopping(IoError("Cannot write \"" + FileName() + "\": " + std::strerror(errno)));
}

void TFlatFileWriter::Flush() {
    // With no file open, Flush does nothing.
    if (file_ && std::fflush(file_.get()) != 0)
        throw Stopping(IoError("Cannot write \"" + FileName() + "\": " + std::strerror(errno)));
}

void TFlatFileWriter::CloseFile() {
    if (!file_) return;
    // The handle is released before fclose, so file_ is already empty if fclose fails and the
    // deleter cannot close it a second time.
    FILE* f = file_.release();
    if (std::fclose(f) != 0)
        throw Stopping(IoError("Cannot write \"" + FileName() + "\": " + std::strerror(errno)));
}

void TTxtWriter::BeforeWork() {
    Open();
    if (!header_) return;
    std::string line;
    for (size_t i = 0; i < fieldNames_.size(); ++i) {
        line += quote_ + fieldNames_[i] + quote_;
        // Fields "a" and "b" with quote '"' and delimiter "," give "a","b" followed by CRLF, or
        // "a","b", with the trailing delimiter.
        if (i + 1 < fieldNames_.size() || trailingDelimiter_) line += delimiter_;
    }
    WriteText(line + "\r\n");
}

std::string TTxtWriter::Quoted(const std::string& text) const {
    std::string out = quote_;
    out.reserve(text.size() + 2);
    for (char c : text) {
        // Embedded quotes are doubled only when the quote character is '"'; with line-break
        // replacement, CR becomes a space and LF is dropped, so a CRLF pair turns into one space.
        if (quote_ == "\"" && c == '"')
            out += "\"\"";
        else if (replaceLineBreaks_ && c == '\r')
            out += ' ';
        else if (replaceLineBreaks_ && c == '\n')
            continue;
        else
            out += c;
    }
    return out + quote_;
}

void TTxtWriter::SetValue(int index, const std::string& text) {
    bool numeric = false;
    // The type is looked up by the source field at the same index, not by the written name; an
    // index beyond the source fields is always quoted.
    if (!quoteAll_ && index >= 0 && index < static_cast<int>(sourceFields_.size())) {
        auto it = fieldTypes_.find(sourceFields_[index]);
        numeric = it != fieldTypes_.end() && IsNumericFieldType(it->second);
    }
    line_ += numeric ? text : Quoted(text);
    // Whether a delimiter follows depends on the count of written field names, not on the source
    // fields.
    if (index + 1 < static_cast<int>(fieldNames_.size()) || trailingDelimiter_) line_ += delimiter_;
}

// line_ is not cleared here; BeginRow clears it for the next row.
void TTxtWriter::Write() { WriteText(line_ + "\r\n"); }

}  // namespace lw
