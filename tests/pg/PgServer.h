// A real PostgreSQL server for one test, started by the project's script
// scripts/pg-test-server on a free loopback port in a folder of its own and
// stopped (the folder removed) when the object goes. Its superuser
// "lwtest" logs on with a password over TCP and without one on the Unix
// socket, which the tests' own psql commands use.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace lw::test {

inline std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command; its standard output (and error when asked).
inline std::string Capture(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = ::pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

class PgServer {
public:
    PgServer() {
        char tmpl[] = "/tmp/loamwick-pg-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        int status = 0;
        std::string out = Capture(Script() + " start " + Quote(dir_) + " 2>&1", &status);
        if (status != 0) {
            why_ = "the PostgreSQL test server did not start: " + out;
            return;
        }
        port_ = std::stoi(out);
        std::ifstream f(dir_ + "/password");
        std::getline(f, password_);
    }
    ~PgServer() { Capture(Script() + " stop " + Quote(dir_) + " 2>&1"); }
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Empty when the server runs; the reason otherwise.
    const std::string& Why() const { return why_; }
    int Port() const { return port_; }
    const std::string& Password() const { return password_; }
    // Writes libpq's password file (owner-only) that lets "lwtest" log on
    // over TCP without the password in the connection text.
    void WritePgPass(const std::string& file) const {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << "127.0.0.1:" << port_ << ":*:lwtest:" << password_ << "\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    const std::string& Dir() const { return dir_; }
    // A libpq connection text over TCP, without the password.
    std::string ConnInfo(const std::string& db = "postgres") const {
        return "host=127.0.0.1 port=" + std::to_string(port_) + " user=lwtest dbname=" + db;
    }

    // Runs SQL through psql on the Unix socket; unaligned rows, "|" between
    // fields, errors included.
    std::string Psql(const std::string& sql, const std::string& db = "postgres") const {
        return Capture("psql -h " + Quote(dir_) + " -p " + std::to_string(port_) + " -U lwtest -d " + db +
                       " -X -A -t -q -v ON_ERROR_STOP=1 -c " + Quote(sql) + " 2>&1");
    }

    // Stops the server at once, as a crash would; Restart brings it back.
    void Crash() const { Capture(Script() + " crash " + Quote(dir_) + " 2>&1"); }
    void Restart() const { Capture(Script() + " restart " + Quote(dir_) + " 2>&1"); }

private:
    static std::string Script() { return Quote(LOAMWICK_PG_SERVER_SCRIPT); }

    std::string dir_, why_, password_;
    int port_ = 0;
};

}  // namespace lw::test
