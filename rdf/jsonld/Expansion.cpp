/*
 * Turns a parsed JSON-LD document into its expanded form, where terms become full IRIs or keywords
 * and property values are gathered in arrays of value, list, set or node objects. Expand builds
 * the starting context from the options and hands the document to ExpandElement, which walks the
 * tree recursively. For each map, ExpandElement picks the context (reverting a non-propagated one,
 * then adding property-scoped, embedded and type-scoped ones), passes the map's entries to
 * ExpandMembers and checks the shape of the result. ExpandMembers handles keywords itself and
 * sends ordinary property values back into ExpandElement, while ExpandValue turns scalars into
 * value objects. Errors are reported through Fail.
 */
#include <algorithm>
#include <cctype>

#include "base/StrUtil.h"
#include "rdf/jsonld/Iri.h"
#include "rdf/jsonld/Processor.h"

namespace lw::jsonld {

namespace {
bool IsValueObject(const Json& v) { return v.IsObject() && v.Has("@value"); }
bool IsListObject(const Json& v) { return v.IsObject() && v.Has("@list"); }
// A graph object may carry only @id, @index and @context beside @graph; any other entry makes it a
// node object with a @graph property.
bool IsGraphObject(const Json& v) {
    if (!v.IsObject() || !v.Has("@graph")) return false;
    for (const auto& [k, x] : v.Members())
        if (k != "@graph" && k != "@id" && k != "@index" && k != "@context") return false;
    return true;
}
// Any map that is not a value, list or set object counts as a node here, so graph objects and
// empty maps pass too.
bool IsNodeObject(const Json& v) {
    return v.IsObject() && !v.Has("@value") && !v.Has("@list") && !v.Has("@set");
}
// Turns target into an array first, then spreads an array value item by item and drops a null
// value, so Append(t, [a, b]) adds a and b rather than one nested array.
void Append(Json& target, Json value) {
    if (!target.IsArray()) target = AsArray(std::move(target));
    if (value.IsArray()) {
        for (Json& x : value.Items()) target.Push(std::move(x));
    } else if (!value.IsNull()) {
        target.Push(std::move(value));
    }
}
}  // namespace

// Turns a scalar under a property into its expanded form, guided by the property's term definition
// and, failing that, by the context defaults.
Json TProcessor::ExpandValue(const TContext& active, const std::string& activeProperty, const Json& value) {
    const TTermDefinition* def = active.Term(activeProperty);
    // Strings of terms typed @id or @vocab become node references rather than values; the two
    // differ only in the last flag given to ExpandIri, and the @vocab branch stores null when no
    // IRI comes back.
    if (def && value.IsString()) {
        if (def->typeMapping == "@id") {
            Json r = Json::MakeObject();
            r["@id"] = *ExpandIri(active, value.Text(), true, false);
            return r;
        }
        if (def->typeMapping == "@vocab") {
            Json r = Json::MakeObject();
            auto iri = ExpandIri(active, value.Text(), true, true);
            r["@id"] = iri ? Json(*iri) : Json();
            return r;
        }
    }
    Json result = Json::MakeObject();
    result["@value"] = value;
    // A datatype mapping wins over language, so a term typed with a datatype IRI gives {"@value":
    // v, "@type": that IRI} even for strings.
    if (def && !def->typeMapping.empty() && def->typeMapping != "@id" && def->typeMapping != "@vocab" &&
        def->typeMapping != "@none") {
        result["@type"] = def->typeMapping;
    } else if (value.IsString()) {
        // A term with hasLanguage or hasDirection set overrides the context default, and an empty
        // optional there means no tag; otherwise the context's applies. Example: context language
        // "en" and a term without one turns "hi" into {"@value": "hi", "@language": "en"}. Numbers
        // and booleans never get a language.
        std::optional<std::string> language = def && def->hasLanguage ? def->language : active.language;
        std::optional<std::string> direction = def && def->hasDirection ? def->direction : active.direction;
        if (language) result["@language"] = *language;
        if (direction) result["@direction"] = *direction;
    }
    return result;
}

// The base is options_.Base when set, else the document's address; an empty base leaves
// active->base unset, while originalBase is stored either way.
TContextPtr TProcessor::InitialContext(const std::string& documentUrl) {
    auto active = std::make_shared<TContext>();
    std::string base = options_.Base.empty() ? documentUrl : options_.Base;
    if (!base.empty()) active->base = base;
    active->originalBase = base;
    if (!options_.FallbackVocab.empty()) active->vocab = options_.FallbackVocab;
    TContextPtr ctx = active;
    // ExpandContext text whose first non-blank character is '{' is parsed as JSON; any other text
    // becomes a JSON string handed to ProcessContext as is. A parsed wrapper object's @context
    // member is unwrapped first.
    if (!options_.ExpandContext.empty()) {
        Json context;
        const std::string& text = options_.ExpandContext;
        size_t first = text.find_first_not_of(" \t\r\n");
        if (first != std::string::npos && text[first] == '{') context = ParseJson(text, "expand context");
        else context = Json(text);
        if (context.IsObject() && context.Has("@context")) context = *context.Find("@context");
        ctx = ProcessContext(ctx, context, base);
    }
    return ctx;
}

Json TProcessor::Expand(const Json& document, const std::string& documentUrl) {
    // The document's top-level @context reaches the callback before any processing, so the
    // callback sees it even when expansion fails later.
    if (options_.OnDocumentContext && document.IsObject())
        if (const Json* context = document.Find("@context")) options_.OnDocumentContext(*context);
    TContextPtr ctx = InitialContext(documentUrl);
    std::string base = options_.Base.empty() ? documentUrl : options_.Base;
    // Relative IRIs in embedded contexts resolve against the document's address when known, else
    // against options_.Base.
    Json expanded = ExpandElement(ctx, nullptr, document, documentUrl.empty() ? base : documentUrl);
    // A top-level result holding only @graph is replaced by that graph's contents; the result is
    // always returned as an array.
    if (expanded.IsObject() && expanded.Size() == 1 && expanded.Has("@graph")) expanded = *expanded.Find("@graph");
    return AsArray(std::move(expanded));
}

// Expands one element under activeProperty (null at the top). fromMap is set for entries of index,
// id and type maps, which skips the reverting of a non-propagated context.
Json TProcessor::ExpandElement(TContextPtr active, const std::string* activeProperty, const Json& element,
                               const std::string& baseUrl, bool fromMap) {
    if (element.IsNull()) return Json();
    TWhere where(*this, &element);
    const TTermDefinition* propertyDef = activeProperty ? active->Term(*activeProperty) : nullptr;
    std::shared_ptr<const Json> propertyScoped = propertyDef ? propertyDef->context : nullptr;
    std::string propertyScopedBase = propertyDef ? propertyDef->contextBase : std::string();
    if (element.IsScalar()) {
        // Scalars with no property, or directly under @graph, are free-floating and expand to null
        // so the caller drops them.
        if (!activeProperty || *activeProperty == "@graph") return Json();
        if (propertyScoped) active = ProcessContext(active, *propertyScoped, propertyScopedBase, {}, true);
        return ExpandValue(*active, *activeProperty, element);
    }
    if (element.IsArray()) {
        Json result = Json::MakeArray();
        // Under a @list container, an item that expands to an array is itself a nested list, so it
        // is wrapped as a list object instead of being spread by Append.
        bool list = propertyDef && propertyDef->HasContainer("@list");
        for (const Json& item : element.Items()) {
            Json expanded = ExpandElement(active, activeProperty, item, baseUrl, fromMap);
            if (list && expanded.IsArray()) {
                Json l = Json::MakeObject();
                l["@list"] = std::move(expanded);
                expanded = std::move(l);
            }
            Append(result, std::move(expanded));
        }
        return result;
    }
    // A map. A non-propagated context ends at a node that is not a value or
    // a lone reference.
    if (active->previous && !fromMap) {
        // The previous context is kept for a map that has any key expanding to @value, or exactly
        // one key, which expands to @id.
        bool revert = true;
        bool onlyId = element.Size() == 1;
        for (const auto& [k, v] : element.Members()) {
            auto e = ExpandIri(active, k, false, true);
            if (e && *e == "@value") revert = false;
            if (!(e && *e == "@id")) onlyId = false;
        }
        if (onlyId) revert = false;
        if (revert) active = active->previous;
    }
    // Order matters: the property-scoped context comes first, then the map's own @context, then
    // type-scoped contexts, each layered on the one before.
    if (propertyScoped) active = ProcessContext(active, *propertyScoped, propertyScopedBase, {}, true);
    if (const Json* context = element.Find("@context")) active = ProcessContext(active, *context, baseUrl);
    // typeScoped is the context before type-scoped contexts apply; types and their term
    // definitions are looked up in it, so one type's context cannot redefine another type.
    TContextPtr typeScoped = active;
    std::string inputType;
    for (const auto& [k, v] : element.Members()) {
        auto e = ExpandIri(active, k, false, true);
        if (!e || *e != "@type") continue;
        std::vector<std::string> types;
        for (const Json& t : ItemsOf(v))
            if (t.IsString()) types.push_back(t.Text());
        // Type contexts apply in sorted order, not document order: for "@type": ["b", "a"], the
        // context of a is applied before that of b.
        std::sort(types.begin(), types.end());
        for (const std::string& t : types) {
            const TTermDefinition* d = typeScoped->Term(t);
            if (d && d->context) active = ProcessContext(active, *d->context, d->contextBase, {}, false, false);
        }
        // inputType comes from the last item of the first @type key that holds strings, expanded
        // with the contexts just applied; ExpandMembers uses it to accept a @json value.
        if (inputType.empty() && !types.empty()) {
            const Json& last = v.IsArray() ? v.Items().back() : v;
            if (last.IsString()) {
                auto it = ExpandIri(active, last.Text(), true, true);
                if (it) inputType = *it;
            }
        }
    }
    Json result = Json::MakeObject();
    ExpandMembers(active, typeScoped, activeProperty, element, result, baseUrl, inputType);

    // A value object may hold only @value, @type, @language, @direction and @index, and @type
    // excludes both @language and @direction.
    if (const Json* value = result.Find("@value")) {
        for (const auto& [k, v] : result.Members())
            if (k != "@direction" && k != "@index" && k != "@language" && k != "@type" && k != "@value")
                Fail("invalid value object", "the entry " + k);
        if (result.Has("@type") && (result.Has("@language") || result.Has("@direction")))
            Fail("invalid value object", "@type with @language or @direction");
        const Json* type = result.Find("@type");
        // @json values skip the remaining checks, including the null check, so a null @value typed
        // @json is kept.
        if (type && type->IsString() && type->Text() == "@json") {
        } else if (value->IsNull()) {
            return Json();
        } else if (!value->IsString() && result.Has("@language")) {
            Fail("invalid language-tagged value");
        } else if (type && (!type->IsString() || !IsWellFormedIri(type->Text()))) {
            Fail("invalid typed value");
        }
    } else if (Json* type = result.Find("@type"); type && !type->IsArray()) {
        *type = AsArray(std::move(*type));
    } else if (result.Has("@set") || result.Has("@list")) {
        // @set and @list allow only @index beside them; a set object is replaced by its contents,
        // which may be an array, hence the IsObject checks below.
        if (result.Size() > 2 || (result.Size() == 2 && !result.Has("@index"))) Fail("invalid set or list object");
        if (result.Has("@set")) {
            Json set = std::move(*result.Find("@set"));
            result = std::move(set);
        }
    }
    if (result.IsObject() && result.Size() == 1 && result.Has("@language")) return Json();
    // At the top or directly inside @graph, empty maps, value objects, list objects and bare
    // references are dropped.
    if (!activeProperty || *activeProperty == "@graph") {
        if (result.IsObject() && (result.Size() == 0 || result.Has("@value") || result.Has("@list"))) return Json();
        if (result.IsObject() && result.Size() == 1 && result.Has("@id")) return Json();
    }
    return result;
}

// Writes the entries of element into result, which already holds entries when the call is for a
// @nest value. @nest keys are collected and expanded last, into the same result.
void TProcessor::ExpandMembers(const TContextPtr& active, const TContextPtr& typeScoped,
                               const std::string* activeProperty, const Json& element, Json& result,
                               const std::string& baseUrl, const std::string& inputType) {
    std::vector<std::string> nests;
    for (const auto& [key, value] : element.Members()) {
        if (key == "@context") continue;
        auto expandedProperty = ExpandIri(active, key, false, true);
        // Keys that expand to nothing, or to text with no ':' that is not a keyword, are dropped
        // together with their values.
        if (!expandedProperty || (expandedProperty->find(':') == std::string::npos && !IsKeyword(*expandedProperty)))
            continue;
        const std::string& prop = *expandedProperty;
        TWhere where(*this, &value);
        if (IsKeyword(prop)) {
            // A @reverse map is expanded with activeProperty "@reverse", so keywords inside it
            // fail here.
            if (activeProperty && *activeProperty == "@reverse") Fail("invalid reverse property map");
            // A keyword seen twice (through two aliases, or again inside a @nest) fails; in 1.1,
            // @included and @type are merged instead.
            if (result.Has(prop) && (IsProcessing10() || (prop != "@included" && prop != "@type")))
                Fail("colliding keywords", prop);
            Json expandedValue;
            bool set = true;
            if (prop == "@id") {
                if (!value.IsString()) Fail("invalid @id value");
                auto iri = ExpandIri(active, value.Text(), true, false);
                expandedValue = iri ? Json(*iri) : Json();
            } else if (prop == "@type") {
                bool ok = value.IsString();
                if (value.IsArray()) {
                    ok = true;
                    for (const Json& t : value.Items()) ok = ok && t.IsString();
                }
                if (!ok) Fail("invalid type value");
                // Types expand with typeScoped, so a type's own scoped context does not change how
                // the types themselves are read.
                auto expandType = [&](const Json& t) {
                    auto iri = ExpandIri(typeScoped, t.Text(), true, true);
                    return iri ? Json(*iri) : Json();
                };
                if (value.IsString()) {
                    expandedValue = expandType(value);
                } else {
                    expandedValue = Json::MakeArray();
                    for (const Json& t : value.Items()) expandedValue.Push(expandType(t));
                }
                // An earlier @type, for example from the outer map of a @nest, stays in front of
                // the new types.
                if (Json* existing = result.Find("@type")) {
                    Json merged = AsArray(*existing);
                    Append(merged, expandedValue);
                    expandedValue = std::move(merged);
                }
            } else if (prop == "@graph") {
                std::string graph = "@graph";
                // Using "@graph" as the property makes free-floating values inside the graph drop
                // out.
                expandedValue = AsArray(ExpandElement(active, &graph, value, baseUrl));
            } else if (prop == "@included") {
                if (IsProcessing10()) continue;
                std::string included = "@included";
                expandedValue = AsArray(ExpandElement(active, &included, value, baseUrl));
                // @included must hold only node objects; entries gathered earlier stay in front of
                // the new ones.
                for (const Json& x : expandedValue.Items())
                    if (!IsNodeObject(x)) Fail("invalid @included value");
                if (Json* existing = result.Find("@included")) {
                    Json merged = *existing;
                    Append(merged, std::move(expandedValue));
                    expandedValue = std::move(merged);
                }
            } else if (prop == "@value") {
                // A value typed @json is kept verbatim, even an object or array; processing mode
                // 1.0 rejects it.
                if (inputType == "@json") {
                    if (IsProcessing10()) Fail("invalid value object value");
                    expandedValue = value;
                } else if (!value.IsNull() && !value.IsScalar()) {
                    Fail("invalid value object value");
                } else {
                    expandedValue = value;
                }
                // A null @value is stored as an explicit null so ExpandElement can drop the whole
                // value object unless it is typed @json.
                if (expandedValue.IsNull()) {
                    result["@value"] = Json();
                    continue;
                }
            } else if (prop == "@language") {
                if (!value.IsString()) Fail("invalid language-tagged string");
                // Language tags are lowercased: "EN-us" becomes "en-us".
                expandedValue = Json(LowerCase(value.Text()));
            } else if (prop == "@direction") {
                if (IsProcessing10()) continue;
                if (!value.IsString() || (value.Text() != "ltr" && value.Text() != "rtl"))
                    Fail("invalid base direction");
                expandedValue = value;
            } else if (prop == "@index") {
                if (!value.IsString()) Fail("invalid @index value");
                expandedValue = value;
            } else if (prop == "@list") {
                // A @list with no property or directly under @graph is dropped.
                if (!activeProperty || *activeProperty == "@graph") continue;
                expandedValue = AsArray(ExpandElement(active, activeProperty, value, baseUrl));
            } else if (prop == "@set") {
                // @set content is expanded as it stands; ExpandElement later replaces the set
                // object with it.
                expandedValue = ExpandElement(active, activeProperty, value, baseUrl);
            } else if (prop == "@reverse") {
                if (!value.IsObject()) Fail("invalid @reverse value");
                std::string reverse = "@reverse";
                expandedValue = ExpandElement(active, &reverse, value, baseUrl);
                // A @reverse inside @reverse cancels out: its properties are added to result as
                // forward properties.
                if (const Json* inner = expandedValue.Find("@reverse")) {
                    for (const auto& [p, items] : inner->Members()) Append(result[p], items);
                }
                bool others = false;
                for (const auto& [p, items] : expandedValue.Members()) others = others || p != "@reverse";
                // Other properties join result's @reverse map, merged with any earlier entries;
                // value and list objects cannot be reversed.
                if (others) {
                    Json& reverseMap = result["@reverse"];
                    if (!reverseMap.IsObject()) reverseMap = Json::MakeObject();
                    for (const auto& [p, items] : expandedValue.Members()) {
                        if (p == "@reverse") continue;
                        for (const Json& item : ItemsOf(items)) {
                            if (IsValueObject(item) || IsListObject(item)) Fail("invalid reverse property value");
                            Append(reverseMap[p], item);
                        }
                    }
                }
                continue;
            } else if (prop == "@nest") {
                // Only the key is kept here; its values are expanded after all other entries.
                nests.push_back(key);
                continue;
            } else {
                // Framing keywords have no meaning here.
                continue;
            }
            // Stores the keyword's expanded value, replacing any earlier one; @type and @included
            // were merged above.
            if (set && !(expandedValue.IsNull() && prop == "@value" && inputType != "@json"))
                result[prop] = std::move(expandedValue);
            continue;
        }

        // The definition is looked up by the key as written, not by its expanded IRI.
        const TTermDefinition* def = active->Term(key);
        Json expandedValue;
        if (def && def->typeMapping == "@json") {
            expandedValue = Json::MakeObject();
            expandedValue["@value"] = value;
            expandedValue["@type"] = "@json";
        } else if (def && def->HasContainer("@language") && value.IsObject()) {
            expandedValue = Json::MakeArray();
            std::optional<std::string> direction = def->hasDirection ? def->direction : active->direction;
            for (const auto& [language, languageValue] : value.Members()) {
                for (const Json& item : ItemsOf(languageValue)) {
                    if (item.IsNull()) continue;
                    if (!item.IsString()) Fail("invalid language map value");
                    Json v = Json::MakeObject();
                    v["@value"] = item;
                    auto expandedLanguage = ExpandIri(active, language, false, true);
                    if (language != "@none" && !(expandedLanguage && *expandedLanguage == "@none"))
                        v["@language"] = LowerCase(language);
                    if (direction) v["@direction"] = *direction;
                    expandedValue.Push(std::move(v));
                }
            }
        } else if (def && (def->HasContainer("@index") || def->HasContainer("@type") || def->HasContainer("@id")) &&
                   value.IsObject()) {
            expandedValue = Json::MakeArray();
            std::string indexKey = def->index.empty() ? "@index" : def->index;
            for (const auto& [index, indexValue] : value.Members()) {
                TContextPtr mapContext = active;
                // @id and @type maps start from the context that a non-propagated one replaced,
                // and a @type map then adds the context scoped to the index key's term. The else
                // branch resets every non-@type map to active, so only @type maps keep the
                // previous context.
                if (def->HasContainer("@id") || def->HasContainer("@type"))
                    mapContext = active->previous ? active->previous : active;
                if (def->HasContainer("@type")) {
                    if (const TTermDefinition* d = mapContext->Term(index); d && d->context)
                        mapContext = ProcessContext(mapContext, *d->context, d->contextBase);
                } else {
                    mapContext = active;
                }
                auto expandedIndex = ExpandIri(active, index, false, true);
                // fromMap = true keeps ExpandElement from reverting the context again for each map
                // entry.
                Json items = ExpandElement(mapContext, &key, AsArray(indexValue), baseUrl, true);
                for (Json& item : ItemsOf(std::move(items))) {
                    // Under a @graph container, items that are not yet graph objects are wrapped
                    // one by one.
                    if (def->HasContainer("@graph") && !IsGraphObject(item)) {
                        Json g = Json::MakeObject();
                        g["@graph"] = AsArray(std::move(item));
                        item = std::move(g);
                    }
                    bool none = expandedIndex && *expandedIndex == "@none";
                    // With a property-valued index ("@index": "p" in the term), the key is
                    // expanded as a value of p and put before p's existing values; a value object
                    // has no properties, so it fails.
                    if (def->HasContainer("@index") && indexKey != "@index" && !none) {
                        Json reexpanded = ExpandValue(*active, indexKey, Json(index));
                        auto indexProperty = ExpandIri(active, indexKey, false, true);
                        if (IsValueObject(item)) Fail("invalid value object", "a value in a property-valued index");
                        Json values = Json::MakeArray();
                        values.Push(std::move(reexpanded));
                        if (const Json* existing = item.Find(*indexProperty)) Append(values, *existing);
                        item[*indexProperty] = std::move(values);
                    } else if (def->HasContainer("@index") && !item.Has("@index") && !none) {
                        item["@index"] = index;
                    } else if (def->HasContainer("@id") && !item.Has("@id") && !none) {
                        auto id = ExpandIri(active, index, true, false);
                        item["@id"] = id ? Json(*id) : Json();
                    } else if (def->HasContainer("@type") && !none) {
                        Json types = Json::MakeArray();
                        types.Push(expandedIndex ? Json(*expandedIndex) : Json());
                        if (const Json* existing = item.Find("@type")) Append(types, *existing);
                        item["@type"] = std::move(types);
                    }
                    expandedValue.Push(std::move(item));
                }
            }
        } else {
            expandedValue = ExpandElement(active, &key, value, baseUrl);
        }
        // An entry whose value expands to null is left out entirely, so the property gets no empty
        // array.
        if (expandedValue.IsNull()) continue;
        // A @list container wraps the value unless it already is a list object; a single value
        // becomes a one-item list.
        if (def && def->HasContainer("@list") && !IsListObject(expandedValue)) {
            Json l = Json::MakeObject();
            l["@list"] = AsArray(std::move(expandedValue));
            expandedValue = std::move(l);
        }
        // Plain @graph containers wrap each value in its own graph object; with @id or @index, the
        // wrapping was done per entry above.
        if (def && def->HasContainer("@graph") && !def->HasContainer("@id") && !def->HasContainer("@index")) {
            Json graphs = Json::MakeArray();
            for (Json& ev : ItemsOf(std::move(expandedValue))) {
                Json g = Json::MakeObject();
                g["@graph"] = AsArray(std::move(ev));
                graphs.Push(std::move(g));
            }
            expandedValue = std::move(graphs);
        }
        // Values of reverse terms go under @reverse, keyed by the term's IRI; value and list
        // objects fail.
        if (def && def->reverse) {
            Json& reverseMap = result["@reverse"];
            if (!reverseMap.IsObject()) reverseMap = Json::MakeObject();
            for (Json& item : ItemsOf(std::move(expandedValue))) {
                if (IsValueObject(item) || IsListObject(item)) Fail("invalid reverse property value");
                Append(reverseMap[prop], std::move(item));
            }
        } else {
            // Values of different keys that expand to the same IRI accumulate in one array.
            Json& slot = result[prop];
            if (!slot.IsArray()) slot = Json::MakeArray();
            Append(slot, std::move(expandedValue));
        }
    }
    for (const std::string& nestKey : nests) {
        // A nesting term's own context applies inside what it nests.
        TContextPtr nestContext = active;
        // A nesting term's scoped context is applied only to what it nests, not to the rest of the
        // map.
        if (const TTermDefinition* d = active->Term(nestKey); d && d->context)
            nestContext = ProcessContext(active, *d->context, d->contextBase, {}, true);
        // Each value of a nest key must be a map with no key expanding to @value. Its entries are
        // expanded into the same result with the same typeScoped and inputType, recursively, so a
        // @nest inside a @nest works.
        for (const Json& nested : ItemsOf(*element.Find(nestKey))) {
            TWhere where(*this, &nested);
            if (!nested.IsObject()) Fail("invalid @nest value");
            for (const auto& [k, v] : nested.Members()) {
                auto e = ExpandIri(nestContext, k, false, true);
                if (e && *e == "@value") Fail("invalid @nest value");
            }
            ExpandMembers(nestContext, typeScoped, activeProperty, nested, result, baseUrl, inputType);
        }
    }
}

}  // namespace lw::jsonld
