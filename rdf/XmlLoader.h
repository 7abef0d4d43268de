// Loader of RDF/XML files (and of files whose extension names no other
// format). Each element child of the document's root is a description of
// one subject: rdf:about, else rdf:ID, else rdf:nodeID ("_:" + id), else,
// for a root-level description, the value of its first attribute; a
// description without any of these gets a generated "_:genidN" name, and
// one without attributes or properties is passed over.
//
// Each property (a child element, or a property attribute on the
// description) becomes one triple with the full predicate IRI; several
// values of one property with the same datatype or language are joined by
// ",". rdf:datatype or xml:lang go to object_datatype. rdf:resource and
// rdf:nodeID give references; a property element holding a description, or
// marked rdf:parseType="Resource" or "Collection", links to the nested
// subject, whose own triples are stored too; rdf:parseType="Literal" keeps
// the inner XML as text. Values of rdf:type are listed as class types.
// Namespaces declared anywhere in the document are honoured.
// In streaming mode a chunk is 200 root children.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rdf/RdfLoader.h"
#include "rdf/XmlDocCache.h"

typedef struct _xmlNode xmlNode;

namespace lw {

class TXmlLoader : public TRdfLoader {
    LW_CLASS(TXmlLoader)
public:
    static constexpr int kChunkDescriptions = 200;

    void Open() override;
    void Load() override;
    bool HasMore() override;
    void LoadNext() override;
    void Restart() override;

    int64_t DescriptionsRead = 0;
    int64_t TriplesAdded = 0;

private:
    void ReadChunk(bool all);
    std::string HandleDescription(xmlNode* node, bool topLevel);
    void HandleProperties(xmlNode* parent, const std::string& subject, xmlNode* attributesOf, xmlNode* skipAttribute);

    std::shared_ptr<TXmlDocument> document_;
    std::vector<xmlNode*> descriptions_;
    int64_t blankCounter_ = 0;
};

}  // namespace lw
