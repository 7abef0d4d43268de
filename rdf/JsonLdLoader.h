// Loader of JSON-LD files (extensions jsonld and json). It walks the JSON
// tree instead of running JSON-LD expansion: every object is a subject
// (named by "@id", "id" or a context alias of "@id"/"@value", else
// "_:bN"), every member a predicate named by its key, every scalar an
// object; a nested object is linked to its parent by the member's key and
// stores its own triples. "@type" values are shortened to class names and
// listed as class types; other "@" keywords are not stored. A context's
// aliases of "@id", "@value" and "@type" hold for the object that declares
// them and the objects nested in it. The file is parsed once per
// last-write time through the JSON reader cache; the whole tree is always
// loaded.
#pragma once

#include <memory>
#include <string>

#include "rdf/RdfLoader.h"
#include "text/JsonObjectReader.h"

namespace lw {

class TJsonLdLoader : public TRdfLoader {
    LW_CLASS(TJsonLdLoader)
public:
    void Open() override;
    void Load() override;
    bool HasMore() override { return false; }
    void LoadNext() override;
    void Restart() override;

    int64_t BlankNodeCounter = 0;
    std::string CurrentId;
    std::string IdAlias, ValueAlias, TypeAlias;

private:
    void WalkRoot();
    void Walk(const std::string& s, const std::string& p, const TJsonValue& v);
    void WalkObject(const std::string& s, const std::string& p, const TJsonValue& o);
    void GraphNode(const TJsonValue& e);
    void ReadContext(const TJsonValue& o);
    void NameObject(const TJsonValue& o);
    void Store(const std::string& s, const std::string& p, const std::string& object);
    std::string ScalarText(const TJsonValue& v) const;

    std::shared_ptr<TJsonObjectReader> reader_;
};

}  // namespace lw
