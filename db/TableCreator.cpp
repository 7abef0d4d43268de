/*
 * Builds and runs the SQL that creates a table and its indexes from a TTableInfo, and cleans,
 * checks and deduplicates table, field and index names for the create-table window. Init must run
 * first: it fills the dialect's type lists and default type through overridable methods, sets the
 * character lists and creates the dialect's TDBHelper, which GetTableName and quoting depend on.
 * Build forces key and single-column-unique columns to not null, then writes createSql_ and
 * indexSqls_. Execute runs those statements through the executor that was set earlier. The DB2,
 * SQLite and PostgreSQL subclasses supply type choices, large-object types, default clauses and,
 * for DB2, uppercase names.
 */
#include "db/TableCreator.h"

#include <cstdio>
#include <random>

#include "base/Error.h"
#include "base/Log.h"
#include "base/StrUtil.h"
#include "db/DBHelper.h"
#include "db/DBImportSettings.h"
#include "db/SqlExecutor.h"

namespace lw {

namespace {

const char* const kNl = "\r\n";

// The match ignores case, so "ID" counts as taken when "id" is.
bool ContainsName(const std::vector<std::string>& names, const std::string& name) {
    for (const auto& n : names)
        if (SameText(n, name)) return true;
    return false;
}

// Each text is removed in list order, everywhere it occurs.
std::string DeleteAll(std::string s, const std::vector<std::string>& texts) {
    for (const auto& t : texts) s = ReplaceAll(s, t, "");
    return s;
}

// Reduces a dotted name: address.city -> city, books.book.title -> title,
// books.book stays.
std::string ReduceDottedName(const std::string& original) {
    std::string name = original;
    auto parts = Split(original, '.');
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& p = parts[i];
        const std::string& q = parts[i + 1];
        if (p != q + "s") {
            size_t at = name.find(p + ".");
            name = at == std::string::npos ? std::string() : name.substr(at + p.size() + 1);
        } else if (size_t dash = p.find('-'); dash != std::string::npos) {
            std::string t = p.substr(dash + 1);
            if (q.rfind(t, 0) == 0) {
                size_t at = name.find(p);
                if (at != std::string::npos) name.replace(at, p.size(), p.substr(0, dash));
            }
        }
    }
    return name;
}

}  // namespace

TTableCreator::TTableCreator() : field_(std::make_unique<TFieldInfo>()) {}

TTableCreator::~TTableCreator() = default;

// Order matters here. FillTypeChoices sets defaultType_, and that value goes into
// fieldTypeModeChoices_ before the configured default type replaces it. The helper must exist
// before ClobTypeName is called.
void TTableCreator::Init() {
    typeChoices_.clear();
    largeObjectTypes_.clear();
    FillTypeChoices();
    FillLargeObjectTypes();
    removed_ = {"\"", "[", "]"};
    forbidden_ = {"(", ")", "'", "#", "$"};
    replaced_ = {" ", "\t", "|", "/", ".", ",", ";", ":", "-", "+", "<br/>", "<br>"};
    wideReplaced_ = {"\xEF\xBC\x88", "\xEF\xBC\x89"};  // full-width round brackets
    helper_ = CreateHelper();
    fieldTypeModeChoices_ = {LowerCase(defaultType_), LowerCase(helper_->ClobTypeName())};
    if (!TDBImportSettings::DefaultFieldType().empty()) defaultType_ = TDBImportSettings::DefaultFieldType();
}

std::string TTableCreator::GetTableName() const {
    return info_ ? helper_->GetQualifiedName(info_->SchemaName, info_->TableName) : std::string();
}

// After the replaced_ texts, the full-width brackets also become "_".
std::string TTableCreator::ReplaceChars(std::string name) const {
    // The tag texts first: their "/" must not be replaced on its own.
    for (auto it = replaced_.rbegin(); it != replaced_.rend(); ++it) name = ReplaceAll(name, *it, "_");
    for (const auto& w : wideReplaced_) name = ReplaceAll(name, w, "_");
    return name;
}

// Example: "[order items](old)" loses its brackets to become "order itemsold", the space turns it
// into "order_itemsold", and it is cut to the maximum length in UTF-8 characters. The DB2 creator
// then makes it "ORDER_ITEMSOLD".
std::string TTableCreator::CleanTableName(const std::string& name) const {
    std::string s = DeleteAll(DeleteAll(Trim(name), removed_), forbidden_);
    s = ReplaceChars(s);
    if (Utf8Length(s) > static_cast<size_t>(MaxTableNameLength())) s = Utf8Left(s, MaxTableNameLength());
    return NormalizeName(s);
}

