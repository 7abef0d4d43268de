#include "dbwrite/DBWriteExecutor.h"

#include <charconv>

#include "base/Error.h"
#include "base/Log.h"
#include "base/RttiUtil.h"
#include "base/StrUtil.h"
#include "db/DBConnection.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/DBParam.h"
#include "db/DBQuery.h"
#include "dbwrite/SqlCreator.h"
#include "values/UserLocale.h"

namespace lw {

namespace {

constexpr const char* kSavepoint = "SAVEPOINT lw_row";
constexpr const char* kReleaseSavepoint = "RELEASE SAVEPOINT lw_row";
constexpr const char* kRollbackSavepoint = "ROLLBACK TO SAVEPOINT lw_row";

bool IsIntegerType(TFieldType t) { return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc; }
bool IsFloatType(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftLargeint; }

bool IsWholeNumber(const std::string& n) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
    return !n.empty() && ec == std::errc() && end == n.data() + n.size();
}

bool IsNullNumberText(const std::string& v) { return v.empty() || v == "-" || v == "--" || SameText(v, "N/A"); }

// The text between the first "(" and the next ")" when there is a "(".
std::string Unwrap(const std::string& v) {
    size_t open = v.find('(');
    if (open == std::string::npos) return v;
    size_t close = v.find(')', open + 1);
    return v.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

int64_t ToInteger(const std::string& n) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
    if (n.empty() || ec != std::errc() || end != n.data() + n.size())
        throw ConversionError("'" + n + "' is not a valid integer value");
    return v;
}

// The number text of the "DB" form, written with the user's decimal separator.
double ToFloat(const std::string& n) {
    std::string text = n;
    const std::string& sep = TUserLocale::Current().DecimalSeparator;
    if (!sep.empty() && sep != ".") text = ReplaceAll(text, sep, ".");
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw ConversionError("'" + n + "' is not a valid floating point value");
    return v;
}

}  // namespace

bool TextToBoolean(const std::string& text) {
    std::string t = Trim(text);
    if (SameText(t, "true")) return true;
    if (SameText(t, "false")) return false;
    std::string number = t;
    if (!number.empty() && number[0] == '+') number.erase(0, 1);
    double v = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    if (!number.empty() && ec == std::errc() && end == number.data() + number.size()) return v != 0;
    return false;
}

TDBWriteExecutor::~TDBWriteExecutor() = default;

TOneByOneExecutor::TOneByOneExecutor() = default;
TOneByOneExecutor::~TOneByOneExecutor() = default;

void TOneByOneExecutor::SetQuery(TDBQuery* query) {
    TDBWriteExecutor::SetQuery(query);
    providerName_ = LowerCase(query->Connection()->ProviderName());
    helper_ = TDBObjectFactory::CreateDBHelper(query->Connection()->ProviderName());
}

void TOneByOneExecutor::Prepare() {
    TDBConnection& connection = *query_->Connection();
    dateLog_.clear();
    commitCount_ = helper_->GetCommitCount();
    if (commitCount_ < 1) commitCount_ = 1;
    unicode_ = connection.OptionBool("UseUnicode", false);
    useTransaction_ = helper_->UseTransaction();
    if (useTransaction_ && connection.InTransaction()) connection.Rollback();
    if (query_->Prepared()) query_->Unprepare();
    prepared_ = false;

    query_->SetSQL(creator_->GetWriteSql());
    bool started = false;
    try {
        if (!creator_->HasLargeObjectFields()) {
            query_->Prepare();
            prepared_ = true;
        }
        if (useTransaction_) {
            connection.StartTransaction();
            started = true;
        }
        params_.clear();
        types_.clear();
        for (int i = 0; i < static_cast<int>(fieldNames_.size()); ++i) {
            params_.push_back(&query_->ParamByName(creator_->GetParamName(i)));
            types_.push_back(creator_->GetFieldType(i));
        }
        if (rowSavepoint_) {
            savepointQuery_ = std::make_unique<TDBQuery>(&connection);
        }
    } catch (const std::exception& e) {
        if (started) {
            try {
                connection.Rollback();
            } catch (...) {
            }
        }
        throw DatabaseError(query_->SQL() + "\r\n" + e.what());
    }
    active_ = true;
}

void TOneByOneExecutor::RunSavepointSql(const std::string& sql) {
    savepointQuery_->SetSQL(sql);
    savepointQuery_->Execute();
}

