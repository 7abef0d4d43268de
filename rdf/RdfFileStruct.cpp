#include "rdf/RdfFileStruct.h"

#include <algorithm>

#include "base/Error.h"
#include "base/StrUtil.h"
#include "rdf/RdfText.h"
#include "rdf/StatementLoader.h"
#include "text/FileFacts.h"
#include "text/InputStream.h"

namespace lw {

TRdfFileStruct::TRdfFileStruct() : Table(std::make_unique<TTripleTable>()) {
    SPOStrategy = std::make_unique<TSPOStrategy>();
    RelationalStrategy = std::make_unique<TRelationalStrategy>();
    for (TRdfDataModeStrategy* s : {static_cast<TRdfDataModeStrategy*>(SPOStrategy.get()),
                                    static_cast<TRdfDataModeStrategy*>(RelationalStrategy.get())}) {
        s->ClassTypes = &ClassTypes;
        s->Columns = &Columns;
        s->PreviewRows = &PreviewRows;
        s->Table = Table.get();
    }
    Strategy = SPOStrategy.get();
}

TRdfFileStruct::~TRdfFileStruct() {
    // Statements go before the database they belong to.
    SPOStrategy->Close();
    RelationalStrategy->Close();
    Loader.reset();
}

void TRdfFileStruct::LoadFromFile(const std::string& fileName) {
    RequireRegularFile(fileName);
    FileName = fileName;
    LogFileInfo(fileName);
    // The size is compared in full: a file over 4 GiB never passes for a small
    // one; a compressed file is as big as its text.
    int64_t size = EstimateTextSize(fileName);
    WholeFile = size <= WholeFileLimit;
    tableWhole_ = WholeFile;
    chunk_ = 0;
    classesComplete_ = false;
    Prefixes.Clear();
    ClassTypes.Clear();
    // Statements on the table's database go before the database can move.
    SPOStrategy->Close();
    RelationalStrategy->Close();
    Loader.reset();
    Table->SetOnFile(size > MemoryTableLimit);
    Table->Clear();
    // A table in memory keeps its rows out of SQL until a query needs
    // them: the strategies read them in file order as they are.
    Table->HoldRows(!Table->OnFile());
    Format = DetectRdfFormat(fileName);
    Loader = CreateRdfLoader(Format);
    Loader->FileName = fileName;
    Loader->BaseIri = BaseIri;
    Loader->Prefixes = &Prefixes;
    Loader->ClassTypes = &ClassTypes;
    Loader->Table = Table.get();
    Loader->WholeFile = WholeFile;
    Loader->Open();
    Loader->Load();
    SPOStrategy->Format = Format;
    RelationalStrategy->Format = Format;
}

void TRdfFileStruct::SetDataMode(const std::string& mode) {
    Strategy->Close();
    // Any mode but "S-P-O" is "Relational" (a session without the key, too),
    // so callers that test the mode and the strategy in use always agree.
    RdfDataMode = mode == kModeSPO ? kModeSPO : kModeRelational;
    if (mode == kModeSPO) {
        Strategy = SPOStrategy.get();
        SPOStrategy->Format = Format;
        SPOStrategy->Prepare();
        ColumnCaptions = Columns;
        if (!WholeFile) Loader->WholeFile = false;
    } else {
        Strategy = RelationalStrategy.get();
        LoadWholeTable();
    }
}

void TRdfFileStruct::CompleteClassTypes(const std::function<void(int64_t)>& progress) {
    if (tableWhole_ || classesComplete_ || !Loader) return;
    if (auto* loader = dynamic_cast<TStatementLoader*>(Loader.get())) loader->ScanClassTypes(progress);
    classesComplete_ = true;
}

void TRdfFileStruct::LoadWholeTable() {
    if (tableWhole_ || !Loader) return;
    Loader->WholeFile = true;
    Loader->Restart();
    tableWhole_ = true;
    chunk_ = 0;
}

void TRdfFileStruct::SetRdfClassType(const std::string& classType) {
    RdfClassType = classType;
    RelationalStrategy->RdfClassType = classType;
    LoadWholeTable();
    RelationalStrategy->Prepare();
    BuildCaptions();
}

void TRdfFileStruct::BuildCaptions() {
    ColumnCaptions.clear();
    if (Format == "turtle" || Format == "n3") {
        for (const std::string& column : Columns) {
            std::string caption = column;
            for (const auto& [name, iri] : Prefixes.Items()) {
                size_t p = iri.empty() ? std::string::npos : column.find(iri);
                if (p != std::string::npos) {
                    caption = name + ":" + column.substr(p + iri.size());
                    break;
                }
            }
            ColumnCaptions.push_back(caption);
        }
        return;
    }
    // Captions are unique: the second equal short name gets "_1", the third "_2", ...
    for (const std::string& column : Columns) {
        std::string base = LocalName(column);
        std::string caption = base;
        for (int n = 1; std::any_of(ColumnCaptions.begin(), ColumnCaptions.end(),
                                    [&](const std::string& c) { return SameText(c, caption); });
             ++n) {
            caption = base + "_" + std::to_string(n);
        }
        ColumnCaptions.push_back(caption);
    }
}

bool TRdfFileStruct::IsStreaming() const { return RdfDataMode == kModeSPO && !WholeFile; }

int64_t TRdfFileStruct::GetRowCount() {
    if (IsStreaming() && !tableWhole_) return Loader->TripleCount;
    return Strategy->GetCount();
}

void TRdfFileStruct::Preview(int64_t rowLimit) {
    if (IsStreaming() && chunk_ > 0) {
        Strategy->Close();
        Loader->Restart();
        chunk_ = 0;
    }
    Strategy->Preview(rowLimit);
}

void TRdfFileStruct::Open() {
    Strategy->Close();
    if (IsStreaming() && chunk_ > 0) {
        Loader->Restart();
        chunk_ = 0;
    }
    Strategy->Open();
    if (IsStreaming()) {
        while (!Strategy->HasRow() && Loader->HasMore()) LoadNextChunk();
    }
}

void TRdfFileStruct::Close() { Strategy->Close(); }

void TRdfFileStruct::LoadNextChunk() {
    Strategy->Close();
    // The rows of an "S-P-O" chunk stay in memory for the strategy to read
    // in order (on a table in a file too); whatever queries the table
    // writes them first.
    const bool holding = !Table->OnFile();
    Table->HoldRows(holding || RdfDataMode == kModeSPO);
    try {
        Loader->LoadNext();
    } catch (...) {
        Table->HoldRows(holding);
        throw;
    }
    Table->HoldRows(holding);
    ++chunk_;
    Strategy->Open();
}

void TRdfFileStruct::Rewind(int64_t skipCount) {
    Open();
    for (int64_t i = 0; i < skipCount && HasNext(); ++i) Next();
}

bool TRdfFileStruct::HasNext() const { return Strategy->HasRow(); }

void TRdfFileStruct::Next() {
    Strategy->Next();
    if (IsStreaming()) {
        while (!Strategy->HasRow() && Loader->HasMore()) LoadNextChunk();
    }
}

void TRdfFileStruct::GetRowValues(std::vector<std::string>& values) const { Strategy->GetRowValues(values); }

void TRdfFileStruct::GetRowNulls(std::vector<char>& nulls) const { Strategy->GetRowNulls(nulls); }

namespace {
struct CacheEntry {
    std::string fileName;
    FileStamp stamp;
    std::shared_ptr<TRdfFileStruct> structure;
};
std::vector<CacheEntry>& Entries() {
    static std::vector<CacheEntry> entries;
    return entries;
}
std::shared_ptr<TRdfFileStruct> LoadNew(const std::string& fileName) {
    auto structure = std::make_shared<TRdfFileStruct>();
    structure->LoadFromFile(fileName);
    return structure;
}
}  // namespace

std::shared_ptr<TRdfFileStruct> TRdfFileStructCache::GetFileStruct(const std::string& fileName) {
    FileStamp stamp = GetFileStamp(fileName);
    auto& entries = Entries();
    // File names are compared exactly: on this file system data.ttl and
    // Data.ttl are two files.
    auto it = std::find_if(entries.begin(), entries.end(), [&](const CacheEntry& e) { return e.fileName == fileName; });
    if (it == entries.end()) {
        auto structure = LoadNew(fileName);
        if (entries.size() >= kMaxEntries) entries.erase(entries.begin());
        entries.push_back({fileName, stamp, structure});
        return structure;
    }
    if (!(it->stamp == stamp)) {
        std::shared_ptr<TRdfFileStruct> structure;
        try {
            structure = LoadNew(fileName);
        } catch (...) {
            // A file that no longer parses leaves nothing stale behind.
            entries.erase(it);
            throw;
        }
        it->structure = structure;
        it->stamp = stamp;
        return structure;
    }
    return it->structure;
}

void TRdfFileStructCache::Clear() { Entries().clear(); }

size_t TRdfFileStructCache::Count() { return Entries().size(); }

bool TRdfFileStructCache::Contains(const std::string& fileName) {
    auto& entries = Entries();
    return std::any_of(entries.begin(), entries.end(), [&](const CacheEntry& e) { return e.fileName == fileName; });
}

}  // namespace lw
