// Loaders of N-Triples and N-Quads files: one statement per line, chunks of
// 1,000 statement lines in streaming mode.
//
// TNtLoader stores the predicate's short name, appends "_" + tag to it for
// a literal with a language tag (the tag also goes to object_datatype), and
// folds blank nodes into the subject that introduced them: a statement whose
// object is a blank node is recorded in the helper table t_create_id instead
// of being stored, and the statements of that blank node are stored under
// the introducing subject and predicate.
//
// TNqLoader stores the full predicate IRI, the language tag or datatype in
// object_datatype and the graph term in graph_name (empty without one).
//
// Escapes in IRIs and literals are decoded; a malformed line raises a
// ParseError naming the file, line and column.
#pragma once

#include <string>
#include <unordered_map>

#include "rdf/LineFile.h"
#include "rdf/MemoryDb.h"
#include "rdf/RdfLoader.h"
#include "rdf/RdfSyntax.h"

namespace lw {

class TLineStatementLoader : public TRdfLoader {
public:
    static constexpr int kChunkLines = 1000;

    void Load() override;
    bool HasMore() override;
    void LoadNext() override;
    void Restart() override;

protected:
    // Opens the reader; ansiFallback reads lines that are not UTF-8 as Windows-1252.
    void OpenReader(bool ansiFallback);
    virtual void HandleStatement() = 0;
    // The short name of a predicate IRI, remembered per IRI.
    const std::string& ShortPredicate(std::string_view iri);

    TLineFile Reader;
    TNtLineScanner Scanner;
    bool quads_ = false;

private:
    void ReadChunk(bool all);
    std::unordered_map<std::string, std::string> shortNames_;
    int64_t added_ = 0;
};

class TNtLoader : public TLineStatementLoader {
    LW_CLASS(TNtLoader)
public:
    void Open() override;

protected:
    void HandleStatement() override;

private:
    TMemoryStatement findBlank_;
    TMemoryStatement addBlank_;
    std::string subject_, predicate_;
};

class TNqLoader : public TLineStatementLoader {
    LW_CLASS(TNqLoader)
public:
    void Open() override;

protected:
    void HandleStatement() override;
};

}  // namespace lw
