#include "rdf/RdfNameLists.h"

namespace lw {

void TPrefixList::Set(const std::string& name, const std::string& iri) {
    for (auto& item : items_) {
        if (SameText(item.first, name)) {
            item.second = iri;
            return;
        }
    }
    items_.emplace_back(name, iri);
}

const std::string* TPrefixList::Find(std::string_view name) const {
    for (const auto& item : items_) {
        if (SameText(item.first, name)) return &item.second;
    }
    return nullptr;
}

bool TClassTypeList::Add(std::string_view text) {
    if (index_.count(text)) return false;
    items_.emplace_back(text);
    index_.emplace(text);
    return true;
}

}  // namespace lw
