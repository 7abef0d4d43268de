/*
 * Reads RDF/XML with libxml2's push SAX parser and turns it into statements for a TRdfSink.
 * ReadBlock feeds the file in 64 KiB chunks. The static SAX callbacks find the Impl through the
 * context's _private pointer and route elements to StartElement and EndElement, which keep a stack
 * of Frames; each frame inherits base, language, direction and rdf:version from its parent.
 * Statements pass through Emit, which holds them back while a parseType="Triple" element is open.
 * A failure inside a callback is stored and the parser stopped, then raised by RaisePending after
 * xmlParseChunk returns. Start must run before the first chunk; opening a new input drops the
 * context so the next read starts again.
 */
#include "rdf/RdfXmlReader.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <unordered_set>
#include <vector>

#include "base/Error.h"
#include "rdf/N3Reader.h"
#include "rdf/RdfInput.h"
#include "rdf/RdfSyntax.h"
#include "rdf/RdfText.h"

namespace lw {

namespace {

// Number of bytes passed to libxml2 per ReadBlock call.
constexpr size_t kXmlBlock = 64 * 1024;
// Entity expansion budget: the total length of expanded entities may reach 16 MiB plus 20 times
// the bytes read so far, so after 1 MiB of input the limit is 36 MiB.
constexpr uint64_t kExpansionBase = 16u << 20;
constexpr uint64_t kExpansionRatio = 20;
const std::string kRdf(kRdfNs);
const std::string kXmlNs = "http://www.w3.org/XML/1998/namespace";
// Text direction ("dir") comes from this namespace, read only in a file
// that declares rdf:version.
const std::string kItsNs = "http://www.w3.org/2005/11/its";

// libxml2 passes null for an absent prefix or namespace; that is read as empty text.
std::string Str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }
// Attribute values arrive as a begin and end pointer rather than as terminated strings, so the
// length comes from the pointers.
std::string Str(const xmlChar* b, const xmlChar* e) {
    return std::string(reinterpret_cast<const char*>(b), size_t(e - b));
}

// The first character must be an ASCII letter or '_', or a decoded code point in the name-start
// ranges. Later bytes may be ASCII letters, digits, '_', '-', '.' or any byte of 0x80 and above.
// So "a.b" passes, while "1a" and "a:b" fail.
bool IsNcName(const std::string& s) {
    if (s.empty()) return false;
    unsigned char c = s[0];
    if (c >= 0x80) {
        // The first character decoded: combining marks and the like cannot start a name.
        char32_t cp = 0;
        // The lead byte sets the sequence length (F0 and above gives 4, E0 and above gives 3, else
        // 2); decoding stops early when the string is shorter.
        int n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        cp = char32_t(c) & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
        for (int i = 1; i < n && size_t(i) < s.size(); ++i) cp = (cp << 6) | (char32_t(s[i]) & 0x3F);
        bool start = (cp >= 0xC0 && cp <= 0xD6) || (cp >= 0xD8 && cp <= 0xF6) || (cp >= 0xF8 && cp <= 0x2FF) ||
                     (cp >= 0x370 && cp <= 0x37D) || (cp >= 0x37F && cp <= 0x1FFF) || (cp >= 0x200C && cp <= 0x200D) ||
                     (cp >= 0x2070 && cp <= 0x218F) || (cp >= 0x2C00 && cp <= 0x2FEF) || (cp >= 0x3001 && cp <= 0xD7FF) ||
                     (cp >= 0xF900 && cp <= 0xFDCF) || (cp >= 0xFDF0 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0xEFFFF);
        if (!start) return false;
    } else if (!(std::isalpha(c) || c == '_')) {
        return false;
    }
    for (unsigned char d : s) {
        if (!(std::isalnum(d) || d == '_' || d == '-' || d == '.' || d >= 0x80)) return false;
    }
    return true;
}
// True only for XML whitespace; empty text counts as blank.
bool IsBlankText(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// Names of the RDF vocabulary that cannot stand where a node or property is expected.
bool IsCoreSyntaxTerm(const std::string& local) {
    // Used to reject these names as node elements, property elements and property attributes.
    return local == "RDF" || local == "ID" || local == "about" || local == "parseType" || local == "resource" ||
           local == "nodeID" || local == "datatype";
}
bool IsOldTerm(const std::string& local) { return local == "aboutEach" || local == "aboutEachPrefix" || local == "bagID"; }

// Escapes element text as canonical XML does; for example "a<b&c" becomes "a&lt;b&amp;c".
void AppendEscapedText(std::string& out, const std::string& s) {
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r': out += "&#xD;"; break;
            default: out += c;
        }
    }
}
// Attribute values also need quotes, tabs and newlines escaped, so they survive being read back.
void AppendEscapedAttr(std::string& out, const std::string& s) {
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#x9;"; break;
            case '\n': out += "&#xA;"; break;
            case '\r': out += "&#xD;"; break;
            default: out += c;
        }
    }
}

