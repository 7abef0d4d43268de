// Reading a document node by node: when a top-level object holds its
// context first and its nodes in "@graph" (or the document is an array of
// nodes), each node is expanded and turned into statements as soon as it
// has been read, so memory holds one node at a time. Statements of one
// node are made from that node alone, so a subject described in two
// top-level nodes gives its statements twice. Any other layout is read
// whole.
#include "rdf/jsonld/Processor.h"

namespace lw::jsonld {

namespace {
// Raised when a top-level member follows streamed nodes, which changes
// what those nodes meant (a named graph): the document is read again whole.
struct NotStreamable {};

class TStreamer : public JsonStreamHandler {
public:
    TStreamer(TProcessor& p, const std::string& documentUrl, const std::string& baseUrl, const TQuadHandler& handler)
        : p_(p), baseUrl_(baseUrl), handler_(handler), initial_(p.InitialContext(documentUrl)) {}

    void TopMember(const std::string& key, Json& value) override {
        if (key == "@context" && onlyContext_) {
            if (p_.Options().OnDocumentContext) p_.Options().OnDocumentContext(value);
            context_ = p_.ProcessContext(context_ ? context_ : initial_, value, baseUrl_);
            return;
        }
        if (IsGraphKey(key) && value.IsArray() && value.Size() == 0 && emitted_) return;
        if (emitted_) throw NotStreamable();
        onlyContext_ = false;
    }
    bool StreamItems(const std::string& key) override {
        if (key.empty()) {
            inArray_ = true;
            return true;
        }
        return onlyContext_ && !inArray_ && IsGraphKey(key);
    }
    void Item(Json&& item) override {
        Json expanded;
        if (inArray_) {
            expanded = p_.ExpandItem(initial_, nullptr, item, baseUrl_);
        } else {
            std::string graph = "@graph";
            expanded = p_.ExpandItem(context_ ? context_ : initial_, &graph, item, baseUrl_);
        }
        p_.ToRdf(AsArray(std::move(expanded)), handler_);
        emitted_ = true;
    }
    void Value(Json&& value) override {
        if (!emitted_ && !inArray_) {
            // Read whole: the context was not told yet when it did not come first.
            if (!onlyContext_ && p_.Options().OnDocumentContext && value.IsObject())
                if (const Json* context = value.Find("@context")) p_.Options().OnDocumentContext(*context);
            Json expanded = p_.ExpandItem(initial_, nullptr, value, baseUrl_);
            if (expanded.IsObject() && expanded.Size() == 1 && expanded.Has("@graph"))
                expanded = *expanded.Find("@graph");
            p_.ToRdf(AsArray(std::move(expanded)), handler_);
        }
        // The next value of a file of several starts afresh.
        onlyContext_ = true;
        inArray_ = false;
        emitted_ = false;
        context_.reset();
    }

private:
    bool IsGraphKey(const std::string& key) {
        auto e = p_.ExpandKey(context_ ? context_ : initial_, key);
        return e && *e == "@graph";
    }

    TProcessor& p_;
    std::string baseUrl_;
    const TQuadHandler& handler_;
    TContextPtr initial_;
    TContextPtr context_;
    bool onlyContext_ = true;
    bool inArray_ = false;
    bool emitted_ = false;
};
}  // namespace

int64_t StreamFileToRdf(const std::string& path, const std::string& documentUrl, const std::string& name,
                        const TJsonLdOptions& options, TDocumentLoader& loader, const TQuadHandler& handler,
                        const std::function<void()>& restart) {
    {
        TProcessor processor(options, loader, name);
        TStreamer streamer(processor, documentUrl, documentUrl, handler);
        try {
            StreamJsonFile(path, name, streamer);
            return processor.NextBlankNode();
        } catch (const NotStreamable&) {
        }
    }
    if (restart) restart();
    TProcessor processor(options, loader, name);
    size_t values = 0;
    auto each = [&](Json&& document) {
        Json expanded = processor.Expand(document, documentUrl);
        processor.ToRdf(expanded, handler);
        ++values;
    };
    ParseJsonValues(ReadFileText(path), name, each);
    return processor.NextBlankNode();
}

}  // namespace lw::jsonld
