/*
 * Runs SQL through a prepared statement of the connection's session and exposes a result one row
 * at a time. SetSQL turns the named placeholders into positional text and fills bound_ with one
 * parameter pointer per placeholder. Prepare makes a statement only when none matches the
 * connection's current generation. Execute, ExecuteArray and ExecuteRowsAsOne each close any open
 * result and prepare on demand before running. A result set fills fields_ from the column
 * descriptions and holds the current row's text until the end, where every field becomes null.
 */
#include "db/DBQuery.h"

#include <cerrno>
#include <cstdlib>

#include "base/Error.h"
#include "base/StrUtil.h"
#include "db/DBBackend.h"
#include "db/DBConnection.h"
#include "db/ParamArray.h"
#include "db/SqlParams.h"

namespace lw {

// Integer text is tried first; otherwise a decimal that holds a whole number, such as "12.0" or
// "1e3", is accepted, while "12.5" or trailing text raises.
int64_t TDBField::AsInteger() const {
    if (IsNull()) return 0;
    long long v = 0;
    std::string text = Trim(*value_);
    if (TryStrToInt64(text, v)) return v;
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(text.c_str(), &end);
    if (!text.empty() && end && *end == 0 && errno == 0 && d == static_cast<double>(static_cast<int64_t>(d)))
        return static_cast<int64_t>(d);
    throw ConversionError("'" + *value_ + "' is not a valid integer value for field '" + name_ + "'");
}

double TDBField::AsFloat() const {
    if (IsNull()) return 0;
    std::string text = Trim(*value_);
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(text.c_str(), &end);
    // end must reach the terminator, so "12abc" fails, and errno catches a range error from
    // strtod.
    if (text.empty() || !end || *end != 0 || errno != 0)
        throw ConversionError("'" + *value_ + "' is not a valid floating point value for field '" + name_ + "'");
    return d;
}

TDBQuery::TDBQuery(TDBConnection* connection) : connection_(connection) {}

TDBQuery::~TDBQuery() = default;

void TDBQuery::SetConnection(TDBConnection* connection) {
    // A statement prepared on the old connection does not belong to the new one, so it is dropped
    // first.
    Unprepare();
    connection_ = connection;
}

void TDBQuery::SetSQL(const std::string& sql) {
    Unprepare();
    sql_ = sql;
    TParsedSql parsed = ParseSqlParams(sql);
    positional_ = std::move(parsed.Positional);
    placeholderNames_ = std::move(parsed.Names);
    // Parameters are rebuilt in order of first appearance; a name repeated in the text yields one
    // parameter, and an old parameter of the same name (case ignored) is moved over with its type
    // and value.
    std::vector<std::unique_ptr<TDBParam>> next;
    for (const auto& name : placeholderNames_) {
        bool known = false;
        for (const auto& p : next)
            if (SameText(p->Name(), name)) known = true;
        if (known) continue;
        std::unique_ptr<TDBParam> param;
        for (auto& old : params_)
            if (old && SameText(old->Name(), name)) param = std::move(old);
        if (!param) param = std::make_unique<TDBParam>(name);
        next.push_back(std::move(param));
    }
    params_ = std::move(next);
    // bound_ repeats a parameter for each placeholder naming it, e.g. ":a, :b, :a" gives three
    // entries pointing at two parameters.
    bound_.clear();
    for (const auto& name : placeholderNames_) bound_.push_back(FindParam(name));
}

TDBParam* TDBQuery::FindParam(const std::string& name) {
    for (auto& p : params_)
        if (SameText(p->Name(), name)) return p.get();
    return nullptr;
}

TDBParam& TDBQuery::ParamByName(const std::string& name) {
    if (TDBParam* p = FindParam(name)) return *p;
    throw Error("Parameter '" + name + "' not found");
}

bool TDBQuery::Prepared() const {
    // The generation check makes a statement prepared before the connection's generation changed
    // count as unprepared, so Prepare makes a new one.
    return statement_ && connection_ && connection_->Connected() && preparedGeneration_ == connection_->Generation();
}

void TDBQuery::Prepare() {
    if (Prepared()) return;
    Unprepare();
    if (!connection_) throw DatabaseError("The query has no connection.");
    if (Trim(positional_).empty()) throw DatabaseError("The query has no SQL text.");
    statement_ = connection_->Session().Prepare(positional_);
    preparedGeneration_ = connection_->Generation();
}

void TDBQuery::Unprepare() {
    Close();
    statement_.reset();
}

int64_t TDBQuery::Execute() {
    Close();
    Prepare();
    statement_->Execute(bound_);
    const auto& columns = statement_->Columns();
    // No columns means a statement without a result: the affected count is taken and the statement
    // closed at once.
    if (columns.empty()) {
        rowsAffected_ = statement_->RowsAffected();
        statement_->Close();
        return rowsAffected_;
    }
    rowsAffected_ = 0;
    for (const auto& c : columns) fields_.emplace_back(c.Name, c.Type, c.Size);
    active_ = true;
    FetchRow();
    // The types of columns without a declared type are known after the first row.
    const auto& after = statement_->Columns();
    // Fields whose type differs after the first fetch are rebuilt with the new type, keeping the
    // value already fetched.
    for (size_t i = 0; i < fields_.size() && i < after.size(); ++i)
        if (fields_[i].DataType() != after[i].Type) {
            auto value = fields_[i].IsNull() ? std::optional<std::string>() : fields_[i].AsString();
            fields_[i] = TDBField(after[i].Name, after[i].Type, after[i].Size);
            fields_[i].SetValue(std::move(value));
        }
    return 0;
}

void TDBQuery::ExecuteArray(const TParamArray& rows, size_t first, size_t count, int64_t& failedAt) {
    failedAt = -1;
    Close();
    Prepare();
    std::vector<size_t> columnOf;
    columnOf.reserve(bound_.size());
    // Each placeholder's parameter must be the very object in one of the array's columns; their
    // order in the array does not matter.
    for (const TDBParam* p : bound_) {
        size_t column = rows.ColumnCount();
        for (size_t i = 0; i < rows.ColumnCount(); ++i)
            if (rows.Param(i) == p) column = i;
        if (column == rows.ColumnCount()) throw Error("The parameter array lacks the parameter '" + p->Name() + "'");
        columnOf.push_back(column);
    }
    statement_->ExecuteArray(rows, columnOf, first, count, failedAt);
    rowsAffected_ = statement_->RowsAffected();
    statement_->Close();
}

void TDBQuery::ExecuteRowsAsOne(const TParamArray& rows, size_t first, size_t count) {
    Close();
    Prepare();
    // Example: three placeholders per row and count 4 needs 12 placeholders in the statement; a
    // count of 0 or a remainder raises before anything runs.
    if (count == 0 || bound_.size() % count != 0)
        throw Error("The statement's " + std::to_string(bound_.size()) + " placeholders are not " +
                    std::to_string(count) + " rows' placeholders.");
    // The array's parameters belong to another query (the one-row
    // statement): they are matched by name, once for each of this query's.
    std::vector<size_t> columnOfParam(params_.size(), rows.ColumnCount());
    // Matching by name (case ignored) is done once per parameter, so a parameter repeated across
    // the count rows' placeholders reuses one lookup.
    for (size_t p = 0; p < params_.size(); ++p)
        for (size_t i = 0; i < rows.ColumnCount(); ++i)
            if (SameText(rows.Param(i)->Name(), params_[p]->Name())) columnOfParam[p] = i;
    std::vector<size_t> columnOf;
    columnOf.reserve(bound_.size());
    for (const TDBParam* b : bound_) {
        size_t p = 0;
        while (params_[p].get() != b) ++p;
        if (columnOfParam[p] == rows.ColumnCount())
            throw Error("The parameter array lacks the parameter '" + b->Name() + "'");
        columnOf.push_back(columnOfParam[p]);
    }
    statement_->ExecuteRowsAsOne(rows, columnOf, first, count);
    rowsAffected_ = statement_->RowsAffected();
    statement_->Close();
}

// The base statement raises for parameter arrays; a statement type that supports them overrides
// these.
void dbi::TStatement::ExecuteArray(const TParamArray&, const std::vector<size_t>&, size_t, size_t, int64_t&) {
    throw DatabaseError("Parameter arrays are available through ODBC only.");
}

void dbi::TStatement::ExecuteRowsAsOne(const TParamArray&, const std::vector<size_t>&, size_t, size_t) {
    throw DatabaseError("Parameter arrays are available through ODBC only.");
}

void TDBQuery::Open() {
    Execute();
    if (!active_) throw DatabaseError("The statement returned no result set: " + sql_);
}

void TDBQuery::Close() {
    if (statement_ && active_) {
        // Errors from closing are swallowed so Close can run from Execute, Unprepare and SetSQL
        // without hiding their own work.
        try {
            statement_->Close();
        } catch (...) {
        }
    }
    active_ = false;
    eof_ = true;
    fields_.clear();
}

void TDBQuery::FetchRow() {
    dbi::TRow row;
    if (!statement_->Fetch(row)) {
        eof_ = true;
        // At the end every field reads as null, so AsString gives "" rather than the last row's
        // text.
        for (auto& f : fields_) f.SetValue(std::nullopt);
        return;
    }
    eof_ = false;
    for (size_t i = 0; i < fields_.size() && i < row.size(); ++i) fields_[i].SetValue(std::move(row[i]));
}

void TDBQuery::Next() {
    if (!active_ || eof_) return;
    FetchRow();
}

TDBField* TDBQuery::FindField(const std::string& name) {
    for (auto& f : fields_)
        if (SameText(f.FieldName(), name)) return &f;
    return nullptr;
}

TDBField& TDBQuery::FieldByName(const std::string& name) {
    if (TDBField* f = FindField(name)) return *f;
    throw Error("Field '" + name + "' not found");
}

std::vector<std::string> TDBQuery::FieldNames() const {
    std::vector<std::string> names;
    for (const auto& f : fields_) names.push_back(f.FieldName());
    return names;
}

}  // namespace lw
