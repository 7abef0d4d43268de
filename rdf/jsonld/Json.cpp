/*
 * Parses JSON text into Json trees with rapidjson's event reader and writes values back in
 * canonical form. A stream (MemoryStream for text in memory, FileStream for a file read in blocks)
 * feeds the reader and tracks line and column, and TreeBuilder turns the reader's events into a
 * tree through an explicit stack of open arrays and objects. With a JsonStreamHandler it also
 * reports top-level members and hands over streamed array items. ParseOne drives one value;
 * ParseJsonValues and StreamJsonFile repeat it over a sequence of values, with SkipBetweenValues
 * consuming what lies between them. JsonObject look-ups switch to a lazily built hash index for
 * large objects, and CanonicalJson sorts members by UTF-16 code units and prints numbers through
 * JsNumberText.
 */
#include "rdf/jsonld/Json.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/Error.h"
#include "text/InputStream.h"

namespace lw::jsonld {

namespace {
// Member count from which find uses the hash index; smaller objects are searched linearly.
constexpr size_t kIndexFrom = 24;
}

// The index is built on the first look-up once the object holds kIndexFrom members; operator[]
// then keeps it in step and erase drops it, so it is rebuilt from items_ on the next find.
Json* JsonObject::find(std::string_view key) {
    if (items_.size() >= kIndexFrom) {
        if (!index_) {
            index_ = std::make_unique<std::unordered_map<std::string, size_t>>();
            // emplace keeps the first position of a repeated name, the same member the linear
            // search would return.
            for (size_t i = 0; i < items_.size(); ++i) index_->emplace(items_[i].first, i);
        }
        // The map is keyed by std::string, so the view is copied for each indexed look-up.
        auto it = index_->find(std::string(key));
        return it == index_->end() ? nullptr : &items_[it->second].second;
    }
    for (auto& item : items_)
        if (item.first == key) return &item.second;
    return nullptr;
}

// A missing key is appended as a null member; the returned reference points into items_ and stays
// valid only until another member is added.
Json& JsonObject::operator[](std::string_view key) {
    if (Json* j = find(key)) return *j;
    items_.emplace_back(std::string(key), Json());
    // Without an index there is nothing to update: find builds it from items_ when it is first
    // needed.
    if (index_) index_->emplace(items_.back().first, items_.size() - 1);
    return items_.back().second;
}

// Only the first member with the key is removed; the later members shift down, so the positions in
// the index would be stale and it is dropped.
void JsonObject::erase(std::string_view key) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->first == key) {
            items_.erase(it);
            index_.reset();
            return;
        }
    }
}

// Order-insensitive: with equal sizes, each member must be found in o with an equal value.
bool JsonObject::operator==(const JsonObject& o) const {
    if (items_.size() != o.items_.size()) return false;
    for (const auto& [k, v] : items_) {
        const Json* other = o.find(k);
        if (!other || !(*other == v)) return false;
    }
    return true;
}

bool Json::operator==(const Json& o) const {
    if (kind_ != o.kind_) return false;
    switch (kind_) {
        case Kind::Null: return true;
        case Kind::Bool: return bool_ == o.bool_;
        // Differently written numbers can be equal: "1", "1.0" and "1e0" all parse to 1.0.
        case Kind::Number: return text_ == o.text_ || NumberValue(*this) == NumberValue(o);
        case Kind::String: return text_ == o.text_;
        case Kind::Array: return items_ == o.items_;
        case Kind::Object: return members_ == o.members_;
    }
    return false;
}

// A null gives an empty array, any other non-array a one-item array.
Json AsArray(Json v) {
    if (v.IsArray()) return v;
    Json a = Json::MakeArray();
    if (!v.IsNull()) a.Push(std::move(v));
    return a;
}

// An out-of-range text gives an infinity from strtod; RawNumber refuses such numbers while
// parsing, so parsed values stay finite.
double NumberValue(const Json& v) { return std::strtod(v.Text().c_str(), nullptr); }

