// The base of readers over one file: the file name with its checks, the
// column names, the line count, and the optional extra last column
// "FileName" holding the file's name without folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/DataReader.h"

namespace lw {

class TFileReader : public TDataReader {
    LW_CLASS(TFileReader)
public:
    // Raises "Can not find file: " + name when the file does not exist and
    // "The file is empty: " + name when its size is 0; takes the line count
    // from the line-count cache when NeedLineCount().
    void SetFileName(const std::string& name);
    const std::string& FileName() const { return fileName_; }
    // Where the file lives when it is read from elsewhere (a file claimed
    // from a shared folder): the source description and the bad-row file
    // take this name. Empty: the file name.
    void SetHomeName(const std::string& name) { homeName_ = name; }
    // The name the file goes by: the home name when set, else the file name.
    const std::string& HomeName() const { return homeName_.empty() ? fileName_ : homeName_; }
    // The text with the file name it was read under replaced by HomeName().
    std::string AtHome(const std::string& text) const;
    int64_t LineCount() const { return lineCount_; }

    void SetAddFileNameColumn(bool value) { addFileNameColumn_ = value; }
    void SetStripFileNameExtension(bool value) { stripFileNameExtension_ = value; }
    bool AddFileNameColumn() const { return addFileNameColumn_; }
    bool StripFileNameExtension() const { return stripFileNameExtension_; }

    std::string FieldName(int index) const override;
    std::string FieldValue(int index) const override;
    void ReadFilteredValue(int index, std::string& out) const override;
    bool FieldIsNull(int index) const override;
    // The column names, plus one with the file-name column.
    int FieldCount() const override;
    // "From File: " + file name.
    std::string SourceDesc() const override;
    // The file name without extension + "_bad.csv" for ".txt", ".xls" and
    // ".xlsx" (exact), else + "_bad.txt".
    std::string BadFileName() const override;

    virtual bool LogFileDetail() const { return true; }
    virtual bool NeedLineCount() const { return true; }

protected:
    // The value of an ordinary column of the current record.
    virtual std::string ReadValue(int index) const = 0;
    // ReadValue into out, reusing its storage.
    virtual void ReadValueInto(int index, std::string& out) const { out = ReadValue(index); }
    // The ordinary column holds no value in the current record.
    virtual bool ReadIsNull(int /*index*/) const { return false; }
    // Writes the file's diagnostic block to the debug log, once per file name
    // per process.
    void LogFileDetailOnce() const;

    std::vector<std::string> columnNames_;

private:
    std::string fileName_;
    std::string homeName_;
    int64_t lineCount_ = 0;
    bool addFileNameColumn_ = false;
    bool stripFileNameExtension_ = false;
};

}  // namespace lw
