// An ordered list of name=value pairs with names compared without regard to
// case: the date-format and NULLIF lists of table structures and options.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lw {

class TNameValueList {
public:
    // -1 when the name is not listed.
    int IndexOfName(const std::string& name) const;
    // The value of the name; empty when absent.
    std::string Value(const std::string& name) const;
    // Replaces the value of a listed name, else appends the pair.
    void SetValue(const std::string& name, const std::string& value);
    void Add(const std::string& name, const std::string& value) { items_.emplace_back(name, value); }
    void Remove(const std::string& name);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const std::string& NameAt(int i) const { return items_.at(i).first; }
    const std::string& ValueAt(int i) const { return items_.at(i).second; }
    void SetValueAt(int i, const std::string& value) { items_.at(i).second = value; }
    // "name=value" lines joined by "\r\n", each line ended: the list as one text.
    std::string Text() const;
    bool operator==(const TNameValueList& other) const { return Text() == other.Text(); }
    const std::vector<std::pair<std::string, std::string>>& Items() const { return items_; }

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

}  // namespace lw
