/*
 * Implements the three destination option models: the schema options, the table options and the
 * table destination that joins them with the written field list. Saving writes the schema, then
 * the table options with the load type stored as a number, then the "DestFields" text. Loading
 * reads the same keys, falling back to "Schema", "Table" and "Fields" when these are empty, and
 * copies the schema into the table options. AfterLoad fills the owned table structure that
 * CreateDataWriter binds either writer to, so it must run before a writer is made. The writer is
 * freed before the structure is destroyed.
 */
#include "dbwrite/TableDestOptions.h"

#include <algorithm>

#include "base/Error.h"
#include "base/Log.h"
#include "base/StrUtil.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "dbwrite/DBConvertObjectFactory.h"
#include "dbwrite/DBWriter.h"
#include "dbwrite/DestFactories.h"
#include "dbwrite/SqlWriter.h"
#include "values/DateFormatMatcher.h"

namespace lw {

namespace {
// The position of each name is its stored number, and both LoadTypeIndex and LoadFromFile index
// this array, so the order and the count of four must stay.
const char* const kLoadTypes[] = {"Append", "Replace", "Update", "Upsert"};
}  // namespace

TDestSchemaOptions::TDestSchemaOptions(TDBObjectFactory* factory) {
    // Without a factory the schema stays empty.
    if (!factory) return;
    try {
        if (TDBDictionary* dictionary = factory->GetDBDictionary()) Schema = dictionary->GetDefaultSchema();
    } catch (const std::exception&) {
        Schema.clear();  // not connected: no default schema
    }
}

void TDestSchemaOptions::SaveToFile(TIniFile& file, const std::string& section) {
    file.WriteString(section, "DestSchema", Schema);
}

void TDestSchemaOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    Schema = file.ReadString(section, "DestSchema");
    // An empty "DestSchema" falls back to "Schema".
    if (Schema.empty()) Schema = file.ReadString(section, "Schema");
}

bool TDestSchemaOptions::IsEqual(const TDataConvertModel& other) const {
    // A null result of SameClass makes the two models unequal.
    const auto* o = SameClass(*this, other);
    return o && o->Schema == Schema;
}

int TDestTableOptions::LoadTypeIndex(const std::string& loadType) {
    // 4 is the size of kLoadTypes, and the comparison is made with SameText.
    for (int i = 0; i < 4; ++i)
        if (SameText(loadType, kLoadTypes[i])) return i;
    return -1;
}

void TDestTableOptions::SaveToFile(TIniFile& file, const std::string& section) {
    // An empty load type is saved, and kept in the object, as "Replace". An unknown text is also
    // written as 1.
    if (LoadType.empty()) LoadType = "Replace";
    file.WriteString(section, "DestTable", Table);
    int index = LoadTypeIndex(LoadType);
    file.WriteInteger(section, "LoadType", index < 0 ? 1 : index);
    // The key is written only for "Update" (2) and "Upsert" (3).
    if (index == 2 || index == 3) file.WriteString(section, "UpdateKey", UpdateKey);
    file.WriteString(section, "SaveToSqlFile", SqlFile);
    file.WriteString(section, "SqlToSqlEncoding", SqlFileEncoding);
    if (Atomic) file.WriteString(section, "Atomic", "1");
}

void TDestTableOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    Table = file.ReadString(section, "DestTable");
    if (Table.empty()) Table = file.ReadString(section, "Table");
    // A number 0..3 or one of the four names; anything else is refused
    // rather than run as "Append".
    const std::string loadType = Trim(file.ReadString(section, "LoadType"));
    // The index stays 0 when the key is absent, which gives "Append". "2" passes the numeric
    // check. "Upsert" fails it, and LoadTypeIndex then gives 3. "7" parses as a number but is out
    // of range, and LoadTypeIndex("7") gives -1, so it throws.
    long long index = 0;
    if (!loadType.empty() && !(TryStrToInt64(loadType, index) && index >= 0 && index <= 3) &&
        (index = LoadTypeIndex(loadType)) < 0)
        throw Error("The value \"" + loadType + "\" of LoadType in [" + section +
                    "] is not one of 0 (Append), 1 (Replace), 2 (Update), 3 (Upsert).");
    // This normalises the stored name, so "3" and "upsert" both become "Upsert".
    LoadType = kLoadTypes[index];
    UpdateKey = file.ReadString(section, "UpdateKey");
    SqlFile = file.ReadString(section, "SaveToSqlFile");
    SqlFileEncoding = file.ReadString(section, "SqlToSqlEncoding");
    Atomic = file.ReadBool(section, "Atomic", false);
}

