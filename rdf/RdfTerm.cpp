#include "rdf/RdfTerm.h"

namespace lw {

namespace {
void AppendEscaped(std::string& out, std::string_view text, bool iri) {
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : text) {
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
                out += term.language;
            } else if (!term.datatype.empty() && term.datatype != std::string(kXsdNs) + "string") {
                out += "^^<";
                AppendEscaped(out, term.datatype, true);
                out += '>';
            }
            break;
        case TRdfTermKind::None:
            break;
    }
}

std::string NQuadsLine(const TRdfQuad& quad) {
    std::string out;
    AppendNTriplesTerm(out, quad.subject);
    out += ' ';
    AppendNTriplesTerm(out, quad.predicate);
    out += ' ';
    AppendNTriplesTerm(out, quad.object);
    if (quad.graph.kind != TRdfTermKind::None) {
        out += ' ';
        AppendNTriplesTerm(out, quad.graph);
    }
    out += " .\n";
    return out;
}

}  // namespace lw