namespace {

// A text in memory read as a stream that counts lines.
struct MemoryStream {
    using Ch = char;
    const char* cur;
    const char* begin;
    const char* end;
    // Advanced by Take on each newline; lineStart marks the start of the current line so Column is
    // the distance from it.
    uint32_t line = 1;
    const char* lineStart;

    explicit MemoryStream(std::string_view text)
        : cur(text.data()), begin(text.data()), end(text.data() + text.size()), lineStart(text.data()) {}
    Ch Peek() const { return cur < end ? *cur : '\0'; }
    Ch Take() {
        if (cur >= end) return '\0';
        Ch c = *cur++;
        if (c == '\n') {
            ++line;
            lineStart = cur;
        }
        return c;
    }
    bool AtEnd() const { return cur >= end; }
    size_t Tell() const { return size_t(cur - begin); }
    uint32_t Column() const { return uint32_t(cur - lineStart) + 1; }
    // The reader reports an error as a byte offset, so the line and column are recounted by
    // scanning from the beginning up to it.
    void Place(size_t offset, int64_t& l, int64_t& c) const {
        l = 1;
        const char* ls = begin;
        for (const char* p = begin; p < begin + offset && p < end; ++p)
            if (*p == '\n') ++l, ls = p + 1;
        c = int64_t(begin + offset - ls) + 1;
    }
    // Write functions required by rapidjson's stream interface; the parser only reads.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }
};

// A file read in blocks as a stream that counts lines.
struct FileStream {
    using Ch = char;
    TInputStream* file;
    // 64 KiB read block.
    std::vector<char> buffer = std::vector<char>(1 << 16);
    size_t length = 0, pos = 0, bufferStart = 0;
    uint32_t line = 1;
    size_t lineStart = 0;

    explicit FileStream(TInputStream* f) : file(f) { Fill(); }
    // bufferStart advances by the previous block's length, so Tell stays an offset from the start
    // of the file.
    void Fill() {
        bufferStart += length;
        // A read error (corrupt compressed data included) raises IoError.
        length = file->Read(buffer.data(), buffer.size());
        pos = 0;
    }
    Ch Peek() {
        // Refills only when the block is used up and the last read returned data; a read of 0
        // bytes marks the end and stops further reads.
        if (pos == length && length > 0) Fill();
        return pos < length ? buffer[pos] : '\0';
    }
    Ch Take() {
        Ch c = Peek();
        if (pos < length) {
            ++pos;
            if (c == '\n') {
                ++line;
                lineStart = Tell();
            }
        }
        return c;
    }
    bool AtEnd() {
        Peek();
        return pos >= length;
    }
    size_t Tell() const { return bufferStart + pos; }
    uint32_t Column() const { return uint32_t(Tell() - lineStart) + 1; }
    // Earlier blocks are gone, so only the current line is known: offsets on it get their exact
    // column, earlier ones column 1.
    void Place(size_t offset, int64_t& l, int64_t& c) const {
        l = line;
        c = offset >= lineStart ? int64_t(offset - lineStart) + 1 : 1;
    }
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }
};

// Builds the value tree from the reader's events with a stack of its own.
// With a stream handler, members of the top-level object are reported as
// they complete, and the items of an array the handler asks for are handed
// over one by one instead of being kept.
template <class Stream>
struct TreeBuilder {
    Stream& in;
    JsonStreamHandler* handler;
    Json root;
    // The open arrays and objects, innermost last. The pointers stay valid because a parent gains
    // no new item while a child of it is open.
    std::vector<Json*> stack;
    // One entry per open object, holding the name of the member being read.
    std::vector<std::string> keys;
    // The array whose items go to handler->Item; at most one at a time.
    Json* streamed = nullptr;
    // The reason given when a callback returns false; otherwise the reader's own message is used.
    std::string failure;

    TreeBuilder(Stream& s, JsonStreamHandler* h) : in(s), handler(h) {}

