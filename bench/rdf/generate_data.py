#!/usr/bin/env python3
"""Writes the same synthetic RDF data in the five formats the loaders read.

Usage: generate_data.py OUTDIR [SUBJECTS [FORMATS]]
    SUBJECTS defaults to 100000; FORMATS is a comma list of nt,nq,ttl,rdf,jsonld
    (default all) and of ttl12,ttl12plain,trig12,trig12plain (not in the
    default). 1000000 subjects of nt make a file of about 1 GB.

Every subject has 10 predicates: a type (one of five classes), a plain
name, a tagged label, an integer age, a homepage IRI, a knows IRI, a plain
e-mail, a decimal score, a dateTime and a longer plain description.
Files: data.nt, data.nq, data.ttl, data.rdf, data.jsonld.

ttl12 and trig12 (data.ttl12.ttl, data.trig12.trig) annotate two statements
of every subject, its score and its knows, with a named reifier and its
source ("~ ex:rN {| ns:source ex:srcK |}"); trig12 puts every 1000 subjects
in a graph block. ttl12plain and trig12plain hold the same number of
statements without statements about statements: the reifier's
"rdf:reifies" names a plain IRI instead of the triple term. Their rows
count the same, so --count compares the parsing alone.
"""
import os
import sys

EX = "http://example.org/"
XSD = "http://www.w3.org/2001/XMLSchema#"
RDF_TYPE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"


def rows(i):
    """(predicate local name, kind, value, datatype or language)."""
    return [
        ("type", "iri", EX + "Class%d" % (i % 5), None),
        ("name", "plain", "Person %d" % i, None),
        ("label", "lang", "Label of %d" % i, "en"),
        ("age", "typed", str(20 + i % 60), XSD + "integer"),
        ("homepage", "iri", EX + "home/%d" % i, None),
        ("knows", "iri", EX + "s%d" % ((i * 7919) % 100000), None),
        ("email", "plain", "person%d@example.org" % i, None),
        ("score", "typed", "%d.%02d" % (i % 100, i % 97), XSD + "decimal"),
        ("created", "typed", "2024-%02d-%02dT10:00:00" % (1 + i % 12, 1 + i % 28), XSD + "dateTime"),
        ("description", "plain", "Synthetic subject number %d, with a comma and some text" % i, None),
    ]


def nt_object(kind, value, extra):
    if kind == "iri":
        return "<%s>" % value
    if kind == "lang":
        return '"%s"@%s' % (value, extra)
    if kind == "typed":
        return '"%s"^^<%s>' % (value, extra)
    return '"%s"' % value


def predicate_iri(name):
    return RDF_TYPE if name == "type" else EX + "ns#" + name


def write_nt(path, n, graph=None):
    with open(path, "w") as f:
        for i in range(n):
            s = "<%ss%d>" % (EX, i)
            for name, kind, value, extra in rows(i):
                g = " <%s>" % graph if graph else ""
                f.write("%s <%s> %s%s .\n" % (s, predicate_iri(name), nt_object(kind, value, extra), g))


def write_ttl(path, n):
    with open(path, "w") as f:
        f.write("@prefix ex: <%s> .\n@prefix ns: <%sns#> .\n@prefix xsd: <%s> .\n\n" % (EX, EX, XSD))
        for i in range(n):
            parts = []
            for name, kind, value, extra in rows(i):
                if name == "type":
                    parts.append("a ex:Class%d" % (i % 5))
                    continue
                if kind == "iri":
                    obj = "<%s>" % value
                elif kind == "lang":
                    obj = '"%s"@%s' % (value, extra)
                elif kind == "typed":
                    obj = '"%s"^^xsd:%s' % (value, extra[len(XSD):])
                else:
                    obj = '"%s"' % value
                parts.append("ns:%s %s" % (name, obj))
            f.write("ex:s%d %s .\n" % (i, " ;\n    ".join(parts)))