bool TDestTableOptions::IsEqual(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && o->Table == Table && o->LoadType == LoadType && o->UpdateKey == UpdateKey && o->SqlFile == SqlFile &&
           o->SqlFileEncoding == SqlFileEncoding && o->Atomic == Atomic;
}

TTableDestOptions::TTableDestOptions()
    : TTableDestOptions(TDestFactories::DBObjectFactory(), TDestFactories::ConvertObjectFactory()) {}

TTableDestOptions::TTableDestOptions(TDBObjectFactory* dbObjects, TDBConvertObjectFactory* convertObjects)
    : dbObjects_(dbObjects),
      convertObjects_(convertObjects),
      schema_(dbObjects),
      structure_(std::make_unique<TDBTableStruct>()) {
    // The factory is set before the matcher is built around the structure. The matcher gets a raw
    // pointer to structure_, which this object owns.
    structure_->SetDBObjectFactory(dbObjects_);
    SetDateFormatMatcher(std::make_shared<TTableDateFormatMatcher>(structure_.get()));
}

TTableDestOptions::~TTableDestOptions() {
    // The writer refers to the table structure: it goes first.
    FreeWriter();
}

void TTableDestOptions::FreeWriter() { SetDataWriter(nullptr); }

std::string TTableDestOptions::DestFieldsText() const {
    std::string out;
    for (size_t i = 0; i < FieldNames.size(); ++i) {
        const std::string& name = FieldNames[i];
        // Two fields give, for example, "A;INT;;|B;DATE;YYYY-MM-DD;N/A". There is no "|" after the
        // last item.
        out += name + ";" + structure_->DBTypes.Value(name) + ";" + DateFormats.Value(name) + ";" + NullIfs.Value(name);
        if (i + 1 < FieldNames.size()) out += "|";
    }
    return out;
}

void TTableDestOptions::SaveToFile(TIniFile& file, const std::string& section) {
    schema_.SaveToFile(file, section);
    table_.Schema = schema_.Schema;
    table_.SaveToFile(file, section);
    file.WriteString(section, "DestFields", DestFieldsText());
}

void TTableDestOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    schema_.LoadFromFile(file, section);
    table_.LoadFromFile(file, section);
    // The table options' schema is refreshed from the schema options after every load.
    table_.Schema = schema_.Schema;
    LoadFields(file, section);
}

void TTableDestOptions::LoadFields(const TIniFile& file, const std::string& section) {
    std::string value = file.ReadString(section, "DestFields");
    if (value.empty()) value = file.ReadString(section, "Fields");
    // When no fields are stored, the current items are kept, because ClearItems is not reached.
    if (value.empty()) return;
    char separator = ';';
    // ";" wins whenever it appears. Otherwise the first of ",", "#" and "*" found anywhere in the
    // value is used. If none is found, ";" stays.
    if (value.find(';') == std::string::npos) {
        for (char c : {',', '#', '*'})
            if (value.find(c) != std::string::npos) {
                separator = c;
                break;
            }
    }
    // From here a malformed item throws after the old items are gone.
    ClearItems();
    std::vector<std::string> seen;
    for (const auto& rawItem : Split(Trim(value), '|')) {
        std::vector<std::string> parts = Split(Trim(rawItem), separator);
        if (parts.size() < 3) throw Error("TTableDestOptions.LoadFromFile, Parse Fields Error.");
        // One column takes one value: a second mention would drop the others' values silently.
        const std::string column = Trim(parts[0]);
        if (std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return SameText(s, column); }))
            throw Error("DestFields in [" + section + "] names the column \"" + column + "\" more than once.");
        seen.push_back(column);
        std::string dateFormat, nullIf;
        // Three parts are name, type and NULLIF with no date format. With four or more, parts[2]
        // is the format and parts[3] the NULLIF, and any later parts are ignored.
        if (parts.size() == 3) {
            nullIf = parts[2];
        } else {
            dateFormat = parts[2];
            nullIf = parts[3];
        }
        // parts[1], the stored database type, is not read back. The types come from the structure.
        AddItemWithFormat(parts[0], dateFormat, nullIf, false);
    }
}

