// Writers into one file: the file name with its date macros, the encoding,
// the written and source field lists. TFlatFileWriter opens the file with a
// backup and writes texts in the chosen encoding; TTxtWriter writes
// delimited lines.
#pragma once

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/DataWriter.h"

namespace lw {

class TFileWriter : public TDataWriter {
    LW_CLASS(TFileWriter)
public:
    // Keeps the name as given; each of "#yyyy#", "#mm#", "#dd#", "#hh#",
    // "#mi#", "#ss#" (any case, every occurrence) becomes the current local
    // year (4 digits), month, day, hour, minute or second (2 digits).
    void SetFileName(const std::string& name);
    const std::string& FileName() const { return fileName_; }
    const std::string& GivenFileName() const { return givenFileName_; }
    // "ANSI", "UTF-8", "UTF-8 + BOM", "Unicode" or "Unicode Big Endian".
    void SetEncoding(const std::string& name) { encoding_ = name; }
    const std::string& Encoding() const { return encoding_; }

    const std::vector<std::string>& FieldNames() const override { return fieldNames_; }
    void SetFieldNames(std::vector<std::string> names) { fieldNames_ = std::move(names); }
    void SetSourceFields(std::vector<std::string> names) { sourceFields_ = std::move(names); }
    const std::vector<std::string>& SourceFields() const { return sourceFields_; }
    const std::string& TableName() const { return tableName_; }
    const std::map<std::string, TFieldType, TextLess>& FieldTypes() const { return fieldTypes_; }

    // The table name, the written fields when none are set, the source fields
    // and the field types come from the structure.
    void InitBySourceTableStruct(const TTableStruct& structure) override;
    // "To File: " + file name.
    std::string WriterDesc() const override { return "To File: " + fileName_; }

protected:
    std::string tableName_;
    std::map<std::string, TFieldType, TextLess> fieldTypes_;
    std::vector<std::string> fieldNames_;
    std::vector<std::string> sourceFields_;

private:
    std::string encoding_;
    std::string givenFileName_;
    std::string fileName_;
};

// The name with the date macros expanded at the given local time.
std::string ExpandDateMacros(const std::string& name, const std::tm& now);

class TFlatFileWriter : public TFileWriter {
    LW_CLASS(TFlatFileWriter)
public:
    TFlatFileWriter();
    ~TFlatFileWriter() override;

    // Creates the missing folders of the path; renames an existing file to
    // file name + ".bak" (replacing an older backup); creates the file, locks
    // it against other writers and writes the encoding's byte-order mark.
    // Raises IoError naming the file.
    void Open();
    // Writes the text in the encoding, without byte-order mark: "ANSI" as
    // Windows-1252, any name containing "UTF-8" as UTF-8, "Unicode Big
    // Endian" as UTF-16BE, every other name (empty included) as UTF-16LE.
    void WriteText(const std::string& text);
    // Hands the buffered text to the file system. Write and close failures
    // (a full disk) stop the run: raised as IoError with StopsRun set.
    void Flush();
    void CloseFile();
    bool IsOpen() const { return file_ != nullptr; }
    // Closes the file.
    void AfterWork() override { CloseFile(); }

private:
    struct FileCloser {
        void operator()(FILE* f) const;
    };
    std::unique_ptr<FILE, FileCloser> file_;
};

class TTxtWriter : public TFlatFileWriter {
    LW_CLASS(TTxtWriter)
public:
    // Opens the file and writes the header line when asked.
    void BeforeWork() override;
    void BeginRow() override { line_.clear(); }
    // Appends the value, quoted unless quote-all is off and the source field's
    // type is numeric, then the delimiter unless it is the last written field
    // (or always with the trailing delimiter).
    void SetValue(int index, const std::string& text) override;
    // Writes the line + "\r\n".
    void Write() override;

    void SetDelimiter(const std::string& value) { delimiter_ = value; }
    void SetQuoteChar(char value) { quote_ = std::string(1, value); }
    void SetHeader(bool value) { header_ = value; }
    void SetTrailingDelimiter(bool value) { trailingDelimiter_ = value; }
    void SetQuoteAll(bool value) { quoteAll_ = value; }
    void SetReplaceLineBreaks(bool value) { replaceLineBreaks_ = value; }
    const std::string& Line() const { return line_; }

private:
    std::string Quoted(const std::string& text) const;

    std::string line_;
    std::string delimiter_ = ",";
    std::string quote_ = "\"";
    bool header_ = false;
    bool trailingDelimiter_ = false;
    bool quoteAll_ = true;
    bool replaceLineBreaks_ = true;
};

}  // namespace lw
