// A JSON value as the JSON-LD processor works on it: numbers keep the text
// they were written with, objects keep their members in document order
// (so statements come out in the order of the file), and every value
// remembers the line and column where it began in its file, so errors can
// name the place. Parsing never recurses: nesting deeper than
// kMaxJsonDepth levels, invalid UTF-8 and malformed text are parse errors
// naming line and column.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lw::jsonld {

// Deepest nesting of arrays and objects a document may have.
constexpr int kMaxJsonDepth = 256;

class Json;

// An object's members in the order they were written or added; large
// objects get a hash index for look-ups.
class JsonObject {
public:
    using value_type = std::pair<std::string, Json>;
    JsonObject() = default;
    // The members are pairs holding a Json, which is complete only below its
    // own class: what copies or walks them is defined after it.
    JsonObject(const JsonObject& o);
    JsonObject(JsonObject&&) noexcept;
    JsonObject& operator=(const JsonObject& o);
    JsonObject& operator=(JsonObject&&) noexcept;
    ~JsonObject();

    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;
    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;
    size_t size() const;
    bool empty() const;
    void clear();
    Json* find(std::string_view key);
    const Json* find(std::string_view key) const { return const_cast<JsonObject*>(this)->find(key); }
    Json& operator[](std::string_view key);
    void erase(std::string_view key);
    // Equal members, in any order.
    bool operator==(const JsonObject& o) const;

private:
    std::vector<value_type> items_;
    std::unique_ptr<std::unordered_map<std::string, size_t>> index_;
};

class Json {
public:
    enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<Json>;
    using Object = JsonObject;

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool b) : kind_(Kind::Bool), bool_(b) {}
    Json(const char* s) : kind_(Kind::String), text_(s) {}
    Json(std::string s) : kind_(Kind::String), text_(std::move(s)) {}
    Json(std::string_view s) : kind_(Kind::String), text_(s) {}
    static Json Number(std::string text) {
        Json j;
        j.kind_ = Kind::Number;
        j.text_ = std::move(text);
        return j;
    }
    static Json MakeArray(Array items = {}) {
        Json j;
        j.kind_ = Kind::Array;
        j.items_ = std::move(items);
        return j;
    }
    static Json MakeObject() {
        Json j;
        j.kind_ = Kind::Object;
        return j;
    }

    Kind kind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsBool() const { return kind_ == Kind::Bool; }
    bool IsNumber() const { return kind_ == Kind::Number; }
    bool IsString() const { return kind_ == Kind::String; }
    bool IsArray() const { return kind_ == Kind::Array; }
    bool IsObject() const { return kind_ == Kind::Object; }
    bool IsScalar() const { return kind_ == Kind::Bool || kind_ == Kind::Number || kind_ == Kind::String; }

    bool Bool() const { return bool_; }
    // A string's text, or a number as written.
    const std::string& Text() const { return text_; }
    Array& Items() { return items_; }
    const Array& Items() const { return items_; }
    Object& Members() { return members_; }
    const Object& Members() const { return members_; }

    // Object access: the member or null when absent.
    const Json* Find(std::string_view key) const { return members_.find(key); }
    Json* Find(std::string_view key) { return members_.find(key); }
    bool Has(std::string_view key) const { return members_.find(key) != nullptr; }
    Json& operator[](std::string_view key) { return members_[key]; }
    void Erase(std::string_view key) { members_.erase(key); }
    size_t Size() const { return kind_ == Kind::Array ? items_.size() : members_.size(); }
    void Push(Json v) { items_.push_back(std::move(v)); }

    // Structural equality (numbers compare by value when both parse).
    bool operator==(const Json& other) const;

    uint32_t line = 0;
    uint32_t column = 0;

private:
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    std::string text_;
    Array items_;
    Object members_;
};

inline JsonObject::JsonObject(const JsonObject& o) : items_(o.items_) {}
inline JsonObject::JsonObject(JsonObject&&) noexcept = default;
inline JsonObject& JsonObject::operator=(const JsonObject& o) {
    if (this != &o) {
        items_ = o.items_;
        index_.reset();
    }
    return *this;
}
inline JsonObject& JsonObject::operator=(JsonObject&&) noexcept = default;
inline JsonObject::~JsonObject() = default;
inline JsonObject::iterator JsonObject::begin() { return items_.begin(); }
inline JsonObject::iterator JsonObject::end() { return items_.end(); }
inline JsonObject::const_iterator JsonObject::begin() const { return items_.begin(); }
inline JsonObject::const_iterator JsonObject::end() const { return items_.end(); }
inline size_t JsonObject::size() const { return items_.size(); }
inline bool JsonObject::empty() const { return items_.empty(); }
inline void JsonObject::clear() {
    items_.clear();
    index_.reset();
}

// The value as an array: itself when one, else a one-element array (an
// empty one for null).
Json AsArray(Json v);

// The items of AsArray(v), by value (safe in a range-for over a temporary).
inline Json::Array ItemsOf(Json v) { return std::move(AsArray(std::move(v)).Items()); }

// The number's value as a double (infinite when out of range).
double NumberValue(const Json& v);

// Parses a whole JSON text. A UTF-8 byte-order mark is skipped. Raises
// ParseError "Cannot parse \"<name>\" at line L, column C: <reason>".
Json ParseJson(std::string_view text, const std::string& name);

// Parses a text of one or more values one after another (JSON lines,
// objects in sequence), separated by blanks, commas or lines starting with
// "#" or "//"; hands each to the function and returns how many there were.
size_t ParseJsonValues(std::string_view text, const std::string& name, const std::function<void(Json&&)>& each);

// What a streamed parse reports.
class JsonStreamHandler {
public:
    virtual ~JsonStreamHandler() = default;
    // A member of a top-level object has been read whole.
    virtual void TopMember(const std::string& key, Json& value) = 0;
    // Whether the items of the array that is the top-level value (key "") or
    // the value of a top-level object's member are handed over one by one.
    virtual bool StreamItems(const std::string& key) = 0;
    // An item of a streamed array; it is not kept in the tree.
    virtual void Item(Json&& item) = 0;
    // A top-level value is complete (its streamed arrays are empty).
    virtual void Value(Json&& value) = 0;
};

// Parses a file of one or more values as ParseJsonValues does, reading it
// in blocks and reporting to the handler; returns the number of values.
size_t StreamJsonFile(const std::string& path, const std::string& name, JsonStreamHandler& handler);

// The whole file as text; raises IoError when it cannot be read.
std::string ReadFileText(const std::string& path);

// Reads and parses a file; raises IoError when it cannot be read.
Json ParseJsonFile(const std::string& path, const std::string& name);

// The canonical form of a JSON value (sorted members, shortest numbers,
// minimal escapes), as JSON literals are stored.
std::string CanonicalJson(const Json& v);

// Shortest text of a double as the canonical JSON form writes it.
std::string JsNumberText(double d);

}  // namespace lw::jsonld