bool TTableDestOptions::IsEqual(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    // The schema is compared first, then the table options, then the base field lists.
    return o && o->schema_.Schema == schema_.Schema && table_.IsEqual(o->table_) && TDestOptions::IsEqual(other);
}

void TTableDestOptions::AfterLoad() {
    TDBTableStruct& s = *structure_;
    // A logon may have changed the destination's database type since the
    // options were made: the structure follows it (and so its date parser).
    s.SetDBObjectFactory(dbObjects_);
    // A format no parser knows would let every value through as raw text.
    for (const auto& [column, format] : DateFormats.Items()) {
        // The check uses the date parser of the factory just set, so a format is judged by the
        // current database type.
        if (!s.DateParser().IsKnownFormat(format)) {
            throw Error("DestFields: the column \"" + column + "\" has the unknown date format \"" + format + "\".");
        }
    }
    // The structure is cleared before the empty-table check, so a destination without a table
    // leaves it empty.
    s.Clear();
    if (Trim(table_.Table).empty()) return;
    s.Schema = table_.Schema;
    s.Table = table_.Table;
    s.LoadType = table_.LoadType;
    s.UpdateKey = table_.UpdateKey;
    s.Atomic = table_.Atomic;
    s.FillStruct();
    // With no fields configured, the structure keeps the field selection made by FillStruct.
    if (!FieldNames.empty()) {
        s.SelectedFields = FieldNames;
        s.DateFormats = DateFormats;
        s.NullIfs = NullIfs;
    }
}

std::string TTableDestOptions::Description() const {
    std::string text = TDataConvertModel::Description() + "\r\n" + "Fields and field types:";
    for (const auto& line : structure_->FieldTypeNames()) text += "\r\n" + line;
    text += "\r\nDatabase types:";
    for (const auto& [name, type] : structure_->DBTypes.Items()) text += "\r\n" + name + "=" + type;
    return text;
}

void TTableDestOptions::CreateDataWriter() {
    FreeWriter();
    // A named SQL file takes precedence: statements go to the file and no destination database is
    // needed.
    if (!table_.SqlFile.empty()) {
        auto writer = std::make_unique<TSqlWriter>();
        writer->SetFileName(table_.SqlFile);
        // UTF-8 unless the session names another encoding.
        writer->SetEncoding(Trim(table_.SqlFileEncoding).empty() ? "UTF-8" : table_.SqlFileEncoding);
        writer->SetTableStruct(structure_.get());
        SetDataWriter(std::move(writer));
        return;
    }
    // Without a convert factory there is no database writer to make, so this throws.
    if (!convertObjects_) throw Error("TTableDestOptions: there is no destination database to write to.");
    std::unique_ptr<TDBWriter> writer = convertObjects_->CreateWriter();
    writer->SetTableStruct(structure_.get());
    SetDataWriter(std::move(writer));
}

std::string TTableDestOptions::DestTableName() const { return Trim(table_.Table); }

std::string TTableDestOptions::DestDesc() const {
    std::string connection;
    if (dbObjects_ && dbObjects_->GetDBLogon()) connection = dbObjects_->GetDBLogon()->ConnectionDesc();
    std::string name = DestTableName();
    std::string schema = Trim(schema_.Schema);
    // For example, schema "dbo" and table "T" give "DB: <description>, Table: dbo.T". An empty
    // schema gives just "T".
    if (!schema.empty()) name = schema + "." + name;
    return "DB: " + connection + ", Table: " + name;
}

void TTableDestOptions::FillDefaultFields() {
    // The fields come from the structure's TableFields, so AfterLoad must have filled it first.
    for (const auto& field : structure_->TableFields) AddItem(field, "auto detect", "", false);
}

}  // namespace lw
