/*
 * Fills the triple table from one RDF file through the row conventions, choosing one of three
 * paths in Open: a registered external parser, the RDF/XML reader feeding a queue, or the N3
 * reader for the text syntaxes. Step, HasMore and Restart branch on which of external_, xml_ or
 * text_ Open set, so Open must run first. Load reads the first chunk (or the whole file) and sets
 * TripleCount, exactly or by estimate. CountRows and ScanClassTypes make their own passes with
 * fresh readers, leaving the streaming position alone, and each full text pass clears Skipped
 * first.
 */
#include "rdf/StatementLoader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/Error.h"
#include "rdf/ParallelLineCount.h"
#include "rdf/RdfText.h"
#include "text/InputStream.h"
#include "text/LineCounter.h"

namespace lw {

namespace {
// Collects the class types only (the full pass over a streamed file).
class TClassScan : public TRdfSink {
public:
    // The conventions get no table and no prefix list, only the class list, and Statement only
    // calls NoteClass on them.
    TClassScan(TRowStyle style, TClassTypeList* classes, const std::function<void(int64_t)>& progress)
        : rows_(style, nullptr, classes, nullptr), progress_(progress) {}
    void Statement(const TRdfQuad& quad) override {
        rows_.NoteClass(quad);
        // Progress is reported every 16384 statements (16384, 32768, ...); a tail short of the
        // next multiple is not reported.
        if (progress_ && ++count_ % 16384 == 0) progress_(count_);
    }

private:
    TRowConventions rows_;
    // A reference to the caller's function: the scan must not outlive the call that made it, as in
    // ScanClassTypes.
    const std::function<void(int64_t)>& progress_;
    int64_t count_ = 0;
};
// Every name other than the four listed, "turtle" included, maps to Turtle.
TRdfSyntax SyntaxOf(const std::string& format) {
    return format == "ntriples" ? TRdfSyntax::NTriples
           : format == "nquads" ? TRdfSyntax::NQuads
           : format == "n3"     ? TRdfSyntax::N3
           : format == "trig"   ? TRdfSyntax::TriG
                                : TRdfSyntax::Turtle;
}
}  // namespace

TStatementLoader::~TStatementLoader() = default;

void TStatementLoader::Open() {
    // The switch to N3 comes before the row style is chosen, so the conventions and the reader
    // both use it.
    if (format_ == "turtle" && GetRdfFormat(FileName) == "n3") format_ = "n3";
    rows_ = std::make_unique<TRowConventions>(RowStyleFor(format_), Table, ClassTypes, Prefixes);
    // A name outside the six built-in formats must have a registered parser, or Open throws.
    if (format_ != "xml" && format_ != "ntriples" && format_ != "nquads" && format_ != "turtle" && format_ != "n3" &&
        format_ != "trig") {
        external_ = FindRdfFileParser(format_);
        if (!external_) throw Error("Not supported RDF format");
        return;
    }
    if (format_ == "xml") {
        // The XML reader writes into queue_, and Step hands the quads to rows_ one at a time, so a
        // chunk can stop in the middle of a parsed block; prefixes go straight on through next.
        queue_.next = rows_.get();
        xml_ = std::make_unique<TRdfXmlReader>(queue_);
        if (!BaseIri.empty()) xml_->SetBase(BaseIri);
        xml_->OpenFile(FileName);
        return;
    }
    text_ = std::make_unique<TN3Reader>(SyntaxOf(format_), *rows_);
    if (!BaseIri.empty()) text_->SetBase(BaseIri);
    text_->SetSkipHandler([this](const TRdfSkippedStatement& skipped) { Skipped.Add(skipped); });
    text_->OpenFile(FileName);
}

bool TStatementLoader::Step(int64_t* statements) {
    // The external parser reads the whole file in one call; the statements it gave are the
    // difference in the conventions' statement count.
    if (external_) {
        if (externalDone_) return false;
        int64_t before = rows_->Statements();
        external_(FileName, BaseIri, *rows_);
        externalDone_ = true;
        *statements += rows_->Statements() - before;
        return false;
    }
    if (xml_) {
        // Blocks are read until a quad is queued or the reader reports the end; blocks_ counts the
        // reads for the size estimate in Load.
        while (queue_.quads.empty()) {
            if (xmlDone_) return false;
            xmlDone_ = !xml_->ReadBlock();
            ++blocks_;
        }
        rows_->Statement(queue_.quads.front());
        queue_.quads.pop_front();
        ++*statements;
        return true;
    }
    bool isTriples = false;
    if (!text_->ReadStatement(&isTriples)) return false;
    // Only triples statements count toward the chunk limit, so directives never end a chunk.
    if (isTriples) ++*statements;
    return true;
}

void TStatementLoader::ReadChunk(bool all) {
    TLoadScope scope(*Table);
    int64_t limit = format_ == "ntriples" || format_ == "nquads" ? kChunkLines : kChunkStatements;
    int64_t statements = 0;
    try {
        while ((all || statements < limit) && Step(&statements)) {
        }
        rows_->Flush();
    } catch (...) {
        rows_->Discard();
        throw;
    }
    scope.Done();
}

void TStatementLoader::Load() {
    // Cleared before reading, so Skipped lists only what this pass met.
    Skipped.Clear();
    rows_->ResetCounts();
    blocks_ = 0;
    ReadChunk(WholeFile);
    int64_t rows = rows_->RowsWritten();
    if (WholeFile || external_) {
        TripleCount = rows;
    } else if (text_ && text_->Compressed()) {
        // Counting a compressed file's lines would decode it all once more:
        // rows per byte of text read so far, over the text's estimated size.
        int64_t at = text_->TextPosition();
        // Example: 2,000,000 bytes of an estimated 10,000,000 gave 1000 rows, so TripleCount is
        // 5000.
        TripleCount = at > 0 ? int64_t(std::llround(double(text_->EstimatedTextSize()) / double(at) * double(rows))) : rows;
    } else if (format_ == "ntriples" || format_ == "nquads") {
        TripleCount = TFileLineCountCache::GetLineCount(FileName);
    } else if (xml_) {
        double size = double(std::max<int64_t>(0, EstimateTextSize(FileName)));
        // Text read is taken as blocks times 65536, scaled by the share of parsed quads already
        // turned into rows. Example: 2 blocks, 200 rows, 56 queued gives 131072 * 200 / 257, about
        // 102,000 bytes; a 1,020,000-byte file then gives about 2000.
        double read = double(blocks_) * 65536.0 * double(rows) / double(rows + int64_t(queue_.quads.size()) + 1);
        TripleCount = read > 0 ? int64_t(std::llround(size / read * double(rows))) : rows;
    } else {
        int64_t lines = text_->Line();
        double total = double(TFileLineCountCache::GetLineCount(FileName));
        // Example: the first 100 of 5000 lines gave 200 rows, so TripleCount is 10000; with no
        // line read it is 0.
        TripleCount = lines > 0 ? int64_t(std::llround(total / double(lines) * double(rows))) : 0;
    }
}

bool TStatementLoader::HasMore() {
    if (external_) return !externalDone_;
    if (xml_) {
        // Blocks are read until a quad is queued, so the answer is exact for RDF/XML too.
        while (queue_.quads.empty() && !xmlDone_) {
            xmlDone_ = !xml_->ReadBlock();
            ++blocks_;
        }
        return !queue_.quads.empty();
    }
    return text_->HasMore();
}

void TStatementLoader::LoadNext() {
    // Emptying the table first makes each chunk replace the one before.
    Table->Clear();
    ReadChunk(WholeFile);
}

void TStatementLoader::Restart() {
    Skipped.Clear();
    // Pending rows of the old position are dropped before rewinding, so they cannot reach the
    // first chunk.
    rows_->Discard();
    if (external_) {
        externalDone_ = false;
    } else if (xml_) {
        queue_.quads.clear();
        xml_->Restart();
        xmlDone_ = false;
    } else {
        text_->Restart();
    }
    LoadNext();
}

int64_t TStatementLoader::CountRows() {
    // Conventions with no table: rows are counted, not stored.
    TRowConventions rows(RowStyleFor(format_), nullptr, nullptr, nullptr);
    if (external_) {
        external_(FileName, BaseIri, rows);
        rows.Flush();
        return rows.RowsWritten();
    }
    int64_t limit = format_ == "ntriples" || format_ == "nquads" ? kChunkLines : kChunkStatements;
    if (xml_) {
        TRdfXmlReader reader(rows);
        if (!BaseIri.empty()) reader.SetBase(BaseIri);
        reader.OpenFile(FileName);
        reader.ReadAll();
        return rows.RowsWritten();
    }
    // This pass reads the whole file: its skipped statements are the file's.
    Skipped.Clear();
    if (format_ == "ntriples" || format_ == "nquads") {
        // One statement a line: the file's blocks are counted on every core.
        if (auto count = TParallelLineCount::Count(FileName, SyntaxOf(format_), BaseIri, Skipped,
                                                   TParallelLineCount::DefaultWorkers()))
            return *count;
    }
    TN3Reader reader(SyntaxOf(format_), rows);
    if (!BaseIri.empty()) reader.SetBase(BaseIri);
    reader.SetSkipHandler([this](const TRdfSkippedStatement& skipped) { Skipped.Add(skipped); });
    reader.OpenFile(FileName);
    bool more = true;
    // Flushing every limit triples statements matches the chunk boundaries of ReadChunk; the outer
    // loop ends once ReadStatement reports the end.
    while (more) {
        int64_t statements = 0;
        bool isTriples = false;
        while (statements < limit && (more = reader.ReadStatement(&isTriples))) {
            if (isTriples) ++statements;
        }
        rows.Flush();
    }
    return rows.RowsWritten();
}

void TStatementLoader::ScanClassTypes(const std::function<void(int64_t)>& progress) {
    TClassScan scan(RowStyleFor(format_), ClassTypes, progress);
    if (external_) {
        external_(FileName, BaseIri, scan);
        return;
    }
    if (xml_) {
        TRdfXmlReader reader(scan);
        if (!BaseIri.empty()) reader.SetBase(BaseIri);
        reader.OpenFile(FileName);
        reader.ReadAll();
        return;
    }
    TN3Reader reader(SyntaxOf(format_), scan);
    if (!BaseIri.empty()) reader.SetBase(BaseIri);
    // A pass over the whole file: its skipped statements are the file's.
    Skipped.Clear();
    reader.SetSkipHandler([this](const TRdfSkippedStatement& skipped) { Skipped.Add(skipped); });
    reader.OpenFile(FileName);
    reader.ReadAll();
}

}  // namespace lw
