// The SQL file writer: instead of executing the statements of an import it
// writes them into a text file, one statement per source row with the row's
// values as SQL literals, each ended by ";" and a line break, so the file can
// later be run against the database as a script. For "Replace" the file
// starts with the table's DELETE statement.
#pragma once

#include <memory>
#include <string>

#include "dbwrite/SqlCreator.h"
#include "engine/FileWriter.h"

namespace lw {

class TSqlWriter : public TFlatFileWriter {
    LW_CLASS(TSqlWriter)
public:
    TSqlWriter();
    ~TSqlWriter() override;

    // Binds the builder and takes the structure's selected fields as the
    // written fields.
    void SetTableStruct(TTableStruct* structure);
    TSqlCreator& SqlCreator() { return *creator_; }

    // Opens the file (backup of an existing one), writes the DELETE for
    // "Replace", and builds the row template.
    void BeforeWork() override;
    void BeginRow() override { row_ = template_; }
    void SetValue(int index, const std::string& text) override;
    void SetNull(int index) override;
    void Write() override { WriteText(row_); }
    void InitBySourceTableStruct(const TTableStruct& structure) override;
    bool NeedReadSourceSample() const override { return true; }
    void ReadSourceSample(const TSampleRows& rows) override;

    const std::string& RowTemplate() const { return template_; }

private:
    std::unique_ptr<TSqlCreator> creator_;
    TTableStruct* table_ = nullptr;
    std::string template_;
    std::string row_;
};

}  // namespace lw
