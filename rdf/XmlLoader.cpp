/*
 * Turns an RDF/XML document into triples. Open takes the parsed document from TXmlDocCache; Load
 * records the root's namespace declarations and attributes as prefixes, collects the root's
 * element children as descriptions and reads the first chunk, or everything in whole-file mode.
 * HandleDescription picks each subject's name and HandleProperties gathers values per predicate
 * and datatype, recursing into nested descriptions and parseType="Resource", then emits the
 * triples. DescriptionsRead, TriplesAdded and blankCounter_ carry state from chunk to chunk;
 * Restart resets them before reading again.
 */
#include "rdf/XmlLoader.h"

#include <libxml/tree.h>

#include <cmath>
#include <cstring>

#include "base/StrUtil.h"
#include "rdf/RdfText.h"

namespace lw {

namespace {

const char* const kRdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const char* const kXmlNs = "http://www.w3.org/XML/1998/namespace";

// A null libxml2 text reads as the empty string.
std::string ToText(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// Owns a text libxml2 allocated.
struct XmlText {
    xmlChar* text;
    explicit XmlText(xmlChar* t) : text(t) {}
    ~XmlText() {
        if (text) xmlFree(text);
    }
    XmlText(const XmlText&) = delete;
    XmlText& operator=(const XmlText&) = delete;
    bool Present() const { return text != nullptr; }
    std::string Str() const { return ToText(text); }
};

// Only attributes in the RDF namespace match, so a plain about="..." is not found here.
XmlText RdfAttribute(xmlNode* node, const char* local) {
    return XmlText(xmlGetNsProp(node, reinterpret_cast<const xmlChar*>(local), reinterpret_cast<const xmlChar*>(kRdfNs)));
}
// The qualified name as written: prefix:local, or local.
std::string QualifiedName(const xmlNs* ns, const xmlChar* name) {
    if (ns && ns->prefix) return ToText(ns->prefix) + ":" + ToText(name);
    return ToText(name);
}
// The full IRI of an element or attribute name; the name as written
// without a namespace.
std::string NameIri(const xmlNs* ns, const xmlChar* name) {
    if (ns && ns->href) return ToText(ns->href) + ToText(name);
    return ToText(name);
}
std::string AttributeValue(xmlAttr* a) {
    // The attribute's text children are joined into one string, with entity references
    // substituted.
    XmlText value(xmlNodeListGetString(a->doc, a->children, 1));
    return value.Str();
}
bool IsSyntaxAttribute(const xmlAttr* a) {
    // xml:lang, xml:base and every rdf: attribute except rdf:type are syntax; attributes in any
    // other namespace, or none, are properties.
    if (a->ns && std::strcmp(reinterpret_cast<const char*>(a->ns->href), kXmlNs) == 0) return true;
    if (a->ns && std::strcmp(reinterpret_cast<const char*>(a->ns->href), kRdfNs) == 0) {
        const char* n = reinterpret_cast<const char*>(a->name);
        return std::strcmp(n, "type") != 0;  // rdf:type as an attribute is a property
    }
    return false;
}
// Each child (element, text or comment) is serialized without indentation and the pieces are
// concatenated.
std::string InnerXml(xmlNode* node) {
    std::string out;
    for (xmlNode* c = node->children; c; c = c->next) {
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlNodeDump(buffer, node->doc, c, 0, 0);
        out += ToText(xmlBufferContent(buffer));
        xmlBufferFree(buffer);
    }
    return out;
}

struct Property {
    std::string predicate;
    std::string datatype;
    std::string value;
};

void AddValue(std::vector<Property>& properties, const std::string& predicate, const std::string& datatype,
              const std::string& value) {
    // Each class type stays a triple of its own, so that the class filter
    // of the relational mode finds every subject of a class.
    bool isType = predicate == std::string(kRdfNs) + "type";
    // Values merge only with an earlier entry matched by SameText on the predicate and equal
    // datatype: dc:title "A" then "B", both in English, give "A,B", while a French "C" stays a
    // separate entry.
    for (Property& p : properties) {
        if (isType) break;
        if (SameText(p.predicate, predicate) && p.datatype == datatype) {
            p.value += ",";
            p.value += value;
            return;
        }
    }
    // A property seen first with an empty value is not stored.
    if (!value.empty()) properties.push_back({predicate, datatype, value});
}

}  // namespace

void TXmlLoader::Open() { document_ = TXmlDocCache::GetDocument(FileName); }

void TXmlLoader::Load() {
    DescriptionsRead = 0;
    TriplesAdded = 0;
    blankCounter_ = 0;
    descriptions_.clear();
    xmlNode* root = xmlDocGetRootElement(document_->Get());
    if (!root) return;
    for (xmlNs* ns = root->nsDef; ns; ns = ns->next) {
        // The default namespace has no prefix and is stored under "xmlns".
        Prefixes->Set(ns->prefix ? ToText(ns->prefix) : "xmlns", ToText(ns->href));
    }
    for (xmlAttr* a = root->properties; a; a = a->next) Prefixes->Set(QualifiedName(a->ns, a->name), AttributeValue(a));
    for (xmlNode* c = root->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) descriptions_.push_back(c);
    }
    ReadChunk(WholeFile);
    if (WholeFile) {
        TripleCount = TriplesAdded;
    } else {
        // Estimate from the first chunk: 1000 descriptions, 200 read giving 500 triples, yields
        // 1000 / 200 * 500 = 2500.
        TripleCount = DescriptionsRead == 0 ? 0
                                            : int64_t(std::llround(double(descriptions_.size()) /
                                                                   double(DescriptionsRead) * double(TriplesAdded)));
    }
}

bool TXmlLoader::HasMore() { return DescriptionsRead < int64_t(descriptions_.size()); }

void TXmlLoader::LoadNext() {
    // Each chunk replaces the table's previous contents.
    Table->Clear();
    ReadChunk(WholeFile);
}

void TXmlLoader::Restart() {
    TriplesAdded = 0;
    DescriptionsRead = 0;
    blankCounter_ = 0;
    // With blankCounter_ back at zero, a re-read generates the same "_:genidN" names as the first
    // pass.
    LoadNext();
}

void TXmlLoader::ReadChunk(bool all) {
    TLoadScope scope(*Table);
    int handled = 0;
    while (HasMore() && (all || handled < kChunkDescriptions)) {
        HandleDescription(descriptions_[size_t(DescriptionsRead)], true);
        ++DescriptionsRead;
        ++handled;
    }
    // Reached only when every description of the chunk was handled without an exception.
    scope.Done();
}

std::string TXmlLoader::HandleDescription(xmlNode* node, bool topLevel) {
    std::string subject;
    xmlNode* attributesOf = node;
    xmlNode* skip = nullptr;
    if (XmlText about = RdfAttribute(node, "about"); about.Present()) {
        subject = about.Str();
    } else if (XmlText id = RdfAttribute(node, "ID"); id.Present()) {
        subject = id.Str();
    } else if (XmlText nodeId = RdfAttribute(node, "nodeID"); nodeId.Present()) {
        subject = "_:" + nodeId.Str();
    } else if (topLevel && node->properties) {
        // A root-level description names its subject by its first attribute.
        subject = AttributeValue(node->properties);
        // Marks that HandleProperties must not also read the naming attribute as a property.
        skip = node;
    } else {
        bool hasContent = node->properties != nullptr;
        for (xmlNode* c = node->children; c && !hasContent; c = c->next) hasContent = c->type == XML_ELEMENT_NODE;
        // An empty root-level description adds nothing but is still counted by ReadChunk; an empty
        // nested one, such as <ex:Thing/> inside a property, still gets a generated name.
        if (!hasContent && topLevel) return {};
        // Pre-increment makes the first generated name "_:genid1".
        subject = "_:genid" + std::to_string(++blankCounter_);
    }
    HandleProperties(node, subject, attributesOf, skip);
    return subject;
}

void TXmlLoader::HandleProperties(xmlNode* parent, const std::string& subject, xmlNode* attributesOf,
                                  xmlNode* skipFirstAttribute) {
    std::vector<Property> properties;
    if (attributesOf) {
        for (xmlAttr* a = attributesOf->properties; a; a = a->next) {
            if (skipFirstAttribute && a == skipFirstAttribute->properties) continue;
            if (IsSyntaxAttribute(a)) continue;
            // Every attribute gets the xml:lang in scope at the description, inherited from
            // ancestors if needed.
            XmlText lang(xmlNodeGetLang(attributesOf));
            AddValue(properties, NameIri(a->ns, a->name), lang.Str(), AttributeValue(a));
        }
    }
    for (xmlNode* c = parent->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        std::string predicate = NameIri(c->ns, c->name);
        std::string datatype;
        // rdf:datatype takes precedence over xml:lang.
        if (XmlText dt = RdfAttribute(c, "datatype"); dt.Present()) {
            datatype = dt.Str();
        } else {
            XmlText lang(xmlNodeGetLang(c));
            datatype = lang.Str();
        }
        XmlText parseType(xmlGetNsProp(c, reinterpret_cast<const xmlChar*>("parseType"),
                                       reinterpret_cast<const xmlChar*>(kRdfNs)));
        std::string value;
        if (XmlText resource = RdfAttribute(c, "resource"); resource.Present()) {
            value = resource.Str();
            // References carry neither datatype nor language.
            datatype.clear();
        } else if (XmlText nodeId = RdfAttribute(c, "nodeID"); nodeId.Present()) {
            value = "_:" + nodeId.Str();
            datatype.clear();
        } else if (parseType.Present() && parseType.Str() == "Resource") {
            value = "_:genid" + std::to_string(++blankCounter_);
            // The property element's children become properties of the new blank node; passing no
            // attributesOf keeps rdf:parseType itself from being read as a property.
            HandleProperties(c, value, nullptr, nullptr);
            datatype.clear();
        } else if (parseType.Present() && parseType.Str() == "Literal") {
            value = InnerXml(c);
        } else {
            bool nested = false;
            for (xmlNode* n = c->children; n; n = n->next) {
                if (n->type != XML_ELEMENT_NODE) continue;
                // Each element child is a description stored in its own right; the property's
                // value lists their subjects joined by ",".
                std::string nestedSubject = HandleDescription(n, false);
                if (!nested) {
                    value = nestedSubject;
                } else {
                    value += "," + nestedSubject;
                }
                nested = true;
            }
            if (nested) {
                datatype.clear();
            } else {
                // The concatenated text of all descendants.
                XmlText content(xmlNodeGetContent(c));
                value = content.Str();
                if (value.empty()) {
                    // An empty property element takes the value of its first non-syntax attribute,
                    // so <ex:p ex:q="v"/> stores "v".
                    for (xmlAttr* a = c->properties; a; a = a->next) {
                        if (IsSyntaxAttribute(a)) continue;
                        value = AttributeValue(a);
                        break;
                    }
                }
            }
        }
        AddValue(properties, predicate, datatype, value);
    }
    for (const Property& p : properties) {
        // AddValue never merges rdf:type, so each class reaches ClassTypes once per type triple.
        if (p.predicate == std::string(kRdfNs) + "type") ClassTypes->Add(p.value);
        AddTriple(subject, p.predicate, p.datatype, {}, p.value);
        ++TriplesAdded;
    }
}

}  // namespace lw
