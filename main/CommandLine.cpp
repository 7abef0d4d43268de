/*
 * Decides what a command line does and turns every outcome into an exit status. RunCommandLineArgs
 * first strips the JSON-LD switches, then looks only at the first remaining argument: help,
 * version or an RDF look-up command is answered here, and its output is checked by
 * WithOutputChecked. Anything that is neither an option nor a name=value argument is refused with
 * status 2. All other arguments go unchanged to the caller's runner, whose result becomes the exit
 * status.
 */
#include "main/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "base/Log.h"
#include "base/StrUtil.h"
#include "base/Version.h"
#include "rdf/PreviewCommand.h"
#include "rdf/jsonld/Switches.h"

namespace lw {

// The switch and RDF-command sections come from their own modules, so the help text stays in step
// with what they accept.
std::string UsageText(const std::string& appName) {
    return "Usage: " + appName + " [name=value ...]\n"
           "       " + appName + " --help | --version\n"
           "\n"
           "Imports RDF files (Turtle, N3, N-Triples, N-Quads, RDF/XML, JSON-LD) into\n"
           "database tables. Without parameters the desktop window opens in builds\n"
           "that include it; otherwise this text is shown.\n"
           "\n"
           "Unattended runs (name=value parameters, names in any letter case):\n"
           "  session=FILE        replay a saved import session (.rif, .rin)\n"
           "  workspace=FILE      replay every session file listed in FILE, one per line\n"
           "  sql=FILE            run an SQL script against the database\n"
           "  dest_sql=FILE       run an SQL script against the destination database\n"
           "  logfile=FILE        write the run's log to FILE\n"
           "  atomic=1            keep nothing of an \"Append\", \"Update\" or \"Upsert\" run\n"
           "                      unless all of it succeeds (\"Replace\" always does so)\n"
           "  multivalues=Table   write each predicate with several values for a subject\n"
           "                      into a child table TABLE_COLUMN (subject, value,\n"
           "                      position) instead of one joined cell (Join)\n"
           "  locktimeout=SECONDS wait at most this long for another writer's lock\n"
           "  dbtype=SQLite database=FILE\n"
           "                      log on to an embedded SQLite database instead of the\n"
           "                      session's \"TargetDB\" section; odbcdriver=DRIVER reaches\n"
           "                      the file through that ODBC driver instead\n"
           "  dbtype=PostgreSQL database=CONNINFO\n"
           "                      log on to a PostgreSQL server (a libpq connection string\n"
           "                      or URI; the password from PGPASSWORD or ~/.pgpass)\n"
           "  db2_server=ALIAS db2_hostname=HOST db2_port=PORT db2_username=USER ...\n"
           "                      log on to DB2 with these parameters; the password may\n"
           "                      come from the environment variable LOAMWICK_DB2_PASSWORD\n"
           "\n"
           "Options:\n"
           "  --help              show this text and exit\n"
           "  --version           show the version and exit\n" +
           std::string(jsonld::JsonLdSwitchesUsage()) +
           "\n"
           "Looking at an RDF file without a database:\n" +
           std::string(RdfCommandUsage()) +
           "\n"
           "Exit status: 0 when everything succeeded, 1 when the logon, a session or an\n"
           "item failed, 2 when the parameters are unusable.\n";
}

namespace {
// A command whose output is its result fails when that output cannot be
// written (a full disk, "> /dev/full"): exit 1, never a silent 0.
int WithOutputChecked(int status) {
    // std::cout may still hold buffered text, so it is flushed before the C stream is checked.
    std::cout.flush();
    // Cleared so that only an errno set by this flush is reported, not a stale one.
    errno = 0;
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout.good();
    // Only a success is turned into a failure; a status that already says failure or usage passes
    // through unchanged.
    if (!written && status == kExitOk) {
        // A stream can be in error without errno being set, so EIO supplies a message in that
        // case.
        std::fprintf(stderr, "loamwick: cannot write the standard output: %s\n",
                     std::strerror(errno != 0 ? errno : EIO));
        return kExitFailed;
    }
    return status;
}
}  // namespace

int RunCommandLineArgs(const std::vector<std::string>& givenArgs, const std::string& appName,
                       const TParamsRunner& runParams) {
    // Copied because TakeJsonLdSwitches removes the switches it accepts from the vector it is
    // given.
    std::vector<std::string> args = givenArgs;
    if (std::string problem = jsonld::TakeJsonLdSwitches(args); !problem.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", appName.c_str(), problem.c_str(),
                     appName.c_str());
        return kExitUsage;
    }
    // Arguments made only of switches leave nothing to do, which is treated as a usage problem on
    // standard error.
    if (args.empty()) {
        std::fputs(UsageText(appName).c_str(), stderr);
        return kExitUsage;
    }
    // Only the first argument picks the mode; later arguments are not checked here.
    const std::string& first = args[0];
    if (first == "--help" || first == "-h") {
        std::fputs(UsageText(appName).c_str(), stdout);
        return WithOutputChecked(kExitOk);
    }
    if (first == "--version") {
        std::printf("%s %s\n", appName.c_str(), LOAMWICK_VERSION);
        return WithOutputChecked(kExitOk);
    }
    if (first == "--preview" || first == "--classes" || first == "--count" || first == "--nquads")
        return WithOutputChecked(RunRdfCommand(args, std::cout, std::cerr));
    // The prefix test means "session=a.rif" reaches the runner, while "--foo" or a bare "a.rif"
    // are refused.
    if (first.rfind("--", 0) == 0 || first.find('=') == std::string::npos) {
        std::fprintf(stderr, "%s: unknown option or parameter '%s'\nTry '%s --help' for more information.\n",
                     appName.c_str(), first.c_str(), appName.c_str());
        return kExitUsage;
    }
    // The first argument is passed along with the rest, and the runner's return value is the exit
    // status as it stands.
    return runParams(args);
}

}  // namespace lw
