/*
 * Implements the shared behaviour of data readers and of readers over one file. Setting the file
 * name checks the file and fetches its line count. Field access maps each index onto the column
 * names, plus an optional trailing file-name column. Descriptions and the bad-row file name use
 * the home name when one is set, else the file name. Subclasses answer the ordinary columns
 * through ReadValue, ReadValueInto and ReadIsNull, while the file-name column is answered here
 * without calling them.
 */
#include "engine/FileReader.h"

#include "base/Error.h"
#include "base/Paths.h"
#include "base/StrUtil.h"
#include "text/FileFacts.h"
#include "text/LineCounter.h"

namespace lw {

// The leading space lets the text be appended directly after a message prefix such as "Read Data
// Error, at:".
std::string TDataReader::RowPositionText() const { return " Row " + std::to_string(RecNo()); }

std::string TDataReader::Description() const {
    return std::string("DataReader class ") + ClassName() + "\r\n" + " Desc: " + SourceDesc();
}

// Reopening is a plain Open that reports true; any failure of Open propagates as an exception
// instead of a false result.
bool TDataReader::Reopen() {
    Open();
    return true;
}

// The row limit is ignored: a sample opens the whole source.
void TDataReader::OpenSample(int /*maxRows*/) { Open(); }

void TFileReader::SetFileName(const std::string& name) {
    // The stamp is taken before any check; a negative size stands for a file that could not be
    // found.
    FileStamp stamp = GetFileStamp(name);
    // Blank or whitespace-only names are rejected first, so the message points at the session
    // rather than at a missing file.
    if (Trim(name).empty())
        throw IoError("No source file is given: the session names none (is its [Load] section or its SourceFile key "
                      "missing?)");
    // A path naming a directory is reported as not found, even though it exists.
    if (stamp.size < 0 || DirectoryExists(name)) throw IoError("Can not find file: " + name);
    if (stamp.size == 0) throw IoError("The file is empty: " + name);
    fileName_ = name;
    // When the subclass needs no line count, the count stays 0 and the cache is not consulted.
    lineCount_ = NeedLineCount() ? TFileLineCountCache::GetLineCount(name) : 0;
}

std::string TFileReader::FieldName(int index) const {
    int names = static_cast<int>(columnNames_.size());
    if (index >= 0 && index < names) return columnNames_[index];
    // With two column names, index 2 answers "FileName" when the extra column is on; every other
    // index outside 0..1 raises.
    if (addFileNameColumn_ && index == names) return "FileName";
    throw Error("Column index out of range: " + std::to_string(index));
}

std::string TFileReader::FieldValue(int index) const {
    int names = static_cast<int>(columnNames_.size());
    // For a file read as "in/orders.csv" the column holds "orders.csv", or "orders" when the
    // extension is stripped.
    if (addFileNameColumn_ && index == names) {
        std::string name = ExtractFileName(fileName_);
        return stripFileNameExtension_ ? ChangeFileExt(name, "") : name;
    }
    if (index < 0 || index > names) throw Error("Column index out of range: " + std::to_string(index));
    return ReadValue(index);
}

void TFileReader::ReadFilteredValue(int index, std::string& out) const {
    // The file-name column and a wrong index take the general road.
    if (index >= 0 && index < static_cast<int>(columnNames_.size()))
        ReadValueInto(index, out);
    else
        out = FieldValue(index);
}

// Only valid ordinary columns reach ReadIsNull; the file-name column and out-of-range indices are
// never null.
bool TFileReader::FieldIsNull(int index) const {
    int names = static_cast<int>(columnNames_.size());
    return index >= 0 && index < names && ReadIsNull(index);
}

int TFileReader::FieldCount() const { return static_cast<int>(columnNames_.size()) + (addFileNameColumn_ ? 1 : 0); }

std::string TFileReader::AtHome(const std::string& text) const {
    // Text is returned unchanged when either name is empty, so an empty file name is never
    // substituted throughout the text.
    return homeName_.empty() || fileName_.empty() ? text : ReplaceAll(text, fileName_, homeName_);
}

std::string TFileReader::SourceDesc() const { return "From File: " + (homeName_.empty() ? fileName_ : homeName_); }

// The extension comparison is exact: "in/list.txt" gives "in/list_bad.csv", while "in/list.TXT"
// and "in/list.dat" give "in/list_bad.txt".
std::string TFileReader::BadFileName() const {
    const std::string& home = homeName_.empty() ? fileName_ : homeName_;
    std::string ext = ExtractFileExt(home);
    std::string suffix = (ext == ".txt" || ext == ".xls" || ext == ".xlsx") ? "_bad.csv" : "_bad.txt";
    return ChangeFileExt(home, "") + suffix;
}

// Logs under the name the file was actually read from, not the home name.
void TFileReader::LogFileDetailOnce() const { LogFileInfo(fileName_, NeedLineCount(), LogFileDetail()); }

}  // namespace lw
