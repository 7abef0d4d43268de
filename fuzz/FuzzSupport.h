// Helpers shared by the fuzz targets: the input as a file of its own (the
// readers' public entry points take file names) and the rule that a
// program's own error is an expected outcome while anything else is a find.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace lw::fuzz {

// A file in the temporary folder, one per process and extension, rewritten
// with every input.
inline std::string WriteInput(const uint8_t* data, size_t size, const std::string& extension) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/loamwick-fuzz-" + std::to_string(::getpid()) +
                       extension;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

}  // namespace lw::fuzz
