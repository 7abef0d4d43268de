// The loader contract: one subclass per serialisation fills the triple
// table of a parsed file. The file structure sets the fields, calls Open
// (which opens the input and raises IoError when it cannot), then Load. In
// whole-file mode Load reads everything; otherwise it stops after the first
// chunk and LoadNext replaces the table's rows with the next chunk until
// HasMore is false. Restart rewinds and loads the first chunk again.
// Every triple is delivered once, in file order, across the chunks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/RttiUtil.h"
#include "rdf/RdfFormat.h"
#include "rdf/RdfNameLists.h"
#include "rdf/SkippedStatements.h"
#include "rdf/TripleTable.h"

namespace lw {

class TRdfLoader : public TObject {
    LW_CLASS(TRdfLoader)
public:
    std::string FileName;
    // Relative IRIs resolve against it; empty: the file's own file:// IRI.
    std::string BaseIri;
    TPrefixList* Prefixes = nullptr;
    TClassTypeList* ClassTypes = nullptr;
    TTripleTable* Table = nullptr;
    bool WholeFile = true;
    // Rows of the file: exact after a whole-file load, an estimate in streaming.
    int64_t TripleCount = 0;
    // Statements passed over for bad syntax (formats that can go on after one).
    TSkippedStatements Skipped;

    virtual void Open() {}
    virtual void Load() = 0;
    virtual bool HasMore() = 0;
    virtual void LoadNext() = 0;
    virtual void Restart() = 0;

    // Appends a row to t_spo. IRIs come without angle brackets; values are
    // stored as given, so literal text that looks bracketed stays whole.
    void AddTriple(std::string_view subject, std::string_view predicate, std::string_view datatype,
                   std::string_view graph, std::string_view object) {
        Table->Add(subject, predicate, datatype, graph, object);
    }
};

// Keeps one load inside one transaction: begun here, committed by Done,
// rolled back when an error leaves the scope.
class TLoadScope {
public:
    explicit TLoadScope(TTripleTable& table) : table_(table) { table_.BeginLoad(); }
    ~TLoadScope() {
        if (!done_) {
            try {
                if (table_.Db().InTransaction()) table_.Db().Exec("rollback");
            } catch (...) {
            }
        }
    }
    TLoadScope(const TLoadScope&) = delete;
    TLoadScope& operator=(const TLoadScope&) = delete;
    void Done() {
        table_.EndLoad();
        done_ = true;
    }

private:
    TTripleTable& table_;
    bool done_ = false;
};

// The loader of a format (the loader class of the format table), created
// through the class registry; raises "Not supported RDF format" for a format
// without one, or a name no format has.
std::unique_ptr<TRdfLoader> CreateRdfLoader(TRdfFormat format);
std::unique_ptr<TRdfLoader> CreateRdfLoader(const std::string& format);

}  // namespace lw
