// Shared fixtures of the database tests: a temporary folder that also stands
// in for the home folder, and connections to real SQLite databases either
// natively or through the SQLite ODBC driver.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "db/DBConnection.h"

namespace lw::test {

inline constexpr const char* kSqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// A fresh temporary folder; HOME and XDG_* point into it while it lives.
class TempHome {
public:
    TempHome() {
        char tmpl[] = "/tmp/lw-db-XXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("HOME", dir_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (dir_ + "/docs").c_str(), 1);
    }
    ~TempHome() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

enum class Backend { Native, Odbc };

inline std::string BackendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Native ? "NativeSqlite" : "OdbcSqlite";
}

// An open connection with the SQLite dialect on the database file.
inline std::unique_ptr<TDBConnection> OpenSqlite(Backend backend, const std::string& file) {
    auto c = std::make_unique<TDBConnection>();
    c->SetProviderName("SQLite");
    c->SetDatabase(file);
    if (backend == Backend::Odbc)
        c->SetOption("ConnectionString", std::string("DRIVER=") + kSqliteOdbcDriver + ";Database=" + file);
    c->Connect();
    return c;
}

}  // namespace lw::test
