// One parsed RDF file and the views its readers take of it.
//
// TRdfParsedFile is what parsing a file gives: its format, prefixes, class
// types and triple table. It does not change once loaded, so the wizard's
// page, the conversion and the row reader ahead of it share it read-only
// through the cache (TRdfFileStructCache). The few things it works out later
// (the whole file's classes, the whole triple table of a streamed file, and
// every query on a table whose rows went into SQL) happen under its lock.
//
// TRdfFileStruct is one party's view of a parsed file: the data mode, the
// class type, the strategy that turns triples into rows, the columns, the
// preview rows and the row cursor. Each party owns its own view; a view is
// used by one thread at a time.
//
// Files up to 20 MiB are loaded whole. A larger file in "S-P-O" mode is
// streamed: the parsed file keeps its first chunk (for the preview), and a
// view that reads the rows parses the file chunk by chunk into a table of
// its own, so every triple comes once and in file order. "Relational" mode
// needs every triple of a subject, so it reads the whole table of a large
// file, loaded once and kept by the parsed file; the triple table of a file
// over 128 MiB lives in a temporary database file instead of memory (the
// row queries are the same).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Paths.h"
#include "rdf/RdfFormat.h"
#include "rdf/RdfLoader.h"
#include "rdf/RdfNameLists.h"
#include "rdf/RelationalStrategy.h"
#include "rdf/SPOStrategy.h"
#include "rdf/TripleTable.h"

namespace lw {

// How a "Relational" import writes a predicate with several values for a
// subject: joined in one cell, or into a child table.
inline const std::string kMultiValuesJoin = "Join";
inline const std::string kMultiValuesTable = "Table";

class TRdfParsedFile {
public:
    static constexpr int64_t kWholeFileLimit = 20971520;
    static constexpr int64_t kMemoryTableLimit = 134217728;

    // The size up to which a file is loaded whole, and up to which its
    // triple table stays in memory.
    struct TLimits {
        int64_t WholeFile;
        int64_t MemoryTable;
    };
    static constexpr TLimits kLimits{kWholeFileLimit, kMemoryTableLimit};

    // Parses the file (whole, or its first chunk when it is larger than the
    // whole-file limit). Raises "Not supported RDF format" for trix, rdfa
    // and trig files, IoError when it cannot be read, ParseError when it
    // does not parse. baseIri "": the file's own file:// IRI.
    static std::shared_ptr<const TRdfParsedFile> Load(const std::string& fileName, const std::string& baseIri = {},
                                                      TLimits limits = kLimits);

    ~TRdfParsedFile();
    TRdfParsedFile(const TRdfParsedFile&) = delete;
    TRdfParsedFile& operator=(const TRdfParsedFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    const std::string& BaseIri() const { return baseIri_; }
    TRdfFormat Format() const { return format_; }
    const TRdfFormatInfo& FormatInfo() const { return RdfFormatInfo(format_); }
    const TLimits& Limits() const { return limits_; }
    // Loaded whole (not larger than the whole-file limit).
    bool WholeFile() const { return wholeFile_; }
    const TPrefixList& Prefixes() const { return prefixes_; }
    // The classes of what was loaded: a streamed file's first chunk only.
    const TClassTypeList& ClassTypes() const { return classTypes_; }
    // The rows of the file: exact for a file loaded whole, an estimate otherwise.
    int64_t TripleCount() const { return tripleCount_; }

    // The classes of the whole file (a pass over a streamed file, made once).
    // progress: as TStatementLoader::ScanClassTypes.
    const TClassTypeList& AllClassTypes(const std::function<void(int64_t)>& progress = {}) const;
    // The table of what was loaded (the first chunk of a streamed file).
    TTripleTable& FirstTable() const { return *table_; }
    // Every triple of the file: the table loaded, or for a streamed file a
    // table loaded whole on the first call and kept.
    TTripleTable& WholeTable() const;
    // The exact number of "S-P-O" rows, from a pass that fills no table;
    // -1 when the format's loader cannot count that way.
    int64_t CountRows() const;
    // A loader of the file's format set up to read it into table, not yet opened.
    std::unique_ptr<TRdfLoader> NewLoader(TTripleTable& table, TPrefixList& prefixes, TClassTypeList& classTypes,
                                          bool wholeFile) const;
    // A loader of this file into a table of the caller's, opened and with
    // its first chunk (everything when wholeFile) loaded.
    std::unique_ptr<TRdfLoader> OpenLoader(TTripleTable& table, TPrefixList& prefixes, TClassTypeList& classTypes,
                                           bool wholeFile) const;

    // The statements passed over for bad syntax when the file (or, once
    // loaded, its whole table) was read.
    const TSkippedStatements& Skipped() const { return skipped_; }

    // Reading a shared table through SQL (its rows went into SQL, or it
    // lives in a file) holds this lock; rows the table holds in memory are
    // read without it.
    std::mutex& SqlLock() const { return sqlLock_; }
    static bool NeedsLock(const TTripleTable& table) { return !table.OnlyHeldRows(); }

private:
    TRdfParsedFile() = default;
    std::unique_ptr<TTripleTable> NewTable(bool wholeFile) const;
    void KeepSkipped(TRdfLoader& loader) const;

    std::string fileName_;
    std::string baseIri_;
    mutable TSkippedStatements skipped_;
    TRdfFormat format_ = TRdfFormat::RdfXml;
    TLimits limits_ = kLimits;
    int64_t size_ = 0;
    bool wholeFile_ = true;
    int64_t tripleCount_ = 0;
    TPrefixList prefixes_;
    TClassTypeList classTypes_;
    std::unique_ptr<TTripleTable> table_;

    mutable std::mutex sqlLock_;
    // What is worked out on demand, under this lock.
    mutable std::mutex lateLock_;
    mutable std::unique_ptr<TTripleTable> wholeTable_;
    mutable std::unique_ptr<TClassTypeList> allClassTypes_;
};

class TRdfFileStruct {
public:
    static constexpr int64_t kWholeFileLimit = TRdfParsedFile::kWholeFileLimit;
    static constexpr int64_t kMemoryTableLimit = TRdfParsedFile::kMemoryTableLimit;

