/*
 * Checks that number formatting, scanning and parsing give the C locale's results whatever locale
 * the process runs in. One shared list of expectations runs first in the default locale and again
 * while a guard object holds the process in a locale with a decimal comma; that second run is
 * skipped when no such locale can be had. The remaining tests cover conversions that must use up
 * the whole text, decimal text that reads back to the identical double, and lists of doubles read
 * up to a limit.
 */
#include "platform/core/CFormat.h"

#include "TempDir.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace platform;

namespace {

// Switches the process to a locale with a decimal comma: an installed one, else one compiled
// into a temporary folder when the machine has localedef and the locale sources.
class CommaLocale {
public:
    // Tries the installed locales first and compiles one only if none works. The outcome is left
    // in active, which the test has to look at before it relies on the comma.
    CommaLocale() {
        if (TryInstalled())
            return;
        if (std::system("command -v localedef >/dev/null 2>&1 && test -d /usr/share/i18n/locales") == 0) {
            std::string command =
                "localedef -i de_DE -f UTF-8 " + dir.Path() + "/de_DE.UTF-8 >/dev/null 2>&1";
            if (std::system(command.c_str()) == 0) {
                const char* old = std::getenv("LOCPATH");
                // The value is copied because the setenv below may invalidate the pointer from
                // getenv. An empty optional means the variable was not set, which differs from set
                // but empty.
                savedLocPath = old ? std::optional<std::string>(old) : std::nullopt;
                // LOCPATH must point at the new folder before the second try, as setlocale looks
                // there for the compiled locale.
                setenv("LOCPATH", dir.Path().c_str(), 1);
                changedLocPath = true;
                TryInstalled();
            }
        }
    }
    // The body runs before the members are destroyed, so the process has left the compiled locale
    // while dir still exists.
    ~CommaLocale() {
        std::setlocale(LC_ALL, "C");
        if (changedLocPath) {
            if (savedLocPath)
                setenv("LOCPATH", savedLocPath->c_str(), 1);
            else
                unsetenv("LOCPATH");
        }
    }
    bool active = false;

private:
    // A name that setlocale accepts is not enough: 1.5 must really print as "1,5" before the
    // locale counts.
    bool TryInstalled() {
        for (const char* name :
             {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"})
            if (std::setlocale(LC_ALL, name)) {
                char text[16];
                std::snprintf(text, sizeof text, "%.1f", 1.5);
                if (std::string(text) == "1,5") {
                    active = true;
                    return true;
                }
            }
        // An accepted locale that failed the comma check would still be in force here, so the
        // process is put back to "C".
        std::setlocale(LC_ALL, "C");
        return false;
    }
    testing_core::TempDir dir;
    std::optional<std::string> savedLocPath;
    bool changedLocPath = false;
};

void CheckCLocaleBehaviour() {
    // 1234.56 rounds to 1234.6, six characters in a field of width 5: the width is a minimum and
    // cuts nothing.
    EXPECT_EQ(Format("%.2f|%d|%s|%5.1lf", 3.5, -42, "x", 1234.56), "3.50|-42|x|1234.6");
    EXPECT_EQ(Format("%g %e", 0.25, 1.5e10), "0.25 1.500000e+10");
    std::string longText(1000, 'a');
    EXPECT_EQ(Format("%s%.3f", longText.c_str(), 2.0), longText + "2.000");

    double a = 0, b = 0;
    int n = 0;
    EXPECT_EQ(CScan("  12.75 -0.5 7", "%lf %lf %d", &a, &b, &n), 3);
    EXPECT_DOUBLE_EQ(a, 12.75);
    EXPECT_DOUBLE_EQ(b, -0.5);
    EXPECT_EQ(n, 7);
    // Scanning stops at the comma, so one value is converted and it is 1. Under a comma locale a
    // plain sscanf would give 1.5.
    EXPECT_EQ(CScan(std::string("1,5"), "%lf", &a), 1);
    EXPECT_DOUBLE_EQ(a, 1.0); // a comma is no decimal point in files
    // Input that ends before the first conversion gives EOF, not a count of 0.
    EXPECT_EQ(CScan("", "%lf", &a), EOF);

    EXPECT_DOUBLE_EQ(CAtof("  3.25xyz"), 3.25);
    EXPECT_DOUBLE_EQ(CAtof("abc"), 0.0);
    EXPECT_EQ(CAtoi("-17 m"), -17);
    // A value past the int range is clamped to the largest int.
    EXPECT_EQ(CAtoi("99999999999"), 2147483647);
}

} // namespace

TEST(CFormat, FormatsAndScansInTheCLocale) {
    CheckCLocaleBehaviour();
}

TEST(CFormat, IgnoresACommaDecimalLocale) {
    CommaLocale locale;
    if (!locale.active)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    CheckCLocaleBehaviour();
    double d = 0;
    EXPECT_TRUE(ToDouble("2.5", d));
    EXPECT_DOUBLE_EQ(d, 2.5);
}

TEST(CFormat, WholeTextConversions) {
    double d = -1;
    EXPECT_TRUE(ToDouble(" 1.5e3 ", d));
    EXPECT_DOUBLE_EQ(d, 1500.0);
    EXPECT_TRUE(ToDouble("+0.25", d));
    EXPECT_DOUBLE_EQ(d, 0.25);
    EXPECT_TRUE(ToDouble("-9999", d));
    EXPECT_DOUBLE_EQ(d, -9999.0);
    // A marker value that shows whether a refused text still wrote to its output.
    d = 7;
    for (const char* bad : {"", "  ", "1,5", "1.5x", "x1", "+-2", "1 2", "1e999"})
        EXPECT_FALSE(ToDouble(bad, d)) << bad;
    EXPECT_DOUBLE_EQ(d, 7.0); // left unchanged

    int i = 3;
    EXPECT_TRUE(ToInt("\t-42\r\n", i));
    EXPECT_EQ(i, -42);
    // 2147483648 is one more than the largest int; ToInt64 takes the same text below.
    for (const char* bad : {"4.0", "2147483648", "12a", ""})
        EXPECT_FALSE(ToInt(bad, i)) << bad;
    EXPECT_EQ(i, -42);
    long long big = 0;
    EXPECT_TRUE(ToInt64("2147483648", big));
    EXPECT_EQ(big, 2147483648LL);
}

// A value keeps the file's usual look when that reads back to it, else every digit it needs,
// never an exponent; reading the text gives the value back exactly.
TEST(CFormat, ExactNumbersReadBackToTheSameValue) {
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    // For example, "%.0f" cannot show the half in 30.5, so the text grows to "30.5", while 0.5
    // under "%.3f" reads back as it is and keeps its padding zeros.
    const Case cases[] = {
        {"%.0f", 30, "30"},        {"%.0f", 30.5, "30.5"},
        {"%.3f", 0.5, "0.500"},    {"%.3f", 0.0125, "0.0125"},
        {"%f", 100, "100.000000"}, {"%f", 87.1234567, "87.1234567"},
        {"%.2lf", 6.125, "6.125"}, {"%f", 1e-7, "0.0000001"},
        {"%.0f", -2.5, "-2.5"},    {"%f", 1e22, "10000000000000000000000.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = FormatExact(c.format, c.value);
        EXPECT_EQ(text, c.text);
        double back = 0;
        EXPECT_TRUE(ToDouble(text, back));
        // Compared with EXPECT_EQ because EXPECT_DOUBLE_EQ would let neighbouring doubles pass.
        EXPECT_EQ(back, c.value);
    }
    EXPECT_EQ(ExactDecimal(30.5), "30.5");
    EXPECT_EQ(ExactDecimal(12), "12");
    EXPECT_EQ(ExactDecimal(0.1), "0.1");
    double tiny = 0;
    // 5e-324 is the smallest positive double, so its decimal text needs over 300 places and must
    // not collapse to zero.
    EXPECT_TRUE(ToDouble(ExactDecimal(5e-324), tiny));
    EXPECT_EQ(tiny, 5e-324);
}

TEST(CFormat, ScanDoublesStopsAtFirstNonNumber) {
    double v[4] = {};
    EXPECT_EQ(ScanDoubles("1 2.5\t-3e2", v, 4), 3);
    EXPECT_DOUBLE_EQ(v[2], -300.0);
    // The last argument caps the count: the fifth number is ignored and nothing is written past
    // v[3].
    EXPECT_EQ(ScanDoubles("1 2 3 4 5", v, 4), 4);
    EXPECT_EQ(ScanDoubles("7 abc 8", v, 4), 1);
    EXPECT_EQ(ScanDoubles("", v, 4), 0);
}
