/*
 * Implements the prefix list, whose lookups are linear, ignore case and keep declaration order.
 * Also implements the class-type list, whose exact duplicate check uses a set index next to the
 * ordered items, and the message for a class type the file does not contain.
 */
#include "rdf/RdfNameLists.h"

namespace lw {

// Declaring "EX" after "ex" replaces the IRI of the existing entry and keeps its place and its
// first spelling.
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
    // index_ uses std::less<>, so the string_view is looked up without building a string; items_
    // and index_ change together.
    if (index_.count(text)) return false;
    items_.emplace_back(text);
    index_.emplace(text);
    return true;
}

std::string UnknownClassTypeMessage(const TClassTypeList& classes, const std::string& classType,
                                   const std::string& fileName) {
    if (classType.empty()) return {};
    // Rows match the class as written: a class that differs in case alone gives none.
    for (const std::string& c : classes.Items()) {
        if (c == classType) return {};
    }
    std::string message = "RdfClassType: \"" + classType + "\" not exists. ";
    // An empty class list gets a hint in place of an empty list of names.
    if (classes.Count() == 0) {
        return message + "\"" + fileName + "\" has no classes (no rdf:type); an empty class type takes every subject.";
    }
    message += "The classes of \"" + fileName + "\": ";
    // Names the classes comma-separated, in first-seen order.
    for (size_t i = 0; i < classes.Items().size(); ++i) message += (i ? ", " : "") + classes.Items()[i];
    return message + ".";
}

}  // namespace lw
