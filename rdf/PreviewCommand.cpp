/*
 * Runs the command-line RDF commands. ParseArgs checks the arguments and fills Options. Standard
 * input or a named pipe is first copied to a temporary file, and its messages are rewritten to
 * name the original input. RunOnFile then either writes the parsed statements as N-Quads, or
 * builds a TRdfFileStruct (from a cache unless a base is given) and lists its class types, counts
 * its rows, or writes a CSV preview. Errors go to err with the file named: exit 2 for bad
 * arguments, 1 for failures, 0 otherwise.
 */
#include "rdf/PreviewCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <sstream>

#include "base/Error.h"
#include "base/StrUtil.h"
#include "rdf/ClassInit.h"
#include "rdf/N3Reader.h"
#include "rdf/RdfFileStruct.h"
#include "rdf/RdfParse.h"
#include "rdf/StatementLoader.h"
#include "text/InputStream.h"

#include <optional>

namespace lw {

namespace {

struct Options {
    std::string command;
    std::string file;
    std::optional<TRdfDataMode> mode;
    std::string classType;
    bool hasClass = false;
    // -1 means no limit.
    long long limit = -1;
    std::string base;
};

// Quotes a field when it holds a comma, a quote or a line break.
void WriteCsvField(std::ostream& out, const std::string& value) {
    // For example, a,"b is written as "a,""b".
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
    // Rows end with CRLF, as RFC 4180 has it.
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
    // "-" is accepted as a file name, since only names starting with "--" are refused.
    if (args.size() < 2 || args[1].rfind("--", 0) == 0) return o.command + " needs a file name";
    o.file = args[1];
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "--base") {
            if (!hasValue) return "--base needs an IRI";
            o.base = args[++i];
            continue;
        }
        // --classes and --nquads take --base only.
        if (o.command == "--classes" || o.command == "--nquads") return "unexpected argument \"" + a + "\"";
        if (a == "--mode" && hasValue) {
            const std::string& mode = args[++i];
            o.mode = ParseRdfDataMode(mode);
            if (!o.mode) return "unknown mode \"" + mode + "\" (use S-P-O or Relational)";
        } else if (a == "--class" && hasValue) {
            o.classType = args[++i];
            o.hasClass = true;
        } else if (a == "--limit" && hasValue && o.command == "--preview") {
            // 0 is allowed and writes only the header.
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
    // --class alone implies Relational mode; with no flag the mode is S-P-O.
    if (!o.mode) o.mode = o.hasClass ? TRdfDataMode::Relational : TRdfDataMode::SPO;
    if (o.hasClass && o.mode != TRdfDataMode::Relational) return "--class applies to --mode Relational only";
    return {};
}

// Standard input ("-") and named pipes can be read once only, while the
// readers open a file several times (format detection, line counting,
// loading): such input is first copied into a temporary file, removed again
// when the command ends. Devices (/dev/zero) stay refused by the reader.
class TSpooledInput {
public:
    static bool Needed(const std::string& name) {
        if (name == "-") return true;
        struct stat st;
        // If stat fails, the name goes on to the reader unchanged, and the reader reports the
        // problem.
        return ::stat(name.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    }

    explicit TSpooledInput(const std::string& name) : name_(name) {
        // The copy keeps a pipe's extension, so its format is known the same
        // way; standard input has none and is recognised by its content.
        // A compression suffix is kept with the extension before it ("x.nt.gz").
        std::string suffix;
        const std::string base = std::filesystem::path(name).filename().string();
        const std::string plain = WithoutCompressionSuffix(base);
        // plain is a prefix of base, so its last "." indexes base too: for "x.nt.gz" the suffix is
        // ".nt.gz".
        if (name != "-" && plain.find('.') != std::string::npos) suffix = base.substr(plain.find_last_of('.'));
        std::string pattern = (std::filesystem::temp_directory_path() / "loamwick-input-XXXXXX").string() + suffix;
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // mkstemps replaces the XXXXXX just before the suffix in a writable copy of the pattern.
        const int out = ::mkstemps(buffer.data(), static_cast<int>(suffix.size()));
        if (out < 0) throw IoError("Cannot create a temporary file for " + Display() + ": " + std::strerror(errno));
        path_ = buffer.data();
        const int in = name == "-" ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        std::string problem;
        if (in < 0) problem = "Cannot open " + Display() + ": " + std::strerror(errno);
        char chunk[1 << 16];
        while (problem.empty()) {
            const ssize_t n = ::read(in, chunk, sizeof chunk);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                problem = "Cannot read " + Display() + ": " + std::strerror(errno);
                break;
            }
            // Loops until all n bytes are written, since write may take fewer and is retried after
            // EINTR.
            for (ssize_t done = 0; done < n && problem.empty();) {
                const ssize_t w = ::write(out, chunk + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) problem = "Cannot copy " + Display() + " to \"" + path_ + "\": " + std::strerror(errno);
                else done += w;
            }
        }
        // Closes only a descriptor opened here, never standard input or a failed open.
        if (in > STDIN_FILENO) ::close(in);
        // A failed close is reported too, since a write error may show up only there.
        if (::close(out) != 0 && problem.empty()) problem = "Cannot write \"" + path_ + "\": " + std::strerror(errno);
        if (!problem.empty()) {
            ::unlink(path_.c_str());
            throw IoError(problem);
        }
    }
    ~TSpooledInput() { ::unlink(path_.c_str()); }
    TSpooledInput(const TSpooledInput&) = delete;
    TSpooledInput& operator=(const TSpooledInput&) = delete;

