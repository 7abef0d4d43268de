// The download tests' server: tests/rdfsource/http_fixture.py started on
// loopback for the life of the object, serving a folder over HTTP or, with
// a certificate, HTTPS.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

// Gives the child the parent's environment, including PATH, which posix_spawnp searches for
// python3.
extern char** environ;

namespace lw::test {

// Owns one python3 child process for its lifetime. Copying is deleted so two objects never signal
// and reap the same pid.
class FixtureServer {
public:
    FixtureServer(const std::string& root, const std::string& cert = {}, const std::string& key = {}) {
        int fds[2];
        // The write end becomes the child's stdout. The parent reads the port from the read end.
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, fd 1 is made a copy of the pipe's write end, and the unused read end is
        // closed.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string script = std::string(LOAMWICK_SOURCE_TESTS) + "/rdfsource/http_fixture.py";
        std::vector<std::string> args = {"python3", script, root};
        // The certificate and key are passed together, and only when a certificate is given.
        if (!cert.empty()) {
            args.push_back(cert);
            args.push_back(key);
        }
        std::vector<char*> argv;
        // argv points into the strings of args, so args must outlive the spawn call.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            throw std::runtime_error("cannot start python3");
        }
        FILE* out = ::fdopen(fds[0], "r");
        char line[64] = {0};
        // Blocks until the child writes its first line, up to 63 characters. If nothing comes, the
        // child is stopped before the throw, because the destructor does not run after a
        // constructor throws.
        if (!out || !std::fgets(line, sizeof line, out)) {
            if (out) std::fclose(out);
            Kill();
            throw std::runtime_error("the fixture server did not start");
        }
        std::fclose(out);
        // stoi reads the leading digits and ignores the newline. For example, "8123\n" gives port
        // 8123.
        port_ = std::stoi(line);
    }
    ~FixtureServer() { Kill(); }
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return scheme_ + "://" + host + ":" + std::to_string(port_) + path;
    }
    // Changes only the URLs built here. The server's own protocol is set by the certificate given
    // at start.
    void SetScheme(const std::string& scheme) { scheme_ = scheme; }

private:
    // Sends SIGTERM, then waits to reap the child. Resetting pid_ to 0 makes a second call do
    // nothing.
    void Kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = 0;
        }
    }
    // 0 means no child is running.
    pid_t pid_ = 0;
    int port_ = 0;
    std::string scheme_ = "http";
};

}  // namespace lw::test