std::string TTableCreator::CleanFieldName(const std::string& name) const {
    std::string s = DeleteAll(DeleteAll(Trim(name), removed_), forbidden_);
    // Dotted names are reduced before "." is replaced, so "address.city" becomes "city" rather
    // than "address_city".
    s = ReduceDottedName(s);
    s = ReplaceChars(s);
    if (Utf8Length(s) > static_cast<size_t>(MaxFieldNameLength())) s = Utf8Left(s, MaxFieldNameLength());
    return NormalizeName(s);
}

// Length is checked first, counted in UTF-8 characters. Otherwise the message lists each forbidden
// or replaced text found in the name, separated by spaces. The removed_ texts are not checked.
std::string TTableCreator::CheckName(const std::string& what, const std::string& name, int maxLength) const {
    if (Utf8Length(name) > static_cast<size_t>(maxLength))
        return what + " length can not > " + std::to_string(maxLength) + ".";
    std::string found;
    for (const auto* list : {&forbidden_, &replaced_})
        for (const auto& c : *list)
            if (name.find(c) != std::string::npos) found += c + " ";
    if (found.empty()) return {};
    return what + " can not contain char \" " + found + " \".";
}

std::string TTableCreator::CheckTableName(const std::string& name) const {
    return CheckName("Table Name", name, MaxTableNameLength());
}

std::string TTableCreator::CheckFieldName(const std::string& name) const {
    return CheckName("Field Name", name, MaxFieldNameLength());
}

std::string TTableCreator::CheckIndexName(const std::string& name) const {
    return CheckName("Index Name", name, MaxFieldNameLength());
}

// keep leaves room for "_" and three digits. Example with a maximum of 30: "city", when taken,
// becomes "city_001". A 30-character name ending in "_001" is cut to 26 characters, its "_001" is
// read as 1, and it becomes "..._002". A name of keep characters or fewer is not parsed, so "_001"
// is simply appended.
std::string TTableCreator::UniqueFieldName(const std::string& name, const std::vector<std::string>& taken) const {
    const size_t keep = static_cast<size_t>(MaxFieldNameLength()) - 4;
    std::string result = name;
    while (ContainsName(taken, result)) {
        std::string kept = Utf8Left(result, keep);
        long long counter = 1;
        if (Utf8Length(result) > keep) {
            std::string rest = result.substr(kept.size());
            long long n = 0;
            if (rest.size() > 1 && rest[0] == '_' && TryStrToInt64(rest.substr(1), n)) counter = n + 1;
        }
        char digits[24];
        std::snprintf(digits, sizeof digits, "%03lld", counter);
        result = kept + "_" + digits;
    }
    return result;
}

void TTableCreator::Build() {
    // A primary key column, and the single column of a unique index, is marked "-1" in NotNull. A
    // unique index over several columns, which contain a comma, leaves its columns unchanged.
    if (!info_) throw Error("TTableCreator.Build: no table description.");
    // Key columns and columns that alone form a unique index refuse null;
    // the flags the user set are kept as well.
    for (const auto& column : info_->Columns)
        if (TTableInfo::IsTrue(info_->PrimaryKey.Value(column))) info_->NotNull.SetValue(column, "-1");
    for (int i = 0; i < info_->IndexKinds.Count(); ++i) {
        if (info_->IndexKinds.ValueAt(i) != "UNIQUE") continue;
        std::string columns = Trim(info_->IndexColumns.Value(info_->IndexKinds.NameAt(i)));
        if (!columns.empty() && columns.find(',') == std::string::npos) info_->NotNull.SetValue(columns, "-1");
    }
    BuildCreateTable();
    BuildIndexes();
}

