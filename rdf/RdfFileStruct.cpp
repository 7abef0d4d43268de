/*
 * Parses an RDF file once into a read-only parsed form, gives each reader its own view with a row
 * cursor over it, and caches parsed files by name. Load decides from the file's text size whether
 * to parse it whole or only its first chunk, and whether a triple table lives in memory or in a
 * database file; WholeTable and AllClassTypes later fill in the whole-file table and class list on
 * demand under lateLock_. A TRdfFileStruct wires both strategies to its own class, column and
 * preview lists, points them at one table through UseTable, and routes every open, step and read
 * through Strategy. Guard takes the parsed file's SQL lock only when that table is shared and read
 * through SQL. In streaming mode the view owns a chunk table and a loader, and Open and Next pull
 * further chunks whenever the current one runs out of rows.
 */
#include "rdf/RdfFileStruct.h"

#include <algorithm>

#include "base/Error.h"
#include "base/StrUtil.h"
#include "rdf/ColumnNames.h"
#include "rdf/RdfText.h"
#include "rdf/StatementLoader.h"
#include "text/FileFacts.h"
#include "text/InputStream.h"

namespace lw {

// ---------------------------------------------------------------- the parsed file

std::shared_ptr<const TRdfParsedFile> TRdfParsedFile::Load(const std::string& fileName, const std::string& baseIri,
                                                           TLimits limits) {
    RequireRegularFile(fileName);
    LogFileInfo(fileName);
    std::shared_ptr<TRdfParsedFile> file(new TRdfParsedFile());
    file->fileName_ = fileName;
    file->baseIri_ = baseIri;
    file->limits_ = limits;
    // The size is compared in full: a file over 4 GiB never passes for a small
    // one; a compressed file is as big as its text.
    file->size_ = EstimateTextSize(fileName);
    // Equal to the limit still counts as whole: with the default limits a file of exactly 20971520
    // bytes is parsed whole, and one byte more parses only its first chunk.
    file->wholeFile_ = file->size_ <= limits.WholeFile;
    const std::string format = DetectRdfFormat(fileName);
    const TRdfFormatInfo* info = FindRdfFormat(format);
    // The format is checked before any table or loader is built, so an unsupported file throws
    // with nothing made.
    if (!info) throw Error("Not supported RDF format");
    file->format_ = info->Format;
    file->table_ = file->NewTable(file->wholeFile_);
    // The loader writes straight into table_, prefixes_ and classTypes_, so these hold only the
    // first chunk's content when wholeFile_ is false.
    auto loader = file->OpenLoader(*file->table_, file->prefixes_, file->classTypes_, file->wholeFile_);
    file->tripleCount_ = loader->TripleCount;
    file->KeepSkipped(*loader);
    // A table whose rows went into SQL is read through SQL only; nothing is
    // left pending for a reader to write.
    if (!file->table_->OnlyHeldRows()) file->table_->Flush();
    return file;
}

TRdfParsedFile::~TRdfParsedFile() = default;

std::unique_ptr<TTripleTable> TRdfParsedFile::NewTable(bool wholeFile) const {
    auto table = std::make_unique<TTripleTable>();
    // A chunk is small: it stays in memory whatever the size of the file.
    table->SetOnFile(wholeFile && size_ > limits_.MemoryTable);
    // A table in memory keeps its rows out of SQL until a query needs
    // them: the strategies read them in file order as they are.
    table->HoldRows(!table->OnFile());
    return table;
}

// Wires the loader to caller-owned table and lists, which must outlive the loader.
std::unique_ptr<TRdfLoader> TRdfParsedFile::NewLoader(TTripleTable& table, TPrefixList& prefixes,
                                                      TClassTypeList& classTypes, bool wholeFile) const {
    auto loader = CreateRdfLoader(format_);
    loader->FileName = fileName_;
    loader->BaseIri = baseIri_;
    loader->Prefixes = &prefixes;
    loader->ClassTypes = &classTypes;
    loader->Table = &table;
    loader->WholeFile = wholeFile;
    return loader;
}

std::unique_ptr<TRdfLoader> TRdfParsedFile::OpenLoader(TTripleTable& table, TPrefixList& prefixes,
                                                       TClassTypeList& classTypes, bool wholeFile) const {
    auto loader = NewLoader(table, prefixes, classTypes, wholeFile);
    // Open must precede Load; Load reads the first chunk, or everything when WholeFile is set.
    loader->Open();
    loader->Load();
    return loader;
}

// Appends only; a caller that wants to replace the list clears skipped_ first, which is mutable so
// const methods can refill it.
void TRdfParsedFile::KeepSkipped(TRdfLoader& loader) const {
    TSkippedStatements::Cursor cursor;
    for (const TRdfSkippedStatement& statement : loader.Skipped.Take(cursor)) skipped_.Add(statement);
}

// Counts with throwaway table and lists, so the parsed file's own state is untouched.
int64_t TRdfParsedFile::CountRows() const {
    TTripleTable table;
    TPrefixList prefixes;
    TClassTypeList classTypes;
    auto loader = NewLoader(table, prefixes, classTypes, false);
    auto* statements = dynamic_cast<TStatementLoader*>(loader.get());
    if (!statements) return -1;
    statements->Open();
    return statements->CountRows();
}

TTripleTable& TRdfParsedFile::WholeTable() const {
    // A file loaded whole already holds every triple: no lock and no second parse.
    if (wholeFile_) return *table_;
    std::lock_guard lock(lateLock_);
    // Built once under lateLock_; every later call, from any view, gets the same table.
    if (!wholeTable_) {
        auto table = NewTable(true);
        TPrefixList prefixes;
        auto classTypes = std::make_unique<TClassTypeList>();
        auto loader = OpenLoader(*table, prefixes, *classTypes, true);
        // Every bad statement of the file, not only the first chunk's.
        skipped_.Clear();
        KeepSkipped(*loader);
        if (!table->OnlyHeldRows()) table->Flush();
        wholeTable_ = std::move(table);
        // The load met every class of the file.
        if (!allClassTypes_) allClassTypes_ = std::move(classTypes);
    }
    return *wholeTable_;
}

const TClassTypeList& TRdfParsedFile::AllClassTypes(const std::function<void(int64_t)>& progress) const {
    // For a file loaded whole, classTypes_ already covers every class.
    if (wholeFile_) return classTypes_;
    std::lock_guard lock(lateLock_);
    if (!allClassTypes_) {
        auto classes = std::make_unique<TClassTypeList>();
        TTripleTable table;
        TPrefixList prefixes;
        auto loader = CreateRdfLoader(format_);
        loader->FileName = fileName_;
        loader->BaseIri = baseIri_;
        loader->Prefixes = &prefixes;
        loader->ClassTypes = classes.get();
        loader->Table = &table;
        loader->WholeFile = false;
        // Only a TStatementLoader can scan classes without filling a table; any other loader
        // leaves the list as the first chunk's classes.
        if (auto* statements = dynamic_cast<TStatementLoader*>(loader.get())) {
            statements->Open();
            statements->ScanClassTypes(progress);
        } else {
            *classes = classTypes_;
        }
        allClassTypes_ = std::move(classes);
    }
    return *allClassTypes_;
}

// ---------------------------------------------------------------- the view

TRdfFileStruct::TRdfFileStruct() {
    // Both strategies share the view's ClassTypes, Columns and PreviewRows, so switching Strategy
    // keeps the lists; the view starts in S-P-O mode with no table until Attach.
    SPOStrategy = std::make_unique<TSPOStrategy>();
    RelationalStrategy = std::make_unique<TRelationalStrategy>();
    for (TRdfDataModeStrategy* s : {static_cast<TRdfDataModeStrategy*>(SPOStrategy.get()),
                                    static_cast<TRdfDataModeStrategy*>(RelationalStrategy.get())}) {
        s->ClassTypes = &ClassTypes;
        s->Columns = &Columns;
        s->PreviewRows = &PreviewRows;
    }
    Strategy = SPOStrategy.get();
}

TRdfFileStruct::TRdfFileStruct(std::shared_ptr<const TRdfParsedFile> file) : TRdfFileStruct() { Attach(std::move(file)); }

TRdfFileStruct::~TRdfFileStruct() {
    // Statements and helper tables go before the database they belong to.
    try {
        // Any exception from closing is swallowed, since a destructor must not throw.
        auto lock = Guard();
        CloseStrategies();
    } catch (...) {
    }
    streamLoader_.reset();
}

std::unique_lock<std::mutex> TRdfFileStruct::Guard() const {
    // An empty lock that owns no mutex is returned for no file, no table, the view's own stream
    // chunk, or a table holding its rows in memory; only a shared table read through SQL
    // serializes on SqlLock.
    if (File && Table && Table != streamTable_.get() && TRdfParsedFile::NeedsLock(*Table))
        return std::unique_lock<std::mutex>(File->SqlLock());
    return {};
}

void TRdfFileStruct::CloseStrategies() {
    SPOStrategy->Close();
    RelationalStrategy->Close();
}

void TRdfFileStruct::Attach(std::shared_ptr<const TRdfParsedFile> file) {
    {
        auto lock = Guard();
        // Strategies close under the old file's lock before File is replaced.
        CloseStrategies();
    }
    streamLoader_.reset();
    streamTable_.reset();
    Table = nullptr;
    File = std::move(file);
    FileName = File->FileName();
    Format = File->Format();
    WholeFile = File->WholeFile();
    Prefixes = File->Prefixes();
    ClassTypes = File->ClassTypes();
    RdfDataMode = TRdfDataMode::SPO;
    RdfClassType.clear();
    Columns.clear();
    ColumnCaptions.clear();
    PreviewRows.clear();
    Strategy = SPOStrategy.get();
    // Table was set to null above, so UseTable always rebinds here.
    UseTable(&File->FirstTable());
}

void TRdfFileStruct::UseTable(TTripleTable* table) {
    // The same table keeps the strategies' open state and what they kept.
    if (table == Table) return;
    {
        auto lock = Guard();
        CloseStrategies();
    }
    // What the Relational strategy kept belongs to the table it read.
    auto relational = std::make_unique<TRelationalStrategy>();
    relational->RdfClassType = RdfClassType;
    relational->ClassTypes = &ClassTypes;
    relational->Columns = &Columns;
    relational->PreviewRows = &PreviewRows;
    // Strategy must not keep pointing at the strategy being replaced, which the move on the next
    // line destroys.
    if (Strategy == RelationalStrategy.get()) Strategy = relational.get();
    RelationalStrategy = std::move(relational);
    Table = table;
    SPOStrategy->Table = table;
    RelationalStrategy->Table = table;
}

void TRdfFileStruct::LoadFromFile(const std::string& fileName) {
    // Goes to Load directly, not through the cache, so this view's limits and BaseIri apply.
    Attach(TRdfParsedFile::Load(fileName, BaseIri, {WholeFileLimit, MemoryTableLimit}));
}

void TRdfFileStruct::SetDataMode(TRdfDataMode mode) {
    if (!File) throw Error("No RDF file is loaded");
    {
        auto lock = Guard();
        // Only the current strategy is closed here; UseTable closes both again if the table
        // changes.
        Strategy->Close();
    }
    RdfDataMode = mode;
    if (mode == TRdfDataMode::SPO) {
        Strategy = SPOStrategy.get();
        UseTable(&File->FirstTable());
        SPOStrategy->Format = Format;
        // Prepare fills Columns; in S-P-O mode the captions are the plain column names, without
        // prefixing.
        auto lock = Guard();
        SPOStrategy->Prepare();
        ColumnCaptions = Columns;
    } else {
        Strategy = RelationalStrategy.get();
        // For a streamed file, WholeTable parses the whole file on its first call; nothing is
        // prepared until SetRdfClassType.
        UseTable(&File->WholeTable());
        // The whole file was read: its classes are all known.
        if (!WholeFile) ClassTypes = File->AllClassTypes();
    }
}

void TRdfFileStruct::CompleteClassTypes(const std::function<void(int64_t)>& progress) {
    if (!File || File->WholeFile()) return;
    ClassTypes = File->AllClassTypes(progress);
}

void TRdfFileStruct::SetRdfClassType(const std::string& classType) {
    if (!File) throw Error("No RDF file is loaded");
    RdfClassType = classType;
    // UseTable may replace RelationalStrategy, so the class and format are set afterwards, on the
    // strategy it leaves in place.
    UseTable(&File->WholeTable());
    RelationalStrategy->RdfClassType = classType;
    RelationalStrategy->Format = Format;
    auto lock = Guard();
    RelationalStrategy->Prepare();
    BuildCaptions();
}

void TRdfFileStruct::BuildCaptions() {
    // Prefixes shorten captions only when the format's info asks for prefixed captions.
    ColumnCaptions = ColumnCaptionsOf(Columns, RdfFormatInfo(Format).PrefixedCaptions ? &Prefixes : nullptr);
}

// Relational mode is never streamed.
bool TRdfFileStruct::IsStreaming() const { return RdfDataMode == TRdfDataMode::SPO && !WholeFile; }

int64_t TRdfFileStruct::GetRowCount() {
    // No lock and no query: the figure is the parsed file's own.
    if (IsStreaming()) return File->TripleCount();
    auto lock = Guard();
    return Strategy->GetCount();
}

void TRdfFileStruct::Preview(int64_t rowLimit) {
    // A streamed file previews its first chunk, as the parsed file holds it.
    if (IsStreaming()) UseTable(&File->FirstTable());
    auto lock = Guard();
    Strategy->Preview(rowLimit);
}

// Each call starts a new pass from the file's start: a new table that holds its rows in memory,
// cleared stream lists, and a loader that has read the first chunk.
void TRdfFileStruct::StartStream() {
    {
        auto lock = Guard();
        CloseStrategies();
    }
    streamLoader_.reset();
    auto table = std::make_unique<TTripleTable>();
    // The rows of an "S-P-O" chunk stay in memory for the strategy to read in order.
    table->HoldRows(true);
    streamPrefixes_.Clear();
    streamClassTypes_.Clear();
    if (Table == streamTable_.get()) Table = nullptr;  // the old chunk goes below
    UseTable(table.get());
    streamTable_ = std::move(table);
    streamLoader_ = File->OpenLoader(*streamTable_, streamPrefixes_, streamClassTypes_, false);
}

void TRdfFileStruct::Open() {
    if (!File) throw Error("No RDF file is loaded");
    // No Guard on this path: the rows come from the view's own table.
    if (IsStreaming()) {
        StartStream();
        // Empty chunks are skipped by loading more until a row shows or the loader runs out, so
        // HasNext false means the end of the file.
        Strategy->Open();
        while (!Strategy->HasRow() && streamLoader_->HasMore()) LoadNextChunk();
        return;
    }
    auto lock = Guard();
    // Closed first so Open always restarts from the first row.
    Strategy->Close();
    Strategy->Open();
}

void TRdfFileStruct::Close() {
    auto lock = Guard();
    Strategy->Close();
}

// Close, load, reopen: the strategy reads again from what LoadNext put in the chunk table.
void TRdfFileStruct::LoadNextChunk() {
    Strategy->Close();
    streamLoader_->LoadNext();
    Strategy->Open();
}

void TRdfFileStruct::Rewind(int64_t skipCount) {
    Open();
    // Stops early when the rows run out, so a skipCount past the end leaves HasNext false.
    for (int64_t i = 0; i < skipCount && HasNext(); ++i) Next();
}

bool TRdfFileStruct::HasNext() const { return Strategy->HasRow(); }

void TRdfFileStruct::Next() {
    // Chunks are pulled only while the view reads its own stream table; after Preview switched to
    // the first table, a plain Next runs instead.
    if (IsStreaming() && streamLoader_ && Table == streamTable_.get()) {
        Strategy->Next();
        while (!Strategy->HasRow() && streamLoader_->HasMore()) LoadNextChunk();
        return;
    }
    auto lock = Guard();
    Strategy->Next();
}

void TRdfFileStruct::GetRowValues(std::vector<std::string>& values) const {
    auto lock = Guard();
    Strategy->GetRowValues(values);
}

void TRdfFileStruct::GetRowNulls(std::vector<char>& nulls) const {
    auto lock = Guard();
    Strategy->GetRowNulls(nulls);
}

// ---------------------------------------------------------------- the cache

namespace {
// One cached parse per exact file name, with the stamp taken before it was parsed.
struct CacheEntry {
    std::string fileName;
    FileStamp stamp;
    std::shared_ptr<const TRdfParsedFile> file;
};
struct Cache {
    std::mutex lock;
    std::vector<CacheEntry> entries;
};
// A function-local static: built on first use and shared by every thread.
Cache& TheCache() {
    static Cache cache;
    return cache;
}
}  // namespace

std::shared_ptr<const TRdfParsedFile> TRdfFileStructCache::GetParsedFile(const std::string& fileName) {
    // The stamp is taken before parsing, so a file changed during the parse is parsed again on the
    // next call.
    FileStamp stamp = GetFileStamp(fileName);
    Cache& cache = TheCache();
    // File names are compared exactly: on this file system data.ttl and
    // Data.ttl are two files.
    auto find = [&] {
        return std::find_if(cache.entries.begin(), cache.entries.end(),
                            [&](const CacheEntry& e) { return e.fileName == fileName; });
    };
    {
        std::lock_guard lock(cache.lock);
        auto it = find();
        if (it != cache.entries.end() && it->stamp == stamp) return it->file;
    }
    // Parsed outside the lock: other files are looked up meanwhile.
    std::shared_ptr<const TRdfParsedFile> file;
    try {
        // Default limits and base IRI, so every cache user sees the same parse.
        file = TRdfParsedFile::Load(fileName);
    } catch (...) {
        // A file that no longer parses leaves nothing stale behind.
        std::lock_guard lock(cache.lock);
        auto it = find();
        if (it != cache.entries.end()) cache.entries.erase(it);
        throw;
    }
    std::lock_guard lock(cache.lock);
    auto it = find();
    if (it == cache.entries.end()) {
        // Eviction drops the entry inserted earliest; a reparse updates its entry in place without
        // moving it.
        if (cache.entries.size() >= kMaxEntries) cache.entries.erase(cache.entries.begin());
        cache.entries.push_back({fileName, stamp, file});
    } else if (it->stamp == stamp) {
        return it->file;  // parsed by another thread meanwhile
    } else {
        // The stored parse has a different stamp and is replaced; callers still holding the old
        // one keep it alive.
        it->file = file;
        it->stamp = stamp;
    }
    return file;
}

std::shared_ptr<TRdfFileStruct> TRdfFileStructCache::GetFileStruct(const std::string& fileName) {
    // Every call makes a new view; only the parsed file is shared.
    return std::make_shared<TRdfFileStruct>(GetParsedFile(fileName));
}

void TRdfFileStructCache::Clear() {
    // Only the cache's references go; parsed files held elsewhere stay alive.
    std::lock_guard lock(TheCache().lock);
    TheCache().entries.clear();
}

size_t TRdfFileStructCache::Count() {
    std::lock_guard lock(TheCache().lock);
    return TheCache().entries.size();
}

bool TRdfFileStructCache::Contains(const std::string& fileName) {
    std::lock_guard lock(TheCache().lock);
    auto& entries = TheCache().entries;
    return std::any_of(entries.begin(), entries.end(), [&](const CacheEntry& e) { return e.fileName == fileName; });
}

}  // namespace lw
