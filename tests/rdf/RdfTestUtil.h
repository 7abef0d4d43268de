// Helpers of the RDF tests: a temporary folder that also holds HOME and the
// XDG folders, fixture files written on the spot, and the rows of a table.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rdf/ClassInit.h"
#include "rdf/RdfFileStruct.h"

namespace lw::test {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

class RdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lw-rdf-test-XXXXXX";
        dir_ = mkdtemp(pattern);
        setenv("HOME", dir_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
        RegisterRdfClasses();
        TRdfFileStructCache::Clear();
    }
    void TearDown() override {
        TRdfFileStructCache::Clear();
        std::filesystem::remove_all(dir_);
    }
    // Writes a file into the temporary folder and returns its path.
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string Data(const std::string& name) { return std::string(LOAMWICK_RDF_TEST_DATA) + "/" + name; }

    // Every row of the current data mode, read through the cursor.
    static Rows ReadAll(TRdfFileStruct& fs) {
        Rows rows;
        Row row;
        for (fs.Open(); fs.HasNext(); fs.Next()) {
            fs.GetRowValues(row);
            rows.push_back(row);
        }
        fs.Close();
        return rows;
    }
    // Parses a file and returns the S-P-O rows (subject, predicate, object, datatype).
    // The statements the load passed over for bad syntax go to *skipped when given.
    Rows Triples(const std::string& path, std::vector<TRdfSkippedStatement>* skipped = nullptr) {
        TRdfFileStruct fs;
        fs.LoadFromFile(path);
        if (skipped) {
            TSkippedStatements::Cursor cursor;
            *skipped = fs.SkippedStatements()->Take(cursor);
        }
        Rows rows;
        fs.Table->Flush();  // the rows it holds in memory go into t_spo
        auto stmt = fs.Table->Db().Prepare(
            "select subject,predicate,object,object_datatype,graph_name from t_spo order by rowid");
        while (stmt.Step()) {
            Row r;
            for (int i = 0; i < 4; ++i) r.emplace_back(stmt.ColumnText(i));
            if (!stmt.ColumnText(4).empty()) r.emplace_back(stmt.ColumnText(4));
            rows.push_back(r);
        }
        return rows;
    }

    std::string dir_;
};

}  // namespace lw::test
