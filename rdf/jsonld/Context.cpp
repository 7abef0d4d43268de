/*
 * Builds JSON-LD active contexts from local context values. ProcessContext copies the incoming
 * context and walks each item: null resets it, a string pulls in a remote context through
 * RemoteContext, and an object applies @base, @vocab, @language and the other settings before
 * defining each term through CreateTerm. CreateTerm and ExpandIri call each other, so a term that
 * refers to another term of the same local context gets that term defined first. The `defined` map
 * marks each term as in progress (false) or finished (true), which is how cycles are caught.
 * Shared processor counters and term settings are saved and restored by small guard structs, so
 * nested calls and thrown errors leave them as they were.
 */
#include "rdf/jsonld/Context.h"

#include <algorithm>
#include <cctype>

#include "base/StrUtil.h"
#include "rdf/jsonld/Iri.h"
#include "rdf/jsonld/Processor.h"

namespace lw::jsonld {

namespace {
// Remote contexts one context may pull in, directly or through others.
constexpr size_t kMaxRemoteContexts = 32;
// Scoped contexts nested in term definitions.
constexpr int kMaxContextDepth = 64;
// Terms whose definitions wait on each other ("a": "b:x", "b": "c:x", ...):
// each level is a stack frame of term definition and IRI expansion.
constexpr int kMaxTermDepth = 256;

// IsKeyword matches only these exact strings; any other "@" word is at most of keyword form.
const char* const kKeywords[] = {"@base",     "@container", "@context", "@default", "@direction", "@embed",
                                 "@explicit", "@graph",     "@id",      "@import",  "@included",  "@index",
                                 "@json",     "@language",  "@list",    "@nest",    "@none",      "@omitDefault",
                                 "@prefix",   "@preserve",  "@protected", "@requireAll", "@reverse", "@set",
                                 "@type",     "@value",     "@version", "@vocab",   "@propagate"};

bool EndsWithGenDelim(const std::string& s) {
    if (s.empty()) return false;
    char c = s.back();
    return c == ':' || c == '/' || c == '?' || c == '#' || c == '[' || c == ']' || c == '@';
}

}  // namespace

// The first-character test rejects most strings before the list is scanned.
bool IsKeyword(std::string_view s) {
    if (s.empty() || s[0] != '@') return false;
    for (const char* k : kKeywords)
        if (s == k) return true;
    return false;
}

// Requires "@" followed by one or more letters: "@foo" passes, while "@" and "@foo1" do not. The
// cast keeps std::isalpha defined for bytes above 127.
bool HasKeywordForm(std::string_view s) {
    if (s.size() < 2 || s[0] != '@') return false;
    for (size_t i = 1; i < s.size(); ++i)
        if (!std::isalpha(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// Scoped contexts are compared by their JSON content, not by pointer, and two absent contexts
// count as equal. isProtected and contextBase are not compared.
bool TTermDefinition::SameAs(const TTermDefinition& o) const {
    bool sameContext = (!context && !o.context) || (context && o.context && *context == *o.context);
    return iri == o.iri && prefix == o.prefix && reverse == o.reverse && typeMapping == o.typeMapping &&
           hasLanguage == o.hasLanguage && language == o.language && hasDirection == o.hasDirection &&
           direction == o.direction && sameContext && container == o.container && index == o.index &&
           nest == o.nest;
}

void TProcessor::Fail(const std::string& code, const std::string& detail) const {
    int64_t line = where_ ? where_->line : 0;
    int64_t column = where_ ? where_->column : 0;
    const std::string& file = whereFile_.empty() ? file_ : whereFile_;
    std::string message = code;
    if (!detail.empty()) message += " (" + detail + ")";
    message += " in \"" + file + "\"";
    if (line > 0) message += " at line " + std::to_string(line) + ", column " + std::to_string(column);
    throw TJsonLdError(code, message, file, line, column);
}

// `remote` lists the addresses loaded along this chain. An address already in it is skipped,
// returning `result` unchanged, unless validateScoped is set.
TContextPtr TProcessor::RemoteContext(const TContextPtr& result, const std::string& url, const std::string& baseUrl,
                                      std::vector<std::string>& remote, bool validateScoped) {
    std::string address = ResolveIri(baseUrl, url);
    if (!validateScoped && std::find(remote.begin(), remote.end(), address) != remote.end()) return result;
    // The length check stops a chain of remote contexts that keep naming new addresses.
    if (remote.size() > kMaxRemoteContexts) Fail("context overflow", address);
    remote.push_back(address);
    TRemoteDocument doc;
    // Loader errors that are already TJsonLdError pass through with their own code. Any other
    // exception becomes "loading remote context failed", a code that CreateTerm lets escape from
    // scoped contexts.
    try {
        doc = loader_.Load(address, baseUrl);
    } catch (const TJsonLdError&) {
        throw;
    } catch (const std::exception& e) {
        Fail("loading remote context failed", e.what());
    }
    // The loaded document must be an object with an @context entry.
    const Json* context = doc.Document->IsObject() ? doc.Document->Find("@context") : nullptr;
    if (!context) Fail("invalid remote context", address + " has no @context");
    // While the remote context is processed, error positions refer to the remote document, and its
    // URL is the base for relative references.
    TWhere where(*this, context, &doc.DocumentUrl);
    return ProcessContext(result, *context, doc.DocumentUrl, remote, false, true, validateScoped);
}

// `remote` is taken by value, so addresses added while processing this value do not reach sibling
// calls.
TContextPtr TProcessor::ProcessContext(const TContextPtr& activePtr, const Json& localInput,
                                       const std::string& baseUrl, std::vector<std::string> remote,
                                       bool overrideProtected, bool propagate, bool validateScoped) {
    // Counts nested ProcessContext calls, whether they come through remote contexts or through
    // scoped contexts inside term definitions.
    if (++contextDepth_ > kMaxContextDepth) {
        contextDepth_ = 0;
        Fail("context overflow", "contexts nested deeper than " + std::to_string(kMaxContextDepth) + " levels");
    }
    // Decrements the counter on every exit from this call, including a throw.
    struct DepthGuard {
        int& d;
        ~DepthGuard() { --d; }
    } guard{contextDepth_};
    TWhere where(*this, &localInput);

    // The result is always a fresh copy; activePtr itself is never changed, so callers keep the
    // old context intact.
    auto result = std::make_shared<TContext>(*activePtr);
    if (localInput.IsObject()) {
        // @propagate is read before the items are processed because it decides whether `previous`
        // is set.
        if (const Json* p = localInput.Find("@propagate")) {
            if (!p->IsBool()) Fail("invalid @propagate value");
            propagate = p->Bool();
        }
    }
    // Only the first fallback is kept, so reverting always returns to the context that was active
    // before the non-propagated ones.
    if (!propagate && !result->previous) result->previous = activePtr;
    // A null input becomes a one-item array holding null, so it goes through the reset branch
    // below.
    Json locals = AsArray(localInput.IsNull() ? Json::MakeArray({Json()}) : localInput);
    if (localInput.IsNull()) locals = Json::MakeArray({Json()});
    for (const Json& context : locals.Items()) {
        TWhere whereItem(*this, &context);
        // A null item replaces everything with an empty context that keeps only the original base.
        // This is refused while any term is protected, unless overrideProtected is set.
        if (context.IsNull()) {
            if (!overrideProtected && result->HasProtected()) Fail("invalid context nullification");
            auto fresh = std::make_shared<TContext>();
            fresh->base = activePtr->originalBase;
            fresh->originalBase = activePtr->originalBase;
            if (!propagate) fresh->previous = result;
            result = fresh;
            continue;
        }
        if (context.IsString()) {
            // r is const, so a mutable copy is made for the following items.
            TContextPtr r = RemoteContext(result, context.Text(), baseUrl, remote, validateScoped);
            result = std::make_shared<TContext>(*r);
            continue;
        }
        if (!context.IsObject()) Fail("invalid local context");
        const Json* ctx = &context;
        Json merged;
        // @version must be the number 1.1 exactly; a string "1.1" fails.
        if (const Json* version = ctx->Find("@version")) {
            if (!version->IsNumber() || NumberValue(*version) != 1.1) Fail("invalid @version value");
            if (IsProcessing10()) Fail("processing mode conflict");
        }
        // The imported object's entries are overwritten by this context's own entries. For
        // example, importing {"a": "x:1", "b": "x:2"} into {"@import": ..., "a": "y:1"} gives a =
        // y:1 and b = x:2.
        if (const Json* import = ctx->Find("@import")) {
            if (IsProcessing10()) Fail("invalid context entry", "@import");
            if (!import->IsString()) Fail("invalid @import value");
            std::string address = ResolveIri(baseUrl, import->Text());
            TRemoteDocument doc;
            try {
                doc = loader_.Load(address, baseUrl);
            } catch (const std::exception& e) {
                Fail("loading remote context failed", e.what());
            }
            const Json* imported = doc.Document->IsObject() ? doc.Document->Find("@context") : nullptr;
            if (!imported || !imported->IsObject()) Fail("invalid remote context", address);
            if (imported->Has("@import")) Fail("invalid context entry", "@import inside an imported context");
            merged = *imported;
            for (const auto& [k, v] : ctx->Members()) merged[k] = v;
            ctx = &merged;
        }
        // @base is applied only when this call did not come from a remote context. A relative
        // @base resolves against the current base and fails if there is none.
        if (const Json* base = ctx->Find("@base"); base && remote.empty()) {
            if (base->IsNull()) {
                result->base.reset();
            } else if (!base->IsString()) {
                Fail("invalid base IRI");
            } else if (IsAbsoluteIri(base->Text())) {
                result->base = base->Text();
            } else if (result->base) {
                result->base = ResolveIri(*result->base, base->Text());
            } else {
                Fail("invalid base IRI", base->Text());
            }
        }
        if (const Json* vocab = ctx->Find("@vocab")) {
            if (vocab->IsNull()) {
                result->vocab.reset();
            } else if (!vocab->IsString()) {
                Fail("invalid vocab mapping");
            } else {
                // The vocab is expanded as both vocab- and document-relative, so a relative value
                // resolves against the current vocab or base. Version 1.1 also accepts an empty
                // string and blank node ids.
                auto iri = ExpandIri(*result, vocab->Text(), true, true);
                if (!iri || (!IsAbsoluteIri(*iri) && !IsBlankNodeId(*iri) && !iri->empty() && !IsProcessing10()))
                    Fail("invalid vocab mapping", vocab->Text());
                // Version 1.0 requires the literal text itself to be absolute or a blank node id.
                if (IsProcessing10() && !IsAbsoluteIri(vocab->Text()) && !IsBlankNodeId(vocab->Text()))
                    Fail("invalid vocab mapping", vocab->Text());
                result->vocab = *iri;
            }
        }
        if (const Json* language = ctx->Find("@language")) {
            if (language->IsNull()) result->language.reset();
            else if (!language->IsString()) Fail("invalid default language");
            else result->language = LowerCase(language->Text());
        }
        if (const Json* direction = ctx->Find("@direction")) {
            if (IsProcessing10()) Fail("invalid context entry", "@direction");
            if (direction->IsNull()) result->direction.reset();
            else if (direction->IsString() && (direction->Text() == "ltr" || direction->Text() == "rtl"))
                result->direction = direction->Text();
            else Fail("invalid base direction");
        }
        // The value was applied above only when the whole input is an object. Items of an array
        // input are checked here but do not change propagation.
        if (const Json* p = ctx->Find("@propagate")) {
            if (IsProcessing10()) Fail("invalid context entry", "@propagate");
            if (!p->IsBool()) Fail("invalid @propagate value");
        }
        // This is the default protection of every term in this object; a term's own @protected
        // entry can override it.
        bool isProtected = false;
        if (const Json* p = ctx->Find("@protected")) {
            if (!p->IsBool()) Fail("invalid @protected value");
            isProtected = p->Bool();
        }
        // The map is fresh for each context object, so cycle detection covers only the terms of
        // one object.
        Defined defined;
        // ExpandIri has no parameters for protection, override, remote list or validation. It
        // reads them from these processor fields when it defines terms on demand, and the guard
        // restores the outer values on exit.
        struct TermState {
            TProcessor& p;
            bool prot, over, valid;
            std::vector<std::string> remote;
            ~TermState() {
                p.termProtected_ = prot;
                p.termOverride_ = over;
                p.termValidate_ = valid;
                p.termRemote_ = std::move(remote);
            }
        } saved{*this, termProtected_, termOverride_, termValidate_, termRemote_};
        termProtected_ = isProtected;
        termOverride_ = overrideProtected;
        termValidate_ = validateScoped;
        termRemote_ = remote;
        // A limit of 0 or less turns the term count check off.
        const int64_t maxTerms = loader_.Settings().MaxContextTerms;
        auto tooManyTerms = [&](size_t terms) {
            if (maxTerms > 0 && static_cast<int64_t>(terms) > maxTerms)
                Fail("context overflow", "more than " + std::to_string(maxTerms) + " terms (setting MaxContextTerms)");
        };
        // The count is checked before defining, on the raw entries. It is checked again after the
        // loop, on the terms gathered from every item so far.
        tooManyTerms(ctx->Size());
        for (const auto& [key, value] : ctx->Members()) {
            // These entries are context settings, not terms. @type is deliberately missing here
            // because version 1.1 allows it as a term.
            if (key == "@base" || key == "@direction" || key == "@import" || key == "@language" ||
                key == "@propagate" || key == "@protected" || key == "@version" || key == "@vocab")
                continue;
            // Terms already defined through recursion from an earlier entry return at once.
            CreateTerm(*result, *ctx, key, defined, baseUrl, isProtected, overrideProtected, remote, validateScoped);
        }
        // Many contexts of allowed size add up as well.
        tooManyTerms(result->terms.size());
    }
    return result;
}

void TProcessor::CreateTerm(TContext& active, const Json& local, const std::string& term, Defined& defined,
                            const std::string& baseUrl, bool isProtected, bool overrideProtected,
                            const std::vector<std::string>& remote, bool validateScoped) {
    // A term found as still in progress is a cycle. For example, with "a": "b:x" and "b": "a:y",
    // defining a expands b:x, which defines b, which expands a:y and reaches a while it is still
    // marked false.
    if (auto it = defined.find(term); it != defined.end()) {
        if (it->second) return;
        Fail("cyclic IRI mapping", term);
    }
    if (term.empty()) Fail("invalid term definition", "an empty term");
    // Caps the recursion of terms defined through each other, since each level costs stack frames
    // here and in ExpandIri.
    if (termDepth_ >= kMaxTermDepth)
        Fail("context overflow", "terms defined through each other deeper than " + std::to_string(kMaxTermDepth) +
                                     " levels");
    ++termDepth_;
    struct TermDepthGuard {
        int& d;
        ~TermDepthGuard() { --d; }
    } termDepthGuard{termDepth_};
    defined[term] = false;
    // Every caller passes a term present in `local`: the entry loop, ExpandIri's define, which
    // checks Has, and the prefix branch below, which also checks Has.
    Json value = *local.Find(term);
    TWhere where(*this, local.Find(term));
    // In version 1.1, @type may be redefined only as a non-empty object holding just @container
    // "@set" and/or @protected.
    if (term == "@type") {
        if (IsProcessing10()) Fail("keyword redefinition", term);
        bool ok = value.IsObject() && value.Size() > 0;
        if (ok) {
            for (const auto& [k, v] : value.Members()) {
                if (k == "@container") ok = ok && v.IsString() && v.Text() == "@set";
                else if (k != "@protected") ok = false;
            }
        }
        if (!ok) Fail("keyword redefinition", term);
    } else if (IsKeyword(term)) {
        Fail("keyword redefinition", term);
    } else if (HasKeywordForm(term)) {
        defined[term] = true;
        return;
    }
    // The old definition is removed so the term's own expansion cannot use it. It is kept for the
    // protected check at the end.
    std::shared_ptr<const TTermDefinition> previous;
    if (auto it = active.terms.find(term); it != active.terms.end()) {
        previous = it->second;
        active.terms.erase(it);
    }
    bool simpleTerm = false;
    // Null becomes {"@id": null} and a string s becomes {"@id": s}. simpleTerm records the string
    // form, which the prefix rule needs.
    if (value.IsNull()) {
        Json o = Json::MakeObject();
        o["@id"] = Json();
        value = std::move(o);
    } else if (value.IsString()) {
        simpleTerm = true;
        Json o = Json::MakeObject();
        o["@id"] = value;
        value = std::move(o);
    } else if (!value.IsObject()) {
        Fail("invalid term definition", term);
    }
    auto def = std::make_shared<TTermDefinition>();
    def->isProtected = isProtected;
    if (const Json* p = value.Find("@protected")) {
        if (IsProcessing10()) Fail("invalid term definition", term);
        if (!p->IsBool()) Fail("invalid @protected value");
        def->isProtected = p->Bool();
    }
    // The type is expanded with this context's pending terms, so a compact IRI using a term
    // defined later in the same object still works.
    if (const Json* type = value.Find("@type")) {
        if (!type->IsString()) Fail("invalid type mapping", term);
        auto t = ExpandIri(active, type->Text(), false, true, &local, &defined, &baseUrl);
        if (!t) Fail("invalid type mapping", term);
        if ((*t == "@json" || *t == "@none") && IsProcessing10()) Fail("invalid type mapping", *t);
        if (*t != "@id" && *t != "@json" && *t != "@none" && *t != "@vocab" && !IsAbsoluteIri(*t))
            Fail("invalid type mapping", *t);
        def->typeMapping = *t;
    }
    // A reverse term takes no @id or @nest, and its container may only be null, @set or @index. It
    // returns before the later entry checks, so its definition holds just the IRI, the container
    // and the reverse flag.
    if (const Json* reverse = value.Find("@reverse")) {
        if (value.Has("@id") || value.Has("@nest")) Fail("invalid reverse property", term);
        if (!reverse->IsString()) Fail("invalid IRI mapping", term);
        if (HasKeywordForm(reverse->Text())) {
            defined[term] = true;
            return;
        }
        auto iri = ExpandIri(active, reverse->Text(), false, true, &local, &defined, &baseUrl);
        if (!iri || (!IsAbsoluteIri(*iri) && !IsBlankNodeId(*iri))) Fail("invalid IRI mapping", term);
        def->iri = *iri;
        if (const Json* c = value.Find("@container")) {
            if (c->IsNull()) {
            } else if (c->IsString() && (c->Text() == "@set" || c->Text() == "@index")) {
                def->container.push_back(c->Text());
            } else {
                Fail("invalid reverse property", term);
            }
        }
        def->reverse = true;
        active.terms[term] = def;
        defined[term] = true;
        return;
    }
    // An @id equal to the term itself is handled like a missing @id by the branches below.
    const Json* id = value.Find("@id");
    if (id && !(id->IsString() && id->Text() == term)) {
        if (id->IsNull()) {
            def->iri.reset();
        } else {
            if (!id->IsString()) Fail("invalid IRI mapping", term);
            // An @id of keyword form that is not a keyword leaves the term ignored.
            if (!IsKeyword(id->Text()) && HasKeywordForm(id->Text())) {
                defined[term] = true;
                return;
            }
            auto iri = ExpandIri(active, id->Text(), false, true, &local, &defined, &baseUrl);
            if (!iri || (!IsKeyword(*iri) && !IsAbsoluteIri(*iri) && !IsBlankNodeId(*iri)))
                Fail("invalid IRI mapping", term);
            if (*iri == "@context") Fail("invalid keyword alias", term);
            def->iri = *iri;
            size_t colon = term.find(':', 1);
            bool innerColon = colon != std::string::npos && colon + 1 < term.size();
            if (innerColon || term.find('/') != std::string::npos) {
                defined[term] = true;
                auto expanded = ExpandIri(active, term, false, true, &local, &defined, &baseUrl);
                if (expanded != iri) Fail("invalid IRI mapping", term);
            }
            // Only simple string definitions of plain terms can become prefixes, when the IRI ends
            // with a gen-delim character or is a blank node id.
            if (term.find(':') == std::string::npos && term.find('/') == std::string::npos && simpleTerm &&
                (EndsWithGenDelim(*iri) || IsBlankNodeId(*iri)))
                def->prefix = true;
        }
    } else if (term.find(':', 1) != std::string::npos) {
        size_t colon = term.find(':', 1);
        std::string prefix = term.substr(0, colon), suffix = term.substr(colon + 1);
        if (local.Has(prefix)) CreateTerm(active, local, prefix, defined, baseUrl, termProtected_, overrideProtected, remote, validateScoped);
        if (const TTermDefinition* p = active.Term(prefix); p && p->iri) def->iri = *p->iri + suffix;
        else def->iri = term;
    } else if (term.find('/') != std::string::npos) {
        // This expansion passes no local context, so it uses only terms that are already defined.
        auto iri = ExpandIri(active, term, false, true);
        if (!iri || !IsAbsoluteIri(*iri)) Fail("invalid IRI mapping", term);
        def->iri = *iri;
    } else if (term == "@type") {
        def->iri = "@type";
    } else if (active.vocab) {
        def->iri = *active.vocab + term;
    } else {
        Fail("invalid IRI mapping", term + " has no IRI and no @vocab applies");
    }
    // The container is a string, or in version 1.1 an array of strings, each taken from kAllowed.
    if (const Json* c = value.Find("@container")) {
        std::vector<std::string> items;
        bool ok = true;
        if (c->IsString()) {
            items.push_back(c->Text());
        } else if (c->IsArray() && !IsProcessing10()) {
            for (const Json& x : c->Items()) {
                if (!x.IsString()) ok = false;
                else items.push_back(x.Text());
            }
        } else {
            ok = false;
        }
        auto has = [&](const char* k) { return std::find(items.begin(), items.end(), k) != items.end(); };
        static const char* const kAllowed[] = {"@graph", "@id", "@index", "@language", "@list", "@set", "@type"};
        for (const auto& x : items)
            if (std::find_if(std::begin(kAllowed), std::end(kAllowed), [&](const char* k) { return x == k; }) ==
                std::end(kAllowed))
                ok = false;
        // Combinations allowed: @list stays alone; @graph may go with @id or @index (not both) and
        // @set; otherwise it must be @set plus at most one other. For example, ["@index", "@set"]
        // passes and ["@id", "@index"] fails. Duplicates always fail.
        if (ok && items.size() > 1) {
            if (has("@list")) ok = false;
            else if (has("@graph")) {
                for (const auto& x : items)
                    if (x != "@graph" && x != "@id" && x != "@index" && x != "@set") ok = false;
                if (has("@id") && has("@index")) ok = false;
            } else {
                int others = 0;
                for (const auto& x : items)
                    if (x != "@set") ++others;
                if (!has("@set") || others > 1) ok = false;
            }
            std::vector<std::string> sorted = items;
            std::sort(sorted.begin(), sorted.end());
            if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) ok = false;
        }
        if (ok && IsProcessing10() && (has("@graph") || has("@id") || has("@type"))) ok = false;
        if (!ok) Fail("invalid container mapping", term);
        def->container = items;
        // A @type container defaults the type mapping to @id and allows only @id or @vocab.
        if (has("@type")) {
            if (def->typeMapping.empty()) def->typeMapping = "@id";
            if (def->typeMapping != "@id" && def->typeMapping != "@vocab") Fail("invalid type mapping", term);
        }
    }
    // @index requires an @index container and must expand to an absolute IRI, but its unexpanded
    // text is what gets stored.
    if (const Json* index = value.Find("@index")) {
        if (IsProcessing10() || !def->HasContainer("@index")) Fail("invalid term definition", term);
        if (!index->IsString()) Fail("invalid term definition", term);
        auto iri = ExpandIri(active, index->Text(), false, true, &local, &defined, &baseUrl);
        if (!iri || !IsAbsoluteIri(*iri)) Fail("invalid term definition", term);
        def->index = index->Text();
    }
    // The scoped context is checked now by processing it against a copy of the context, and the
    // result is discarded. Only the JSON and its base are kept for later use. Overflow and loading
    // errors keep their codes; any other error becomes "invalid scoped context".
    if (const Json* context = value.Find("@context")) {
        if (IsProcessing10()) Fail("invalid term definition", term);
        try {
            ProcessContext(std::make_shared<TContext>(active), *context, baseUrl, remote, true, true, false);
        } catch (const TJsonLdError& e) {
            if (e.Code == "context overflow" || e.Code == "loading remote context failed") throw;
            Fail("invalid scoped context", e.Code);
        }
        def->context = std::make_shared<const Json>(*context);
        def->contextBase = baseUrl;
    }
    // Language and direction are ignored when @type is present. hasLanguage set with no language
    // value stands for an explicit null.
    if (const Json* language = value.Find("@language"); language && !value.Has("@type")) {
        if (!language->IsNull() && !language->IsString()) Fail("invalid language mapping", term);
        def->hasLanguage = true;
        if (language->IsString()) def->language = LowerCase(language->Text());
    }
    if (const Json* direction = value.Find("@direction"); direction && !value.Has("@type")) {
        if (!direction->IsNull() && !(direction->IsString() && (direction->Text() == "ltr" || direction->Text() == "rtl")))
            Fail("invalid base direction", term);
        def->hasDirection = true;
        if (direction->IsString()) def->direction = direction->Text();
    }
    if (const Json* nest = value.Find("@nest")) {
        if (IsProcessing10()) Fail("invalid term definition", term);
        if (!nest->IsString() || (IsKeyword(nest->Text()) && nest->Text() != "@nest")) Fail("invalid @nest value", term);
        def->nest = nest->Text();
    }
    // @prefix is allowed only in version 1.1, on terms without ':' or '/', and can never be true
    // for a keyword alias.
    if (const Json* prefix = value.Find("@prefix")) {
        if (IsProcessing10() || term.find(':') != std::string::npos || term.find('/') != std::string::npos)
            Fail("invalid term definition", term);
        if (!prefix->IsBool()) Fail("invalid @prefix value", term);
        def->prefix = prefix->Bool();
        if (def->prefix && def->iri && IsKeyword(*def->iri)) Fail("invalid term definition", term);
    }
    // Any entry outside kEntries fails, naming the entry.
    for (const auto& member : value.Members()) {
        const std::string& k = member.first;
        static const char* const kEntries[] = {"@id",       "@reverse", "@container", "@context", "@direction", "@index",
                                               "@language", "@nest",    "@prefix",    "@protected", "@type"};
        if (std::find_if(std::begin(kEntries), std::end(kEntries), [&](const char* e) { return k == e; }) ==
            std::end(kEntries))
            Fail("invalid term definition", term + " has the entry " + k);
    }
    // A protected term may only be redefined identically, and then the old definition is kept
    // unchanged, including its protected flag.
    if (!overrideProtected && previous && previous->isProtected) {
        if (!def->SameAs(*previous)) Fail("protected term redefinition", term);
        def = std::make_shared<TTermDefinition>(*previous);
    }
    active.terms[term] = def;
    defined[term] = true;
}

// Order of lookups: keywords, term definitions, compact IRIs, the vocab, then the base. `local`
// and `defined` are given only while a context is processed, so terms can be defined on demand.
// Keyword-form words yield nullopt.
std::optional<std::string> TProcessor::ExpandIri(const TContext& active, const std::string& value,
                                                 bool documentRelative, bool vocab, const Json* local,
                                                 Defined* defined, const std::string* baseUrl) {
    if (IsKeyword(value)) return value;
    if (HasKeywordForm(value)) return std::nullopt;
    // Terms of the context being processed are defined as they are met.
    auto define = [&](const std::string& term) {
        if (!local || !defined || !local->Has(term)) return;
        auto it = defined->find(term);
        if (it != defined->end() && it->second) return;
        CreateTerm(const_cast<TContext&>(active), *local, term, *defined, baseUrl ? *baseUrl : std::string(),
                   termProtected_, termOverride_, termRemote_, termValidate_);
    };
    define(value);
    // A keyword alias is always returned. Other terms resolve only in vocab mode, and a null
    // mapping returns nullopt.
    if (const TTermDefinition* d = active.Term(value)) {
        if (d->iri && IsKeyword(*d->iri)) return d->iri;
        if (vocab) return d->iri;
    }
    size_t colon = value.find(':', 1);
    if (colon != std::string::npos) {
        std::string prefix = value.substr(0, colon), suffix = value.substr(colon + 1);
        if (prefix == "_" || suffix.rfind("//", 0) == 0) return value;
        define(prefix);
        if (const TTermDefinition* d = active.Term(prefix); d && d->iri && d->prefix) return *d->iri + suffix;
        if (IsAbsoluteIri(value)) return value;
    }
    if (vocab && active.vocab) return *active.vocab + value;
    if (documentRelative) {
        if (active.base) return ResolveIri(*active.base, value);
        return value;
    }
    return value;
}

}  // namespace lw::jsonld