    Json* Place(Json v) {
        // Arrays and objects are placed before their bracket is read, so
        // they point at it; scalars point at their last character.
        v.line = in.line;
        v.column = v.IsArray() || v.IsObject() || in.Column() == 1 ? in.Column() : in.Column() - 1;
        if (stack.empty()) {
            root = std::move(v);
            return &root;
        }
        Json* parent = stack.back();
        if (parent->IsArray()) {
            parent->Items().push_back(std::move(v));
            return &parent->Items().back();
        }
        // A repeated key keeps its last value.
        Json& slot = parent->Members()[keys.back()];
        slot = std::move(v);
        return &slot;
    }
    // A value is complete: hand it over when its parent is streamed or it is
    // a member of the top-level object.
    void Done(Json* value) {
        // Without a handler nothing is reported, and the top-level value itself is handed over by
        // the caller.
        if (!handler || stack.empty()) return;
        Json* parent = stack.back();
        if (parent == streamed) {
            // The item is the last element of the streamed array; moving it out and popping it
            // keeps that array empty.
            Json item = std::move(*value);
            parent->Items().pop_back();
            handler->Item(std::move(item));
        } else if (stack.size() == 1 && parent->IsObject()) {
            handler->TopMember(keys.back(), *value);
        }
    }
    bool Scalar(Json v) {
        Done(Place(std::move(v)));
        return true;
    }
    bool Null() { return Scalar(Json()); }
    bool Bool(bool b) { return Scalar(Json(b)); }
    // With kParseNumbersAsStringsFlag every number arrives through RawNumber; these typed
    // callbacks only complete the handler interface.
    bool Int(int) { return true; }
    bool Uint(unsigned) { return true; }
    bool Int64(int64_t) { return true; }
    bool Uint64(uint64_t) { return true; }
    bool Double(double) { return true; }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        std::string text(s, n);
        // Overflow is caught by parsing the text: "1e400" gives an infinity and fails with that
        // text in the message.
        if (std::isinf(std::strtod(text.c_str(), nullptr))) {
            failure = "the number " + text + " is out of range";
            return false;
        }
        return Scalar(Json::Number(std::move(text)));
    }
    bool String(const char* s, rapidjson::SizeType n, bool) { return Scalar(Json(std::string_view(s, n))); }
    bool Open(Json v) {
        // stack.size() counts the open containers, so with 256 open the next array or object
        // fails.
        if (int(stack.size()) >= kMaxJsonDepth) {
            failure = "arrays and objects are nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        bool isArray = v.IsArray();
        Json* placed = Place(std::move(v));
        // Only an array that is the top-level value (asked with key "") or a direct member of a
        // top-level object can be streamed, and none while another is.
        if (handler && isArray && !streamed) {
            if (stack.empty() && handler->StreamItems({})) streamed = placed;
            else if (stack.size() == 1 && stack.back()->IsObject() && handler->StreamItems(keys.back())) streamed = placed;
        }
        // Pushed after Place, so Place put the value into its parent rather than into itself.
        stack.push_back(placed);
        return true;
    }
    void Close() {
        Json* closed = stack.back();
        stack.pop_back();
        // Cleared before Done, so a streamed array that is a top-level member is itself reported
        // through TopMember, emptied.
        if (closed == streamed) streamed = nullptr;
        Done(closed);
    }
    bool StartObject() {
        if (!Open(Json::MakeObject())) return false;
        // Pushed after Open, because Place needs the parent's current key.
        keys.emplace_back();
        return true;
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        // keys.back() belongs to the innermost open object, the one this key is in.
        keys.back().assign(s, n);
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        // The object's own key goes first: Done looks at its parent's.
        keys.pop_back();
        Close();
        return true;
    }
    bool StartArray() { return Open(Json::MakeArray()); }
    bool EndArray(rapidjson::SizeType) {
        Close();
        return true;
    }
};

template <class Stream>
[[noreturn]] void ThrowParseError(const Stream& in, const std::string& name, size_t offset, const std::string& reason) {
    int64_t line = 0, column = 0;
    in.Place(offset, line, column);
    throw ParseError("Cannot parse \"" + name + "\" at line " + std::to_string(line) + ", column " +
                         std::to_string(column) + ": " + reason,
                     name, line, column);
}

