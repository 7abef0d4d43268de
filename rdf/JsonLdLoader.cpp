#include "rdf/JsonLdLoader.h"

#include "base/Error.h"
#include "base/Paths.h"
#include "rdf/RdfText.h"
#include "rdf/jsonld/JsonLdProcessor.h"
#include "text/Encoding.h"
#include "text/JsonObjectReader.h"  // RepairJsonText

namespace lw {

namespace {
const std::string kXsdString = "http://www.w3.org/2001/XMLSchema#string";
const std::string kRdfType = std::string(kRdfNamespace) + "type";

// The class name of a type text: after the last "#" (else "/"), then after
// the last backslash or colon, then without its extension.
std::string ShortClassName(const std::string& text) {
    std::string s = text;
    size_t p = s.rfind('#');
    if (p == std::string::npos) p = s.rfind('/');
    if (p != std::string::npos) s = s.substr(p + 1);
    p = s.find_last_of("\\:");
    if (p != std::string::npos) s = s.substr(p + 1);
    p = s.rfind('.');
    if (p != std::string::npos) {
        std::string ext = s.substr(p);
        s.erase(s.find(ext), ext.size());
    }
    return s;
}

// The string definitions of a document's own context, as prefixes.
void RecordPrefixes(const jsonld::Json& context, TPrefixList& prefixes) {
    for (const jsonld::Json& c : jsonld::ItemsOf(context)) {
        if (!c.IsObject()) continue;
        for (const auto& [key, value] : c.Members())
            if (value.IsString()) prefixes.Set(key, value.Text());
    }
}
}  // namespace

void TJsonLdLoader::Open() {
    if (!FileExists(FileName)) throw IoError("Cannot open file \"" + FileName + "\"");
    // UTF-8 (with or without its mark) is streamed as it is and checked by
    // the parser; other marks name the encoding to decode from first.
    std::string bom = ReadBom(FileName);
    decoded_ = !bom.empty() && BomEncodingName(bom) != "UTF-8";
}

void TJsonLdLoader::LoadAll() {
    TLoadScope scope(*Table);
    jsonld::TJsonLdOptions options;
    const jsonld::TLoaderSettings& settings = jsonld::LoaderSettings();
    std::string address = jsonld::FileIri(FileName);
    options.Base = settings.Base;
    options.FallbackVocab = (settings.Base.empty() ? address : settings.Base) + "#";
    options.KeepNumberText = true;
    options.ListsAsValues = true;
    options.FirstBlankNode = BlankNodeCounter;
    jsonld::TDocumentLoader loader;
    std::string predicate;
    auto handler = [&](const jsonld::TQuad& q) {
        const jsonld::TTerm& o = q.object;
        bool isType = q.predicate.value == kRdfType;
        predicate = isType ? "type" : LocalName(q.predicate.value);
        // Keys that look like keywords are never stored.
        if (!predicate.empty() && predicate[0] == '@') return;
        isType = isType || predicate == "type";
        std::string_view datatype;
        std::string object = o.value;
        if (isType) {
            object = ShortClassName(o.value);
            ClassTypes->Add(object);
        } else if (o.kind == jsonld::TTerm::Kind::Literal) {
            if (!o.language.empty()) {
                datatype = o.language;
                predicate += '_';
                predicate += o.language;
            } else if (!o.native && o.datatype != kXsdString) {
                datatype = o.datatype;
            }
        }
        AddTriple(q.subject.value, predicate, datatype, q.graph.value, object);
        ++TripleCount;
    };
    options.OnDocumentContext = [&](const jsonld::Json& context) { RecordPrefixes(context, *Prefixes); };
    auto process = [&](jsonld::Json&& document) {
        options.FirstBlankNode = jsonld::ToRdf(document, address, FileName, options, loader, handler);
    };
    auto restart = [&] {
        Table->Clear();
        TripleCount = 0;
    };
    std::string text;
    auto wholeText = [&]() -> const std::string& {
        if (text.empty()) {
            std::string bytes = ReadFileBytes(FileName);
            std::string bom = ReadBom(FileName);
            text = decoded_ ? DecodeText(std::string_view(bytes).substr(bom.size()), BomEncodingName(bom)) : bytes;
        }
        return text;
    };
    try {
        if (decoded_)
            jsonld::ParseJsonValues(wholeText(), FileName, process);
        else
            options.FirstBlankNode =
                jsonld::StreamFileToRdf(FileName, address, FileName, options, loader, handler, restart);
    } catch (const jsonld::TJsonLdError&) {
        throw;
    } catch (const ParseError& first) {
        // Wrapped texts ("data(...)", an object around an array) get one
        // repair; the first error stands when that does not parse either.
        if (TripleCount > 0) throw;
        std::string repaired = RepairJsonText(wholeText());
        if (repaired == wholeText()) throw;
        try {
            jsonld::Json document = jsonld::ParseJson(repaired, FileName);
            process(std::move(document));
        } catch (const jsonld::TJsonLdError&) {
            throw;
        } catch (const ParseError&) {
            throw first;
        }
    }
    BlankNodeCounter = options.FirstBlankNode;
    scope.Done();
}

void TJsonLdLoader::Load() {
    TripleCount = 0;
    BlankNodeCounter = 0;
    LoadAll();
}

void TJsonLdLoader::LoadNext() {
    Table->Clear();
    LoadAll();
}

void TJsonLdLoader::Restart() {
    TripleCount = 0;
    // Generated names start again, so a second pass names subjects alike.
    BlankNodeCounter = 0;
    LoadNext();
}

}  // namespace lw
