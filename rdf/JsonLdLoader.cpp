/*
 * Loads JSON-LD files into the statement table, either whole or streamed in chunks by a reader
 * thread, and registers a plain JSON-LD file parser. Load picks the mode: whole-file reading when
 * it is asked for or when the file must be decoded first, else a Producer thread that pushes quads
 * into a bounded queue while LoadChunk drains up to kChunkStatements per call. Every quad goes
 * through AddStatement, which drops keyword-like predicates and feeds the row conventions;
 * contexts met while parsing become prefixes. BlankNodeCounter carries blank-node numbering
 * between documents and calls.
 */
#include "rdf/JsonLdLoader.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "base/Error.h"
#include "base/Paths.h"
#include "base/StrUtil.h"
#include "rdf/RdfParse.h"
#include "rdf/RdfText.h"
#include "rdf/jsonld/JsonLdProcessor.h"
#include "text/Encoding.h"

namespace lw {

// Only the first matching case applies. A leading "{" whose next non-space character is "[" loses
// the brace and one trailing "}", so "{ [1] }" gives "[1]". Any other object comes back unchanged.
std::string RepairJsonText(std::string_view input) {
    std::string text = Trim(input);
    if (text.empty()) return text;
    if (text.front() == '{') {
        std::string inner = Trim(std::string_view(text).substr(1));
        if (!inner.empty() && inner.front() == '[') {
            if (!inner.empty() && inner.back() == '}') inner.pop_back();
            return Trim(inner);
        }
        return text;
    }
    // "data({...})" gives "{...}"; the trailing ")" is removed only when it is the last character.
    if (text.rfind("data(", 0) == 0) {
        std::string inner = text.substr(5);
        if (!inner.empty() && inner.back() == ')') inner.pop_back();
        return inner;
    }
    if (text.front() == '#') {
        // Each pass drops one comment line and the spaces after it, until the text starts with
        // something else or runs out.
        while (!text.empty() && text.front() == '#') {
            size_t lf = text.find('\n');
            text = lf == std::string::npos ? std::string() : Trim(std::string_view(text).substr(lf + 1));
        }
        return text;
    }
    // Text that does not start with "[" is cut to its first "{", so "x = {..}" gives "{..}".
    // Without a brace the text stays as it is, and the caller then sees no change.
    if (text.front() != '[') {
        size_t brace = text.find('{');
        return brace == std::string::npos ? text : text.substr(brace);
    }
    return text;
}

namespace {
const std::string kXsdString = "http://www.w3.org/2001/XMLSchema#string";
const std::string kRdfLangString = std::string(kRdfNamespace) + "langString";

// The string definitions of a document's own context, as prefixes.
void RecordPrefixes(const jsonld::Json& context, TRdfSink& sink) {
    for (const jsonld::Json& c : jsonld::ItemsOf(context)) {
        if (!c.IsObject()) continue;
        for (const auto& [key, value] : c.Members())
            if (value.IsString()) sink.Prefix(key, value.Text());
    }
}

void CopyTerm(const jsonld::TTerm& from, TRdfTerm& to) {
    switch (from.kind) {
        case jsonld::TTerm::Kind::None: to.kind = TRdfTermKind::None; break;
        case jsonld::TTerm::Kind::Iri: to.kind = TRdfTermKind::Iri; break;
        case jsonld::TTerm::Kind::Blank: to.kind = TRdfTermKind::Blank; break;
        case jsonld::TTerm::Kind::Literal: to.kind = TRdfTermKind::Literal; break;
    }
    // Blank nodes arrive as "_:name", and the first two characters are dropped so the term holds
    // only the name.
    if (from.kind == jsonld::TTerm::Kind::Blank) to.value.assign(from.value, 2, std::string::npos);
    else to.value = from.value;
    // Plain and language-tagged strings carry no datatype in the term model.
    if (from.kind == jsonld::TTerm::Kind::Literal && from.datatype != kXsdString && from.datatype != kRdfLangString)
        to.datatype = from.datatype;
    else
        to.datatype.clear();
    to.language = from.language;
    // The target term is reused from quad to quad, so fields this format never sets are cleared
    // each time.
    to.direction = {};
    to.triple.reset();
}

void CopyQuad(const jsonld::TQuad& from, TRdfQuad& to) {
    CopyTerm(from.subject, to.subject);
    CopyTerm(from.predicate, to.predicate);
    CopyTerm(from.object, to.object);
    CopyTerm(from.graph, to.graph);
}

// The statements of a JSON-LD file as the standard gives them, for
// ParseRdfFile (and so --nquads).
void ParseJsonLdFile(const std::string& fileName, const std::string& base, TRdfSink& sink) {
    jsonld::TJsonLdOptions options;
    options.Base = base;
    options.RdfDirection = jsonld::LoaderSettings().RdfDirection;
    options.GeneralizedRdf = jsonld::LoaderSettings().GeneralizedRdf;
    options.OnDocumentContext = [&](const jsonld::Json& context) { RecordPrefixes(context, sink); };
    jsonld::TDocumentLoader loader;
    TRdfQuad quad;
    auto handler = [&](const jsonld::TQuad& q) {
        CopyQuad(q, quad);
        sink.Statement(quad);
    };
    std::string address = jsonld::FileIri(fileName);
    // Read whole: statements already written cannot be taken back if a
    // layout turns out not to allow reading node by node.
    jsonld::ParseJsonValues(jsonld::ReadFileText(fileName), fileName, [&](jsonld::Json&& document) {
        // The counter ToRdf returns goes into the options of the next JSON value, carrying
        // blank-node numbering from one value of the file to the next.
        options.FirstBlankNode = jsonld::ToRdf(document, address, fileName, options, loader, handler);
    });
}
}  // namespace

void RegisterJsonLdParser() { RegisterRdfFileParser("jsonld", ParseJsonLdFile); }

// The reader thread of streaming mode and the statements it has read but
// not yet handed over (at most kQueued).
struct TJsonLdLoader::Producer {
    // Each side wakes the other seldom: a wake-up can wait long for a
    // processor on a busy machine.
    static constexpr size_t kQueued = 32768;
    // Statements handed over per wake-up of the loader.
    static constexpr size_t kBatch = 4096;
    // Thrown from the push callback to unwind out of the parser when the loader shuts the thread
    // down; it is caught silently.
    struct Stopped {};

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<jsonld::TQuad> queue;
    // Contexts seen by the thread; LoadChunk takes them under the mutex and turns them into
    // prefixes on its own thread.
    std::vector<jsonld::Json> contexts;
    bool done = false;
    bool stop = false;
    // A failure caught in the thread; LoadChunk rethrows it once the queue is empty.
    std::exception_ptr error;
    std::thread thread;