void TOneByOneExecutor::Finish() {
    active_ = false;
    dateLog_.clear();
    TDBConnection& connection = *query_->Connection();
    if (prepared_) {
        query_->Unprepare();
        prepared_ = false;
    }
    if (useTransaction_ && connection.InTransaction()) connection.Commit();
}

void TOneByOneExecutor::ExecuteRow(int64_t row) {
    currentRow_ = row;
    const bool savepoint = rowSavepoint_ && useTransaction_;
    try {
        if (savepoint) RunSavepointSql(kSavepoint);
        query_->Execute();
        if (savepoint) RunSavepointSql(kReleaseSavepoint);
    } catch (const std::exception& e) {
        if (savepoint) {
            try {
                RunSavepointSql(kRollbackSavepoint);
                RunSavepointSql(kReleaseSavepoint);
            } catch (...) {
                // The row's own error is the one to report.
            }
        }
        if (row <= 20 && !dateLog_.empty()) {
            TLog::Global().Error("In TUniDBWriter.Write, All Date: " + dateLog_);
            dateLog_.clear();
        }
        dateLog_.clear();
        throw DatabaseError(query_->SQL() + "\r\n" + e.what());
    }
    dateLog_.clear();
    if (useTransaction_ && (row + 1) % commitCount_ == 0) {
        TDBConnection& connection = *query_->Connection();
        connection.Commit();
        connection.StartTransaction();
    }
}

void TOneByOneExecutor::SetValue(int64_t /*row*/, int column, const std::string& text) {
    try {
        Bind(column, text);
    } catch (const std::exception& e) {
        throw ConversionError("TOneByOneExecutor.SetValue " + fieldNames_.at(column) + "\r\n" + e.what());
    }
}

void TOneByOneExecutor::Bind(int column, const std::string& text) {
    BindFieldValue(*creator_, column, types_.at(column), text, unicode_, *params_.at(column), &dateLog_);
}

void BindFieldValue(TSqlCreator& creator, int column, TFieldType t, const std::string& text, bool unicode, TDBParam& p,
                    std::string* dateLog) {
    const std::string& name = creator.FieldName(column);
    p.Clear();
    const bool largeObject = IsTextLargeObjectType(t) || IsBinaryLargeObjectType(t);
    if (text == "null" || text == "(null)" || creator.IsNullIfValue(name, text)) {
        p.SetNull(t);
        if (largeObject) p.SetDirection(TParamDirection::Input);
        return;
    }
    if (largeObject) {
        if (t == ftVarBytes)
            p.SetAsString(text);
        else if (IsTextLargeObjectType(t))
            p.SetAsMemo(text, unicode && t == ftOraClob ? ftWideMemo : t);
        else
            p.SetAsBlob(text, t);
        p.SetDirection(TParamDirection::Input);
        return;
    }
    if (IsIntegerType(t) || IsFloatType(t)) {
        std::string v = Trim(text);
        if (IsNullNumberText(v)) {
            p.SetNull(t);
            return;
        }
        std::string n = creator.ParseNumber(column, Unwrap(v), "DB");
        if (IsIntegerType(t)) {
            if (n.size() > 9)
                p.SetAsString(n);
            else
                p.SetAsInteger(ToInteger(n));
        } else if (t == ftLargeint && IsWholeNumber(n)) {
            // A 64-bit integer keeps every digit; as a double it would not.
            p.SetAsLargeInt(ToInteger(n));
        } else {
            p.SetAsFloat(ToFloat(n));
        }
        return;
    }
    if (t == ftBoolean) {
        if (!text.empty() && UpperCase(text) != "N/A")
            p.SetAsBoolean(TextToBoolean(text));
        else
            p.SetNull(t);
        return;
    }
    if (IsDateTimeType(t)) {
        std::string v = Trim(text);
        if (dateLog) *dateLog += name + "=>" + "\"" + v + "\"    ";
        if (TSqlCreator::IsNullDateText(v))
            p.SetNull(t);
        else
            p.SetAsString(creator.ToDBDateText(name, v));
        return;
    }
    if (unicode) {
        p.SetDirection(TParamDirection::Input);
        p.SetAsWideString(text);
    } else {
        p.SetAsString(text);
    }
}

}  // namespace lw