// One open element. A new frame copies base, lang, dir and version from its parent before its own
// attributes apply.
struct Frame {
    enum Kind { Root, Node, Property, Collection, Literal, TripleTerm };
    Kind kind = Root;
    std::string base;
    std::string lang;
    std::string dir;       // its:dir in scope
    bool version = false;  // rdf:version in scope: triple terms and base directions are read
    TRdfTerm annotation;   // the reifier named by rdf:annotation or rdf:annotationNodeID
    // Node elements, and property elements with rdf:parseType="Resource".
    TRdfTerm subject;
    // Set by rdf:parseType="Resource": the element's children are then properties of the new blank
    // node held in subject.
    bool actsAsNode = false;
    // Next rdf:_n number for rdf:li children; it starts at 1 and grows by one per li.
    int li = 1;
    // Property elements.
    TRdfTerm owner;  // the subject the property belongs to
    TRdfTerm predicate;
    // Set by rdf:ID on a property element; every statement of the property then also gets the four
    // reification statements.
    std::string reifyIri;
    std::string datatype;
    // Character data gathered while the property is open; it becomes the literal object when the
    // element ends.
    std::string text;
    // Set by the first node element inside; a second one fails.
    bool hasChildNode = false;
    bool hasResource = false;  // rdf:resource or rdf:nodeID given
    TRdfTerm resource;
    std::vector<std::pair<std::string, std::string>> propertyAttrs;  // IRI, value
    std::vector<TRdfTerm> items;                                     // Collection members
};

}  // namespace

// The parser state behind TRdfXmlReader; Start resets it for each parse.
struct TRdfXmlReader::Impl {
    explicit Impl(TRdfSink& s) : sink(s) {}
    ~Impl() { FreeContext(); }

    TRdfSink& sink;
    TRdfByteSource source;
    std::string givenBase;
    xmlParserCtxtPtr ctxt = nullptr;
    xmlSAXHandler sax{};
    // Set after the final chunk has been parsed; later ReadBlock calls return false.
    bool finished = false;
    // Makes sure only the outermost element's namespace declarations are reported as prefixes.
    bool rootSeen = false;
    uint64_t bytesRead = 0;
    // bytesRead and expanded together drive the entity expansion budget.
    uint64_t expanded = 0;

    std::vector<Frame> stack;
    // Statements of the rdf:parseType="Triple" elements being read, innermost last.
    std::vector<std::vector<TRdfQuad>> captured;
    // Resolved rdf:ID IRIs already used in this parse; a repeat fails.
    std::unordered_set<std::string> ids;
    // Numbers the generated blank nodes genid1, genid2 and so on; Start sets it back to zero.
    int64_t blankCounter = 0;
    // Reused for every statement sent to the sink; its graph is never set, so statements go to the
    // default graph.
    TRdfQuad quad;

    // The first failure inside a callback; raised once libxml2 returns.
    std::string error;
    int64_t errorLine = 0, errorColumn = 0;
    // An exception thrown by the sink, rethrown unchanged by RaisePending.
    std::exception_ptr sinkError;

    // XML literal capture.
    int literalDepth = 0;
    std::string literal;
    // One map per literal nesting level from prefix to the namespace already declared in the
    // literal text; it drives exclusive canonical namespace output.
    std::vector<std::map<std::string, std::string>> literalNs;
    // The current start tag still lacks its '>', which is added before the next content or end
    // tag.
    bool literalOpenTag = false;

