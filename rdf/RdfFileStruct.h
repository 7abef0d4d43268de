// One parsed RDF file: its triple table, format, prefixes, class types, the
// chosen data mode and class type, the resulting columns, preview rows and
// the row cursor; and the cache that keeps the last 21 parsed files.
//
// Files up to 20 MiB are loaded whole. A larger file in "S-P-O" mode is
// streamed: the table holds one chunk at a time and the cursor loads the
// next chunk when it passes the last row, so every triple comes once and in
// file order. "Relational" mode needs every triple of a subject, so it
// loads a large file whole; the triple table of a file over 128 MiB lives
// in a temporary database file instead of memory (the row queries are the
// same).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Paths.h"
#include "rdf/RdfLoader.h"
#include "rdf/RdfNameLists.h"
#include "rdf/RelationalStrategy.h"
#include "rdf/SPOStrategy.h"
#include "rdf/TripleTable.h"

namespace lw {

inline const std::string kModeSPO = "S-P-O";
inline const std::string kModeRelational = "Relational";
// How a "Relational" import writes a predicate with several values for a
// subject: joined in one cell, or into a child table.
inline const std::string kMultiValuesJoin = "Join";
inline const std::string kMultiValuesTable = "Table";

class TRdfFileStruct {
public:
    static constexpr int64_t kWholeFileLimit = 20971520;
    static constexpr int64_t kMemoryTableLimit = 134217728;

    TRdfFileStruct();
    ~TRdfFileStruct();
    TRdfFileStruct(const TRdfFileStruct&) = delete;
    TRdfFileStruct& operator=(const TRdfFileStruct&) = delete;

    // The limits LoadFromFile applies (the constants above; tests lower them).
    int64_t WholeFileLimit = kWholeFileLimit;
    int64_t MemoryTableLimit = kMemoryTableLimit;
    std::string RdfDataMode = kModeSPO;
    std::string RdfClassType;
    // Relative IRIs resolve against it; empty: the file's own file:// IRI.
    std::string BaseIri;
    std::unique_ptr<TTripleTable> Table;
    std::unique_ptr<TRdfLoader> Loader;
    bool WholeFile = true;
    TRdfDataModeStrategy* Strategy = nullptr;
    std::unique_ptr<TSPOStrategy> SPOStrategy;
    std::unique_ptr<TRelationalStrategy> RelationalStrategy;
    std::string FileName;
    std::string Format;
    TPrefixList Prefixes;
    TClassTypeList ClassTypes;
    std::vector<std::string> Columns;
    std::vector<std::string> ColumnCaptions;
    TRowList PreviewRows;

    // Parses the file; raises "Not supported RDF format" for trix, rdfa and
    // trig files, IoError when it cannot be read, ParseError when it does not parse.
    void LoadFromFile(const std::string& fileName);
    // "S-P-O" or "Relational" (any other text counts as "Relational").
    void SetDataMode(const std::string& mode);
    // Selects the class type of "Relational" mode and prepares its columns
    // and captions.
    void SetRdfClassType(const std::string& classType);

    // ClassTypes holds the classes of what was loaded; a streamed file's
    // first chunk only. This completes the list with a pass over the whole
    // file (once; nothing to do when the file was loaded whole).
    // progress: as TStatementLoader::ScanClassTypes.
    void CompleteClassTypes(const std::function<void(int64_t)>& progress = {});

    bool IsStreaming() const;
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
    void BuildCaptions();
    void LoadWholeTable();
    void LoadNextChunk();
    int64_t chunk_ = 0;  // index of the chunk in the table while streaming
    bool tableWhole_ = true;
    bool classesComplete_ = false;
};

// Parsed files by name, refreshed when the file's last-write time (full
// resolution) or size changes; at most 21 are kept, the oldest goes first.
// A structure stays valid while a caller holds it, even after eviction.
class TRdfFileStructCache {
public:
    static constexpr size_t kMaxEntries = 21;
    static std::shared_ptr<TRdfFileStruct> GetFileStruct(const std::string& fileName);
    static void Clear();
    static size_t Count();
    static bool Contains(const std::string& fileName);
};

}  // namespace lw