// Parses one value from the stream; with stopWhenDone the text may go on.
template <unsigned kExtra, class Stream>
Json ParseOne(Stream& in, const std::string& name, JsonStreamHandler* handler = nullptr) {
    TreeBuilder<Stream> builder(in, handler);
    rapidjson::Reader reader;
    // The iterative reader keeps nesting off the call stack, numbers arrive as their text, and
    // invalid UTF-8 is rejected.
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                                rapidjson::kParseValidateEncodingFlag | kExtra;
    rapidjson::ParseResult ok = reader.Parse<kFlags>(in, builder);
    if (ok) return std::move(builder.root);
    std::string reason = builder.failure.empty() ? rapidjson::GetParseError_En(ok.Code()) : builder.failure;
    // The tree built so far is dropped level by level, never by recursion
    // through a deep nest.
    while (!builder.stack.empty()) {
        Json* top = builder.stack.back();
        builder.stack.pop_back();
        if (top->IsArray()) top->Items().clear();
        else top->Members().clear();
    }
    ThrowParseError(in, name, ok.Offset(), reason);
}

std::string_view WithoutBom(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

// Blanks, commas and comment lines between values; false at the end.
template <class Stream>
bool SkipBetweenValues(Stream& in) {
    for (;;) {
        char c = in.Peek();
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
            in.Take();
        } else if (c == '#' || (c == '/' && !in.AtEnd())) {
            if (c == '/') {
                in.Take();
                if (in.Peek() != '/') return true;  // not a comment: the parser reports it
            }
            while (in.Peek() != '\n' && !in.AtEnd()) in.Take();
        } else {
            // A '\0' inside the text returns true, so the parser reports it as an error.
            return !in.AtEnd();
        }
    }
}
}  // namespace

Json ParseJson(std::string_view text, const std::string& name) {
    MemoryStream in(WithoutBom(text));
    return ParseOne<0>(in, name);
}

// kParseStopWhenDoneFlag makes each ParseOne return after one value, leaving the stream just past
// it for the next round.
size_t ParseJsonValues(std::string_view text, const std::string& name, const std::function<void(Json&&)>& each) {
    MemoryStream in(WithoutBom(text));
    size_t count = 0;
    while (SkipBetweenValues(in)) {
        each(ParseOne<rapidjson::kParseStopWhenDoneFlag>(in, name));
        ++count;
    }
    if (count == 0) ThrowParseError(in, name, 0, rapidjson::GetParseError_En(rapidjson::kParseErrorDocumentEmpty));
    return count;
}

size_t StreamJsonFile(const std::string& path, const std::string& name, JsonStreamHandler& handler) {
    TInputStream file(path);
    FileStream in(&file);
    // A byte-order mark is checked byte by byte, since a file stream cannot be viewed as text.
    if (in.Peek() == '\xEF') {
        in.Take();
        if (in.Take() != '\xBB' || in.Take() != '\xBF') ThrowParseError(in, name, 0, "Invalid value.");
        // Columns on the first line count from after the three mark bytes.
        in.lineStart = 3;
    }
    size_t count = 0;
    while (SkipBetweenValues(in)) {
        Json value = ParseOne<rapidjson::kParseStopWhenDoneFlag>(in, name, &handler);
        // Items of streamed arrays have already gone to handler.Item, so those arrays arrive
        // empty.
        handler.Value(std::move(value));
        ++count;
    }
    if (count == 0) ThrowParseError(in, name, 0, rapidjson::GetParseError_En(rapidjson::kParseErrorDocumentEmpty));
    return count;
}

std::string ReadFileText(const std::string& path) {
    TInputStream file(path);
    std::string text;
    for (;;) {
        const size_t at = text.size();
        // Grows by 1 MiB per read and trims to what arrived; only a read of 0 bytes ends the loop,
        // so short reads go on.
        text.resize(at + (1 << 20));
        const size_t got = file.Read(text.data() + at, 1 << 20);
        text.resize(at + got);
        if (got == 0) return text;
    }
}