    // The thread keeps its own copy of options. The context callback is replaced so contexts pass
    // through the shared list instead of reaching the rows from this thread.
    void Start(const std::string& fileName, jsonld::TJsonLdOptions options) {
        options.OnDocumentContext = [this](const jsonld::Json& context) {
            std::lock_guard<std::mutex> lock(mutex);
            contexts.push_back(context);
        };
        thread = std::thread([this, fileName, options] {
            try {
                jsonld::TDocumentLoader loader;
                auto push = [this](const jsonld::TQuad& q) {
                    std::unique_lock<std::mutex> lock(mutex);
                    // Blocks while the queue holds kQueued quads, which bounds memory; stop also
                    // wakes it so the destructor can end the thread.
                    changed.wait(lock, [this] { return queue.size() < kQueued || stop; });
                    if (stop) throw Stopped();
                    queue.push_back(q);
                    // The loader is woken at every kBatch-th quad, e.g. at 4096 and at 8192, and
                    // once more when done is set.
                    if (queue.size() % kBatch == 0) changed.notify_all();
                };
                // Statements already handed over cannot be taken back.
                auto restart = [&] {
                    // Quads already queued cannot be withdrawn, so a layout that would need a
                    // restart becomes an error that points to whole-file reading.
                    throw ParseError("Cannot read \"" + fileName +
                                     "\" in chunks: a top-level member follows \"@graph\"; read it as a whole file");
                };
                jsonld::StreamFileToRdf(fileName, jsonld::FileIri(fileName), fileName, options, loader, push, restart);
            } catch (const Stopped&) {
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                error = std::current_exception();
            }
            // done is set on every path out of the try block, including Stopped and errors, so a
            // waiting LoadChunk wakes.
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            changed.notify_all();
        });
    }
    // Setting stop under the lock and then notifying lets a push that waits on a full queue throw
    // Stopped; join then waits for the thread to finish.
    ~Producer() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        changed.notify_all();
        if (thread.joinable()) thread.join();
    }
};

