// The description of the written fields: names, field types, date formats,
// NULLIF texts, load type and update key. A source fills it from a sample of
// at most 10 of its rows; writers consume it. The database variant derives
// from it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "base/StrUtil.h"
#include "engine/FieldType.h"
#include "engine/NameValueList.h"
#include "values/DateFormatMatcher.h"

namespace lw {

// Sample rows (values/DateFormatParser.h): a list of rows, each a list of
// texts in source column order.

class TTableStruct : public TObject, public TDateFieldSource {
    LW_CLASS(TTableStruct)
public:
    TTableStruct();
    ~TTableStruct() override;
    TTableStruct(const TTableStruct&) = delete;
    TTableStruct& operator=(const TTableStruct&) = delete;

    // Empties every list and map, clears schema, table and update key and
    // sets the load type to "Replace". The date parser is kept.
    virtual void Clear();

    // When the type changes, replaces the date parser: for a non-empty type
    // the class type + "DateFormatParser" from the class registry, for the
    // empty type a plain TDateFormatParser.
    void SetDBType(const std::string& type);
    const std::string& DBType() const { return dbType_; }
    // The date parser; created for the empty type on first use.
    TDateFormatParser& DateParser();
    // The date-field questions of the date format matchers.
    TDateFormatParser* DateFormatParser() const override;
    // ftDate, ftTime, ftDateTime, ftTimeStamp, ftOraTimeStamp or ftTimeStampOffset.
    bool IsDateFieldType(const std::string& fieldName) const override;

    // The selected fields become a copy of the list.
    void SetFieldNames(const std::vector<std::string>& names) { SelectedFields = names; }
    // "name=ftString" for every selected field (ftString when untyped).
    std::vector<std::string> FieldTypeNames() const;
    // The field's type; ftUnknown when it has none.
    TFieldType FieldType(const std::string& name) const;
    // True when some date format is "auto detect" (any case).
    bool HasAutoDetectDateFormat() const;

    // Replaces every "auto detect" date format by the parser's detection over
    // the field's sample column.
    void ReadSourceSample(const TSampleRows& rows);
    // Date formats and numeric fields of every selected field from the sample
    // (file destinations).
    void ReadSourceSampleForToFile(const TSampleRows& rows);
    // Field types of every selected field from the sample: ftString, ftMemo,
    // ftTimeStamp, ftDateTime, ftInteger or ftFloat.
    void ReadSourceSampleForFieldTypes(const TSampleRows& rows);

    TNameValueList DateFormats;                      // name=date format
    TNameValueList NullIfs;                          // name=NULLIF text
    std::vector<std::string> NumericFields;          // all sample values are numbers
    std::vector<std::string> TableFields;            // every field of the destination table
    TNameValueList DBTypes;                          // name=declared database type
    std::map<std::string, TFieldType, TextLess> FieldTypes;
    std::vector<std::string> SelectedFields;         // the written fields, in order
    std::string Schema;
    std::string Table;
    std::string LoadType = "Replace";
    std::string UpdateKey;
    // Every load type keeps nothing unless the whole run succeeds ("Replace"
    // always does).
    bool Atomic = false;

private:
    // The raw detection of the date format of one column, in DB form; empty
    // when the column is no date column.
    std::string DetectDateColumn(const TSampleRows& rows, int column);
    // Raises "TTableStruct." + operation + ", FieldName: ..." when the
    // position is beyond the sample's columns.
    static void CheckColumn(const std::string& operation, const std::string& name, int position, const TSampleRows& rows);

    std::string dbType_;
    std::unique_ptr<TDateFormatParser> parser_;
};

}  // namespace lw
