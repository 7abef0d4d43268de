// The command-line branch: options of our own (--help, --version, the RDF
// preview) and the name=value parameters of unattended session runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lw {

// Exit statuses of the command line.
enum ExitStatus { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

std::string UsageText(const std::string& appName);
// Runs the command line for the arguments after the program name; returns
// the exit status. Options of our own are handled here; name=value
// parameters (session runs) go to runParams.
using TParamsRunner = std::function<int(const std::vector<std::string>&)>;
int RunCommandLineArgs(const std::vector<std::string>& args, const std::string& appName, const TParamsRunner& runParams);

}  // namespace lw
