#include "rdf/JsonLdLoader.h"

#include "base/Error.h"
#include "rdf/RdfText.h"
#include "text/JsonNodeCache.h"

namespace lw {

namespace {
bool HasChildren(const TJsonValue& v) {
    return (v.IsObject() && v.MemberCount() > 0) || (v.IsArray() && !v.Empty());
}
std::string Key(const TJsonValue::ConstMemberIterator& m) {
    return std::string(m->name.GetString(), m->name.GetStringLength());
}
const TJsonValue* Member(const TJsonValue& o, const std::string& key) {
    if (key.empty()) return nullptr;
    auto it = o.FindMember(rapidjson::StringRef(key.data(), key.size()));
    return it == o.MemberEnd() ? nullptr : &it->value;
}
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
}  // namespace

void TJsonLdLoader::Open() { reader_ = TJsonNodeCache::GetReader(FileName); }

void TJsonLdLoader::WalkRoot() {
    TLoadScope scope(*Table);
    IdAlias.clear();
    ValueAlias.clear();
    TypeAlias.clear();
    Walk("", "", *reader_->Value);
    scope.Done();
}

void TJsonLdLoader::Load() {
    TripleCount = 0;
    BlankNodeCounter = 0;
    WalkRoot();
}

void TJsonLdLoader::LoadNext() {
    Table->Clear();
    WalkRoot();
}

void TJsonLdLoader::Restart() {
    TripleCount = 0;
    // Generated names start again, so a second pass names subjects alike.
    BlankNodeCounter = 0;
    LoadNext();
}

std::string TJsonLdLoader::ScalarText(const TJsonValue& v) const {
    if (v.IsString()) return std::string(v.GetString(), v.GetStringLength());
    if (v.IsBool()) return v.GetBool() ? "true" : "false";
    if (v.IsNull()) return "null";
    if (v.IsObject() || v.IsArray()) throw ParseError("Not a value", FileName);
    return "undefined";
}

void TJsonLdLoader::Walk(const std::string& s, const std::string& p, const TJsonValue& v) {
    if (v.IsArray()) {
        for (const TJsonValue& e : v.GetArray()) {
            if (p == "@graph") {
                GraphNode(e);
            } else {
                Walk(s, p, e);
            }
        }
        return;
    }
    if (v.IsObject()) {
        bool allObjects = true;
        for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) allObjects = allObjects && m->value.IsObject();
        if (allObjects) {
            for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
                std::string key = Key(m);
                Walk(s, key == "@graph" ? key : p + "_" + LocalName(key), m->value);
            }
            return;
        }
        WalkObject(s, p, v);
        return;
    }
    Store(s, p, Dequote(ScalarText(v)));
}

void TJsonLdLoader::ReadContext(const TJsonValue& o) {
    const TJsonValue* context = Member(o, "@context");
    if (!context) return;
    auto readDefinitions = [&](const TJsonValue& c) {
        if (!c.IsObject()) return;
        for (auto m = c.MemberBegin(); m != c.MemberEnd(); ++m) {
            if (HasChildren(m->value)) continue;
            std::string text = Dequote(ScalarText(m->value));
            std::string key = Key(m);
            Prefixes->Set(key, text);
            if (text == "@id") IdAlias = key;
            if (text == "@value") ValueAlias = key;
            if (text == "@type") TypeAlias = key;
        }
    };
    if (context->IsArray()) {
        for (const TJsonValue& c : context->GetArray()) readDefinitions(c);
    } else {
        readDefinitions(*context);
    }
}

void TJsonLdLoader::NameObject(const TJsonValue& o) {
    for (const std::string& key : {std::string("@id"), std::string("id"), IdAlias, std::string("@value"),
                                   std::string("value"), ValueAlias}) {
        if (const TJsonValue* v = Member(o, key)) {
            CurrentId = Dequote(ScalarText(*v));
            return;
        }
    }
    CurrentId = "_:b" + std::to_string(BlankNodeCounter++);
}

void TJsonLdLoader::WalkObject(const std::string& s, const std::string& p, const TJsonValue& o) {
    // The aliases of a context hold inside the object that declares it and
    // return to the enclosing ones afterwards.
    std::string outerId = IdAlias, outerValue = ValueAlias, outerType = TypeAlias;
    ReadContext(o);
    NameObject(o);
    std::string n = CurrentId;
    for (auto m = o.MemberBegin(); m != o.MemberEnd(); ++m) {
        std::string key = Key(m);
        if (key == "@context") continue;
        Walk(n, key, m->value);
    }
    if (o.MemberCount() == 1) {
        const TJsonValue& only = o.MemberBegin()->value;
        if (only.IsArray() && only.Size() == 1 && only[0].IsObject()) {
            if (const TJsonValue* id = Member(only[0], "@id")) n = Dequote(ScalarText(*id));
        }
    }
    if (!s.empty() && !p.empty()) Store(s, p, n);
    IdAlias = outerId;
    ValueAlias = outerValue;
    TypeAlias = outerType;
}

void TJsonLdLoader::GraphNode(const TJsonValue& e) {
    if (!e.IsObject()) return;
    NameObject(e);
    std::string n = CurrentId;
    for (auto m = e.MemberBegin(); m != e.MemberEnd(); ++m) {
        std::string key = Key(m);
        if (key == "@context") continue;
        Walk(n, key, m->value);
    }
}

void TJsonLdLoader::Store(const std::string& s, const std::string& p, const std::string& object) {
    if (p == "@id" || p == "id" || p == "@value" || p == "value" || p == IdAlias || p == ValueAlias) return;
    std::string value = object;
    if (p == "@type" || p == "type" || p == TypeAlias) {
        value = ShortClassName(object);
        ClassTypes->Add(value);
    } else if (!p.empty() && p.front() == '@') {
        return;
    }
    std::string predicate = !p.empty() && p.front() == '@' ? p.substr(1) : p;
    AddTriple(s, predicate, {}, {}, value);
    ++TripleCount;
}

}  // namespace lw