    // ---- set-up ------------------------------------------------------
    void FreeContext() {
        // Does nothing when no context exists, so the destructor, OpenFile and Start can all call
        // it.
        if (ctxt) {
            if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
            ctxt->myDoc = nullptr;
            xmlFreeParserCtxt(ctxt);
            ctxt = nullptr;
        }
    }
    // Clears all per-parse state, rewinds the source and pushes the root frame, whose base is the
    // given base or else the file's IRI, minus any fragment. ReadBlock calls it when there is no
    // context, so it runs before the first xmlParseChunk.
    void Start() {
        FreeContext();
        stack.clear();
        captured.clear();
        ids.clear();
        blankCounter = 0;
        finished = false;
        rootSeen = false;
        bytesRead = 0;
        expanded = 0;
        error.clear();
        sinkError = nullptr;
        literalDepth = 0;
        source.Rewind();
        Frame root;
        root.kind = Frame::Root;
        root.base = givenBase.empty() ? FileIri(source.Name()) : givenBase;
        StripFragment(root.base);
        stack.push_back(std::move(root));

        // xmlSAXVersion fills in the default SAX2 handlers; the element, text, entity and error
        // handlers are then replaced, and comments, processing instructions and warnings are
        // dropped.
        xmlSAXVersion(&sax, 2);
        sax.startElementNs = &OnStart;
        sax.endElementNs = &OnEnd;
        sax.characters = &OnCharacters;
        // CDATA and ignorable whitespace take the same path as text, so they count toward a
        // property's text or an XML literal.
        sax.cdataBlock = &OnCharacters;
        sax.ignorableWhitespace = &OnCharacters;
        sax.getEntity = &OnGetEntity;
        sax.getParameterEntity = &OnGetParameterEntity;
        sax.resolveEntity = &OnResolveEntity;
        // With no external-subset handler, a DOCTYPE's external subset reference triggers no
        // callback here.
        sax.externalSubset = nullptr;
        sax.comment = nullptr;
        sax.processingInstruction = nullptr;
        sax.warning = nullptr;
        sax.error = nullptr;
        sax.serror = &OnStructuredError;
        // A push parser starts with no bytes; the file name appears in libxml2's messages.
        ctxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, source.Name().c_str());
        if (!ctxt) throw Error("Cannot create an XML parser");
        // NONET forbids network fetches. NOENT substitutes entity text, which is why OnGetEntity
        // counts expansions.
        xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOWARNING);
        // Lets the static callbacks recover this Impl through Self.
        ctxt->_private = this;
    }
    static void StripFragment(std::string& iri) {
        size_t hash = iri.find('#');
        if (hash != std::string::npos) iri.erase(hash);
    }
    static Impl* Self(void* ctx) { return static_cast<Impl*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }

    // ---- failures ----------------------------------------------------
    void Fail(const std::string& reason) {
        // Only the first failure is kept. The position comes from the parser, and stopping it ends
        // further callbacks; every callback also checks Failed first.
        if (!error.empty() || sinkError) return;
        error = reason;
        errorLine = ctxt ? xmlSAX2GetLineNumber(ctxt) : 0;
        errorColumn = ctxt ? xmlSAX2GetColumnNumber(ctxt) : 0;
        xmlStopParser(ctxt);
    }
    bool Failed() const { return !error.empty() || sinkError; }
    void RaisePending() {
        // A sink exception takes precedence over any stored syntax error.
        if (sinkError) std::rethrow_exception(sinkError);
        if (!error.empty()) ThrowRdfSyntaxError(source.Name(), errorLine, errorColumn, error);
    }
    static void OnStructuredError(void* user, xmlErrorPtr e) {
        // Warnings are ignored. The first error keeps libxml2's message with trailing newlines and
        // spaces trimmed; int2 holds the column.
        if (!e || e->level < XML_ERR_ERROR) return;
        Impl* self = static_cast<Impl*>(static_cast<xmlParserCtxtPtr>(user)->_private);
        if (self->Failed()) return;
        std::string message = e->message ? e->message : "XML error";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        self->error = message;
        self->errorLine = e->line;
        self->errorColumn = e->int2;
    }

    // ---- entities: internal ones within limits, nothing external -------
    static xmlEntityPtr OnGetEntity(void* ctx, const xmlChar* entityName) {
        Impl* self = Self(ctx);
        xmlEntityPtr ent = xmlSAX2GetEntity(ctx, entityName);
        if (!ent) {
            self->Fail("undefined entity \"&" + Str(entityName) + ";\"");
            return nullptr;
        }
        if (ent->etype != XML_INTERNAL_GENERAL_ENTITY && ent->etype != XML_INTERNAL_PREDEFINED_ENTITY) {
            self->Fail("external entity \"&" + Str(entityName) + ";\" is not read");
            return nullptr;
        }
        self->expanded += uint64_t(ent->length);
        if (self->expanded > kExpansionBase + kExpansionRatio * self->bytesRead) {
            self->Fail("entity expansion exceeds the limit (entity \"&" + Str(entityName) + ";\")");
            return nullptr;
        }
        return ent;
    }
    static xmlEntityPtr OnGetParameterEntity(void* ctx, const xmlChar* entityName) {
        Impl* self = Self(ctx);
        xmlEntityPtr ent = xmlSAX2GetParameterEntity(ctx, entityName);
        // External parameter entities are refused; an unknown name returns null without a failure
        // here.
        if (ent && ent->etype != XML_INTERNAL_PARAMETER_ENTITY) {
            self->Fail("external entity \"%" + Str(entityName) + ";\" is not read");
            return nullptr;
        }
        return ent;
    }
    // Any request for an external resource fails and yields no input.
    static xmlParserInputPtr OnResolveEntity(void* ctx, const xmlChar*, const xmlChar* systemId) {
        Self(ctx)->Fail("external entity \"" + Str(systemId) + "\" is not read");
        return nullptr;
    }

    // ---- statements ----------------------------------------------------
    void Emit(const TRdfTerm& s, const TRdfTerm& p, const TRdfTerm& o) {
        // After a failure, statements are dropped. While a parseType="Triple" element is open they
        // go to its innermost capture and never reach the sink.
        if (Failed()) return;
        if (!captured.empty()) {
            captured.back().push_back(TRdfQuad{s, p, o, {}});
            return;
        }
        quad.subject = s;
        quad.predicate = p;
        quad.object = o;
        try {
            sink.Statement(quad);
        } catch (...) {
            // The exception is stored and the parser stopped, so it surfaces from ReadBlock rather
            // than passing through libxml2.
            sinkError = std::current_exception();
            xmlStopParser(ctxt);
        }
    }
    static TRdfTerm Iri(std::string v) {
        TRdfTerm t;
        t.kind = TRdfTermKind::Iri;
        t.value = std::move(v);
        return t;
    }
    TRdfTerm NewBlank() {
        TRdfTerm t;
        t.kind = TRdfTermKind::Blank;
        t.value = "genid" + std::to_string(++blankCounter);
        return t;
    }
    // A file label that starts with "genid" after any leading 'x's gets one more 'x', so "genid1"
    // becomes "xgenid1" and "xgenid1" becomes "xxgenid1"; file labels can then never equal the
    // labels NewBlank makes.
    static TRdfTerm FileBlank(std::string label) {
        size_t x = 0;
        while (x < label.size() && label[x] == 'x') ++x;
        if (label.compare(x, 5, "genid") == 0) label.insert(0, "x");
        TRdfTerm t;
        t.kind = TRdfTermKind::Blank;
        t.value = std::move(label);
        return t;
    }
    TRdfTerm Literal(std::string value, const Frame& f, const std::string& datatype) {
        TRdfTerm t;
        t.kind = TRdfTermKind::Literal;
        t.value = std::move(value);
        // A datatype excludes a language. The direction is kept only for a language-tagged literal
        // while rdf:version is in scope, and BaseDirection returns constant text, so the view
        // stays valid.
        if (!datatype.empty()) {
            t.datatype = datatype;
        } else {
            t.language = f.lang;
            if (!f.lang.empty() && f.version) t.direction = BaseDirection(f.dir);
        }
        return t;
    }
    std::string Resolve(const std::string& base, const std::string& ref) { return ResolveIri(base, ref); }
    std::string IdIri(const std::string& base, const std::string& id) {
        if (!IsNcName(id)) {
            Fail("rdf:ID \"" + id + "\" is not an XML name");
            return {};
        }
        std::string iri = Resolve(base, "#" + id);
        if (!ids.insert(iri).second) Fail("rdf:ID \"" + id + "\" is used twice");
        return iri;
    }
    // The four statements that describe the statement as an rdf:Statement with its subject,
    // predicate and object.
    void Reify(const std::string& iri, const TRdfTerm& s, const TRdfTerm& p, const TRdfTerm& o) {
        TRdfTerm r = Iri(iri);
        Emit(r, Iri(kRdf + "type"), Iri(kRdf + "Statement"));
        Emit(r, Iri(kRdf + "subject"), s);
        Emit(r, Iri(kRdf + "predicate"), p);
        Emit(r, Iri(kRdf + "object"), o);
    }
    // Emits the property's statement, then its reification when rdf:ID was given, then "annotation
    // rdf:reifies <<( s p o )>>" when rdf:annotation or rdf:annotationNodeID was given.
    void EmitProperty(const Frame& f, const TRdfTerm& object) {
        Emit(f.owner, f.predicate, object);
        if (!f.reifyIri.empty()) Reify(f.reifyIri, f.owner, f.predicate, object);
        if (f.annotation.kind != TRdfTermKind::None) {
            Emit(f.annotation, Iri(kRdf + "reifies"), MakeTripleTerm(f.owner, f.predicate, object));
        }
    }

    // ---- SAX events ------------------------------------------------------
    struct Attr {
        std::string uri, local, prefix, value;
    };
    // SAX2 gives five pointers per attribute: local name, prefix, namespace, value start and value
    // end. Legacy mode applies only to RDF elements; XML literal content passes false, so its
    // attributes are copied as they stand.
    static std::vector<Attr> Attributes(int n, const xmlChar** a, bool legacy) {
        std::vector<Attr> out;
        out.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            const xmlChar** at = a + 5 * i;
            Attr attr{Str(at[2]), Str(at[0]), Str(at[1]), Str(at[3], at[4])};
            if (legacy && attr.uri.empty()) {
                // Unqualified about, ID, resource, parseType and type are read
                // as RDF's; other attributes without a namespace are ignored.
                if (attr.local == "about" || attr.local == "ID" || attr.local == "resource" ||
                    attr.local == "parseType" || attr.local == "type") {
                    attr.uri = kRdf;
                } else {
                    continue;
                }
            }
            out.push_back(std::move(attr));
        }
        return out;
    }
    static void OnStart(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int nbNs,
                        const xmlChar** ns, int nbAttrs, int, const xmlChar** attrs) {
        Impl* self = Self(ctx);
        if (self->Failed()) return;
        if (self->literalDepth > 0) {
            self->LiteralStart(local, prefix, uri, nbNs, ns, nbAttrs, attrs);
            return;
        }
        // Prefixed declarations on the outermost element go to sink.Prefix; the default namespace
        // declaration has a null prefix and is skipped.
        if (self->stack.size() == 1 && !self->rootSeen) {
            // The root's namespace declarations are the file's prefixes.
            self->rootSeen = true;
            for (int i = 0; i < nbNs; ++i) {
                if (ns[2 * i]) self->sink.Prefix(Str(ns[2 * i]), Str(ns[2 * i + 1]));
            }
        }
        self->StartElement(Str(uri), Str(local), Attributes(nbAttrs, attrs, true));
    }
    static void OnEnd(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar*) {
        Impl* self = Self(ctx);
        if (self->Failed()) return;
        // Depth above 1 means an element nested in an XML literal is closing. Depth 1 means the
        // parseType Literal property itself ends, so depth is reset and EndElement builds the
        // literal.
        if (self->literalDepth > 1) {
            self->LiteralEnd(local, prefix);
            return;
        }
        self->literalDepth = 0;
        self->EndElement();
    }
    static void OnCharacters(void* ctx, const xmlChar* ch, int len) {
        Impl* self = Self(ctx);
        if (self->Failed()) return;
        std::string s(reinterpret_cast<const char*>(ch), size_t(len));
        if (self->literalDepth > 0) {
            self->CloseLiteralTag();
            AppendEscapedText(self->literal, s);
            return;
        }
        Frame& f = self->stack.back();
        // Only an ordinary property element collects text; anywhere else, text that is not
        // whitespace fails.
        if (f.kind == Frame::Property && !f.actsAsNode) {
            f.text += s;
        } else if (!IsBlankText(s)) {
            self->Fail("text is not allowed here");
        }
    }

    // Applies inherited scope and then xml:lang, rdf:version, its:dir and xml:base; xml:base is
    // resolved against the parent's base. rdf:RDF counts only as the outermost element. The
    // parent's kind then decides between a node and a property.
    void StartElement(const std::string& uri, const std::string& local, const std::vector<Attr>& attrs) {
        Frame& parent = stack.back();
        Frame f;
        f.base = parent.base;
        f.lang = parent.lang;
        f.dir = parent.dir;
        f.version = parent.version;
        for (const Attr& a : attrs) {
            if (a.uri == kXmlNs && a.local == "lang") f.lang = a.value;
            if (a.uri == kRdf && a.local == "version") f.version = true;
            if (a.uri == kItsNs && a.local == "dir") {
                if (a.value != "ltr" && a.value != "rtl") {
                    Fail("its:dir \"" + a.value + "\" (\"ltr\" or \"rtl\" expected)");
                    return;
                }
                f.dir = a.value;
            }
            if (a.uri == kXmlNs && a.local == "base") {
                f.base = Resolve(parent.base, a.value);
                StripFragment(f.base);
            }
        }
        if (uri.empty()) {
            Fail("element \"" + local + "\" has no namespace");
            return;
        }
        bool isRdf = uri == kRdf;
        // A node is expected under the root or rdf:RDF, in a collection, in a triple term, or in
        // an ordinary property element; under a node or a Resource property a property is
        // expected.
        bool nodeExpected = parent.kind == Frame::Root || parent.kind == Frame::Collection ||
                            parent.kind == Frame::TripleTerm || (parent.kind == Frame::Property && !parent.actsAsNode);
        if (parent.kind == Frame::Root && stack.size() == 1 && isRdf && local == "RDF") {
            f.kind = Frame::Root;
            stack.push_back(std::move(f));
            return;
        }
        if (nodeExpected) {
            StartNode(parent, std::move(f), uri, local, attrs);
        } else {
            StartProperty(parent, std::move(f), uri, local, attrs);
        }
    }

    // Takes the subject from rdf:about, rdf:ID or rdf:nodeID, or a new blank node when none is
    // given, and links it to the parent: a property emits its statement, and a collection adds an
    // item. A typed element emits rdf:type, and the remaining attributes become properties.
    void StartNode(Frame& parent, Frame f, const std::string& uri, const std::string& local,
                   const std::vector<Attr>& attrs) {
        bool isRdf = uri == kRdf;
        if (isRdf && (IsCoreSyntaxTerm(local) || local == "li" || IsOldTerm(local))) {
            Fail("rdf:" + local + " cannot be a node element");
            return;
        }
        if (parent.kind == Frame::TripleTerm) {
            if (parent.hasChildNode) {
                Fail("rdf:parseType=\"Triple\" holds only one node element");
                return;
            }
            parent.hasChildNode = true;
        }
        if (parent.kind == Frame::Property) {
            if (parent.hasChildNode) {
                Fail("a property element holds only one node element");
                return;
            }
            // Text already gathered in the property must be whitespace only, or the node cannot be
            // its object.
            if (!IsBlankText(parent.text)) {
                Fail("a property element holds either text or a node element");
                return;
            }
            parent.hasChildNode = true;
        }
        f.kind = Frame::Node;
        int given = 0;
        for (const Attr& a : attrs) {
            if (a.uri != kRdf) continue;
            if (a.local == "about") {
                f.subject = Iri(Resolve(f.base, a.value));
                ++given;
            } else if (a.local == "ID") {
                f.subject = Iri(IdIri(f.base, a.value));
                ++given;
            } else if (a.local == "nodeID") {
                if (!IsNcName(a.value)) {
                    Fail("rdf:nodeID \"" + a.value + "\" is not an XML name");
                    return;
                }
                f.subject = FileBlank(a.value);
                ++given;
            }
        }
        // IdIri may have failed inside the loop without returning.
        if (Failed()) return;
        if (given > 1) {
            Fail("a node element takes only one of rdf:about, rdf:ID and rdf:nodeID");
            return;
        }
        if (given == 0) f.subject = NewBlank();
        if (parent.kind == Frame::Property) {
            EmitProperty(parent, f.subject);
        } else if (parent.kind == Frame::Collection) {
            parent.items.push_back(f.subject);
        }
        if (!(isRdf && local == "Description")) Emit(f.subject, Iri(kRdf + "type"), Iri(uri + local));
        for (const Attr& a : attrs) {
            // xml and its attributes, and unqualified names starting with "xml", set scope or are
            // reserved, so they give no statements.
            if (a.uri == kXmlNs || a.uri == kItsNs || (a.uri.empty() && a.local.rfind("xml", 0) == 0)) continue;
            if (a.uri == kRdf && (a.local == "about" || a.local == "ID" || a.local == "nodeID" || a.local == "version")) continue;
            if (!PropertyAttribute(f, f.subject, a)) return;
        }
        stack.push_back(std::move(f));
    }

    // A property attribute of a node (or empty property) element; false after an error.
    bool PropertyAttribute(const Frame& f, const TRdfTerm& subject, const Attr& a) {
        // rdf:type takes its value as an IRI resolved against the base; any other attribute gives
        // a plain literal carrying the scope's language and direction.
        if (a.uri.empty()) {
            Fail("attribute \"" + a.local + "\" has no namespace");
            return false;
        }
        if (a.uri == kRdf && (IsCoreSyntaxTerm(a.local) || a.local == "li" || a.local == "Description" || IsOldTerm(a.local))) {
            Fail("rdf:" + a.local + " cannot be a property attribute");
            return false;
        }
        if (a.uri == kRdf && a.local == "type") {
            Emit(subject, Iri(kRdf + "type"), Iri(Resolve(f.base, a.value)));
        } else {
            Emit(subject, Iri(a.uri + a.local), Literal(a.value, f, {}));
        }
        return true;
    }

    // The predicate comes from the element name; rdf:li takes the parent's counter, so three li
    // children give rdf:_1, rdf:_2 and rdf:_3. The attributes are sorted into reification,
    // annotation, parseType, object and datatype, and the rest become property attributes that
    // describe the object.
    void StartProperty(Frame& parent, Frame f, const std::string& uri, const std::string& local,
                       const std::vector<Attr>& attrs) {
        bool isRdf = uri == kRdf;
        if (isRdf && (IsCoreSyntaxTerm(local) || local == "Description" || IsOldTerm(local))) {
            Fail("rdf:" + local + " cannot be a property element");
            return;
        }
        f.kind = Frame::Property;
        f.owner = parent.subject;
        f.predicate = isRdf && local == "li" ? Iri(kRdf + "_" + std::to_string(parent.li++)) : Iri(uri + local);
        std::string parseType;
        bool hasParseType = false, hasNodeId = false, hasResource = false;
        for (const Attr& a : attrs) {
            if (a.uri == kXmlNs || a.uri == kItsNs || (a.uri.empty() && a.local.rfind("xml", 0) == 0)) continue;
            if (a.uri == kRdf && a.local == "version") continue;
            if (a.uri == kRdf && a.local == "ID") {
                f.reifyIri = IdIri(f.base, a.value);
            } else if (a.uri == kRdf && a.local == "annotation") {
                f.annotation = Iri(Resolve(f.base, a.value));
            } else if (a.uri == kRdf && a.local == "annotationNodeID") {
                if (!IsNcName(a.value)) {
                    Fail("rdf:annotationNodeID \"" + a.value + "\" is not an XML name");
                    return;
                }
                f.annotation = FileBlank(a.value);
            } else if (a.uri == kRdf && a.local == "parseType") {
                hasParseType = true;
                parseType = a.value;
            } else if (a.uri == kRdf && a.local == "resource") {
                hasResource = true;
                f.hasResource = true;
                f.resource = Iri(Resolve(f.base, a.value));
            } else if (a.uri == kRdf && a.local == "nodeID") {
                if (!IsNcName(a.value)) {
                    Fail("rdf:nodeID \"" + a.value + "\" is not an XML name");
                    return;
                }
                hasNodeId = true;
                f.hasResource = true;
                f.resource = FileBlank(a.value);
            } else if (a.uri == kRdf && a.local == "datatype") {
                f.datatype = Resolve(f.base, a.value);
            } else {
                if (a.uri.empty()) {
                    Fail("attribute \"" + a.local + "\" has no namespace");
                    return;
                }
                if (a.uri == kRdf && (IsCoreSyntaxTerm(a.local) || a.local == "li" || a.local == "Description" ||
                                      IsOldTerm(a.local))) {
                    Fail("rdf:" + a.local + " cannot be a property attribute");
                    return;
                }
                f.propertyAttrs.emplace_back(a.uri + a.local, a.value);
            }
        }
        // IdIri may have failed inside the loop.
        if (Failed()) return;
        if (hasResource && hasNodeId) {
            Fail("a property element takes rdf:resource or rdf:nodeID, not both");
            return;
        }
        // parseType excludes every other way of giving the object; a datatype excludes a resource
        // and property attributes.
        if (hasParseType && (f.hasResource || !f.propertyAttrs.empty() || !f.datatype.empty())) {
            Fail("rdf:parseType cannot be combined with rdf:resource, rdf:nodeID, rdf:datatype or property attributes");
            return;
        }
        if (!f.datatype.empty() && (f.hasResource || !f.propertyAttrs.empty())) {
            Fail("rdf:datatype cannot be combined with rdf:resource, rdf:nodeID or property attributes");
            return;
        }
        // The new blank node becomes both the object and the subject of the nested properties. Its
        // statement is emitted now, so it comes before theirs.
        if (hasParseType && parseType == "Resource") {
            f.actsAsNode = true;
            f.subject = NewBlank();
            EmitProperty(f, f.subject);
        } else if (hasParseType && parseType == "Collection") {
            // Members collect in items; the list statements are built when the element ends.
            f.kind = Frame::Collection;
        } else if (hasParseType && parseType == "Triple") {
            // Its one node element with one property gives the triple term;
            // a file without rdf:version gives nothing for it.
            f.kind = Frame::TripleTerm;
            // Opens a capture level, so the inner statements are held back from the sink.
            captured.emplace_back();
        } else if (hasParseType) {
            f.kind = Frame::Literal;
            literalDepth = 1;
            literal.clear();
            literalNs.clear();
            literalNs.emplace_back();
            literalOpenTag = false;
        }
        stack.push_back(std::move(f));
    }

    void EndElement() {
        // The root frame is never popped; an end event with only the root left does nothing.
        if (stack.size() <= 1) return;
        Frame f = std::move(stack.back());
        stack.pop_back();
        switch (f.kind) {
            case Frame::Root:
            case Frame::Node:
                return;
            case Frame::Collection: {
                TRdfTerm nil = Iri(kRdf + "nil");
                // An empty collection gives rdf:nil. Otherwise items A and B give owner p g1, g1
                // first A, g1 rest g2, g2 first B, g2 rest nil, where g1 and g2 are new blank
                // nodes.
                if (f.items.empty()) {
                    EmitProperty(f, nil);
                    return;
                }
                TRdfTerm cell = NewBlank();
                EmitProperty(f, cell);
                for (size_t i = 0; i < f.items.size(); ++i) {
                    Emit(cell, Iri(kRdf + "first"), f.items[i]);
                    TRdfTerm next = i + 1 < f.items.size() ? NewBlank() : nil;
                    Emit(cell, Iri(kRdf + "rest"), next);
                    cell = next;
                }
                return;
            }
            case Frame::TripleTerm: {
                // The capture is popped even when it is dropped, so nested Triple elements stay
                // matched with their levels.
                std::vector<TRdfQuad> inner = std::move(captured.back());
                captured.pop_back();
                if (!f.version) return;
                if (inner.size() != 1) {
                    Fail("rdf:parseType=\"Triple\" must give exactly one triple, not " + std::to_string(inner.size()));
                    return;
                }
                EmitProperty(f, MakeTripleTerm(std::move(inner[0].subject), std::move(inner[0].predicate),
                                               std::move(inner[0].object)));
                return;
            }
            case Frame::Literal: {
                CloseLiteralTag();
                TRdfTerm lit;
                lit.kind = TRdfTermKind::Literal;
                lit.value = std::move(literal);
                // An XML literal takes the rdf:XMLLiteral datatype and never a language.
                lit.datatype = kRdf + "XMLLiteral";
                literal.clear();
                EmitProperty(f, lit);
                return;
            }
            case Frame::Property:
                break;
        }
        // A Resource property or a property holding a node element has already emitted its
        // statement.
        if (f.actsAsNode || f.hasChildNode) return;
        if (!f.hasResource && f.propertyAttrs.empty()) {
            // A property without a resource or attributes gives a text literal; an empty element
            // gives "".
            EmitProperty(f, Literal(f.text, f, f.datatype));
            return;
        }
        if (!f.text.empty()) {
            Fail("a property element with rdf:resource, rdf:nodeID or property attributes cannot hold text");
            return;
        }
        // The object is the rdf:resource or rdf:nodeID target, or a new blank node, and the
        // property attributes are stated about it.
        TRdfTerm object = f.hasResource ? f.resource : NewBlank();
        EmitProperty(f, object);
        for (const auto& [iri, value] : f.propertyAttrs) {
            if (iri == kRdf + "type") {
                Emit(object, Iri(kRdf + "type"), Iri(Resolve(f.base, value)));
            } else {
                Emit(object, Iri(iri), Literal(value, f, {}));
            }
        }
    }

    // ---- XML literals (exclusive canonical form) ---------------------------
    void CloseLiteralTag() {
        if (literalOpenTag) {
            literal += '>';
            literalOpenTag = false;
        }
    }
    // Declares a namespace only where the element or a prefixed attribute uses a prefix whose
    // namespace is not already declared in the literal. So <ex:a xmlns:ex="u"><ex:b/></ex:a>
    // declares ex on a but not on b. Declarations come in prefix order with the default first,
    // then attributes sorted by namespace and local name.
    void LiteralStart(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int, const xmlChar**, int nbAttrs,
                      const xmlChar** attrs) {
        CloseLiteralTag();
        ++literalDepth;
        std::map<std::string, std::string> rendered = literalNs.back();
        std::map<std::string, std::string> declare;
        auto use = [&](const std::string& p, const std::string& u) {
            auto it = rendered.find(p);
            // An undeclared prefix needs a declaration unless it is the empty prefix with no
            // namespace; a declared prefix needs one again when its namespace changes.
            if (it == rendered.end() ? !(p.empty() && u.empty()) : it->second != u) {
                declare[p] = u;
                rendered[p] = u;
            }
        };
        use(Str(prefix), Str(uri));
        std::vector<Attr> attributes = Attributes(nbAttrs, attrs, false);
        for (const Attr& a : attributes) {
            // The xml prefix is built in and never declared.
            if (!a.prefix.empty() && a.uri != kXmlNs) use(a.prefix, a.uri);
        }
        std::string qname = prefix ? Str(prefix) + ":" + Str(local) : Str(local);
        literal += '<';
        literal += qname;
        for (const auto& [p, u] : declare) {
            literal += p.empty() ? " xmlns=\"" : " xmlns:" + p + "=\"";
            AppendEscapedAttr(literal, u);
            literal += '"';
        }
        std::sort(attributes.begin(), attributes.end(), [](const Attr& a, const Attr& b) {
            return a.uri != b.uri ? a.uri < b.uri : a.local < b.local;
        });
        for (const Attr& a : attributes) {
            literal += ' ';
            if (!a.prefix.empty()) literal += a.prefix + ":";
            literal += a.local;
            literal += "=\"";
            AppendEscapedAttr(literal, a.value);
            literal += '"';
        }
        literalOpenTag = true;
        literalNs.push_back(std::move(rendered));
    }
    void LiteralEnd(const xmlChar* local, const xmlChar* prefix) {
        CloseLiteralTag();
        --literalDepth;
        // Drops this level's namespaces, so a sibling declares them again if it needs them.
        literalNs.pop_back();
        literal += "</";
        if (prefix) literal += Str(prefix) + ":";
        literal += Str(local);
        literal += '>';
    }

    // ---- input ---------------------------------------------------------
    bool ReadBlock() {
        // A zero-byte read marks the end and is passed as the terminating chunk. Errors stored by
        // callbacks are raised first, then libxml2's own. An input with no bytes at all fails
        // after the final chunk.
        if (finished) return false;
        if (!ctxt) Start();
        std::string block(kXmlBlock, '\0');
        const size_t got = source.Read(block.data(), block.size());
        bytesRead += got;
        bool last = got == 0;
        int rc = xmlParseChunk(ctxt, block.data(), int(got), last ? 1 : 0);
        RaisePending();
        if (rc != 0 || ctxt->wellFormed == 0) {
            const xmlError* e = xmlCtxtGetLastError(ctxt);
            std::string message = e && e->message ? e->message : "not well-formed XML";
            while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
            ThrowRdfSyntaxError(source.Name(), e ? e->line : 0, e ? e->int2 : 0, message);
        }
        if (last) {
            finished = true;
            if (bytesRead == 0) ThrowRdfSyntaxError(source.Name(), 1, 1, "the file is empty");
            return false;
        }
        return true;
    }
};

TRdfXmlReader::TRdfXmlReader(TRdfSink& sink) : impl_(std::make_unique<Impl>(sink)) {}
TRdfXmlReader::~TRdfXmlReader() = default;

// Dropping the context makes the next ReadBlock call Start, which rewinds the source and resets
// all state.
void TRdfXmlReader::OpenFile(const std::string& fileName) {
    impl_->source.OpenFile(fileName);
    impl_->FreeContext();
}

void TRdfXmlReader::OpenText(std::string text, const std::string& name) {
    impl_->source.OpenText(std::move(text), name);
    impl_->FreeContext();
}

// Takes effect at the next Start; an empty base means the file's IRI is used.
void TRdfXmlReader::SetBase(const std::string& iri) { impl_->givenBase = iri; }

bool TRdfXmlReader::ReadBlock() { return impl_->ReadBlock(); }

void TRdfXmlReader::ReadAll() {
    while (impl_->ReadBlock()) {
    }
}

// Parses again from the beginning with fresh state; the sink receives the statements again.
void TRdfXmlReader::Restart() { impl_->Start(); }

}  // namespace lw
