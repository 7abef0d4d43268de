/*
 * Chooses a reader for a JSON file by its layout and parses its first object, or the whole
 * document, at construction. The streaming readers call Init, which reads ahead to estimate
 * ObjectCount and rewinds through Restart, then ReadNext for the first object's text. The
 * whole-document reader decodes the file at once and retries with RepairJsonText. ParseJsonText
 * reports errors at a file line and column.
 */
#include "text/JsonObjectReader.h"

#include <rapidjson/error/en.h>

#include <algorithm>

#include "base/Error.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/StrUtil.h"
#include "text/Encoding.h"
#include "text/JsonFormatDetector.h"
#include "text/LineCounter.h"

namespace lw {

namespace {
// Numbers stay as their written text, so large integers and long decimals keep every digit.
constexpr unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag;

std::string StartsAfter(std::string_view s, std::string_view prefix) {
    return std::string(s.substr(prefix.size()));
}

// Line and column (1-based) of a byte offset.
void Position(const std::string& text, size_t offset, int64_t& line, int64_t& column) {
    line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    column = int64_t(offset - lineStart) + 1;
}
}  // namespace

bool IsCommentLine(std::string_view line) {
    if (line.substr(0, 1) == "#" || line.substr(0, 2) == "//") return true;
    return line.size() >= 4 && line.substr(0, 2) == "/*" && line.substr(line.size() - 2) == "*/";
}

std::unique_ptr<TJsonDocument> ParseJsonText(const std::string& text, const std::string& fileName, int64_t firstLine) {
    auto doc = std::make_unique<TJsonDocument>();
    doc->Parse<kParseFlags>(text.c_str(), text.size());
    std::string reason;
    size_t offset = 0;
    if (doc->HasParseError()) {
        reason = rapidjson::GetParseError_En(doc->GetParseError());
        offset = doc->GetErrorOffset();
    } else {
        return doc;
    }
    int64_t line = 0, column = 0;
    Position(text, offset, line, column);
    line += firstLine - 1;
    throw ParseError("Cannot parse \"" + fileName + "\" at line " + std::to_string(line) + ", column " +
                         std::to_string(column) + ": " + reason,
                     fileName, line, column);
}

std::string RepairJsonText(std::string_view input) {
    std::string text = Trim(input);
    if (text.empty()) return text;
    if (text.front() == '{') {
        std::string inner = Trim(std::string_view(text).substr(1));
        if (!inner.empty() && inner.front() == '[') {
            // Example: "{ [1, 2] }" becomes "[1, 2]"; an object that does not start with an array
            // comes back only trimmed.
            if (!inner.empty() && inner.back() == '}') inner.pop_back();
            return Trim(inner);
        }
        return text;
    }
    // Checked before the last rule, which would cut "data({...})" to "{...})" and keep the closing
    // parenthesis.
    if (text.rfind("data(", 0) == 0) {
        std::string inner = StartsAfter(text, "data(");
        if (!inner.empty() && inner.back() == ')') inner.pop_back();
        return inner;
    }
    if (text.front() == '#') {
        // Drops whole lines while the remaining text starts with "#"; a text of only such lines
        // becomes empty.
        while (!text.empty() && text.front() == '#') {
            size_t lf = text.find('\n');
            text = lf == std::string::npos ? std::string() : Trim(std::string_view(text).substr(lf + 1));
        }
        return text;
    }
    if (text.front() != '[') {
        // Example: "var x = {...}" keeps only "{...}"; text with no brace comes back unchanged.
        size_t brace = text.find('{');
        return brace == std::string::npos ? text : text.substr(brace);
    }
    return text;
}

TOneLineJsonObjectReader::TOneLineJsonObjectReader(const std::string& fileName) {
    FileName = fileName;
    Reader.Open(fileName);
    Reader.SetEncoding(DetectEncodingName(fileName));
    Init();
    ReadNext();
    Value = ParseJsonText(CurrentText, FileName, std::max<int64_t>(1, Reader.LinesRead));
}

void TOneLineJsonObjectReader::Init() {
    CommentLines = 0;
    while (Reader.HasMore()) {
        std::string line = Trim(Reader.ReadLine());
        // Only the unbroken run of leading "#" lines counts; a blank line also ends it.
        if (line.empty() || line.front() != '#') break;
        ++CommentLines;
    }
    // An estimate: the file's line count less those leading comment lines.
    ObjectCount = TFileLineCountCache::GetLineCount(FileName) - CommentLines;
    Restart();
}

void TOneLineJsonObjectReader::Restart() {
    TJsonObjectReader::Restart();
    Reader.Restart();
}

bool TOneLineJsonObjectReader::ReadNext() {
    if (!Reader.HasMore()) return false;
    CurrentText = Trim(Reader.ReadLine());
    if (ObjectsRead == 0) {
        // Blank and "#" lines are passed over only before the first object; later lines are taken
        // as they come.
        while ((CurrentText.empty() || CurrentText.front() == '#') && Reader.HasMore()) {
            CurrentText = Trim(Reader.ReadLine());
        }
    }
    ++ObjectsRead;
    return true;
}

TMultipleLineJsonObjectReader::TMultipleLineJsonObjectReader(const std::string& fileName) {
    FileName = fileName;
    Reader.Open(fileName);
    // UTF-8 unless a byte-order mark says otherwise, so that text outside
    // ASCII comes through unchanged.
    Reader.SetEncoding(DetectEncodingName(fileName));
    Init();
    ReadNext();
    // An object closed by "}," is followed by the next one: the comma
    // separates, it is not part of the object.
    std::string text = Trim(CurrentText);
    if (!text.empty() && text.back() == ',') text.pop_back();
    Value = ParseJsonText(text, FileName, objectStartLine_);
}

bool TMultipleLineJsonObjectReader::ReadNext() {
    ObjectLines = 0;
    CurrentText.clear();
    // The line after those already read; a pending "{" was read by the previous call, so then the
    // start is the current line instead.
    objectStartLine_ = Reader.LinesRead + 1;
    if (!PendingLine.empty()) {
        CurrentText = PendingLine + "\r\n";
        PendingLine.clear();
        ++ObjectLines;
        objectStartLine_ = Reader.LinesRead;
    } else if (!Reader.HasMore()) {
        return false;
    }
    while (Reader.HasMore()) {
        std::string line = TrimRight(Reader.ReadLine());
        ++ObjectLines;
        CurrentText += line;
        CurrentText += "\r\n";
        // An object ends at a right-trimmed "}" or "}," line only when the next line that is
        // neither blank nor a comment is exactly "{", which waits in PendingLine for the next
        // call; at the file end the rest is the last object.
        if (line == "}" || line == "},") {
            bool complete = false;
            while (Reader.HasMore()) {
                std::string next = TrimRight(Reader.ReadLine());
                if (Trim(next).empty() || IsCommentLine(Trim(next))) continue;
                if (next == "{") {
                    PendingLine = next;
                    complete = true;
                }
                break;
            }
            if (complete) break;
        }
    }
    ++ObjectsRead;
    return true;
}

void TMultipleLineJsonObjectReader::Init() {
    ReadNext();
    // Estimates the count from the first object's size: 1000 file lines with a 5-line first object
    // give 200; an empty read gives 0 rather than dividing by zero.
    ObjectCount = ObjectLines == 0 ? 0 : TFileLineCountCache::GetLineCount(FileName) / ObjectLines;
    Restart();
}

void TMultipleLineJsonObjectReader::Restart() {
    TJsonObjectReader::Restart();
    Reader.Restart();
    PendingLine.clear();
}

TWholeJsonObjectReader::TWholeJsonObjectReader(const std::string& fileName) {
    FileName = fileName;
    std::string bytes = ReadFileBytes(fileName);
    std::string bom = ReadBom(fileName);
    // Without a byte-order mark the bytes are taken as they are; with one, the mark is skipped and
    // the rest decoded by the encoding it names.
    std::string text = bom.empty() ? bytes : DecodeText(std::string_view(bytes).substr(bom.size()), BomEncodingName(bom));
    CurrentText = text;
    try {
        Value = ParseJsonText(text, fileName);
    } catch (const ParseError& first) {
        TLog::Global().Debug(std::string("ParseFile Exception: ") + first.what());
        std::string trimmed = Trim(text);
        try {
            Value = ParseJsonText(RepairJsonText(text), fileName);
        } catch (const ParseError& second) {
            // A text that is a single line after trimming gets the shorter message; either way the
            // first parse's line and column are kept.
            if (trimmed.find('\n') == std::string::npos) {
                throw ParseError("File \"" + fileName + "\" maybe not a valid JSON file.", fileName, first.Line,
                                 first.Column);
            }
            // The position of the original text is the one the user can find.
            throw ParseError(first.what(), fileName, first.Line, first.Column);
        }
    }
    Init();
}

std::unique_ptr<TJsonObjectReader> CreateJsonObjectReader(const std::string& fileName) {
    if (!FileExists(fileName)) throw IoError("Cannot open file \"" + fileName + "\": No such file or directory");
    // The tests run in this order; a file whose one line is a whole object counts exactly one
    // line, fails both tests and falls to the whole-document reader.
    if (TJsonFormatDetector::IsOneObjectPerLine(fileName)) return std::make_unique<TOneLineJsonObjectReader>(fileName);
    if (TJsonFormatDetector::IsMultipleObjects(fileName))
        return std::make_unique<TMultipleLineJsonObjectReader>(fileName);
    return std::make_unique<TWholeJsonObjectReader>(fileName);
}

}  // namespace lw
