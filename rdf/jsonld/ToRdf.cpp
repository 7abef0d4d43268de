/*
 * Turns expanded JSON-LD into RDF quads, handed one at a time to a TQuadHandler. ToRdf first tries
 * FlatToRdf, which emits a single IRI-named node holding only values and IRI references directly.
 * Otherwise NodeMap flattens the tree into graphs keyed by graph name and then by subject,
 * renaming blank labels through BlankId so one input label maps to one fresh label per processor.
 * That map is then walked graph by graph. ObjectToRdf makes each object term and collects the
 * extra triples that lists and compound literals need, and these are emitted after the triple that
 * points at them.
 */
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "rdf/jsonld/Iri.h"
#include "rdf/jsonld/Processor.h"

namespace lw::jsonld {

namespace {
const char* const kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const char* const kXsd = "http://www.w3.org/2001/XMLSchema#";

// Linear scan using Json equality, so AddUnique costs grow with the square of the values on one
// property.
bool Contains(const Json& array, const Json& v) {
    for (const Json& x : array.Items())
        if (x == v) return true;
    return false;
}
// Turns a missing or non-array slot into an empty array first, so property slots can be created on
// first use. A value already present is not added again, which is how repeated statements
// collapse.
void AddUnique(Json& array, const Json& v) {
    if (!array.IsArray()) array = Json::MakeArray();
    if (!Contains(array, v)) array.Push(v);
}

// Accepts dash-separated parts of 1 to 8 characters: the first part letters only, later parts
// letters or digits. "en-US" passes, while "en-", "a1" and a nine-letter first part fail.
bool IsWellFormedLanguage(const std::string& tag) {
    if (tag.empty()) return false;
    size_t i = 0, part = 0;
    // After the last part, i becomes size+1 and the loop ends. A trailing dash instead leaves i ==
    // size, which gives an empty part and false.
    while (i <= tag.size()) {
        size_t dash = tag.find('-', i);
        if (dash == std::string::npos) dash = tag.size();
        size_t len = dash - i;
        if (len == 0 || len > 8) return false;
        for (size_t j = i; j < dash; ++j) {
            unsigned char c = static_cast<unsigned char>(tag[j]);
            if (part == 0 ? !std::isalpha(c) : !std::isalnum(c)) return false;
        }
        ++part;
        i = dash + 1;
    }
    return true;
}

// The label alone decides the kind: blank labels become blank terms and everything else an IRI,
// with no IRI check here.
TTerm Node(const std::string& id) {
    TTerm t;
    t.kind = IsBlankNodeId(id) ? TTerm::Kind::Blank : TTerm::Kind::Iri;
    t.value = id;
    return t;
}
TTerm Literal(std::string value, std::string datatype, std::string language = {}) {
    TTerm t;
    t.kind = TTerm::Kind::Literal;
    t.value = std::move(value);
    t.datatype = std::move(datatype);
    t.language = std::move(language);
    return t;
}
bool IsNodeId(const std::string& s) { return IsBlankNodeId(s) || IsWellFormedIri(s); }

// The canonical xsd:double form: one digit before the point, at least one
// after it, and an exponent ("1.5E3").
std::string DoubleText(double d) {
    char buf[64];
    // Scientific to_chars gives the shortest round-trip digits, e.g. 1500.0 gives "1.5e+03". atoi
    // then drops the exponent's sign and leading zeros, giving "1.5E3". A single digit such as 2.0
    // gives "2e+00", so ".0" is added to make "2.0E0".
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    size_t e = s.find('e');
    std::string mantissa = s.substr(0, e);
    int exponent = std::atoi(s.c_str() + e + 1);
    if (mantissa.find('.') == std::string::npos) mantissa += ".0";
    return mantissa + "E" + std::to_string(exponent);
}

// A JSON integer as written when it is one ("-0" is 0); else the double's
// integral value.
std::string IntegerText(const std::string& written, double d) {
    // written is plain only if it is non-empty and all digits, with at most a leading minus, so
    // "42" is kept as is. A form such as "4.2e1" falls back to printing d with no fraction digits,
    // which gives "42".
    bool plain = !written.empty();
    for (size_t i = 0; i < written.size(); ++i)
        if (!(std::isdigit(static_cast<unsigned char>(written[i])) || (i == 0 && written[i] == '-'))) plain = false;
    if (plain) return written == "-0" ? "0" : written;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", d);
    // -0.0 prints as "-0", which becomes "0" just as the written form does.
    return std::string(buf) == "-0" ? "0" : buf;
}
}  // namespace

// The first time a label is seen it gets NewBlank(), and later calls return the same fresh label,
// so "_:a" used in two places stays one node.
std::string TProcessor::BlankId(const std::string& old) {
    auto it = blankIds_.find(old);
    if (it != blankIds_.end()) return it->second;
    std::string id = NewBlank();
    blankIds_.emplace(old, id);
    return id;
}

// Recursively files each node object into nodeMap[activeGraph][id], merging all descriptions of
// one id. activeSubject is either a subject id string or, for a @reverse value, an object {"@id":
// ...}. activeProperty is the property being filled. When list is set, it collects items in its
// @list array instead of the property slot.
void TProcessor::NodeMap(const Json& element, Json& nodeMap, const std::string& activeGraph,
                         const Json* activeSubject, const std::string* activeProperty, Json* list) {
    if (element.IsArray()) {
        for (const Json& item : element.Items()) NodeMap(item, nodeMap, activeGraph, activeSubject, activeProperty, list);
        return;
    }
    // Anything other than an object or array adds nothing to the map.
    if (!element.IsObject()) return;
    Json& graph = nodeMap[activeGraph];
    if (!graph.IsObject()) graph = Json::MakeObject();
    // This reference is used only in the @value branch below, before any recursion could add
    // members to the graph.
    Json* subjectNode = activeSubject && activeSubject->IsString() ? &graph[activeSubject->Text()] : nullptr;
    Json types;
    if (const Json* t = element.Find("@type")) {
        types = Json::MakeArray();
        for (const Json& item : ItemsOf(*t)) {
            // Blank-node types are relabeled like node ids, so they match subjects with the same
            // label.
            if (item.IsString() && IsBlankNodeId(item.Text())) types.Push(Json(BlankId(item.Text())));
            else types.Push(item);
        }
    }
    if (element.Has("@value")) {
        Json v = element;
        // A single type is stored as a plain value and several as an array.
        if (types.IsArray()) v["@type"] = types.Size() == 1 ? types.Items()[0] : types;
        if (!list) AddUnique((*subjectNode)[*activeProperty], v);
        else (*list)["@list"].Push(std::move(v));
        return;
    }
    if (const Json* items = element.Find("@list")) {
        Json result = Json::MakeObject();
        result["@list"] = Json::MakeArray();
        // The items go into result through the list parameter, so nested lists become nested
        // result objects rather than property values.
        NodeMap(*items, nodeMap, activeGraph, activeSubject, activeProperty, &result);
        // The graph may have moved while the list's items were added.
        Json& g = nodeMap[activeGraph];
        if (!list) {
            // Lists are pushed without AddUnique, so two equal lists on one property stay two
            // values.
            Json& slot = g[activeSubject->Text()][*activeProperty];
            if (!slot.IsArray()) slot = Json::MakeArray();
            slot.Push(std::move(result));
        } else {
            (*list)["@list"].Push(std::move(result));
        }
        return;
    }
    std::string id;
    if (const Json* i = element.Find("@id")) {
        // An @id that is not a string makes the whole object contribute nothing. A missing @id
        // gets a fresh blank label, so each anonymous object is its own node.
        if (!i->IsString()) return;
        id = IsBlankNodeId(i->Text()) ? BlankId(i->Text()) : i->Text();
    } else {
        id = NewBlank();
    }
    {
        Json& g = nodeMap[activeGraph];
        // The entry is created only once, and later objects with the same id merge into it.
        if (!g.Has(id)) {
            Json n = Json::MakeObject();
            n["@id"] = id;
            g[id] = std::move(n);
        }
    }
    // The node is looked up again on each use instead of being held by reference, because
    // recursive calls can add graph members and move existing entries.
    auto node = [&]() -> Json& { return nodeMap[activeGraph][id]; };
    // A reverse value: this node gets the property pointing back at the referencing object, so
    // subject and object swap roles.
    if (activeSubject && activeSubject->IsObject()) {
        AddUnique(node()[*activeProperty], *activeSubject);
    } else if (activeProperty) {
        Json reference = Json::MakeObject();
        reference["@id"] = id;
        // Otherwise the subject, or the pending list, gets a reference {"@id": id}, so nested
        // objects become separate nodes linked by id.
        if (!list) AddUnique(nodeMap[activeGraph][activeSubject->Text()][*activeProperty], reference);
        else (*list)["@list"].Push(std::move(reference));
    }
    if (types.IsArray()) {
        for (const Json& t : types.Items()) AddUnique(node()["@type"], t);
    }
    if (const Json* index = element.Find("@index")) {
        Json& n = node();
        // A node keeps a single @index. Repeating the same value is accepted, but a different one
        // fails the whole conversion.
        if (const Json* existing = n.Find("@index"); existing && !(*existing == *index)) Fail("conflicting indexes");
        n["@index"] = *index;
    }
    if (const Json* reverse = element.Find("@reverse")) {
        Json referenced = Json::MakeObject();
        referenced["@id"] = id;
        for (const auto& [property, values] : reverse->Members()) {
            for (const Json& value : ItemsOf(values))
                NodeMap(value, nodeMap, activeGraph, &referenced, &property, nullptr);
        }
    }
    // A @graph member fills a named graph keyed by this node's id, with no subject or property.
    // @included nodes go into the current graph unlinked.
    if (const Json* graphValue = element.Find("@graph")) NodeMap(*graphValue, nodeMap, id, nullptr, nullptr, nullptr);
    if (const Json* included = element.Find("@included")) NodeMap(*included, nodeMap, activeGraph, nullptr, nullptr, nullptr);
    Json subject(id);
    for (const auto& [key, value] : element.Members()) {
        if (key == "@id" || key == "@type" || key == "@index" || key == "@reverse" || key == "@graph" ||
            key == "@included")
            continue;
        // Blank-node property names are relabeled too. ToRdf keeps them only with GeneralizedRdf.
        std::string property = IsBlankNodeId(key) ? BlankId(key) : key;
        Json& n = node();
        // The empty array is created first, so the property exists even when none of its values
        // adds anything.
        if (!n.Has(property)) n[property] = Json::MakeArray();
        NodeMap(value, nodeMap, activeGraph, &subject, &property, nullptr);
    }
}

// Builds an rdf:first/rdf:rest chain. All cell labels are allocated first so each cell can name
// the next. Two items x and y give c0 first x, c0 rest c1, c1 first y, c1 rest nil, and c0 is
// returned. An empty list is rdf:nil itself, with no triples.
TTerm TProcessor::ListToRdf(const Json& list, std::vector<TQuad>& listTriples) {
    if (list.Size() == 0) return Node(std::string(kRdf) + "nil");
    std::vector<std::string> bnodes;
    for (size_t i = 0; i < list.Size(); ++i) bnodes.push_back(NewBlank());
    for (size_t i = 0; i < list.Size(); ++i) {
        std::vector<TQuad> embedded;
        TTerm object;
        TTerm subject = Node(bnodes[i]);
        // An item that cannot become a term loses its rdf:first but keeps its cell and rdf:rest,
        // so the list length stays the same. The item's own extra triples follow the cell's
        // triples.
        if (ObjectToRdf(list.Items()[i], object, embedded)) {
            listTriples.push_back({subject, Node(std::string(kRdf) + "first"), object, {}});
        }
        TTerm rest = i + 1 < list.Size() ? Node(bnodes[i + 1]) : Node(std::string(kRdf) + "nil");
        listTriples.push_back({subject, Node(std::string(kRdf) + "rest"), rest, {}});
        for (auto& q : embedded) listTriples.push_back(std::move(q));
    }
    return Node(bnodes[0]);
}

// Returns false when item cannot be an RDF term, and callers then skip the triple. A node
// reference needs a blank label or a well-formed IRI. A value needs a well-formed datatype IRI (or
// @json) and a well-formed language tag. Triples the object needs are appended to listTriples
// instead of being emitted.
bool TProcessor::ObjectToRdf(const Json& item, TTerm& out, std::vector<TQuad>& listTriples) {
    if (!item.IsObject()) return false;
    if (!item.Has("@value") && !item.Has("@list")) {
        const Json* id = item.Find("@id");
        if (!id || !id->IsString() || !IsNodeId(id->Text())) return false;
        out = Node(id->Text());
        return true;
    }
    if (const Json* list = item.Find("@list")) {
        out = ListToRdf(*list, listTriples);
        return true;
    }
    const Json& value = *item.Find("@value");
    const Json* typeValue = item.Find("@type");
    std::string datatype = typeValue && typeValue->IsString() ? typeValue->Text() : std::string();
    if (!datatype.empty() && !IsWellFormedIri(datatype) && datatype != "@json") return false;
    const Json* language = item.Find("@language");
    if (language && (!language->IsString() || !IsWellFormedLanguage(language->Text()))) return false;
    std::string text;
    if (datatype == "@json") {
        // @json values become canonical JSON text typed rdf:JSON, whatever their JSON kind.
        text = CanonicalJson(value);
        datatype = std::string(kRdf) + "JSON";
    } else if (value.IsBool()) {
        text = value.Bool() ? "true" : "false";
        if (datatype.empty()) datatype = std::string(kXsd) + "boolean";
    } else if (value.IsNumber()) {
        double d = NumberValue(value);
        // A fraction or a magnitude of 1e21 or more selects the double form. So 5 gives "5" as
        // xsd:integer, 5.5 gives "5.5E0", and 1e21 gives "1.0E21". An explicit xsd:double type
        // also forces "5.0E0" for 5.
        bool integral = std::fmod(d, 1.0) == 0 && std::fabs(d) < 1e21;
        if (!integral || datatype == std::string(kXsd) + "double") {
            text = DoubleText(d);
            if (datatype.empty()) datatype = std::string(kXsd) + "double";
        } else {
            text = IntegerText(value.Text(), d);
            if (datatype.empty()) datatype = std::string(kXsd) + "integer";
        }
        // KeepNumberText swaps in the number as written, but the datatype chosen above stays.
        if (options_.KeepNumberText) text = value.Text();
    } else if (value.IsString()) {
        text = value.Text();
        if (datatype.empty()) datatype = language ? std::string(kRdf) + "langString" : std::string(kXsd) + "string";
    } else {
        return false;
    }
    const Json* direction = item.Find("@direction");
    // A direction is used only when RdfDirection is set. Otherwise it is dropped and the plain
    // literal below is made.
    if (direction && direction->IsString() && !options_.RdfDirection.empty()) {
        std::string lang = language ? language->Text() : std::string();
        // The language is lower-cased for both forms. "en-US" with "rtl" gives the datatype suffix
        // "en-us_rtl", and with no language the suffix starts with "_".
        for (char& c : lang) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (options_.RdfDirection == "i18n-datatype") {
            out = Literal(text, "https://www.w3.org/ns/i18n#" + lang + "_" + direction->Text());
            return true;
        }
        if (options_.RdfDirection == "compound-literal") {
            // A fresh blank node carries the text, the language if any, and the direction, each as
            // an xsd:string literal. Those triples go to listTriples, and the node becomes the
            // object.
            TTerm node = Node(NewBlank());
            listTriples.push_back({node, Node(std::string(kRdf) + "value"), Literal(text, std::string(kXsd) + "string"), {}});
            if (language)
                listTriples.push_back({node, Node(std::string(kRdf) + "language"), Literal(lang, std::string(kXsd) + "string"), {}});
            listTriples.push_back(
                {node, Node(std::string(kRdf) + "direction"), Literal(direction->Text(), std::string(kXsd) + "string"), {}});
            out = node;
            return true;
        }
    }
    out = Literal(text, datatype, language ? language->Text() : std::string());
    // native marks booleans and numbers that had no @type. It is set only on this plain-literal
    // path.
    out.native = !typeValue && (value.IsBool() || value.IsNumber());
    return true;
}

// With ListsAsValues, a list becomes repeated values of one predicate instead of a chain. Nested
// lists are flattened into the same predicate, and an empty list becomes a single triple to
// rdf:nil.
void TProcessor::ListAsValues(const TTerm& subject, const TTerm& predicate, const Json& list, const TTerm& graph,
                              const TQuadHandler& handler) {
    if (list.Size() == 0) handler({subject, predicate, Node(std::string(kRdf) + "nil"), graph});
    for (const Json& item : list.Items()) {
        if (item.IsObject() && item.Has("@list")) {
            ListAsValues(subject, predicate, *item.Find("@list"), graph, handler);
            continue;
        }
        std::vector<TQuad> extra;
        TTerm object;
        if (ObjectToRdf(item, object, extra)) handler({subject, predicate, object, graph});
        for (TQuad& q : extra) {
            // Extra triples come without a graph, so they take the list's graph here.
            q.graph = graph;
            handler(q);
        }
    }
}

// Accepts only an array holding exactly one node object. That node needs a well-formed IRI @id,
// array-valued members, no keywords besides @id and @type, no blank types, no blank property
// names, no blank references, and no lists. Each value must be a @value object or a lone {"@id":
// ...}. Validation finishes before any quad is emitted, so a false result lets ToRdf fall back
// without duplicate output.
bool TProcessor::FlatToRdf(const Json& expanded, const TQuadHandler& handler) {
    if (!expanded.IsArray() || expanded.Size() != 1 || !expanded.Items()[0].IsObject()) return false;
    const Json& node = expanded.Items()[0];
    const Json* id = node.Find("@id");
    if (!id || !id->IsString() || !IsWellFormedIri(id->Text())) return false;
    for (const auto& [key, values] : node.Members()) {
        if (key == "@id") continue;
        if (!values.IsArray()) return false;
        if (key == "@type") {
            for (const Json& t : values.Items())
                if (!t.IsString() || IsBlankNodeId(t.Text())) return false;
            continue;
        }
        if (key[0] == '@' || IsBlankNodeId(key)) return false;
        for (const Json& item : values.Items()) {
            if (!item.IsObject()) return false;
            if (const Json* t = item.Find("@type"); t && (!t->IsString() || IsBlankNodeId(t->Text()))) return false;
            if (item.Has("@value")) continue;
            const Json* ref = item.Find("@id");
            if (item.Size() != 1 || !ref || !ref->IsString() || IsBlankNodeId(ref->Text())) return false;
        }
    }
    TTerm subject = Node(id->Text());
    TTerm noGraph;
    if (const Json* types = node.Find("@type")) {
        TTerm rdfType = Node(std::string(kRdf) + "type");
        for (size_t i = 0; i < types->Size(); ++i) {
            const Json& t = types->Items()[i];
            bool repeated = false;
            // Repeated types and values are emitted once, matching what AddUnique gives on the
            // node-map path.
            for (size_t j = 0; j < i && !repeated; ++j) repeated = types->Items()[j] == t;
            if (!repeated && IsWellFormedIri(t.Text())) handler({subject, rdfType, Node(t.Text()), noGraph});
        }
    }
    std::vector<TQuad> extra;
    for (const auto& [key, values] : node.Members()) {
        // Property keys that are not well-formed IRIs are dropped.
        if (key[0] == '@' || !IsWellFormedIri(key)) continue;
        TTerm predicate = Node(key);
        const auto& items = values.Items();
        for (size_t i = 0; i < items.size(); ++i) {
            bool repeated = false;
            for (size_t j = 0; j < i && !repeated; ++j) repeated = items[j] == items[i];
            if (repeated) continue;
            TTerm object;
            extra.clear();
            if (ObjectToRdf(items[i], object, extra)) handler({subject, predicate, object, noGraph});
            // Validation rules out lists, so extra triples here come only from compound literals,
            // and they stay in the default graph.
            for (TQuad& q : extra) handler(q);
        }
    }
    return true;
}

void TProcessor::ToRdf(const Json& expanded, const TQuadHandler& handler) {
    // A lone node that only holds values and references needs no node map.
    if (FlatToRdf(expanded, handler)) return;
    Json nodeMap = Json::MakeObject();
    nodeMap["@default"] = Json::MakeObject();
    NodeMap(expanded, nodeMap, "@default", nullptr, nullptr, nullptr);
    // Graphs are walked in the node map's member order. A named graph is used only if its name is
    // a blank label or a well-formed IRI.
    for (const auto& [graphName, graph] : nodeMap.Members()) {
        TTerm graphTerm;
        if (graphName != "@default") {
            if (!IsNodeId(graphName)) continue;
            graphTerm = Node(graphName);
        }
        for (const auto& [subject, node] : graph.Members()) {
            if (!IsNodeId(subject)) continue;
            TTerm subjectTerm = Node(subject);
            for (const auto& [property, values] : node.Members()) {
                if (property == "@type") {
                    for (const Json& t : values.Items()) {
                        if (t.IsString() && IsNodeId(t.Text()))
                            handler({subjectTerm, Node(std::string(kRdf) + "type"), Node(t.Text()), graphTerm});
                    }
                    continue;
                }
                if (IsKeyword(property)) continue;
                // Blank-node predicates are kept only with GeneralizedRdf, and they must still
                // pass IsNodeId.
                if (IsBlankNodeId(property) && !options_.GeneralizedRdf) continue;
                if (!IsNodeId(property)) continue;
                TTerm predicate = Node(property);
                for (const Json& item : values.Items()) {
                    if (options_.ListsAsValues && item.IsObject() && item.Has("@list")) {
                        ListAsValues(subjectTerm, predicate, *item.Find("@list"), graphTerm, handler);
                        continue;
                    }
                    std::vector<TQuad> listTriples;
                    TTerm object;
                    if (ObjectToRdf(item, object, listTriples)) handler({subjectTerm, predicate, object, graphTerm});
                    for (TQuad& q : listTriples) {
                        q.graph = graphTerm;
                        handler(q);
                    }
                }
            }
        }
    }
}

int64_t ToRdf(const Json& document, const std::string& documentUrl, const std::string& name,
              const TJsonLdOptions& options, TDocumentLoader& loader, const TQuadHandler& handler) {
    // One processor does both steps, so blank labels from expansion and from the node map come
    // from one sequence. What NextBlankNode reports afterwards is returned.
    TProcessor processor(options, loader, name);
    Json expanded = processor.Expand(document, documentUrl);
    processor.ToRdf(expanded, handler);
    return processor.NextBlankNode();
}

std::string FileIri(const std::string& path) {
    std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
    std::string out = "file://";
    for (unsigned char c : absolute) {
        if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", c)) {
            out += char(c);
        } else {
            char buf[4];
            // "%XX" is three characters plus the terminator, which exactly fills buf.
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

void FileToRdf(const std::string& path, const TJsonLdOptions& options, TDocumentLoader& loader,
               const TQuadHandler& handler) {
    // The path is both the file to read and the name used in messages. Its file: IRI is the base
    // for relative references.
    Json document = ParseJsonFile(path, path);
    ToRdf(document, FileIri(path), path, options, loader, handler);
}

}  // namespace lw::jsonld