    TRdfFileStruct();
    // A view of a parsed file, in "S-P-O" mode.
    explicit TRdfFileStruct(std::shared_ptr<const TRdfParsedFile> file);
    ~TRdfFileStruct();
    TRdfFileStruct(const TRdfFileStruct&) = delete;
    TRdfFileStruct& operator=(const TRdfFileStruct&) = delete;

    // The limits LoadFromFile applies (the constants above; tests lower them).
    int64_t WholeFileLimit = kWholeFileLimit;
    int64_t MemoryTableLimit = kMemoryTableLimit;
    // Relative IRIs resolve against it; empty: the file's own file:// IRI.
    std::string BaseIri;

    std::shared_ptr<const TRdfParsedFile> File;
    TRdfDataMode RdfDataMode = TRdfDataMode::SPO;
    std::string RdfClassType;
    // The table the rows come from: the parsed file's, or while a large
    // file streams, the view's own chunk.
    TTripleTable* Table = nullptr;
    TRdfDataModeStrategy* Strategy = nullptr;
    std::unique_ptr<TSPOStrategy> SPOStrategy;
    std::unique_ptr<TRelationalStrategy> RelationalStrategy;
    // Copies of the parsed file's facts, for the view's users.
    std::string FileName;
    TRdfFormat Format = TRdfFormat::RdfXml;
    bool WholeFile = true;
    TPrefixList Prefixes;
    TClassTypeList ClassTypes;
    std::vector<std::string> Columns;
    std::vector<std::string> ColumnCaptions;
    TRowList PreviewRows;

    // Parses the file (not through the cache) and views it in "S-P-O" mode;
    // raises what TRdfParsedFile::Load raises.
    void LoadFromFile(const std::string& fileName);
    void SetDataMode(TRdfDataMode mode);
    // Selects the class type of "Relational" mode and prepares its columns
    // and captions.
    void SetRdfClassType(const std::string& classType);

    // ClassTypes holds the classes of what was loaded; a streamed file's
    // first chunk only. This completes the list with a pass over the whole
    // file (once; nothing to do when the file was loaded whole).
    // progress: as TStatementLoader::ScanClassTypes.
    void CompleteClassTypes(const std::function<void(int64_t)>& progress = {});

    bool IsStreaming() const;
    // The statements passed over for bad syntax in what this view reads:
    // its own pass over a streamed file, otherwise the parsed file's; null
    // before a file is loaded.
    const TSkippedStatements* SkippedStatements() const {
        if (streamLoader_ && Table == streamTable_.get()) return &streamLoader_->Skipped;
        return File ? &File->Skipped() : nullptr;
    }
    // Streaming: the loader's estimate; otherwise the exact row count.
    int64_t GetRowCount();
    void Preview(int64_t rowLimit);
    // Runs the row query from the first row (in streaming mode from the
    // first chunk).
    void Open();
    void Close();
    // Back to the first row, then skipCount rows forward.
    void Rewind(int64_t skipCount);
    bool HasNext() const;
    void Next();
    void GetRowValues(std::vector<std::string>& values) const;
    // Per column of the current row: 1 where it holds no value.
    void GetRowNulls(std::vector<char>& nulls) const;

private:
    void Attach(std::shared_ptr<const TRdfParsedFile> file);
    void UseTable(TTripleTable* table);
    // Holds the parsed file's lock while the view reads a shared table through SQL.
    std::unique_lock<std::mutex> Guard() const;
    void BuildCaptions();
    void LoadNextChunk();
    void StartStream();
    void CloseStrategies();

    // The view's own chunk of a streamed file, and the loader that fills it.
    std::unique_ptr<TTripleTable> streamTable_;
    std::unique_ptr<TRdfLoader> streamLoader_;
    TPrefixList streamPrefixes_;
    TClassTypeList streamClassTypes_;
};

// Parsed files by name, parsed again when the file's last-write time (full
// resolution) or size changes; at most 21 are kept, the oldest goes first.
// A parsed file stays valid while a caller holds it, even after eviction.
// Safe to use from any thread.
class TRdfFileStructCache {
public:
    static constexpr size_t kMaxEntries = 21;
    static std::shared_ptr<const TRdfParsedFile> GetParsedFile(const std::string& fileName);
    // A new view of the cached parsed file, in "S-P-O" mode.
    static std::shared_ptr<TRdfFileStruct> GetFileStruct(const std::string& fileName);
    static void Clear();
    static size_t Count();
    static bool Contains(const std::string& fileName);
};

}  // namespace lw
