// Test doubles for the engine: a reader over rows held in memory, source
// options over such rows (source type "Mem", sets "MemSet"), and a
// destination over the delimited text writer whose records fail on demand
// (a value "set-fail" fails SetValue, a first value containing "bad" fails
// Write). Registered with RegisterEngineTestClasses().
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/Paths.h"
#include "engine/ConvertSessionObjectFactory.h"
#include "engine/DestOptions.h"
#include "engine/FileWriter.h"
#include "engine/SourceOptions.h"
#include "engine/SourceSetOptions.h"

namespace lw::test {

// A table for the "Mem" source. failOpen makes Open throw as if the file were missing. failAt is a
// record number counted from 1, so the default 0 is never reached in a pass that starts from Open.
struct MemTable {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    bool failOpen = false;
    int64_t failAt = 0;  // asking for this record raises, as a file that breaks off would
};

// Named tables the "Mem" source reads; a name stands for a source file.
inline std::map<std::string, MemTable>& MemTables() {
    // A function-local static: one map is shared by every test in the process. Tests keep apart by
    // using temp-file paths or distinct names, and assigning to an existing name replaces its
    // table.
    static std::map<std::string, MemTable> tables;
    return tables;
}

class TMemReader : public TDataReader {
    LW_CLASS(TMemReader)
public:
    TMemReader() { hasFieldNames_ = true; }
    std::string Name;
    bool ForwardOnly = false;

