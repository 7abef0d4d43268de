/*
 * Turns parsed quads into rows of the triple table, following the style of the format. Statement
 * turns each quad's terms into text in a Row and records class types. Without folding it writes
 * the row at once; with folding it holds the row in pending_ until Flush, which runs after
 * kMaxHeldBack held rows or when called, so the caller must call Flush after the last statement.
 * Flush indexes the held rows by blank node, FoldDepth picks the blank nodes that fold into their
 * referring subject, and Expand rewrites their rows under that subject before Write hands each row
 * to the table.
 */
#include "rdf/RowConventions.h"

#include "rdf/ColumnNames.h"
#include "rdf/RdfText.h"

namespace lw {

namespace {
// Full IRIs matched against predicate values: the type predicate and the list cell parts, with
// kRdfNil ending a list.
const std::string kRdfType = std::string(kRdfNs) + "type";
const std::string kRdfFirst = std::string(kRdfNs) + "first";
const std::string kRdfRest = std::string(kRdfNs) + "rest";
const std::string kRdfNil = std::string(kRdfNs) + "nil";

// The class name of a type: after the last "#" (else "/"), then after the
// last backslash or colon, then without its extension.
std::string ShortClassName(const std::string& text) {
    std::string s = text;
    size_t p = s.rfind('#');
    if (p == std::string::npos) p = s.rfind('/');
    if (p != std::string::npos) s = s.substr(p + 1);
    p = s.find_last_of("\\:");
    if (p != std::string::npos) s = s.substr(p + 1);
    p = s.rfind('.');
    if (p != std::string::npos) {
        std::string ext = s.substr(p);
        s.erase(s.find(ext), ext.size());
    }
    return s;
}
}  // namespace

// A format name that is not found gets a default-constructed style.
TRowStyle RowStyleFor(const std::string& format) {
    const TRdfFormatInfo* info = FindRdfFormat(format);
    return info ? info->Style : TRowStyle();
}

TRowConventions::TRowConventions(TRowStyle style, TTripleTable* table, TClassTypeList* classTypes,
                                 TPrefixList* prefixes)
    : style_(style), table_(table), classTypes_(classTypes), prefixes_(prefixes) {}

void TRowConventions::Prefix(std::string_view name, std::string_view iri) {
    // Declarations with an empty name are not recorded.
    if (prefixes_ && !name.empty()) prefixes_->Set(std::string(name), std::string(iri));
}

const std::string& TRowConventions::ShortName(const TRdfTerm& p) {
    // Short names are cached by the predicate as written when there is one, else by its IRI; the
    // cache is emptied past 100000 entries so memory stays bounded.
    const std::string& key = p.written.empty() ? p.value : p.written;
    auto it = shortNames_.find(key);
    if (it == shortNames_.end()) {
        if (shortNames_.size() > 100000) shortNames_.clear();
        std::string name = ColumnNameOf(key);
        it = shortNames_.emplace(key, std::move(name)).first;
    }
    return it->second;
}

void TRowConventions::TermText(const TRdfTerm& t, bool asObject, std::string& out) const {
    out.clear();
    switch (t.kind) {
        case TRdfTermKind::Iri:
            // Only objects keep the prefixed name as written, and only when the style asks for it;
            // subjects and graphs always use the full IRI.
            out = asObject && style_.keepWritten && !t.written.empty() ? t.written : t.value;
            break;
        case TRdfTermKind::Blank:
            out = "_:";
            out += t.value;
            break;
        case TRdfTermKind::Literal:
            out = t.value;
            break;
        case TRdfTermKind::Triple:
            AppendNTriplesTerm(out, t);
            break;
        case TRdfTermKind::None:
            break;
    }
}

bool TRowConventions::IsTypeStatement(const TRdfQuad& q, const std::string& predicateText) {
    // A literal with a language tag or datatype never counts as a class, even under a "type"
    // predicate.
    if (q.object.IsLiteral() && (!q.object.language.empty() || !q.object.datatype.empty())) return false;
    return q.predicate.value == kRdfType || q.predicate.written == "a" ||
           (style_.shortPredicates ? predicateText == "type" : ShortName(q.predicate) == "type");
}

void TRowConventions::NoteClass(const TRdfQuad& q) {
    if (!classTypes_) return;
    // With short predicates on, the text passed is already the short name, so IsTypeStatement
    // compares it directly.
    const std::string& predicate = style_.shortPredicates ? ShortName(q.predicate) : q.predicate.value;
    if (!IsTypeStatement(q, predicate)) return;
    // predicate_ serves here only as a scratch buffer for the object's text.
    TermText(q.object, true, predicate_);
    classTypes_->Add(style_.shortClassNames ? ShortClassName(predicate_) : predicate_);
}

void TRowConventions::Statement(const TRdfQuad& q) {
    ++statements_;
    // Rows held back for folding reuse their buffers from chunk to chunk.
    if (style_.foldBlankNodes && pendingCount_ == pending_.size()) pending_.emplace_back();
    Row& row = style_.foldBlankNodes ? pending_[pendingCount_] : single_;
    row.language.clear();
    row.datatype.clear();
    TermText(q.subject, false, row.subject);
    TermText(q.object, true, row.object);
    TermText(q.graph, false, row.graph);
    row.subjectBlank = q.subject.IsBlank();
    row.objectBlank = q.object.IsBlank();
    if (q.object.IsLiteral()) {
        if (!q.object.language.empty()) {
            row.language = q.object.language;
            // The tag goes into datatype as well, with its direction after "--": tag "ar" and
            // direction "rtl" give "ar--rtl".
            row.datatype = q.object.language;
            if (!q.object.direction.empty()) row.datatype.append("--").append(q.object.direction);
        } else if (!q.object.datatype.empty()) {
            row.datatype = style_.keepWritten && !q.object.written.empty() ? q.object.written : q.object.datatype;
        }
    }
    if (style_.shortPredicates) {
        row.predicate = ShortName(q.predicate);
    } else {
        row.predicate = q.predicate.value;
    }
    // The test runs on the predicate text just chosen, so the short name "type" also matches.
    if (IsTypeStatement(q, row.predicate)) {
        if (style_.shortClassNames) row.object = ShortClassName(row.object);
        if (classTypes_) classTypes_->Add(row.object);
    }
    if (!style_.foldBlankNodes) {
        Write(row, row.subject, {});
        return;
    }
    // Folding needs to know which rows are list cell parts, so the row is marked before it is
    // held.
    row.first = q.predicate.value == kRdfFirst;
    row.rest = q.predicate.value == kRdfRest;
    if (++pendingCount_ >= kMaxHeldBack) Flush();
}

int TRowConventions::FoldDepth(const std::string& label) {
    // Walks up the chain of referring subjects to a subject that is not
    // folded (an IRI, or a blank node referred to other than once), then
    // numbers the chain from the top. A cycle is never folded; a list cell
    // sits at the depth of the cell before it.
    std::vector<std::pair<BlankInfo*, bool>> chain;  // the node, whether it is a list's next cell
    std::string current = label;
    int base = 0;
    for (;;) {
        auto it = blanks_.find(current);
        if (it == blanks_.end()) break;
        BlankInfo& info = it->second;
        // Meeting a node marked -2 means the walk came round to itself: every node from there on
        // is unmarked as not folded and dropped from the chain.
        if (info.depth == -2) {
            size_t k = 0;
            while (chain[k].first != &info) ++k;
            for (size_t j = k; j < chain.size(); ++j) chain[j].first->depth = -1;
            chain.resize(k);
            break;
        }
        // A node already settled ends the walk; a settled depth above 0 becomes the base, and a
        // node that is not folded gives base 0, so the nodes below it fold into it.
        if (info.depth != 0) {
            base = info.depth > 0 ? info.depth : 0;
            break;
        }
        // A node folds only when it is referred to exactly once, has rows of its own, and sits in
        // the same graph as the row referring to it.
        const Row* ref = info.refs == 1 && !info.rows.empty() ? &pending_[info.refRow] : nullptr;
        if (!ref || ref->graph != pending_[info.rows.front()].graph) {
            info.depth = -1;
            break;
        }
        info.depth = -2;
        chain.emplace_back(&info, ref->rest);
        if (!ref->subjectBlank) break;
        current = ref->subject;
    }
    // Numbering from the top: for s p _:b1 and _:b1 q _:b2, the chain is [b2, b1], so b1 gets
    // depth 1 and b2 depth 2; a rest cell keeps the depth of the cell before it.
    int depth = base;
    for (size_t i = chain.size(); i-- > 0;) {
        if (depth < 0) {
            chain[i].first->depth = -1;
            continue;
        }
        if (!chain[i].second || depth == 0) ++depth;
        if (depth > kMaxFoldDepth) depth = -1;
        chain[i].first->depth = depth;
    }
    auto it = blanks_.find(label);
    return it == blanks_.end() ? -1 : it->second.depth;
}

void TRowConventions::Flush() {
    if (pendingCount_ == 0) return;
    blanks_.clear();
    // Counts the references to each blank object, keeping the first referring row, and lists the
    // rows each blank subject has.
    for (size_t i = 0; i < pendingCount_; ++i) {
        const Row& r = pending_[i];
        if (r.objectBlank) {
            BlankInfo& b = blanks_[r.object];
            if (++b.refs == 1) b.refRow = i;
        }
        if (r.subjectBlank) blanks_[r.subject].rows.push_back(i);
    }
    for (auto& [label, info] : blanks_) {
        if (info.depth == 0) FoldDepth(label);
        // A folded node is a list cell when it has exactly two rows, one rdf:first and one
        // rdf:rest.
        if (info.depth > 0 && info.rows.size() == 2) {
            const Row& a = pending_[info.rows[0]];
            const Row& b = pending_[info.rows[1]];
            info.cell = (a.first && b.rest) || (a.rest && b.first);
        }
    }
    for (size_t i = 0; i < pendingCount_; ++i) {
        const Row& r = pending_[i];
        if (r.subjectBlank) {
            auto it = blanks_.find(r.subject);
            if (it != blanks_.end() && it->second.depth > 0) continue;  // written with its referring subject
        }
        Expand(r, r.subject, {});
    }
    pendingCount_ = 0;
    // Keeps at most 4096 row buffers after a batch so a large file does not pin its peak memory.
    if (pending_.size() > 4096) pending_.resize(4096);
    blanks_.clear();
}

void TRowConventions::Expand(const Row& row, const std::string& subject, const std::string& prefix) {
    if (row.objectBlank) {
        auto it = blanks_.find(row.object);
        if (it != blanks_.end() && it->second.depth > 0) {
            const BlankInfo& info = it->second;
            if (info.cell) {
                // One row per list member, under the referring predicate.
                const BlankInfo* cell = &info;
                for (int guard = 0; cell && guard < (1 << 30); ++guard) {
                    const Row* first = nullptr;
                    const Row* rest = nullptr;
                    // A cell has one first and one rest row, as set in Flush, so both pointers are
                    // set.
                    for (size_t i : cell->rows) (pending_[i].first ? first : rest) = &pending_[i];
                    Row member = *first;
                    member.predicate = row.predicate;
                    Expand(member, subject, prefix);
                    cell = nullptr;
                    if (rest->objectBlank) {
                        auto next = blanks_.find(rest->object);
                        if (next != blanks_.end() && next->second.cell && next->second.depth > 0) {
                            cell = &next->second;
                            continue;
                        }
                    }
                    // A rest that is neither a folded cell nor rdf:nil is written as one more
                    // member under the referring predicate.
                    if (rest->object != kRdfNil) {
                        Row tail = *rest;
                        tail.predicate = row.predicate;
                        Expand(tail, subject, prefix);
                    }
                }
                return;
            }
            // Example: s p _:b with _:b q "x" is written as subject s, predicate "p_q", object
            // "x"; deeper nesting gives "p_q_r".
            std::string inner = prefix + row.predicate + "_";
            for (size_t i : info.rows) Expand(pending_[i], subject, inner);
            return;
        }
    }
    Write(row, subject, prefix);
}

void TRowConventions::Write(const Row& row, const std::string& subject, const std::string& prefix) {
    const std::string* predicate = &row.predicate;
    // With the suffix on, prefix "p_", predicate "label" and language "en" give "p_label_en".
    if (!prefix.empty() || (style_.languageSuffix && !row.language.empty())) {
        predicate_ = prefix;
        predicate_ += row.predicate;
        if (style_.languageSuffix && !row.language.empty()) {
            predicate_ += '_';
            predicate_ += row.language;
        }
        predicate = &predicate_;
    }
    // Without a table the row is only counted.
    if (table_) table_->Add(subject, *predicate, row.datatype, row.graph, row.object);
    ++rows_;
}

}  // namespace lw