// The final names are first cut to the maximum length. A later name that matches an earlier one,
// ignoring case, gets "_2", "_3" and so on. A name that is already at full length first loses two
// characters, so the suffix fits.
void TTableCreator::BuildCreateTable() {
    const int maxLen = MaxFieldNameLength();
    finalNames_.clear();
    for (const auto& column : info_->Columns) {
        std::string name = Utf8Left(column, maxLen);
        if (ContainsName(finalNames_, name)) {
            if (Utf8Length(name) == static_cast<size_t>(maxLen)) name = Utf8Left(name, maxLen - 2);
            for (int n = 2;; ++n) {
                std::string candidate = name + "_" + std::to_string(n);
                if (!ContainsName(finalNames_, candidate)) {
                    name = candidate;
                    break;
                }
            }
        }
        finalNames_.push_back(name);
    }

    std::string sql = "create table " + GetTableName() + " (" + kNl;
    std::string keys;
    for (size_t i = 0; i < info_->Columns.size(); ++i) {
        const std::string& column = info_->Columns[i];
        // The dialect's GetDefaultClause and GetAutoIncrementClause read the column through the
        // shared field_, so it must be filled before they are called.
        TFieldInfo& f = *field_;
        f.Name = finalNames_[i];
        f.FieldType = Trim(info_->ColumnTypes.Value(column));
        if (f.FieldType.empty()) f.FieldType = defaultType_;
        f.NotNull = TTableInfo::IsTrue(info_->NotNull.Value(column));
        f.PrimaryKey = TTableInfo::IsTrue(info_->PrimaryKey.Value(column));
        f.AutoIncrement = TTableInfo::IsTrue(info_->Generated.Value(column));
        f.DefaultValue = Trim(info_->Defaults.Value(column));
        std::string line = helper_->QuoteName(f.Name) + " " + MapFieldType(f.FieldType);
        if (!f.DefaultValue.empty()) line += GetDefaultClause();
        if (f.NotNull) line += " not null ";
        if (f.AutoIncrement) line += GetAutoIncrementClause();
        sql += line + "," + kNl;
        if (f.PrimaryKey) keys += helper_->QuoteName(f.Name) + ",";
    }
    // The constraint is added only when some column is a key and the text does not already declare
    // a primary key, so it is never declared twice. Its trailing "," before the constraint is
    // kept. Otherwise the last column's comma is removed.
    if (!keys.empty() && UpperCase(sql).find("PRIMARY KEY") == std::string::npos) {
        keys.pop_back();
        std::string constraint = ReplaceAll(ReplaceAll(info_->TableName, " ", ""), "-", "_");
        // Example: table "my-table 1" gives "pk_my_table1", cut to the maximum field name length.
        constraint = Utf8Left("pk_" + constraint, MaxFieldNameLength());
        sql += "CONSTRAINT " + constraint + " PRIMARY KEY(" + keys + ")";
    } else {
        sql = Trim(sql);
        if (!sql.empty() && sql.back() == ',') sql.pop_back();
    }
    sql += std::string(kNl) + ")" + GetTableSuffix();
    createSql_ = sql;
}

// An index that includes any primary key column is skipped. Index names get "_" plus the table
// name appended unless the dialect's names already include it or EndsText matches. Spaces are
// removed, the name is cut, and dots become "_".
void TTableCreator::BuildIndexes() {
    indexSqls_.clear();
    std::vector<std::string> used;
    static std::mt19937 random{std::random_device{}()};
    for (int i = 0; i < info_->IndexColumns.Count(); ++i) {
        std::vector<std::string> columns;
        for (const auto& c : Split(info_->IndexColumns.ValueAt(i), ',')) columns.push_back(Trim(c));
        bool hasKeyColumn = false;
        for (const auto& c : columns) hasKeyColumn = hasKeyColumn || TTableInfo::IsTrue(info_->PrimaryKey.Value(c));
        if (hasKeyColumn) continue;
        std::string name = info_->IndexColumns.NameAt(i);
        if (!IndexNameHasTableName() && !EndsText(info_->TableName, name)) name += "_" + info_->TableName;
        name = ReplaceAll(name, " ", "");
        name = Utf8Left(name, MaxFieldNameLength());
        name = ReplaceAll(name, ".", "_");
        // While the name is already used, its last three characters are replaced by "_" and a
        // number from 0 to 99. The generator is seeded once per process.
        if (name.size() > 3)
            while (ContainsName(used, name))
                name = name.substr(0, name.size() - 3) + "_" + std::to_string(random() % 100);
        used.push_back(name);
        bool unique = info_->IndexKinds.Value(info_->IndexColumns.NameAt(i)) == "UNIQUE";
        indexSqls_.push_back("create " + std::string(unique ? "unique " : "") + "index " + name + " on " +
                             GetTableName() + " (" + helper_->QuoteNameList(columns) + ")");
    }
}

// Build runs before the executor check, so the SQL text is ready even when no executor is set. A
// failing create statement propagates its error. A failing index statement is logged with its SQL,
// and the rest still run.
bool TTableCreator::Execute() {
    Build();
    if (!executor_) throw Error("TTableCreator.Execute: no SQL executor.");
    BeforeCreate();
    executor_->Execute(createSql_);
    for (const auto& sql : indexSqls_) {
        try {
            executor_->Execute(sql);
        } catch (const Error& e) {
            TLog::Global().Error(sql + "\r\n" + e.what());
        }
    }
    AfterCreate();
    return true;
}

// The text reflects the last Build: the create statement, then each index statement, each ended by
// CRLF.
std::string TTableCreator::GetSqlText() const {
    std::string text = createSql_ + kNl;
    for (const auto& sql : indexSqls_) text += sql + kNl;
    return text;
}

// ---- DB2 ----

std::unique_ptr<TDBHelper> TDB2TableCreator::CreateHelper() const { return std::make_unique<TDB2DBHelper>(); }