Json ParseJsonFile(const std::string& path, const std::string& name) { return ParseJson(ReadFileText(path), name); }

// Shortest round-trip digits from to_chars, laid out as ECMAScript prints numbers. 123000 gives
// digits "123", n = 6, hence "123000"; 0.001 gives n = -2, "0.001"; 1.5e-7 gives n = -6, "1.5e-7";
// 1e21 gives n = 22, "1e+21".
std::string JsNumberText(double d) {
    // Also turns -0 into "0".
    if (d == 0) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string sci(buf, r.ptr);
    size_t e = sci.find('e');
    std::string mant = sci.substr(0, e);
    int exp = std::atoi(sci.c_str() + e + 1);
    bool neg = mant[0] == '-';
    if (neg) mant.erase(0, 1);
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;
    int k = int(digits.size());
    int n = exp + 1;  // position of the decimal point
    std::string out;
    if (k <= n && n <= 21) {
        out = digits + std::string(size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        out = digits.substr(0, size_t(n)) + "." + digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        out = "0." + std::string(size_t(-n), '0') + digits;
    } else {
        out = digits.substr(0, 1);
        if (k > 1) out += "." + digits.substr(1);
        out += "e";
        out += (n - 1 >= 0 ? "+" : "-");
        out += std::to_string(std::abs(n - 1));
    }
    return neg ? "-" + out : out;
}

namespace {
// Decodes UTF-8 to UTF-16 for sorting. Sorting by code units puts characters above U+FFFF
// (surrogates 0xD800-0xDFFF) before U+E000-U+FFFF, unlike byte order. A sequence cut short by the
// end of the string is decoded from the bytes present.
void Utf16Key(const std::string& s, std::u16string& out) {
    out.clear();
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        int len;
        if (c < 0x80) cp = c, len = 1;
        else if ((c >> 5) == 6) cp = c & 0x1F, len = 2;
        else if ((c >> 4) == 14) cp = c & 0x0F, len = 3;
        else cp = c & 0x07, len = 4;
        for (int j = 1; j < len && i + size_t(j) < s.size(); ++j) cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(j)]) & 0x3F);
        i += size_t(len);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // For U+1F600: 0xF600 after the subtraction, giving the pair 0xD83D, 0xDE00.
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
}

void WriteString(const std::string& s, std::string& out) {
    out += '"';
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void WriteCanonical(const Json& v, std::string& out) {
    switch (v.kind()) {
        case Json::Kind::Null: out += "null"; break;
        case Json::Kind::Bool: out += v.Bool() ? "true" : "false"; break;
        // Numbers are rewritten from their double value, so "1.0" and "1e2" come out as "1" and
        // "100".
        case Json::Kind::Number: out += JsNumberText(NumberValue(v)); break;
        case Json::Kind::String: WriteString(v.Text(), out); break;
        case Json::Kind::Array: {
            out += '[';
            bool first = true;
            for (const Json& item : v.Items()) {
                if (!first) out += ',';
                first = false;
                WriteCanonical(item, out);
            }
            out += ']';
            break;
        }
        case Json::Kind::Object: {
            // Members in the order of their names' UTF-16 code units.
            std::vector<std::pair<std::u16string, const Json::Object::value_type*>> sorted;
            for (const auto& m : v.Members()) {
                sorted.emplace_back();
                Utf16Key(m.first, sorted.back().first);
                sorted.back().second = &m;
            }
            std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first < b.first; });
            out += '{';
            bool first = true;
            for (auto& [key, m] : sorted) {
                if (!first) out += ',';
                first = false;
                WriteString(m->first, out);
                out += ':';
                WriteCanonical(m->second, out);
            }
            out += '}';
            break;
        }
    }
}
}  // namespace

std::string CanonicalJson(const Json& v) {
    std::string out;
    WriteCanonical(v, out);
    return out;
}

}  // namespace lw::jsonld
