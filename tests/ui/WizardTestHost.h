// A desktop host for the wizard tests: the SQLite host, with an unexpected
// exception failing the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/SqliteDesktopHost.h"

namespace lw::uitest {

class TWizardTestHost : public TSqliteDesktopHost {
public:
    using TSqliteDesktopHost::TSqliteDesktopHost;
    std::string SystemInfo() const override { return "test"; }
    void HandleException(const std::string& m) override { ADD_FAILURE() << m; }
};

}  // namespace lw::uitest