// The type is compared exactly. For a timestamp column the given default is ignored and the
// current timestamp is used instead. For smallint, "true" and "false" in any case give 1 and 0,
// and other values go in unquoted. All other types get an escaped, quoted literal.
std::string TDB2TableCreator::GetDefaultClause() const {
    const TFieldInfo& f = Field();
    if (f.FieldType == "timestamp") return " DEFAULT CURRENT_TIMESTAMP ";
    if (f.FieldType == "smallint") {
        std::string v = LowerCase(f.DefaultValue);
        if (v == "false") return " DEFAULT 0 ";
        if (v == "true") return " DEFAULT 1 ";
        return " DEFAULT " + f.DefaultValue + " ";
    }
    return " DEFAULT '" + Helper().EscapeString(f.DefaultValue) + "' ";
}

void TDB2TableCreator::FillTypeChoices() {
    typeChoices_ = {"smallint", "integer", "bigint", "decimal(18, 2)", "real", "double", "char(254)",
                    "varchar(255)", "graphic(127)", "vargraphic(1024)", "date", "time", "timestamp", "blob",
                    "clob", "nclob", "dbclob", "long varchar", "long vargraphic"};
    defaultType_ = "varchar(255)";
}

// These types cannot be a primary key in Validate.
void TDB2TableCreator::FillLargeObjectTypes() {
    largeObjectTypes_ = {"blob", "clob", "dbclob", "long varchar", "long vargraphic"};
}

std::string TDB2TableCreator::NormalizeName(const std::string& name) const { return UpperCase(name); }

// ---- SQLite ----

std::unique_ptr<TDBHelper> TSqliteTableCreator::CreateHelper() const { return std::make_unique<TSqliteDBHelper>(); }

// "true" and "false" become 1 and 0 for every type except timestamp and datetime. Only whole
// numbers go in unquoted for integer, real or numeric columns, so "2.5" on a real column becomes
// '2.5'.
std::string TSqliteTableCreator::GetDefaultClause() const {
    const TFieldInfo& f = Field();
    std::string type = LowerCase(f.FieldType);
    if (type == "timestamp" || type == "datetime") return " DEFAULT CURRENT_TIMESTAMP ";
    std::string v = LowerCase(f.DefaultValue);
    if (v == "true") return " DEFAULT 1 ";
    if (v == "false") return " DEFAULT 0 ";
    long long n = 0;
    if ((type == "integer" || type == "real" || type == "numeric") && TryStrToInt64(f.DefaultValue, n))
        return " DEFAULT " + f.DefaultValue + " ";
    return " DEFAULT '" + Helper().EscapeString(f.DefaultValue) + "' ";
}

void TSqliteTableCreator::FillTypeChoices() {
    typeChoices_ = {"INTEGER", "REAL", "NUMERIC", "TEXT", "BLOB", "DATE", "TIMESTAMP", "BOOLEAN", "varchar(255)"};
    defaultType_ = "TEXT";
}

void TSqliteTableCreator::FillLargeObjectTypes() { largeObjectTypes_ = {"blob"}; }

// ---- PostgreSQL ----

std::unique_ptr<TDBHelper> TPostgresTableCreator::CreateHelper() const { return std::make_unique<TPostgresDBHelper>(); }

// A type starting with "timestamp", including timestamptz, maps now, now() or current_timestamp to
// CURRENT_TIMESTAMP. Boolean true and false go in lowercase and unquoted. Whole numbers go in
// unquoted for the integer types. Everything else is quoted and escaped.
std::string TPostgresTableCreator::GetDefaultClause() const {
    const TFieldInfo& f = Field();
    std::string type = LowerCase(f.FieldType);
    std::string v = LowerCase(Trim(f.DefaultValue));
    if (StartsText("timestamp", type) && (v == "now" || v == "current_timestamp" || v == "now()"))
        return " DEFAULT CURRENT_TIMESTAMP ";
    if (type == "boolean" && (v == "true" || v == "false")) return " DEFAULT " + v + " ";
    long long n = 0;
    if ((type == "smallint" || type == "integer" || type == "bigint") && TryStrToInt64(f.DefaultValue, n))
        return " DEFAULT " + f.DefaultValue + " ";
    return " DEFAULT '" + Helper().EscapeString(f.DefaultValue) + "' ";
}

void TPostgresTableCreator::FillTypeChoices() {
    typeChoices_ = {"smallint", "integer", "bigint", "numeric(18,2)", "real", "double precision", "boolean",
                    "varchar(255)", "text", "date", "time", "timestamp", "timestamptz", "bytea", "uuid", "jsonb"};
    defaultType_ = "text";
}

// text is treated as a large object here, so Validate refuses it as a primary key.
void TPostgresTableCreator::FillLargeObjectTypes() { largeObjectTypes_ = {"bytea", "text"}; }

}  // namespace lw
