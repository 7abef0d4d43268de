/*
 * Loads N-Triples and N-Quads files into Table one line at a time. ReadChunk trims each line,
 * skips blank and "#" lines, and has Scanner split the line into terms. It then calls the
 * subclass's HandleStatement, which stores the terms through AddTriple. Load reads the whole file
 * or only the first chunk of kChunkLines statements, LoadNext clears Table and reads the next
 * chunk, and Restart rewinds to the start. TNtLoader folds blank-node statements into the subject
 * that introduced them through the t_create_id table, while TNqLoader stores each quad as read.
 */
#include "rdf/NtLoader.h"

#include "rdf/RdfText.h"
#include "text/LineCounter.h"

namespace lw {

namespace {
// Strips only spaces and tabs at both ends, so "\t<a> <b> <c> . " becomes "<a> <b> <c> .".
inline std::string_view TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}
}  // namespace

void TLineStatementLoader::OpenReader(bool ansiFallback) { Reader.Open(FileName, ansiFallback); }

const std::string& TLineStatementLoader::ShortPredicate(std::string_view iri) {
    auto it = shortNames_.find(std::string(iri));
    if (it == shortNames_.end()) {
        // Dropping the whole cache once it passes 100,000 IRIs bounds its memory, but a reference
        // returned before such a clear is then no longer valid.
        if (shortNames_.size() > 100000) shortNames_.clear();
        it = shortNames_.emplace(std::string(iri), LocalName(iri)).first;
    }
    return it->second;
}

void TLineStatementLoader::ReadChunk(bool all) {
    TLoadScope scope(*Table);
    int handled = 0;
    std::string_view line;
    // Blank and comment lines do not count toward kChunkLines, so a chunk holds up to 1,000
    // statements however many lines it spans.
    while ((all || handled < kChunkLines) && Reader.ReadLine(line)) {
        line = TrimBlanks(line);
        if (line.empty() || line.front() == '#') continue;
        if (!Scanner.ScanLine(line, quads_)) {
            ThrowRdfSyntaxError(FileName, Reader.LineNumber(), Scanner.ErrorColumn, Scanner.Error);
        }
        HandleStatement();
        ++handled;
        ++added_;
    }
    scope.Done();
}

void TLineStatementLoader::Load() {
    added_ = 0;
    ReadChunk(WholeFile);
    // When streaming, Table holds only one chunk, so the total comes from the file's cached line
    // count instead.
    TripleCount = WholeFile ? Table->Count() : TFileLineCountCache::GetLineCount(FileName);
}

bool TLineStatementLoader::HasMore() { return Reader.HasMore(); }

void TLineStatementLoader::LoadNext() {
    // Clearing first keeps only the new chunk's rows in Table.
    Table->Clear();
    ReadChunk(WholeFile);
}

void TLineStatementLoader::Restart() {
    Reader.Restart();
    LoadNext();
}

void TNtLoader::Open() {
    OpenReader(false);
    quads_ = false;
    TMemoryDatabase& db = Table->Db();
    db.Exec(
        "create table if not exists t_create_id(subject text, property text, create_id text primary key) "
        "without rowid");
    // Maps a blank-node label to the subject and predicate of the statement that has it as object;
    // "insert or ignore" keeps the first such statement when a label is the object of several.
    findBlank_ = db.Prepare("select subject,property from t_create_id where create_id=?");
    addBlank_ = db.Prepare("insert or ignore into t_create_id(subject,property,create_id) values (?,?,?)");
}

void TNtLoader::HandleStatement() {
    const TNtTerm& s = Scanner.Terms[0];
    const TNtTerm& o = Scanner.Terms[2];
    std::string_view subject = s.text;
    std::string_view predicate = ShortPredicate(Scanner.Terms[1].text);
    // After "<a> <p> _:b ." has been recorded, "_:b <q> "x" ." is stored with subject <a> and
    // predicate "p", and q is not kept.
    if (s.kind == TNtTerm::Blank) {
        findBlank_.Bind(1, subject);
        if (findBlank_.Step()) {
            // Copied into members so that the views stay readable after findBlank_ is reset.
            subject_ = findBlank_.ColumnText(0);
            predicate_ = findBlank_.ColumnText(1);
            subject = subject_;
            predicate = predicate_;
        }
        findBlank_.Reset();
    }
    std::string_view datatype;
    std::string tagged;
    if (o.kind == TNtTerm::Literal && !o.datatype.empty()) {
        datatype = o.datatype;
    } else if (o.kind == TNtTerm::Literal && !o.language.empty()) {
        datatype = o.language;
        tagged.reserve(predicate.size() + 1 + datatype.size());
        // For example, predicate "label" with tag "en" becomes "label_en", and "en" also goes to
        // the datatype.
        tagged.append(predicate).append("_").append(datatype);
        predicate = tagged;
    } else if (predicate == "type") {
        ClassTypes->Add(StripAngleBrackets(o.text));
    }
    // A blank object under a subject that is not a blank label is recorded instead of stored. A
    // statement whose subject is a blank label that was never recorded is stored as it is.
    if (o.kind == TNtTerm::Blank && subject.substr(0, 2) != "_:") {
        addBlank_.Bind(1, subject);
        addBlank_.Bind(2, predicate);
        addBlank_.Bind(3, o.text);
        addBlank_.Execute();
        return;
    }
    AddTriple(subject, predicate, datatype, {}, o.text);
}

void TNqLoader::Open() {
    // N-Quads is UTF-8; a file without a byte-order mark that is not valid
    // UTF-8 is read as Windows-1252 line by line instead of being mangled.
    OpenReader(true);
    // The flag is passed to ScanLine for every line.
    quads_ = true;
}

void TNqLoader::HandleStatement() {
    const TNtTerm& o = Scanner.Terms[2];
    std::string_view predicate = Scanner.Terms[1].text;
    // The predicate is kept whole, and the datatype column gets the datatype, or else the language
    // tag.
    std::string_view datatype = !o.datatype.empty() ? o.datatype : o.language;
    if (o.kind != TNtTerm::Literal || (o.datatype.empty() && o.language.empty())) {
        if (ShortPredicate(predicate) == "type") ClassTypes->Add(StripAngleBrackets(o.text));
    }
    // A three-term line gets an empty graph.
    std::string_view graph = Scanner.TermCount == 4 ? Scanner.Terms[3].text : std::string_view();
    AddTriple(Scanner.Terms[0].text, predicate, datatype, graph, o.text);
}

}  // namespace lw
