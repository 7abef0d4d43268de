#include "rdf/PreviewCommand.h"

#include <exception>

#include "base/Error.h"
#include "base/StrUtil.h"
#include "rdf/ClassInit.h"
#include "rdf/RdfFileStruct.h"
#include "rdf/RdfParse.h"
#include "rdf/StatementLoader.h"

namespace lw {

namespace {

struct Options {
    std::string command;
    std::string file;
    std::string mode;
    std::string classType;
    bool hasClass = false;
    long long limit = -1;
    std::string base;
};

// Quotes a field when it holds a comma, a quote or a line break.
void WriteCsvField(std::ostream& out, const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos) {
        out << value;
        return;
    }
    out << '"' << ReplaceAll(value, "\"", "\"\"") << '"';
}

void WriteCsvRow(std::ostream& out, const std::vector<std::string>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out << ',';
        WriteCsvField(out, values[i]);
    }
    out << "\r\n";
}

int Usage(std::ostream& err, const std::string& problem) {
    err << "loamwick: " << problem << "\n"
        << "usage:\n"
        << RdfCommandUsage() << "Run \"loamwick --help\" for every option.\n";
    return 2;
}

// Empty when the arguments are usable, otherwise the problem.
std::string ParseArgs(const std::vector<std::string>& args, Options& o) {
    if (args.empty()) return "no command given";
    o.command = args[0];
    if (o.command != "--preview" && o.command != "--classes" && o.command != "--count" && o.command != "--nquads") {
        return "unknown command \"" + o.command + "\"";
    }
    if (args.size() < 2 || args[1].rfind("--", 0) == 0) return o.command + " needs a file name";
    o.file = args[1];
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        if (o.command == "--classes") return "unexpected argument \"" + a + "\"";
        if (o.command == "--nquads") {
            if (a == "--base" && hasValue) {
                o.base = args[++i];
                continue;
            }
            return a == "--base" ? "--base needs an IRI" : "unexpected argument \"" + a + "\"";
        }
        if (a == "--mode" && hasValue) {
            o.mode = args[++i];
            if (SameText(o.mode, "S-P-O")) {
                o.mode = kModeSPO;
            } else if (SameText(o.mode, "Relational")) {
                o.mode = kModeRelational;
            } else {
                return "unknown mode \"" + o.mode + "\" (use S-P-O or Relational)";
            }
        } else if (a == "--class" && hasValue) {
            o.classType = args[++i];
            o.hasClass = true;
        } else if (a == "--limit" && hasValue && o.command == "--preview") {
            if (!TryStrToInt64(args[i + 1], o.limit) || o.limit < 0) {
                return "--limit needs a number of rows, not \"" + args[i + 1] + "\"";
            }
            ++i;
        } else if (a == "--mode" || a == "--class" || a == "--limit") {
            return a + " needs a value";
        } else {
            return "unexpected argument \"" + a + "\"";
        }
    }
    if (o.mode.empty()) o.mode = o.hasClass ? kModeRelational : kModeSPO;
    if (o.hasClass && o.mode != kModeRelational) return "--class applies to --mode Relational only";
    return {};
}

void SelectMode(TRdfFileStruct& fs, const Options& o) {
    fs.SetDataMode(o.mode);
    if (o.mode == kModeRelational) fs.SetRdfClassType(o.classType);
}

}  // namespace

int WriteNQuads(const std::string& file, const std::string& base, std::ostream& out, std::ostream& err) {
    try {
        TNQuadsWriter writer(out);
        ParseRdfFile(file, base, writer);
        writer.Flush();
        if (!out) {
            err << "loamwick: cannot write the output\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::string message = e.what();
        if (message.find(file) == std::string::npos) message = "\"" + file + "\": " + message;
        err << "loamwick: " << message << "\n";
        return 1;
    }
}

const char* RdfCommandUsage() {
    return "  loamwick --preview FILE [--mode S-P-O|Relational] [--class CLASS] [--limit N]\n"
           "      write the column names and the rows an import of the RDF file would\n"
           "      produce, as CSV (RFC 4180); --class selects \"Relational\" mode\n"
           "  loamwick --classes FILE\n"
           "      list the class types found in the RDF file, one a line\n"
           "  loamwick --count FILE [--mode S-P-O|Relational] [--class CLASS]\n"
           "      print the number of rows an import would produce\n"
           "  loamwick --nquads FILE [--base IRI]\n"
           "      write the statements of the RDF file as parsed, as N-Quads; relative\n"
           "      IRIs resolve against IRI (default: the file's own file:// IRI)\n";
}

int RunRdfCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    std::string problem = ParseArgs(args, o);
    if (!problem.empty()) return Usage(err, problem);
    RegisterRdfClasses();
    if (o.command == "--nquads") return WriteNQuads(o.file, o.base, out, err);
    try {
        std::shared_ptr<TRdfFileStruct> fs = TRdfFileStructCache::GetFileStruct(o.file);
        if (o.command == "--classes") {
            fs->CompleteClassTypes();
            for (const std::string& c : fs->ClassTypes.Items()) out << c << "\n";
            return 0;
        }
        SelectMode(*fs, o);
        if (o.command == "--count") {
            int64_t count = 0;
            auto* loader = dynamic_cast<TStatementLoader*>(fs->Loader.get());
            if (fs->IsStreaming() && loader) {
                // The exact count of a streamed file, without filling the table.
                count = loader->CountRows();
            } else if (fs->IsStreaming()) {
                for (fs->Open(); fs->HasNext(); fs->Next()) ++count;
                fs->Close();
            } else {
                count = fs->GetRowCount();
            }
            out << count << "\n";
            return 0;
        }
        WriteCsvRow(out, fs->ColumnCaptions);
        std::vector<std::string> row;
        long long written = 0;
        for (fs->Open(); fs->HasNext() && (o.limit < 0 || written < o.limit); fs->Next()) {
            fs->GetRowValues(row);
            WriteCsvRow(out, row);
            ++written;
        }
        fs->Close();
        out.flush();
        return 0;
    } catch (const std::exception& e) {
        std::string message = e.what();
        if (message.find(o.file) == std::string::npos) message = "\"" + o.file + "\": " + message;
        err << "loamwick: " << message << "\n";
        return 1;
    }
}

}  // namespace lw
