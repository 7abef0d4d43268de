// The table destination: rows go into one table of the destination database
// (or, when an SQL file is named, into that file as statements). Holds the
// schema, the table, the load type ("Append", "Replace", "Update",
// "Upsert") with its update key, the written fields with their date formats
// and NULLIF texts, and the SQL file with its encoding; saves and loads them
// in the session file, prepares the destination table structure from the
// catalogue before each convert item, and hands the conversion its writer.
#pragma once

#include <memory>
#include <string>

#include "db/DBTableStruct.h"
#include "engine/DataConvertModel.h"
#include "engine/DestOptions.h"

namespace lw {

class TDBConvertObjectFactory;
class TDBObjectFactory;
class TSqlWriter;
class TTableDateFormatMatcher;

class TDestSchemaOptions : public TDataConvertModel {
    LW_CLASS(TDestSchemaOptions)
public:
    // The destination database's default schema; empty when it cannot be read.
    explicit TDestSchemaOptions(TDBObjectFactory* factory = nullptr);
    void SaveToFile(TIniFile& file, const std::string& section) override;
    // "DestSchema"; when empty, "Schema".
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool IsEqual(const TDataConvertModel& other) const override;

    std::string Schema;
};

class TDestTableOptions : public TDataConvertModel {
    LW_CLASS(TDestTableOptions)
public:
    void SaveToFile(TIniFile& file, const std::string& section) override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool IsEqual(const TDataConvertModel& other) const override;

    // "Append" 0, "Replace" 1, "Update" 2, "Upsert" 3; -1 for any other text.
    static int LoadTypeIndex(const std::string& loadType);

    std::string Schema;  // the schema options' schema, refreshed after every load
    std::string Table;
    std::string LoadType;  // empty in a new object
    std::string UpdateKey;
    std::string SqlFile;
    std::string SqlFileEncoding;
    // "Atomic": an "Append", "Update" or "Upsert" run keeps nothing unless
    // all of it succeeds within its error budget ("Replace" always does).
    // Written only when set; absent means off.
    bool Atomic = false;
};

class TTableDestOptions : public TDestOptions {
    LW_CLASS(TTableDestOptions)
public:
    // Bound to the published destination factories (DestFactories.h).
    TTableDestOptions();
    TTableDestOptions(TDBObjectFactory* dbObjects, TDBConvertObjectFactory* convertObjects);
    ~TTableDestOptions() override;

    // Schema, table options, then "DestFields".
    void SaveToFile(TIniFile& file, const std::string& section) override;
    // Raises "TTableDestOptions.LoadFromFile, Parse Fields Error." for an
    // item of fewer than three parts.
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool IsEqual(const TDataConvertModel& other) const override;
    // Prepares the table structure from the catalogue.
    void AfterLoad() override;
    std::string Description() const override;
    void CreateWriters() override {}
    void FreeWriter() override;
    // The SQL file writer when a file is named, else the database writer.
    void CreateDataWriter() override;
    // "DB: " + the connection's description + ", Table: " + [schema.]table.
    std::string DestDesc() const override;
    std::string DestItemName() const override { return DestTableName(); }
    std::string DestTableName() const;
    // Every field of the table, with "auto detect" kept for date fields.
    void FillDefaultFields();

    // The "DestFields" value of the current fields.
    std::string DestFieldsText() const;

    TDestSchemaOptions& SchemaOptions() { return schema_; }
    TDestTableOptions& TableOptions() { return table_; }
    const TDestTableOptions& TableOptions() const { return table_; }
    TDBTableStruct& TableStruct() { return *structure_; }

private:
    void LoadFields(const TIniFile& file, const std::string& section);

    TDBObjectFactory* dbObjects_ = nullptr;
    TDBConvertObjectFactory* convertObjects_ = nullptr;
    TDestSchemaOptions schema_;
    TDestTableOptions table_;
    std::unique_ptr<TDBTableStruct> structure_;
};

}  // namespace lw