TJsonLdLoader::TJsonLdLoader() = default;
TJsonLdLoader::~TJsonLdLoader() = default;

void TJsonLdLoader::Open() {
    if (!FileExists(FileName)) throw IoError("Cannot open file \"" + FileName + "\"");
    // UTF-8 (with or without its mark) is streamed as it is and checked by
    // the parser; other marks name the encoding to decode from first.
    std::string bom = ReadBom(FileName);
    // Only a byte-order mark that names an encoding other than UTF-8 sets decoded_, and that
    // forces whole-file reading in Load.
    decoded_ = !bom.empty() && BomEncodingName(bom) != "UTF-8";
}

jsonld::TJsonLdOptions TJsonLdLoader::Options() {
    jsonld::TJsonLdOptions options;
    const jsonld::TLoaderSettings& settings = jsonld::LoaderSettings();
    options.Base = BaseIri.empty() ? settings.Base : BaseIri;
    options.RdfDirection = settings.RdfDirection;
    options.GeneralizedRdf = settings.GeneralizedRdf;
    // Keys the context does not define fall under this vocabulary, which is the base, or else the
    // file's IRI, followed by "#".
    options.FallbackVocab = (options.Base.empty() ? jsonld::FileIri(FileName) : options.Base) + "#";
    options.KeepNumberText = true;
    options.ListsAsValues = true;
    // Numbering continues from the last load; Load and Restart set the counter back to 0.
    options.FirstBlankNode = BlankNodeCounter;
    return options;
}

void TJsonLdLoader::AddStatement(const jsonld::TQuad& q) {
    // Keys that look like keywords are never stored.
    const std::string& p = q.predicate.value;
    size_t cut = p.find_last_of("#/");
    if (cut != std::string::npos && cut + 1 < p.size() && p[cut + 1] == '@') return;
    CopyQuad(q, quad_);
    rows_->Statement(quad_);
    ++TripleCount;
}

void TJsonLdLoader::LoadWhole() {
    TLoadScope scope(*Table);
    jsonld::TJsonLdOptions options = Options();
    std::string address = jsonld::FileIri(FileName);
    jsonld::TDocumentLoader loader;
    auto handler = [this](const jsonld::TQuad& q) { AddStatement(q); };
    options.OnDocumentContext = [&](const jsonld::Json& context) { RecordPrefixes(context, *rows_); };
    auto process = [&](jsonld::Json&& document) {
        options.FirstBlankNode = jsonld::ToRdf(document, address, FileName, options, loader, handler);
    };
    // Called when the streaming parser must start over: the rows and the count taken so far are
    // discarded.
    auto restart = [&] {
        Table->Clear();
        TripleCount = 0;
    };
    std::string text;
    // Reads the file once, on first use, and decodes it when decoded_ is set after stripping the
    // mark bytes. Only the decoded path and the repair below need it.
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
        // JSON-LD processing errors are rethrown as they are; only JSON syntax errors reach the
        // repair below.
        throw;
    } catch (const ParseError& first) {
        // Wrapped texts ("data(...)", an object around an array) get one
        // repair; the first error stands when that does not parse either.
        if (TripleCount > 0) throw;
        std::string repaired = RepairJsonText(wholeText());
        // An unchanged text would fail in the same way.
        if (repaired == wholeText()) throw;
        try {
            jsonld::Json document = jsonld::ParseJson(repaired, FileName);
            process(std::move(document));
        } catch (const jsonld::TJsonLdError&) {
            throw;
        } catch (const ParseError&) {
            // The original error is reported, not the one raised by the repaired text.
            throw first;
        }
    }
    // Saved so that the next load continues the numbering.
    BlankNodeCounter = options.FirstBlankNode;
    scope.Done();
}

