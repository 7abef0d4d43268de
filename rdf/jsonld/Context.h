// The active context of JSON-LD processing: term definitions, the base IRI,
// the vocabulary mapping, the default language and direction, and the
// context a non-propagated (type-scoped) context falls back to.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "rdf/jsonld/Json.h"

namespace lw::jsonld {

struct TTermDefinition {
    // nullopt: the term maps to null (it is not expanded).
    std::optional<std::string> iri;
    bool prefix = false;
    bool isProtected = false;
    bool reverse = false;
    std::string typeMapping;  // empty: none
    bool hasLanguage = false;
    std::optional<std::string> language;  // nullopt with hasLanguage: null
    bool hasDirection = false;
    std::optional<std::string> direction;
    std::shared_ptr<const Json> context;  // a scoped context, with the base it came with
    std::string contextBase;
    std::vector<std::string> container;
    std::string index;
    std::string nest;

    bool HasContainer(std::string_view c) const {
        for (const auto& x : container)
            if (x == c) return true;
        return false;
    }
    // Equal apart from the protected flag.
    bool SameAs(const TTermDefinition& o) const;
};

// Hashes and compares terms as string views, so look-ups need no copy.
struct TTermHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

struct TContext;
using TContextPtr = std::shared_ptr<const TContext>;

struct TContext {
    std::optional<std::string> base;
    std::string originalBase;
    std::optional<std::string> vocab;
    std::optional<std::string> language;
    std::optional<std::string> direction;
    std::unordered_map<std::string, std::shared_ptr<const TTermDefinition>, TTermHash, std::equal_to<>> terms;
    TContextPtr previous;

    const TTermDefinition* Term(std::string_view term) const {
        auto it = terms.find(term);
        return it == terms.end() ? nullptr : it->second.get();
    }
    bool HasProtected() const {
        for (const auto& [k, d] : terms)
            if (d->isProtected) return true;
        return false;
    }
};

}  // namespace lw::jsonld
