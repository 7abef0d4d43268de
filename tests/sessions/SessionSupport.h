// The product factory with the table destination replaced by the text
// writer destination of the engine tests, fixture files copied into a
// temporary folder, and log files read without their timestamps.
#pragma once

#include <filesystem>

#include "engine/EngineTestSupport.h"
#include "sessions/LoamframeSessionObjectFactory.h"
#include "support/TestSupport.h"

namespace lw::test {

// Until the table destination exists, "Table" writes a delimited text file
// named by the session's "DestFile" key.
class TTestLoamframeFactory : public TLoamframeSessionObjectFactory {
public:
    TTestLoamframeFactory() {
        RegisterEngineTestClasses();
        RegisterDestClass("Table", "DestOptions", "TxtDestOptions");
    }
};

inline std::string CopyFixture(const TempDir& dir, const std::string& name, const std::string& to = "") {
    std::string target = dir.File(to.empty() ? name : to);
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    std::filesystem::copy_file(std::string(LOAMWICK_SOURCE_TESTS) + "/sessions/data/" + name, target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
}


}  // namespace lw::test
