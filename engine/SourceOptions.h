// The options of one source: the column selection, the sample rows, the
// source's table structure and the reader the subclass creates.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/DataConvertModel.h"
#include "engine/DataReader.h"
#include "engine/PartColumnDataReader.h"
#include "engine/TableStruct.h"

namespace lw {

class TSourceOptions : public TDataConvertModel {
    LW_CLASS(TSourceOptions)
public:
    static constexpr int kSampleRows = 10;

    TSourceOptions();
    ~TSourceOptions() override;

    // "Columns" (1-based numbers joined by "|"), "SelectedColumnNames" and "MapColumns".
    void SaveToFile(TIniFile& file, const std::string& section) override;
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool IsEqual(const TDataConvertModel& other) const override;
    void AfterLoad() override { LoadSample(); }
    // Base text + "\r\n" + "Source:" + SourceDesc().
    std::string Description() const override;

    // Reads the column names and at most 10 sample rows through the reader.
    virtual void LoadSample();
    virtual void CreateTableStruct();
    // The reader the converter uses: the source's own reader when the whole
    // source is selected, otherwise a column selection over it.
    virtual TDataReader* DataReader();
    // Creates the source's reader and hands it to SetReader.
    virtual void CreateReader() = 0;
    // Hands the options to the reader.
    virtual void ConfigReader() = 0;
    virtual void ConfigReaderForSample() { ConfigReader(); }
    // The table structure's selected fields become the selected names.
    virtual void SetTableStructFields();
    // The source column names at the selected numbers.
    virtual std::vector<std::string> SelectedColumnNameList() const;
    // Clears the selection when a selected number is beyond the columns.
    virtual void ValidateSelection();
    virtual bool SelectByName() const { return true; }
    virtual void BeforePrepare() {}
    // Position of the column name among the source's columns; -1 when missing.
    virtual int IndexOfColumn(const std::string& name) const;
    // Selects all columns and derives the field types from the sample rows.
    virtual void RefreshTableStruct();
    virtual std::string SourceDesc() const = 0;

    // File sources (overridden by the file source options).
    virtual bool IsFileSource() const { return false; }
    virtual std::string ItemFileName() const { return {}; }
    virtual void SetItem(const std::string& /*path*/) {}
    // After SetItem: the item is read from path but lives at home (a file
    // claimed from a shared folder); logs and the bad-row file name home.
    virtual void SetItemHome(const std::string& /*home*/) {}
    virtual void SetParam(const std::string& /*name*/, const std::string& /*value*/) {}
    virtual std::string GetParam(const std::string& /*name*/) const { return {}; }
    virtual std::string GetSourceFile() const { return {}; }
    // The name a log file must not equal: the source address when set, else the file.
    virtual std::string SourceName() const { return GetSourceFile(); }
    // The extra "FileName" column of folder items.
    virtual void SetFileNameColumn(bool /*add*/, bool /*stripExtension*/) {}

    // BeforePrepare, LoadSample, ValidateSelection, select all when nothing
    // is selected, SetTableStructFields, ConfigReader.
    void PrepareConvert();

    // The source's own reader, created on first use.
    TDataReader* Reader();
    TTableStruct& TableStruct();

    std::string SetType = "SetType1To1";
    bool MapColumns = false;
    std::vector<int> SelectedColumns;             // 0-based
    std::vector<std::string> SelectedColumnNames;
    std::vector<std::string> ColumnNames;         // from the sample
    TSampleRows SampleRows;                       // at most 10
    // The sample with the selected columns only, in the order the data
    // reader gives them (the order of the written fields).
    TSampleRows SelectedSampleRows() const;
    std::string ItemName;                         // the current item's title
    std::string OfferedTableName;                 // the name offered for the destination table

protected:
    void SetReader(std::unique_ptr<TDataReader> reader) { reader_ = std::move(reader); }
    bool SameSelection(const TSourceOptions& other) const;

private:
    std::unique_ptr<TDataReader> reader_;
    std::unique_ptr<TTableStruct> tableStruct_;
    TPartColumnDataReaderAdapter adapter_;
};

}  // namespace lw
