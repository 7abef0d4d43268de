// JSON object readers: a JSON source file is one object per line (JSON
// lines), several pretty-printed objects one after another, or one
// document. Each reader parses its first object (or the whole document)
// into Value at construction and can then read the following objects'
// texts one by one. Numbers are kept as written (their text, not a double).
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/BlockTextReader.h"

namespace lw {

using TJsonDocument = rapidjson::Document;
using TJsonValue = rapidjson::Value;

// True for a line that begins with "#" or "//", or begins with "/*" and ends with "*/".
bool IsCommentLine(std::string_view line);

// Parses JSON text with numbers kept as written. A failure raises ParseError
// "Cannot parse \"<file>\" at line L, column C: <reason>"; firstLine is the
// file line the text starts on.
std::unique_ptr<TJsonDocument> ParseJsonText(const std::string& text, const std::string& fileName,
                                             int64_t firstLine = 1);

// Repairs a JSON text that did not parse: an object that merely wraps an
// array loses the wrapping, "data(...)" loses the padding, leading "#"
// lines are dropped, text before the first "{" is dropped.
std::string RepairJsonText(std::string_view text);

class TJsonObjectReader {
public:
    virtual ~TJsonObjectReader() = default;

    std::string FileName;
    int64_t ObjectCount = 0;
    int64_t ObjectsRead = 0;
    std::string CurrentText;
    std::unique_ptr<TJsonDocument> Value;

    virtual void Init() = 0;
    virtual int64_t CurrentLine() const = 0;
    virtual bool IsObjectStream() const = 0;
    virtual void Restart() {
        ObjectsRead = 0;
        CurrentText.clear();
    }
    // Reads the next object's text into CurrentText; false at the end.
    virtual bool ReadNext() = 0;
};

class TOneLineJsonObjectReader : public TJsonObjectReader {
public:
    explicit TOneLineJsonObjectReader(const std::string& fileName);
    void Init() override;
    int64_t CurrentLine() const override { return Reader.LinesRead; }
    bool IsObjectStream() const override { return true; }
    void Restart() override;
    bool ReadNext() override;

    int64_t CommentLines = 0;
    TBlockTextReader Reader;
};

class TMultipleLineJsonObjectReader : public TJsonObjectReader {
public:
    explicit TMultipleLineJsonObjectReader(const std::string& fileName);
    void Init() override;
    int64_t CurrentLine() const override { return Reader.LinesRead; }
    bool IsObjectStream() const override { return true; }
    void Restart() override;
    bool ReadNext() override;

    int64_t ObjectLines = 0;
    std::string PendingLine;
    TBlockTextReader Reader;

private:
    int64_t objectStartLine_ = 1;
};

// The whole file as one document. A document that does not parse is
// repaired once and parsed again; a one-line text that still fails raises
// "File \"<name>\" maybe not a valid JSON file.".
class TWholeJsonObjectReader : public TJsonObjectReader {
public:
    explicit TWholeJsonObjectReader(const std::string& fileName);
    void Init() override { ObjectCount = 1; }
    int64_t CurrentLine() const override { return 1; }
    bool IsObjectStream() const override { return false; }
    bool ReadNext() override {
        ++ObjectsRead;
        return ObjectsRead == 1;
    }
};

// A one-line, multiple-line or whole-document reader, by the file's layout.
std::unique_ptr<TJsonObjectReader> CreateJsonObjectReader(const std::string& fileName);

}  // namespace lw
