// Value parsing throughput: one million date texts of mixed layouts detected
// and normalised for DB2 (per value, as "detect per record" does), then one
// million number texts detected and converted for SQL text.
//   values_bench [count]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "values/DB2DateFormatParser.h"
#include "values/NumberFormatParser.h"

#include <ctime>

// Processor time of this process, so that a busy shared machine shows less
// in the figures than wall-clock time would.
struct Clock {
    using time_point = double;
    // Reads the process's processor clock as seconds plus nanoseconds. The difference of two
    // readings is therefore a span in seconds.
    static double now() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }
};

// Processor seconds since from, which must be an earlier Clock::now() reading.
static double Seconds(double from) { return Clock::now() - from; }

// Pads a single digit with a leading zero: 7 gives "07", 12 stays "12".
static std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Dates in sixteen layouts spread over the catalogue, early and late entries.
static std::vector<std::string> DateTexts(size_t count) {
    // Indexed by m - 1, because m runs from 1 to 12.
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::vector<std::string> texts;
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Each field cycles on its own modulus, so the combinations keep changing. For i = 17 this
        // gives year 2007, month 6, day 18, 17:17:00. Days stop at 28, so every month and day pair
        // is a real date.
        const int y = 1990 + static_cast<int>(i % 35), m = 1 + static_cast<int>(i % 12), d = 1 + static_cast<int>(i % 28);
        const int h = static_cast<int>(i % 24), mi = static_cast<int>(i % 60), s = static_cast<int>((i / 60) % 60);
        const std::string ys = std::to_string(y), date = ys + "-" + Two(m) + "-" + Two(d);
        const std::string time = Two(h) + ":" + Two(mi) + ":" + Two(s);
        // The layout is chosen by i % 16, so i = 17 takes case 1, "2007-06-18 17:17:00". Cases 9
        // and 10 are plain numbers from 30000 to 49999, with and without a fraction. The default
        // case is not a date, so the detected count stays below the total.
        switch (i % 16) {
            case 0: texts.push_back(date); break;
            case 1: texts.push_back(date + " " + time); break;
            case 2: texts.push_back(date + "T" + time + "Z"); break;
            case 3: texts.push_back(date + "T" + time + ".123+01:00"); break;
            case 4: texts.push_back(Two(m) + "/" + Two(d) + "/" + ys); break;
            case 5: texts.push_back(Two(d) + "." + Two(m) + "." + ys); break;
            case 6: texts.push_back(std::to_string(d) + " " + kMonths[m - 1] + " " + ys); break;
            case 7: texts.push_back(ys + Two(m) + Two(d)); break;
            case 8: texts.push_back(date + " " + time + ".123456"); break;
            case 9: texts.push_back(std::to_string(30000 + i % 20000)); break;
            case 10: texts.push_back(std::to_string(30000 + i % 20000) + ".25"); break;
            // The hour is mapped into 1 to 12 for the twelve-hour layout.
            case 11: texts.push_back(Two(m) + "/" + Two(d) + "/" + ys + " " + Two(1 + h % 12) + ":" + Two(mi) + ":" + Two(s) + " PM"); break;
            case 12: texts.push_back(std::string("Fri, ") + Two(d) + " " + kMonths[m - 1] + " " + ys + " " + time + " +0000"); break;
            case 13: texts.push_back("ISODate(\"" + date + "T" + time + ".000Z\")"); break;
            case 14: texts.push_back(ys + ":" + Two(m) + ":" + Two(d) + " " + time); break;
            default: texts.push_back("not a date " + std::to_string(i)); break;
        }
    }
    return texts;
}

static std::vector<std::string> NumberTexts(size_t count) {
    std::vector<std::string> texts;
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // The shape is chosen by i % 10, mixing plain, decimal, grouped, trailing-sign, word,
        // currency, wrapped and quoted texts.
        switch (i % 10) {
            case 0: texts.push_back(n); break;
            case 1: texts.push_back(n + ".75"); break;
            case 2: texts.push_back("1.234," + std::to_string(i % 100)); break;
            case 3: texts.push_back("2,345,678"); break;
            case 4: texts.push_back(n + "-"); break;
            case 5: texts.push_back(i % 2 ? "Yes" : "no"); break;
            case 6: texts.push_back("1F" + std::to_string(i % 1000)); break;
            case 7: texts.push_back("US$" + n); break;
            case 8: texts.push_back("NumberLong(" + n + ")"); break;
            default: texts.push_back("'" + n + "'"); break;
        }
    }
    return texts;
}

int main(int argc, char** argv) {
    // Every text is built before the clock starts, so only detection and conversion are timed.
    const size_t count = argc > 1 ? static_cast<size_t>(std::atoll(argv[1])) : 1000000;
    const std::vector<std::string> dates = DateTexts(count);
    const std::vector<std::string> numbers = NumberTexts(count);

    lw::TDB2DateFormatParser parser(lw::TUserLocale::English());
    size_t detected = 0, totalLength = 0;
    auto t = Clock::now();
    for (const std::string& text : dates) {
        // Detection runs once per value, as "detect per record" does, and its format goes to
        // NormalizeValue even when it is kCannotDetect.
        const std::string format = parser.Detector().Detect(text);
        if (format != lw::TDateFormatDetector::kCannotDetect) ++detected;
        // Summing the output lengths gives the work a result that the exit status depends on.
        totalLength += parser.NormalizeValue(text, format).size();
    }
    const double dateSeconds = Seconds(t);

    lw::TNumberFormatParser numberParser(".");
    size_t numberLength = 0;
    t = Clock::now();
    // Each text is detected and then converted for "SQL" by the one parser.
    for (const std::string& text : numbers)
        numberLength += numberParser.ConvertNumber(text, numberParser.DetectNumberFormat(text), "SQL").size();
    const double numberSeconds = Seconds(t);

    std::printf("dates:   %zu texts (%zu detected) detected and normalised in %.3f s of processor time: %.0f values/s\n", dates.size(),
                detected, dateSeconds, static_cast<double>(dates.size()) / dateSeconds);
    std::printf("numbers: %zu texts detected and converted in %.3f s of processor time: %.0f values/s\n", numbers.size(),
                numberSeconds, static_cast<double>(numbers.size()) / numberSeconds);
    // The exit status is 1 when every output was empty, for example when count is 0.
    return totalLength + numberLength > 0 ? 0 : 1;
}