    const std::string& Path() const { return path_; }
    std::string Display() const { return name_ == "-" ? "standard input" : "\"" + name_ + "\""; }
    // The base IRI of the input: a named pipe's own, or for standard input
    // the current folder's, as if the data were a file there.
    std::string BaseIri() const {
        if (name_ != "-") return FileIri(name_);
        std::error_code ec;
        // The trailing "/" makes the IRI a folder's, so relative IRIs resolve inside it.
        return FileIri((std::filesystem::current_path(ec) / "").string());
    }
    // A message about the copy, told about the input it came from.
    std::string Told(std::string message) const {
        // The quoted path is replaced first, so a pipe's name, which Display already quotes, does
        // not end up doubly quoted.
        message = ReplaceAll(message, "\"" + path_ + "\"", Display());
        return ReplaceAll(message, path_, Display());
    }

private:
    std::string name_;
    std::string path_;
};

// Bad statements the parser passed over: the rows shown or counted are
// those an import loads, and the import puts these in its bad-row file.
// Each is named on stderr (the first kShown), then their number.
void ReportSkipped(const TRdfFileStruct& fs, const std::string& file, std::ostream& err) {
    const TSkippedStatements* list = fs.SkippedStatements();
    if (!list) return;
    TSkippedStatements::Cursor cursor;
    const std::vector<TRdfSkippedStatement> skipped = list->Take(cursor);
    if (skipped.empty()) return;
    // With 13 skips, 10 are named, then "... and 3 more", then "13 bad statements skipped".
    constexpr size_t kShown = 10;
    for (size_t i = 0; i < skipped.size() && i < kShown; ++i) {
        err << "loamwick: " << skipped[i].Message << " (statement skipped)\n";
    }
    if (skipped.size() > kShown) err << "loamwick: ... and " << skipped.size() - kShown << " more\n";
    err << "loamwick: " << skipped.size() << (skipped.size() == 1 ? " bad statement" : " bad statements")
        << " skipped in \"" << file << "\"\n";
}

void SelectMode(TRdfFileStruct& fs, const Options& o) {
    fs.SetDataMode(*o.mode);
    if (o.mode != TRdfDataMode::Relational) return;
    fs.SetRdfClassType(o.classType);
    // A class the file lacks would give a header and no rows, and exit 0.
    fs.CompleteClassTypes();
    const std::string unknown = UnknownClassTypeMessage(fs.ClassTypes, o.classType, o.file);
    // Throwing turns an unknown class into exit 1 rather than an empty result.
    if (!unknown.empty()) throw Error(unknown);
}

}  // namespace

int WriteNQuads(const std::string& file, const std::string& base, std::ostream& out, std::ostream& err) {
    try {
        TNQuadsWriter writer(out);
        ParseRdfFile(file, base, writer);
        writer.Flush();
        // Write errors show only in the stream's state, so it is checked after Flush.
        if (!out) {
            err << "loamwick: cannot write the output\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::string message = e.what();
        // The file is named in front unless the message names it already.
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
           "  loamwick --nquads FILE\n"
           "      write the statements of the RDF file as parsed, as N-Quads\n"
           "  Each of these takes --base IRI: relative IRIs resolve against IRI\n"
           "  (default: the file's own file:// IRI; for standard input, the current\n"
           "  folder's). FILE may be - for standard input (its format is recognised\n"
           "  from the content) or a named pipe; either is read once, into a\n"
           "  temporary file\n";
}

namespace {
int RunOnFile(const Options& given, const std::string& file, const std::string& base, std::ostream& out,
              std::ostream& err);
}  // namespace

int RunRdfCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    std::string problem = ParseArgs(args, o);
    // Argument errors exit 2 before any file is touched.
    if (!problem.empty()) return Usage(err, problem);
    RegisterRdfClasses();
    std::unique_ptr<TSpooledInput> spooled;
    if (TSpooledInput::Needed(o.file)) {
        try {
            spooled = std::make_unique<TSpooledInput>(o.file);
        } catch (const std::exception& e) {
            err << "loamwick: " << e.what() << "\n";
            return 1;
        }
    }
    if (spooled) {
        // Messages are buffered so that Told can replace the temporary path with the input's name.
        std::ostringstream messages;
        // Without --base, the spooled input's own base is used, not the temporary file's IRI.
        const int status = RunOnFile(o, spooled->Path(), o.base.empty() ? spooled->BaseIri() : o.base, out, messages);
        err << spooled->Told(messages.str());
        return status;
    }
    return RunOnFile(o, o.file, o.base, out, err);
}

namespace {
int RunOnFile(const Options& given, const std::string& file, const std::string& base, std::ostream& out,
              std::ostream& err) {
    Options o = given;
    o.file = file;
    if (o.command == "--nquads") return WriteNQuads(o.file, base, out, err);
    try {
        std::shared_ptr<TRdfFileStruct> fs;
        // A cached struct is shared only when it is parsed against the file's own base.
        if (base.empty()) {
            fs = TRdfFileStructCache::GetFileStruct(o.file);
        } else {
            // Parsed against another base than the file's own: not shared through the cache.
            fs = std::make_shared<TRdfFileStruct>();
            fs->BaseIri = base;
            fs->LoadFromFile(o.file);
        }
        if (o.command == "--classes") {
            fs->CompleteClassTypes();
            for (const std::string& c : fs->ClassTypes.Items()) out << c << "\n";
            ReportSkipped(*fs, o.file, err);
            return 0;
        }
        SelectMode(*fs, o);
        if (o.command == "--count") {
            int64_t count = 0;
            // Three ways are tried in turn: a streamed file's own exact count when CountRows gives
            // one (0 or more), else a streamed file walked row by row, else the loaded table's
            // count.
            if (fs->IsStreaming() && (count = fs->File->CountRows()) >= 0) {
                // The exact count of a streamed file, without filling the table.
            } else if (fs->IsStreaming()) {
                count = 0;
                for (fs->Open(); fs->HasNext(); fs->Next()) ++count;
                fs->Close();
            } else {
                count = fs->GetRowCount();
            }
            out << count << "\n";
            ReportSkipped(*fs, o.file, err);
            return 0;
        }
        WriteCsvRow(out, fs->ColumnCaptions);
        std::vector<std::string> row;
        long long written = 0;
        // A limit of 0 writes only the header row.
        for (fs->Open(); fs->HasNext() && (o.limit < 0 || written < o.limit); fs->Next()) {
            fs->GetRowValues(row);
            WriteCsvRow(out, row);
            ++written;
        }
        fs->Close();
        out.flush();
        // Skips are known only after the rows have been read, so they are reported last.
        ReportSkipped(*fs, o.file, err);
        return 0;
    } catch (const std::exception& e) {
        std::string message = e.what();
        if (message.find(o.file) == std::string::npos) message = "\"" + o.file + "\": " + message;
        err << "loamwick: " << message << "\n";
        return 1;
    }
}
}  // namespace

}  // namespace lw
