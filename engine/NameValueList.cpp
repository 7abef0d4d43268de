/*
 * Implements the case-insensitive lookup that Value, SetValue and Remove all go through, and the
 * joined text that the equality operator compares.
 */
#include "engine/NameValueList.h"

#include "base/StrUtil.h"

namespace lw {

// A linear scan that returns the first match, so when Add has appended duplicate names, Value,
// SetValue and Remove act only on the earliest pair.
int TNameValueList::IndexOfName(const std::string& name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (SameText(items_[i].first, name)) return static_cast<int>(i);
    return -1;
}

std::string TNameValueList::Value(const std::string& name) const {
    int i = IndexOfName(name);
    return i < 0 ? std::string() : items_[i].second;
}

void TNameValueList::SetValue(const std::string& name, const std::string& value) {
    int i = IndexOfName(name);
    if (i < 0)
        items_.emplace_back(name, value);
    else
        items_[i].second = value;
}

void TNameValueList::Remove(const std::string& name) {
    int i = IndexOfName(name);
    if (i >= 0) items_.erase(items_.begin() + i);
}

std::string TNameValueList::Text() const {
    std::string text;
    for (const auto& [name, value] : items_) text += name + "=" + value + "\r\n";
    return text;
}

}  // namespace lw