void TJsonLdLoader::LoadChunk() {
    TLoadScope scope(*Table);
    std::vector<jsonld::TQuad> batch;
    size_t handed = 0;
    // Each round waits for up to kBatch quads, fewer when the chunk is nearly full, or for
    // whatever remains once the reader is done. With 9,000 handed, want is min(4096, 1000) = 1000.
    while (handed < kChunkStatements) {
        std::vector<jsonld::Json> contexts;
        {
            std::unique_lock<std::mutex> lock(producer_->mutex);
            size_t want = std::min(Producer::kBatch, kChunkStatements - handed);
            producer_->changed.wait(lock, [&] { return producer_->queue.size() >= want || producer_->done; });
            // Contexts gathered so far are recorded before the statements of this round.
            contexts.swap(producer_->contexts);
            size_t n = std::min(producer_->queue.size(), kChunkStatements - handed);
            batch.assign(std::make_move_iterator(producer_->queue.begin()),
                         std::make_move_iterator(producer_->queue.begin() + ptrdiff_t(n)));
            producer_->queue.erase(producer_->queue.begin(), producer_->queue.begin() + ptrdiff_t(n));
            // The reader is woken only once the queue has fallen to half of kQueued (16384), which
            // keeps wake-ups rare.
            if (producer_->queue.size() <= Producer::kQueued / 2) producer_->changed.notify_all();
            // The queue is empty and the reader has finished, so a stored error surfaces here,
            // after every queued quad was handed over.
            if (n == 0 && producer_->done) {
                if (producer_->error) std::rethrow_exception(producer_->error);
                break;
            }
        }
        // Rows are written outside the lock, so the reader keeps filling the queue meanwhile.
        for (const jsonld::Json& c : contexts) RecordPrefixes(c, *rows_);
        for (const jsonld::TQuad& q : batch) AddStatement(q);
        handed += batch.size();
    }
    scope.Done();
}

void TJsonLdLoader::Load() {
    TripleCount = 0;
    BlankNodeCounter = 0;
    // Resetting producer_ first ends any earlier reader thread through the Producer destructor.
    producer_.reset();
    rows_ = std::make_unique<TRowConventions>(RowStyleFor("jsonld"), Table, ClassTypes, Prefixes);
    if (WholeFile || decoded_) {
        LoadWhole();
        return;
    }
    producer_ = std::make_unique<Producer>();
    producer_->Start(FileName, Options());
    LoadChunk();
    // An estimate until the whole file has been read.
    if (HasMore()) TripleCount = std::max<int64_t>(TripleCount, GetFileStamp(FileName).size / 40);
}

bool TJsonLdLoader::HasMore() {
    if (!producer_) return false;
    std::lock_guard<std::mutex> lock(producer_->mutex);
    // A pending error counts as more, so the next LoadNext reaches LoadChunk and rethrows it
    // there.
    return !producer_->queue.empty() || !producer_->done || producer_->error;
}

void TJsonLdLoader::LoadNext() {
    // Each call replaces the contents of the table; in whole mode the file is read again from the
    // start.
    Table->Clear();
    if (producer_) {
        LoadChunk();
        return;
    }
    LoadWhole();
}

void TJsonLdLoader::Restart() {
    TripleCount = 0;
    // Generated names start again, so a second pass names subjects alike.
    BlankNodeCounter = 0;
    // The reader thread cannot rewind, so Load starts a new one from the beginning of the file.
    if (producer_) {
        Table->Clear();
        Load();
        return;
    }
    LoadNext();
}

}  // namespace lw
