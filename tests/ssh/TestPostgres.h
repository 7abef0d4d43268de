// A real PostgreSQL server on a free loopback port for the tunnel tests, in a
// folder of its own, with "trust" logons for its superuser "lwtest". The
// server refuses to run as root: as root it runs under a throw-away account.
#pragma once

#include <glob.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/ssh/TestSshd.h"

namespace lw::test {

class TestPostgres {
public:
    TestPostgres() = default;
    ~TestPostgres() {
        if (started_) Shell(As() + "'" + bin_ + "/pg_ctl' -D '" + dir_ + "/data' -m immediate -w stop", Log());
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    TestPostgres(const TestPostgres&) = delete;
    TestPostgres& operator=(const TestPostgres&) = delete;

    // False with the reason when this machine has no PostgreSQL server.
    bool Start(std::string& why) {
        glob_t g{};
        if (::glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &g) == 0 && g.gl_pathc > 0)
            bin_ = std::filesystem::path(g.gl_pathv[g.gl_pathc - 1]).parent_path();
        ::globfree(&g);
        if (bin_.empty() || !Shell("command -v psql")) {
            why = "no PostgreSQL server and psql on this machine (Debian postgresql)";
            return false;
        }
        char tmpl[] = "/tmp/loamwick-pg-XXXXXX";
        if (!::mkdtemp(tmpl)) {
            why = "cannot create a folder for the server";
            return false;
        }
        dir_ = tmpl;
        if (::geteuid() == 0) {
            account_ = std::make_unique<TestAccount>();
            if (!account_->Create("unused-" + std::to_string(::getpid()), why)) return false;
            Shell("chown " + account_->Name() + " '" + dir_ + "'");
        }
        port_ = FreeLoopbackPort();
        if (!Shell(As() + "'" + bin_ + "/initdb' -D '" + dir_ + "/data' -U lwtest -A trust --no-sync", Log())) {
            why = "initdb failed: " + Slurp(Log());
            return false;
        }
        std::string opts = "-k " + dir_ + " -p " + std::to_string(port_) + " -c listen_addresses=127.0.0.1";
        if (!Shell(As() + "'" + bin_ + "/pg_ctl' -D '" + dir_ + "/data' -o '" + opts + "' -l '" + dir_ +
                       "/server.log' -w start",
                   Log())) {
            why = "the PostgreSQL server did not start: " + Slurp(Log()) + Slurp(dir_ + "/server.log");
            return false;
        }
        started_ = true;
        return true;
    }

    int Port() const { return port_; }

    // Runs a query with psql against 127.0.0.1:port; the unaligned rows, or
    // "<psql failed>".
    std::string Query(int port, const std::string& sql) const {
        std::string out = dir_ + "/query.out";
        std::filesystem::remove(out);
        if (!Shell("psql 'host=127.0.0.1 port=" + std::to_string(port) +
                       " user=lwtest dbname=postgres connect_timeout=10' -X -A -t -c \"" + sql + "\" > '" + out + "'",
                   Log()))
            return "<psql failed>";
        return Slurp(out);
    }

private:
    std::string As() const { return account_ ? "runuser -u " + account_->Name() + " -- " : ""; }
    std::string Log() const { return dir_ + "/commands.log"; }

    std::string bin_, dir_;
    std::unique_ptr<TestAccount> account_;
    int port_ = 0;
    bool started_ = false;
};

}  // namespace lw::test
