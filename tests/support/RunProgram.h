// Runs the built loamwick program with arguments (shell syntax) and returns
// its exit status and its standard output and error, merged.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace lw::test {

struct RunResult {
    int status = -1;
    std::string out;
};

inline RunResult RunLoamwick(const std::string& args) {
    std::string cmd = std::string(LOAMWICK_BINARY) + " " + args + " 2>&1";
    RunResult r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace lw::test