def write_ttl12(path, n, plain=False, graphs=False):
    """Turtle (or TriG) with annotated statements, or the plain equivalent."""
    with open(path, "w") as f:
        f.write("@prefix ex: <%s> .\n@prefix ns: <%sns#> .\n@prefix xsd: <%s> .\n"
                "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n\n" % (EX, EX, XSD))
        for i in range(n):
            if graphs and i % 1000 == 0:
                if i:
                    f.write("}\n")
                f.write("ex:g%d {\n" % (i // 1000))
            parts = []
            extra_lines = []
            for name, kind, value, extra in rows(i):
                if name == "type":
                    parts.append("a ex:Class%d" % (i % 5))
                    continue
                if kind == "iri":
                    obj = "<%s>" % value
                elif kind == "lang":
                    obj = '"%s"@%s' % (value, extra)
                elif kind == "typed":
                    obj = '"%s"^^xsd:%s' % (value, extra[len(XSD):])
                else:
                    obj = '"%s"' % value
                if name in ("score", "knows"):
                    r = "ex:r%d_%s" % (i, name)
                    if plain:
                        extra_lines.append("%s rdf:reifies ex:t%d_%s ; ns:source ex:src%d ." % (r, i, name, i % 7))
                    else:
                        obj += " ~ %s {| ns:source ex:src%d |}" % (r, i % 7)
                parts.append("ns:%s %s" % (name, obj))
            f.write("ex:s%d %s .\n" % (i, " ;\n    ".join(parts)))
            for line in extra_lines:
                f.write(line + "\n")
        if graphs and n:
            f.write("}\n")


def write_rdfxml(path, n):
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n'
                '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:ns="%sns#">\n' % EX)
        for i in range(n):
            f.write('  <rdf:Description rdf:about="%ss%d">\n' % (EX, i))
            for name, kind, value, extra in rows(i):
                tag = "rdf:type" if name == "type" else "ns:" + name
                if kind == "iri":
                    f.write('    <%s rdf:resource="%s"/>\n' % (tag, value))
                elif kind == "lang":
                    f.write('    <%s xml:lang="%s">%s</%s>\n' % (tag, extra, value, tag))
                elif kind == "typed":
                    f.write('    <%s rdf:datatype="%s">%s</%s>\n' % (tag, extra, value, tag))
                else:
                    f.write("    <%s>%s</%s>\n" % (tag, value, tag))
            f.write("  </rdf:Description>\n")
        f.write("</rdf:RDF>\n")


def write_jsonld(path, n):
    # Compact form: the context gives the vocabulary, the language of label,
    # the datatypes and which members hold IRIs; the nodes stand in @graph.
    context = ('{"@vocab": "%sns#", "xsd": "%s", "label": {"@language": "en"}, '
               '"score": {"@type": "xsd:decimal"}, "created": {"@type": "xsd:dateTime"}, '
               '"homepage": {"@type": "@id"}, "knows": {"@type": "@id"}}' % (EX, XSD))
    with open(path, "w") as f:
        f.write('{\n  "@context": %s,\n  "@graph": [\n' % context)
        for i in range(n):
            members = ['"@id": "%ss%d"' % (EX, i)]
            for name, kind, value, extra in rows(i):
                if name == "type":
                    members.append('"@type": "%s"' % value)
                elif kind == "typed" and extra.endswith("integer"):
                    members.append('"%s": %s' % (name, value))
                else:
                    members.append('"%s": "%s"' % (name, value))
            f.write("    {" + ", ".join(members) + "}" + ("," if i + 1 < n else "") + "\n")
        f.write("  ]\n}\n")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    formats = sys.argv[3].split(",") if len(sys.argv) > 3 else ["nt", "nq", "ttl", "rdf", "jsonld"]
    os.makedirs(out, exist_ok=True)
    writers = {
        "nt": lambda p: write_nt(p, n),
        "nq": lambda p: write_nt(p, n, graph=EX + "graph"),
        "ttl": lambda p: write_ttl(p, n),
        "rdf": lambda p: write_rdfxml(p, n),
        "jsonld": lambda p: write_jsonld(p, n),
        "ttl12": lambda p: write_ttl12(p + ".ttl", n),
        "ttl12plain": lambda p: write_ttl12(p + ".ttl", n, plain=True),
        "trig12": lambda p: write_ttl12(p + ".trig", n, graphs=True),
        "trig12plain": lambda p: write_ttl12(p + ".trig", n, plain=True, graphs=True),
    }
    for name in formats:
        writers[name](os.path.join(out, "data." + name))


if __name__ == "__main__":
    main()
