/*
 * Writes the recent-session dump. A probe first recreates the file with a single newline, so that
 * an unwritable path is found and logged before any dumping. The session then dumps itself into
 * the file, and the file's text is logged.
 */
#include "sessions/SessionFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/Log.h"
#include "base/Paths.h"
#include "engine/RunContext.h"

namespace lw {

std::string RecentDumpPath(const TConvertSession& session) {
    return AppDataDir("Loamwick") + "recent." + session.Setting.DefaultExt;
}

void DumpRecentSession(TConvertSession& session) {
    if (TRunContext::IsCommandLine()) return;
    std::string path;
    try {
        path = RecentDumpPath(session);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) throw IoError(std::strerror(errno));
        bool ok = std::fputs("\n", f) >= 0;
        // fclose runs even when fputs failed. Either failure leads to the catch, which logs and
        // skips the dump.
        ok = std::fclose(f) == 0 && ok;
        if (!ok) throw IoError(std::strerror(errno));
    } catch (const std::exception& e) {
        TLog::Global().Debug("Cannot create template session file \"" + path + "\": " + e.what());
        return;
    }
    // Errors from Dump or from reading the file back are only logged, so the run that follows is
    // never interrupted.
    try {
        session.Dump(path);
        TLog::Global().Debug(ReadFileBytes(path));
    } catch (const std::exception& e) {
        TLog::Global().Debug(std::string("Cannot dump session file: ") + e.what());
    }
}

}  // namespace lw
