// Test helpers shared by every test folder: a temporary folder that also
// stands in for the user's home (HOME and the XDG folders point into it),
// and small file helpers.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace lw::test {

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/loamwick-test-XXXXXX";
        path_ = ::mkdtemp(tmpl);
        ::setenv("HOME", (path_ + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (path_ + "/home/.local/share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path_ + "/home/.config").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (path_ + "/home/Documents").c_str(), 1);
        std::filesystem::create_directories(path_ + "/home");
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace lw::test
