// A date parser keeps what it learns about a column's format and the last
// value it parsed: one parser fed a long run of values in changing formats
// must answer each exactly as a parser that sees that value first.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/Error.h"
#include "db/SqliteDateFormatParser.h"
#include "values/DB2DateFormatParser.h"

namespace lw {
namespace {

// What the row writer makes of a value: the value refused with its message,
// or the text sent to the database.
std::string WriteText(TDateFormatParser& p, const std::string& value, const std::string& format) {
    try {
        p.CheckValue(value, format);
        return "sent " + p.NormalizeValue(value, format);
    } catch (const ConversionError& e) {
        return std::string("refused ") + e.what();
    }
}

void ExpectSameAsFresh(const std::function<std::unique_ptr<TDateFormatParser>()>& make) {
    const char* formats[] = {"yyyy-mm-ddThh24:mi:ss", "YYYY-MM-DD HH24:MI:SS", "dd/mm/yyyy", "mm/dd/yyyy",
                             "yyyy-mm-dd hh24:mi:ss.fff", "mm/dd/yyyy hh:mi:ss AM", "dd mon yyyy",
                             "Excel DateTime", "detect per record", "Detect Per Record", "", "not a layout"};
    const char* values[] = {"2024-01-31T10:00:00", "2024-04-31T10:00:00", "2024-01-31 10:00:00",
                            " '2024-01-31 10:00:00' ", "\"31/01/2024\"", "31/01/2024", "01/31/2024", "01/02/2024",
                            "2024-01-31 10:00:00.123", "01/31/2024 12:30:00 PM", "01/31/2024 12:30:00 AM",
                            "31 Jan 2024", "31 Foo 2024", "45000.5", "9999999", "2024-13-01 25:00:00", "garbage"};
    auto reused = make();
    for (int pass = 0; pass < 2; ++pass)
        for (const char* value : values)
            for (const char* format : formats) {
                auto fresh = make();
                EXPECT_EQ(WriteText(*reused, value, format), WriteText(*fresh, value, format))
                    << "'" << value << "' as " << format;
            }
}

TEST(DateParserReuse, AnswersAsAParserThatSeesTheValueFirst) {
    const TUserLocale english = TUserLocale::English();
    ExpectSameAsFresh([&] { return std::make_unique<TSqliteDateFormatParser>(english); });
    ExpectSameAsFresh([&] { return std::make_unique<TDB2DateFormatParser>(english); });
    ExpectSameAsFresh([&] { return std::make_unique<TDateFormatParser>(english); });
}

}  // namespace
}  // namespace lw
