/*
 * Writes RDF terms and statements in N-Triples and N-Quads form, and builds triple terms.
 * AppendNTriplesTerm chooses the syntax by term kind and recurses into the three parts of a triple
 * term. AppendEscaped does the byte escaping for IRIs and literal values, using two byte tables
 * built once at start-up. NQuadsLine joins three or four terms into one line.
 */
#include "rdf/RdfTerm.h"

namespace lw {

namespace {
// Bytes written as they are: in a literal, all but controls, '"', '\\' and
// the lead byte of U+FFFE / U+FFFF; in an IRI, also none of <>"{}|^`\ and blank.
struct TPlainBytes {
    // Indexed by the unsigned byte value; true means the byte is copied without an escape.
    bool literal[256] = {};
    bool iri[256] = {};
    TPlainBytes() {
        for (int c = 0x20; c < 256; ++c) literal[c] = iri[c] = c != 0x7F;
        // 0xEF is held back only so the escaper can check for U+FFFE and U+FFFF; any other
        // sequence starting with it still falls through and is written raw.
        for (unsigned char c : std::string_view("\"\\\xEF")) literal[c] = false;
        for (unsigned char c : std::string_view("<>\"{}|^`\\ ")) iri[c] = false;
    }
};
// Built once during static initialisation and only read afterwards.
const TPlainBytes kPlain;

void AppendEscaped(std::string& out, std::string_view text, bool iri) {
    static const char* hex = "0123456789ABCDEF";
    const bool* plain = iri ? kPlain.iri : kPlain.literal;
    for (size_t i = 0; i < text.size(); ++i) {
        // Runs of plain bytes go in one append.
        size_t end = i;
        while (end < text.size() && plain[static_cast<unsigned char>(text[end])]) ++end;
        if (end > i) {
            out.append(text, i, end - i);
            i = end;
            if (i == text.size()) break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The noncharacters U+FFFE and U+FFFF are written as escapes.
        if (!iri && c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            out += text[i + 2] == '\xBE' ? "\\uFFFE" : "\\uFFFF";
            i += 2;
            continue;
        }
        if (!iri) {
            switch (c) {
                case '"': out += "\\\""; continue;
                case '\\': out += "\\\\"; continue;
                case '\n': out += "\\n"; continue;
                case '\r': out += "\\r"; continue;
                case '\t': out += "\\t"; continue;
                case '\b': out += "\\b"; continue;
                case '\f': out += "\\f"; continue;
                default: break;
            }
        }
        bool escape = c < 0x20 || c == 0x7F || (iri && (c == '<' || c == '>' || c == '"' || c == '{' || c == '}' ||
                                                        c == '|' || c == '^' || c == '`' || c == '\\' || c == ' '));
        if (escape) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            // Reached by bytes that are not in the plain table but need no escape, such as an 0xEF
            // that does not start U+FFFE or U+FFFF.
            out += char(c);
        }
    }
}
}  // namespace

void AppendNTriplesTerm(std::string& out, const TRdfTerm& term) {
    switch (term.kind) {
        case TRdfTermKind::Iri:
            out += '<';
            AppendEscaped(out, term.value, true);
            out += '>';
            break;
        case TRdfTermKind::Blank:
            out += "_:";
            out += term.value;
            break;
        case TRdfTermKind::Literal:
            out += '"';
            AppendEscaped(out, term.value, false);
            out += '"';
            if (!term.language.empty()) {
                out += '@';
                // Only ASCII letters are lowered, so "en-US" becomes "en-us" and a direction is
                // added as "@en-us--rtl".
                for (char c : term.language) out += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
                if (!term.direction.empty()) {
                    out += "--";
                    out += term.direction;
                }
            } else if (!term.datatype.empty() && term.datatype != std::string(kXsdNs) + "string") {
                out += "^^<";
                AppendEscaped(out, term.datatype, true);
                out += '>';
            }
            break;
        case TRdfTermKind::Triple:
            out += "<<( ";
            AppendNTriplesTerm(out, term.triple->subject);
            out += ' ';
            AppendNTriplesTerm(out, term.triple->predicate);
            out += ' ';
            AppendNTriplesTerm(out, term.triple->object);
            out += " )>>";
            break;
        // An unset term writes nothing, so the caller's separators stay in the output.
        case TRdfTermKind::None:
            break;
    }
}

TRdfTerm MakeTripleTerm(TRdfTerm subject, TRdfTerm predicate, TRdfTerm object) {
    TRdfTerm t;
    t.kind = TRdfTermKind::Triple;
    // The triple is const and held by a shared pointer, so copies of the term share one triple
    // that never changes.
    t.triple = std::make_shared<const TRdfTriple>(TRdfTriple{std::move(subject), std::move(predicate), std::move(object)});
    return t;
}

std::string NQuadsLine(const TRdfQuad& quad) {
    std::string out;
    AppendNTriplesTerm(out, quad.subject);
    out += ' ';
    AppendNTriplesTerm(out, quad.predicate);
    out += ' ';
    AppendNTriplesTerm(out, quad.object);
    // A default-graph quad yields "<s> <p> \"o\" .\n"; a named graph adds its term before the
    // final dot.
    if (quad.graph.kind != TRdfTermKind::None) {
        out += ' ';
        AppendNTriplesTerm(out, quad.graph);
    }
    out += " .\n";
    return out;
}

}  // namespace lw
