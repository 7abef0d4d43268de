// Session files outside the session object itself: the "recent." dump the
// desktop program takes before every run.
#pragma once

#include <string>

#include "engine/ConvertSession.h"

namespace lw {

// AppDataDir("Loamwick") + "recent." + the kind's default extension.
std::string RecentDumpPath(const TConvertSession& session);
// In the desktop program only: recreates the "recent." file, dumps every
// model into it and logs its text at debug level on "Global". Failures are
// logged at debug level and never affect the run.
void DumpRecentSession(TConvertSession& session);

}  // namespace lw