    // The name is looked up on every Open and a pointer into the map is kept, so that entry must
    // not be erased while the reader is open. Reading starts at record 1.
    void Open() override {
        auto it = MemTables().find(Name);
        if (it == MemTables().end() || it->second.failOpen) throw Error("Can not find file: " + Name);
        table_ = &it->second;
        recNo_ = 1;
    }
    void Close() override { table_ = nullptr; }
    void GotoIndex(int64_t n) override { recNo_ = n; }
    bool HasNext() override {
        // failAt is checked before the range, so the error comes when that record is reached and
        // before any of its values are read.
        if (table_ && table_->failAt == recNo_) throw Error("Unexpected end of file before record " + std::to_string(recNo_));
        // Valid records are 1 to rows.size(). A GotoIndex outside that range just makes HasNext
        // false.
        return table_ && recNo_ >= 1 && recNo_ <= static_cast<int64_t>(table_->rows.size());
    }
    void Next() override { ++recNo_; }
    std::string FieldName(int i) const override { return Table().columns.at(i); }
    // recNo_ counts from 1 while rows count from 0, so record 1 reads rows[0]. at() throws past
    // either end.
    std::string FieldValue(int i) const override { return Table().rows.at(recNo_ - 1).at(i); }
    // Known before opening, as a parsed file's count is.
    int64_t RecordCount() const override {
        auto it = MemTables().find(Name);
        return it == MemTables().end() ? 0 : static_cast<int64_t>(it->second.rows.size());
    }
    int FieldCount() const override { return static_cast<int>(Table().columns.size()); }
    bool IsForwardOnly() const override { return ForwardOnly; }
    std::string SourceDesc() const override { return "From Memory: " + Name; }
    // The extension is dropped and "_bad.txt" appended, so ".../src.ttl" gives ".../src_bad.txt",
    // the name BadFileTest expects.
    std::string BadFileName() const override { return ChangeFileExt(Name, "") + "_bad.txt"; }

private:
    // Guards field access before Open and after Close with an Error rather than a null
    // dereference.
    const MemTable& Table() const {
        if (!table_) throw Error("reader not open");
        return *table_;
    }
    const MemTable* table_ = nullptr;
};

class TMemSourceOptions : public TSourceOptions {
    LW_CLASS(TMemSourceOptions)
public:
    // Saved under "SourceFile" after the base class's keys, which is the order the session file
    // test expects.
    std::string Source;
    void SaveToFile(TIniFile& file, const std::string& section) override {
        TSourceOptions::SaveToFile(file, section);
        file.WriteString(section, "SourceFile", Source);
    }
    void LoadFromFile(const TIniFile& file, const std::string& section) override {
        TSourceOptions::LoadFromFile(file, section);
        Source = file.ReadString(section, "SourceFile");
    }
    void CreateReader() override { SetReader(std::make_unique<TMemReader>()); }
    // The static_cast assumes CreateReader has already installed a TMemReader, so it must run
    // first.
    void ConfigReader() override { static_cast<TMemReader*>(Reader())->Name = Source; }
    std::string SourceDesc() const override { return Source; }
    bool IsFileSource() const override { return true; }
    std::string GetSourceFile() const override { return Source; }
    // The choice options call this to point the source at one item of a set.
    void SetItem(const std::string& path) override { Source = path; }
};

// The items of a "MemSet": the names listed in "Items" ("|" separated).
class TMemChoiceOptions : public TSourceSetChoiceOptions {
    LW_CLASS(TMemChoiceOptions)
public:
    std::vector<std::string> Items;
    std::vector<std::string> Moved;
    void SaveToFile(TIniFile& file, const std::string& section) override {
        file.WriteString(section, "Items", Join(Items, "|"));
    }
    void LoadFromFile(const TIniFile& file, const std::string& section) override {
        std::string text = file.ReadString(section, "Items");
        // Empty text gives an empty list directly, not a list holding one empty name.
        Items = text.empty() ? std::vector<std::string>{} : Split(text, '|');
    }
    // Only Items are compared; Moved is test output and is left out.
    bool IsEqual(const TDataConvertModel& other) const override {
        const auto* o = SameClass(*this, other);
        return o && o->Items == Items;
    }
    void Refresh() override {}
    int ItemCount() const override { return static_cast<int>(Items.size()); }
    void SelectItem(TSourceOptions& options, int index) override { options.SetItem(Items.at(index)); }
    // Records the list instead of moving anything, so tests can check which files the engine
    // passed.
    void MoveConvertedFiles(const std::vector<std::string>& files) override { Moved = files; }
};

class TFailingTxtWriter : public TTxtWriter {
    LW_CLASS(TFailingTxtWriter)
public:
    // The first value is cleared on each row, so a "bad" from the row before cannot reject this
    // one.
    void BeginRow() override {
        TTxtWriter::BeginRow();
        first_.clear();
        index_ = 0;
    }
    void SetValue(int index, const std::string& text) override {
        // "set-fail" throws a ConversionError before the value is stored. The value at index 0 is
        // kept for the check in Write.
        if (text == "set-fail") throw ConversionError("cannot set '" + text + "'");
        if (index == 0) first_ = text;
        TTxtWriter::SetValue(index, text);
    }
    void Write() override {
        // Rejection happens before the base Write, so Written counts only rows that actually
        // reached the file.
        if (first_.find("bad") != std::string::npos) throw Error("rejected " + first_);
        TTxtWriter::Write();
        ++Written;
    }
    // These counters let engine tests check how often the life-cycle hooks ran and how many rows
    // went through.
    int BeforeWorkCount = 0, AfterWorkCount = 0, Written = 0;
    void BeforeWork() override {
        ++BeforeWorkCount;
        TTxtWriter::BeforeWork();
    }
    void AfterWork() override {
        ++AfterWorkCount;
        TTxtWriter::AfterWork();
    }

private:
    std::string first_;
    int index_ = 0;
};

// Destination "Txt": a comma-separated file named by "DestFile".
class TTxtDestOptions : public TDestOptions {
    LW_CLASS(TTxtDestOptions)
public:
    std::string DestFile;
    void SaveToFile(TIniFile& file, const std::string& section) override { file.WriteString(section, "DestFile", DestFile); }
    void LoadFromFile(const TIniFile& file, const std::string& section) override {
        DestFile = file.ReadString(section, "DestFile");
    }
    bool IsEqual(const TDataConvertModel& other) const override {
        const auto* o = SameClass(*this, other);
        // The base comparison is added, so differences in shared destination fields also count.
        return o && o->DestFile == DestFile && TDestOptions::IsEqual(other);
    }
    // Each writer gets UTF-8 with a header row. Field names are handed over only when set;
    // otherwise the writer keeps whatever it gets elsewhere.
    void CreateDataWriter() override {
        auto writer = std::make_unique<TFailingTxtWriter>();
        writer->SetFileName(DestFile);
        writer->SetEncoding("UTF-8");
        writer->SetHeader(true);
        if (!FieldNames.empty()) writer->SetFieldNames(FieldNames);
        SetDataWriter(std::move(writer));
    }
    std::string DestDesc() const override { return DestFile; }
    std::string DestItemName() const override { return ExtractFileName(DestFile); }
    // The static_cast holds only after CreateDataWriter of this class has run.
    TFailingTxtWriter* Writer() const { return static_cast<TFailingTxtWriter*>(DataWriter()); }
};

// Registers the classes by type so factories can create them from their names in session files.
inline void RegisterEngineTestClasses() {
    TRttiUtil::RegisterClass<TMemSourceOptions>();
    TRttiUtil::RegisterClass<TMemChoiceOptions>();
    TRttiUtil::RegisterClass<TTxtDestOptions>();
}

// A factory for the kinds "MemToTxt" (".m1") and "MemSetToTxt" (".mn").
class TTestSessionFactory : public TConvertSessionObjectFactory {
public:
    TTestSessionFactory() { Initialize(); }

protected:
    void RegisterExtensions() override {
        RegisterExtension(".m1", "MemToTxt");
        RegisterExtension(".mn", "MemSetToTxt");
    }
    void RegisterSessionFileSettings() override {
        // The first entry names the recent-files list a save adds to ("1To1TestList" in the
        // session test), and the last names the section "Load".
        RegisterSessionFileSetting("MemToTxt", {"1To1TestList", "Test (*.m1)|*.m1", "m1", "Load"});
        RegisterSessionFileSetting("MemSetToTxt", {"NTo1TestList", "Test (*.mn)|*.mn", "mn", "Load"});
    }
    void RegisterClasses() override {
        RegisterEngineTestClasses();
        // "Mem" supplies both the single-source options and the choice options that a set kind
        // uses.
        RegisterSourceClass("Mem", "SourceOptions", "MemSourceOptions");
        RegisterSourceClass("Mem", "SourceSetChoiceOptions", "MemChoiceOptions");
        RegisterDestClass("Txt", "DestOptions", "TxtDestOptions");
    }
};

}  // namespace lw::test
