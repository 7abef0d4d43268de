// The two name lists a parsed RDF file carries: the namespace prefixes
// (name=IRI pairs in declaration order, names compared without regard to
// case) and the class types (distinct texts in first-seen order, compared
// exactly: IRIs are case-sensitive, so owl#DatatypeProperty and
// owl#DataTypeProperty are two classes).
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/StrUtil.h"

namespace lw {

class TPrefixList {
public:
    using Pair = std::pair<std::string, std::string>;
    // A later declaration of the same name replaces the IRI in place.
    void Set(const std::string& name, const std::string& iri);
    // nullptr when the name is not declared.
    const std::string* Find(std::string_view name) const;
    const std::vector<Pair>& Items() const { return items_; }
    size_t Count() const { return items_.size(); }
    void Clear() { items_.clear(); }

private:
    std::vector<Pair> items_;
};

class TClassTypeList {
public:
    // Adds the text unless the same text is already listed.
    bool Add(std::string_view text);
    bool Contains(std::string_view text) const { return index_.count(text) != 0; }
    const std::vector<std::string>& Items() const { return items_; }
    size_t Count() const { return items_.size(); }
    void Clear() {
        items_.clear();
        index_.clear();
    }

private:
    std::vector<std::string> items_;
    std::set<std::string, std::less<>> index_;
};

}  // namespace lw
