/*
 * Checks and resolves IRIs as plain strings, with no percent-decoding or case changes; only dot
 * segments are normalised. Split cuts a string into scheme, authority, path, query and fragment
 * views. ResolveIri combines a reference with a base from these parts, RemoveDotSegments cleans
 * the merged path, and Compose joins the parts back. Parts holds views into the strings given to
 * Split, so those strings must outlive it.
 */
#include "rdf/jsonld/Iri.h"

#include <cctype>

namespace lw::jsonld {

// True when s starts with a scheme: a letter, then letters, digits, '+', '-' or '.', up to a ':'.
// "http:x" passes; "_:b0", "1a:x" and "name" do not.
bool IsAbsoluteIri(std::string_view s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// Besides needing a scheme, allows at most one '#' and rejects control characters, space and
// <>"{}|\^`. Bytes from 0x80 up pass, so UTF-8 text is accepted.
bool IsWellFormedIri(std::string_view s) {
    if (!IsAbsoluteIri(s)) return false;
    size_t hash = s.find('#');
    if (hash != std::string_view::npos && s.find('#', hash + 1) != std::string_view::npos) return false;
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == '<' || c == '>' || c == '"' || c == '{' || c == '}' || c == '|' || c == '\\' ||
            c == '^' || c == '`')
            return false;
    }
    return true;
}

namespace {
struct Parts {
    std::string_view scheme, authority, path, query, fragment;
    bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
};

Parts Split(std::string_view s) {
    Parts p;
    if (IsAbsoluteIri(s)) {
        size_t c = s.find(':');
        p.scheme = s.substr(0, c);
        p.hasScheme = true;
        s.remove_prefix(c + 1);
    }
    size_t hash = s.find('#');
    if (hash != std::string_view::npos) {
        p.fragment = s.substr(hash + 1);
        p.hasFragment = true;
        s = s.substr(0, hash);
    }
    size_t q = s.find('?');
    if (q != std::string_view::npos) {
        p.query = s.substr(q + 1);
        p.hasQuery = true;
        s = s.substr(0, q);
    }
    if (s.substr(0, 2) == "//") {
        s.remove_prefix(2);
        size_t slash = s.find('/');
        p.authority = s.substr(0, slash);
        p.hasAuthority = true;
        s = slash == std::string_view::npos ? std::string_view() : s.substr(slash);
    }
    p.path = s;
    return p;
}

// Rewrites the path segment by segment: leading "../" and "./" vanish, and "/.." removes the last
// segment written. Example: "/a/b/../c" writes "/a", then "/a/b", falls back to "/a" and ends as
// "/a/c"; "/.." at the root gives "/".
std::string RemoveDotSegments(std::string_view in) {
    std::string input(in), output;
    while (!input.empty()) {
        if (input.rfind("../", 0) == 0) input.erase(0, 3);
        else if (input.rfind("./", 0) == 0) input.erase(0, 2);
        else if (input.rfind("/./", 0) == 0) input.erase(0, 2);
        else if (input == "/.") input = "/";
        else if (input.rfind("/../", 0) == 0 || input == "/..") {
            input = input.size() == 3 ? "/" : input.substr(3);
            size_t last = output.rfind('/');
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") input.clear();
        else {
            size_t start = input[0] == '/' ? 1 : 0;
            size_t next = input.find('/', start);
            output += input.substr(0, next);
            input.erase(0, next == std::string::npos ? input.size() : next);
        }
    }
    return output;
}

std::string Compose(const std::string& scheme, bool hasAuthority, std::string_view authority, std::string_view path,
                    bool hasQuery, std::string_view query, bool hasFragment, std::string_view fragment) {
    std::string r;
    if (!scheme.empty()) r += scheme + ":";
    if (hasAuthority) {
        r += "//";
        r += authority;
    }
    r += path;
    if (hasQuery) {
        r += "?";
        r += query;
    }
    if (hasFragment) {
        r += "#";
        r += fragment;
    }
    return r;
}
}  // namespace

// An empty base returns the reference unchanged; in every other case the fragment comes from the
// reference alone.
std::string ResolveIri(std::string_view base, std::string_view reference) {
    if (base.empty()) return std::string(reference);
    Parts r = Split(reference);
    Parts b = Split(base);
    std::string scheme;
    std::string path;
    std::string_view authority, query;
    bool hasAuthority, hasQuery;
    // A reference with its own scheme keeps all of its parts; only its path is cleaned.
    if (r.hasScheme) {
        scheme = std::string(r.scheme);
        hasAuthority = r.hasAuthority;
        authority = r.authority;
        path = RemoveDotSegments(r.path);
        hasQuery = r.hasQuery;
        query = r.query;
    } else {
        scheme = std::string(b.scheme);
        if (r.hasAuthority) {
            hasAuthority = true;
            authority = r.authority;
            path = RemoveDotSegments(r.path);
            hasQuery = r.hasQuery;
            query = r.query;
        } else {
            hasAuthority = b.hasAuthority;
            authority = b.authority;
            if (r.path.empty()) {
                path = std::string(b.path);
                hasQuery = r.hasQuery || b.hasQuery;
                query = r.hasQuery ? r.query : b.query;
            } else {
                if (r.path[0] == '/') {
                    path = RemoveDotSegments(r.path);
                } else {
                    std::string merged;
                    if (b.hasAuthority && b.path.empty()) {
                        merged = "/" + std::string(r.path);
                    } else {
                        size_t slash = b.path.rfind('/');
                        merged = (slash == std::string_view::npos ? std::string() : std::string(b.path.substr(0, slash + 1))) +
                                 std::string(r.path);
                    }
                    path = RemoveDotSegments(merged);
                }
                hasQuery = r.hasQuery;
                query = r.query;
            }
        }
    }
    return Compose(scheme, hasAuthority, authority, path, hasQuery, query, r.hasFragment, r.fragment);
}

}  // namespace lw::jsonld
