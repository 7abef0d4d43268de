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
#include <vector>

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

// The entries of a log file without their "[timestamp] " prefix; an entry
// whose text spans several lines stays one entry.
inline std::vector<std::string> LogLines(const std::string& file) {
    std::vector<std::string> out;
    std::string text = ReadBytes(file);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t start = text.find("] ", pos);
        size_t next = text.find("\n[", pos + 1);
        if (start == std::string::npos) break;
        std::string line = text.substr(start + 2, (next == std::string::npos ? text.size() : next) - start - 2);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        out.push_back(line);
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    return out;
}

}  // namespace lw::test
