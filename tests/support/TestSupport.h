// Test helpers shared by every test folder: a temporary folder that also
// stands in for the user's home (HOME and the XDG folders point into it),
// and small file helpers.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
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

// The text of the bad-row file a run of a source named prefix* wrote into
// folder: the file there whose name starts so and whose extension is not
// sourceExtension.
inline std::string BadFileText(const std::string& folder, const std::string& prefix, const std::string& sourceExtension) {
    std::string bad;
    for (auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find(prefix) == 0 && e.path().extension() != sourceExtension)
            bad = ReadBytes(e.path().string());
    return bad;
}

// The local names (after the last "/") of the IRIs in text that start with
// iriStart, sorted.
inline std::vector<std::string> LocalNamesIn(const std::string& text, const std::string& iriStart) {
    const size_t local = iriStart.rfind('/') + 1;
    std::vector<std::string> names;
    for (size_t at = text.find(iriStart); at != std::string::npos; at = text.find(iriStart, at + 1))
        names.push_back(text.substr(at + local, text.find_first_of(",\"\r\n", at) - at - local));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace lw::test
