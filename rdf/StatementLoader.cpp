#include "rdf/StatementLoader.h"

#include <cmath>
#include <filesystem>

#include "rdf/RdfText.h"
#include "text/LineCounter.h"

namespace lw {

namespace {
// Collects the class types only (the full pass over a streamed file).
class TClassScan : public TRdfSink {
public:
    TClassScan(TRowStyle style, TClassTypeList* classes) : rows_(style, nullptr, classes, nullptr) {}
    void Statement(const TRdfQuad& quad) override { rows_.NoteClass(quad); }

private:
    TRowConventions rows_;
};
}  // namespace

TStatementLoader::~TStatementLoader() = default;

void TStatementLoader::Open() {
    if (format_ == "turtle" && GetRdfFormat(FileName) == "n3") format_ = "n3";
    rows_ = std::make_unique<TRowConventions>(RowStyleFor(format_), Table, ClassTypes, Prefixes);
    if (format_ == "xml") {
        queue_.next = rows_.get();
        xml_ = std::make_unique<TRdfXmlReader>(queue_);
        xml_->OpenFile(FileName);
        return;
    }
    TRdfSyntax syntax = format_ == "ntriples" ? TRdfSyntax::NTriples
                        : format_ == "nquads" ? TRdfSyntax::NQuads
                        : format_ == "n3"     ? TRdfSyntax::N3
                                              : TRdfSyntax::Turtle;
    text_ = std::make_unique<TN3Reader>(syntax, *rows_);
    text_->OpenFile(FileName);
}

bool TStatementLoader::Step(int64_t* statements) {
    if (xml_) {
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
    rows_->ResetCounts();
    blocks_ = 0;
    ReadChunk(WholeFile);
    int64_t rows = rows_->RowsWritten();
    if (WholeFile) {
        TripleCount = rows;
    } else if (format_ == "ntriples" || format_ == "nquads") {
        TripleCount = TFileLineCountCache::GetLineCount(FileName);
    } else if (xml_) {
        std::error_code ec;
        double size = double(std::filesystem::file_size(FileName, ec));
        double read = double(blocks_) * 65536.0 * double(rows) / double(rows + int64_t(queue_.quads.size()) + 1);
        TripleCount = read > 0 ? int64_t(std::llround(size / read * double(rows))) : rows;
    } else {
        int64_t lines = text_->Line();
        double total = double(TFileLineCountCache::GetLineCount(FileName));
        TripleCount = lines > 0 ? int64_t(std::llround(total / double(lines) * double(rows))) : 0;
    }
}

bool TStatementLoader::HasMore() {
    if (xml_) {
        while (queue_.quads.empty() && !xmlDone_) {
            xmlDone_ = !xml_->ReadBlock();
            ++blocks_;
        }
        return !queue_.quads.empty();
    }
    return text_->HasMore();
}

void TStatementLoader::LoadNext() {
    Table->Clear();
    ReadChunk(WholeFile);
}

void TStatementLoader::Restart() {
    rows_->Discard();
    if (xml_) {
        queue_.quads.clear();
        xml_->Restart();
        xmlDone_ = false;
    } else {
        text_->Restart();
    }
    LoadNext();
}

void TStatementLoader::ScanClassTypes() {
    TClassScan scan(RowStyleFor(format_), ClassTypes);
    if (xml_) {
        TRdfXmlReader reader(scan);
        reader.OpenFile(FileName);
        reader.ReadAll();
        return;
    }
    TRdfSyntax syntax = format_ == "ntriples" ? TRdfSyntax::NTriples
                        : format_ == "nquads" ? TRdfSyntax::NQuads
                        : format_ == "n3"     ? TRdfSyntax::N3
                                              : TRdfSyntax::Turtle;
    TN3Reader reader(syntax, scan);
    reader.OpenFile(FileName);
    reader.ReadAll();
}

}  // namespace lw
