#include "db/ParamArray.h"

#include <algorithm>
#include <variant>

#include "base/Codec.h"
#include "base/StrUtil.h"
#include "db/DBParam.h"

namespace lw {

namespace {

bool IsWideType(TFieldType t) { return t == ftWideString || t == ftWideMemo || t == ftFixedWideChar; }

// The kind a value binds as; None for null.
TParamArray::TKind KindOf(const TDBParam& p) {
    using K = TParamArray::TKind;
    const auto& v = p.GetValue();
    if (std::holds_alternative<std::monostate>(v)) return K::None;
    if (std::holds_alternative<std::string>(v)) return IsWideType(p.DataType()) ? K::WideText : K::Text;
    if (std::holds_alternative<int64_t>(v)) return K::Integer;
    if (std::holds_alternative<double>(v)) return K::Float;
    if (std::holds_alternative<bool>(v)) return K::Boolean;
    return K::Bytes;
}

bool IsDataKind(TParamArray::TKind k) {
    return k == TParamArray::TKind::Text || k == TParamArray::TKind::WideText || k == TParamArray::TKind::Bytes;
}

}  // namespace

void TParamArray::Reset(std::vector<const TDBParam*> params) {
    params_ = std::move(params);
    columns_.assign(params_.size(), TColumn());
    rows_ = 0;
}

void TParamArray::Clear() { Reset(std::move(params_)); }

bool TParamArray::Append() {
    for (size_t i = 0; i < params_.size(); ++i) {
        TKind k = KindOf(*params_[i]);
        if (k != TKind::None && columns_[i].Kind != TKind::None && columns_[i].Kind != k) return false;
    }
    for (size_t i = 0; i < params_.size(); ++i) {
        const TDBParam& p = *params_[i];
        TColumn& c = columns_[i];
        const TKind k = KindOf(p);
        if (rows_ == 0) c.Type = p.DataType();
        if (k != TKind::None && c.Kind == TKind::None) {
            // The first value of a column that held only nulls so far.
            c.Kind = k;
            c.Type = p.DataType();
            if (IsDataKind(k)) c.Ends.assign(rows_, 0);
            else if (k == TKind::Float) c.Floats.assign(rows_, 0);
            else c.Ints.assign(rows_, 0);
        }
        c.Null.push_back(k == TKind::None);
        const auto& v = p.GetValue();
        switch (c.Kind) {
        case TKind::None:
            break;
        case TKind::Text:
            if (k != TKind::None) c.Data += std::get<std::string>(v);
            c.Ends.push_back(c.Data.size());
            break;
        case TKind::WideText:
            if (k != TKind::None) c.Data += Utf8ToUtf16(std::get<std::string>(v), false);
            c.Ends.push_back(c.Data.size());
            break;
        case TKind::Bytes:
            if (k != TKind::None) c.Data += std::get<TDBParam::Bytes>(v).data;
            c.Ends.push_back(c.Data.size());
            break;
        case TKind::Integer:
            c.Ints.push_back(k == TKind::None ? 0 : std::get<int64_t>(v));
            break;
        case TKind::Boolean:
            c.Ints.push_back(k != TKind::None && std::get<bool>(v) ? 1 : 0);
            break;
        case TKind::Float:
            c.Floats.push_back(k == TKind::None ? 0.0 : std::get<double>(v));
            break;
        }
    }
    ++rows_;
    for (auto& c : columns_)
        if (!c.Ends.empty()) c.Widest = std::max(c.Widest, c.Length(rows_ - 1));
    return true;
}

size_t TParamArray::BoundBytes() const {
    size_t bytes = 0;
    for (const auto& c : columns_) bytes += (c.Widest + sizeof(int64_t) * 2) * rows_;
    return bytes;
}

TOdbcRowsForm OdbcRowsFormOf(const std::string& driverName) {
    const std::string name = LowerCase(driverName);
    // The SQLite driver prepares the statement again for every row of an
    // array; SQLite takes up to 32766 parameters a statement.
    if (name.find("sqlite3odbc") != std::string::npos) return {true, 32766};
    // The PostgreSQL driver's parameter arrays cannot run behind the batch
    // savepoint (the savepoint the driver sets around each statement
    // releases ours), and one statement of many rows saves the driver's
    // savepoint and round trip per row. The driver loses its connection on
    // a statement of some 8,000 parameters, well below the server's limit
    // of 65,535.
    if (name.find("psqlodbc") != std::string::npos) return {true, 4000};
    return {};
}

}  // namespace lw
