// The options of one destination: the written fields with their date
// formats, NULLIF texts and marks, the data writer, and the run flags the
// item map sets for a batch of items.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/DataConvertModel.h"
#include "engine/DataWriter.h"
#include "engine/NameValueList.h"

namespace lw {

class TDateFormatMatcher;

class TDestOptions : public TDataConvertModel {
    LW_CLASS(TDestOptions)
public:
    TDestOptions();
    ~TDestOptions() override;

    // The fields and both lists compared as texts.
    bool IsEqual(const TDataConvertModel& other) const override;

    // Adds a field: the date format is kept only when the matcher accepts the
    // field as a date field, the NULLIF text only when not empty.
    void AddItem(const std::string& name, const std::string& dateFormat, const std::string& nullIf, bool mark);
    // The same, keeping the date format unconditionally.
    void AddItemWithFormat(const std::string& name, const std::string& dateFormat, const std::string& nullIf, bool mark);
    void ClearItems();
    int ItemCount() const { return static_cast<int>(FieldNames.size()); }
    const std::string& ItemName(int i) const { return FieldNames.at(i); }
    std::string ItemDateFormat(int i) const { return DateFormats.Value(ItemName(i)); }
    std::string ItemNullIf(int i) const { return NullIfs.Value(ItemName(i)); }
    bool ItemMarked(int i) const;

    // Creates the destination's writers; called once after construction by
    // the destination set.
    virtual void CreateWriters() {}
    // Frees them; the base frees the data writer.
    virtual void FreeWriter() { dataWriter_.reset(); }
    virtual void CreateDataWriter() = 0;
    virtual bool IsItemEnabled() const { return true; }
    // The destination description (session description and blank test).
    virtual std::string DestDesc() const { return {}; }
    // The destination item's name (the table name).
    virtual std::string DestItemName() const { return {}; }

    // AfterLoad, then CreateDataWriter.
    void PrepareConvert();
    TDataWriter* DataWriter() const { return dataWriter_.get(); }

    // The matcher deciding which fields are date fields; none accepts no field.
    void SetDateFormatMatcher(std::shared_ptr<TDateFormatMatcher> matcher) { matcher_ = std::move(matcher); }
    TDateFormatMatcher* DateFormatMatcher() const { return matcher_.get(); }

    std::vector<std::string> FieldNames;
    TNameValueList DateFormats;
    TNameValueList NullIfs;
    std::vector<std::string> MarkedFields;

    // Run flags set by the item map.
    bool InBatch = false;
    bool FirstItem = false;
    bool LastItem = false;
    bool BatchLimit = false;

protected:
    void SetDataWriter(std::unique_ptr<TDataWriter> writer) { dataWriter_ = std::move(writer); }
    bool AcceptsDateField(const std::string& name) const;

private:
    std::unique_ptr<TDataWriter> dataWriter_;
    std::shared_ptr<TDateFormatMatcher> matcher_;
};

}  // namespace lw
