/*
 * Checks a date-time stored as a day count with the time as a fraction, counted from 30 December
 * 1899, together with its span type. The tests go from components to day numbers and back, then to
 * comparison, arithmetic, formatting and parsing. Two conventions run through them: times are
 * taken to the nearest second, and a status of valid, null or invalid travels with the value
 * through arithmetic and comparison. Dates before day 0 need particular care, because their raw
 * values do not rise with time.
 */
#include "platform/core/OleDateTime.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
// One second as a fraction of a day, the unit in which date-times and spans are stored.
constexpr double Second = 1.0 / 86400.0;

void ExpectParts(const OleDateTime& t, int y, int mo, int d, int h, int mi, int s) {
    EXPECT_EQ(t.GetStatus(), OleDateTime::Valid);
    EXPECT_EQ(t.GetYear(), y);
    EXPECT_EQ(t.GetMonth(), mo);
    EXPECT_EQ(t.GetDay(), d);
    EXPECT_EQ(t.GetHour(), h);
    EXPECT_EQ(t.GetMinute(), mi);
    EXPECT_EQ(t.GetSecond(), s);
}
} // namespace

TEST(OleDateTime, DayNumbersAndComponents) {
    OleDateTime zero;
    EXPECT_EQ(zero.GetOleDate(), 0.0);
    ExpectParts(zero, 1899, 12, 30, 0, 0, 0);
    // Days of the week count from Sunday as 1, so Saturday is 7.
    EXPECT_EQ(zero.GetDayOfWeek(), 7); // a Saturday

    OleDateTime t(2024, 3, 15, 14, 30, 0);
    // 14:30 is 14.5 hours. The tolerance is there because most times of day have no exact binary
    // fraction.
    EXPECT_NEAR(t.GetOleDate(), 45366.0 + 14.5 / 24.0, 1e-9);
    EXPECT_EQ(t.GetDayOfWeek(), 6);
    // 31 days of January, 29 of February and 15 of March.
    EXPECT_EQ(t.GetDayOfYear(), 75);
    EXPECT_EQ(OleDateTime(1970, 1, 1, 0, 0, 0).GetOleDate(), 25569.0);
    EXPECT_EQ(OleDateTime(2024, 12, 31, 0, 0, 0).GetDayOfYear(), 366);
    EXPECT_EQ(OleDateTime(100, 1, 1, 0, 0, 0).GetOleDate(), OleDateTime::MinDate);
    // Day 2958465 is 31 December 9999, and its last second is still in range.
    ExpectParts(OleDateTime(2958465.0 + 86399 * Second), 9999, 12, 31, 23, 59, 59);

    // Components round to the nearest second.
    ExpectParts(OleDateTime(45366.0 + 59.6 * Second), 2024, 3, 15, 0, 1, 0);
    // The raw value lies on 14 March, but rounding carries it over midnight, so the date has to be
    // taken after rounding, not before.
    ExpectParts(OleDateTime(45366.0 - 0.4 * Second), 2024, 3, 15, 0, 0, 0);
}

TEST(OleDateTime, ImpossibleComponentsGiveInvalid) {
    // 1900 has no 29 February because a century year is a leap year only when 400 divides it. Hour
    // 24 and second 60 are refused rather than carried over, and years run from 100 to 9999.
    const int cases[][6] = {
        {2024, 2, 30, 0, 0, 0}, {2023, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2024, 4, 31, 0, 0, 0},
        {2024, 13, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},  {2024, 1, 0, 0, 0, 0},  {2024, 1, 1, 24, 0, 0},
        {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, 60}, {2024, 1, 1, -1, 0, 0}, {99, 1, 1, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c[0] << "-" << c[1] << "-" << c[2] << " " << c[3] << ":" << c[4] << ":" << c[5]);
        OleDateTime t(c[0], c[1], c[2], c[3], c[4], c[5]);
        EXPECT_EQ(t.GetStatus(), OleDateTime::Invalid);
        EXPECT_EQ(t.GetOleDate(), 0.0);
        // SetDateTime reports failure as 1, the numeric value, not as a bool meaning success.
        EXPECT_EQ(t.SetDateTime(c[0], c[1], c[2], c[3], c[4], c[5]), 1);
    }
    EXPECT_EQ(OleDateTime(2024, 2, 29, 23, 59, 59).GetStatus(), OleDateTime::Valid);
    EXPECT_EQ(OleDateTime(2000, 2, 29, 0, 0, 0).GetStatus(), OleDateTime::Valid);
    // Day numbers beyond either end of the range are invalid too: 3000000 is past day 2958465, and
    // -700000 is before the year 100.
    EXPECT_EQ(OleDateTime(3000000.0).GetStatus(), OleDateTime::Invalid);
    EXPECT_EQ(OleDateTime(-700000.0).GetStatus(), OleDateTime::Invalid);
}

TEST(OleDateTime, ComponentsReadMinusOneWhenNotValid) {
    // -1 can stand for "no value" here because no valid component is negative.
    for (OleDateTime t : {OleDateTime::MakeNull(), OleDateTime(2024, 2, 30, 0, 0, 0)}) {
        EXPECT_EQ(t.GetYear(), -1);
        EXPECT_EQ(t.GetMonth(), -1);
        EXPECT_EQ(t.GetDay(), -1);
        EXPECT_EQ(t.GetHour(), -1);
        EXPECT_EQ(t.GetMinute(), -1);
        EXPECT_EQ(t.GetSecond(), -1);
        EXPECT_EQ(t.GetDayOfWeek(), -1);
        EXPECT_EQ(t.GetDayOfYear(), -1);
    }
    // Null formats as empty text, while invalid gives a fixed message whatever the format asks
    // for.
    EXPECT_EQ(OleDateTime::MakeNull().Format("%Y"), "");
    EXPECT_EQ(OleDateTime::MakeInvalid().Format("%Y"), "Invalid DateTime");
    EXPECT_EQ(OleDateTime::MakeInvalid().Format(), "Invalid DateTime");
}

TEST(OleDateTime, EqualityWithinHalfASecondAndOrdering) {
    OleDateTime a(2024, 7, 1, 12, 0, 0);
    // The offsets stay at 0.49 and 0.51 because rounding in the sum could tip an exact half second
    // either way.
    EXPECT_EQ(a, OleDateTime(a.GetOleDate() + 0.49 * Second));
    EXPECT_EQ(a, OleDateTime(a.GetOleDate() - 0.49 * Second));
    EXPECT_NE(a, OleDateTime(a.GetOleDate() + 0.51 * Second));
    EXPECT_LT(a, OleDateTime(a.GetOleDate() + 0.51 * Second));
    // Within half a second counts as equal and may still be earlier.
    EXPECT_TRUE(a < OleDateTime(a.GetOleDate() + 0.1 * Second));

    EXPECT_EQ(OleDateTime::MakeNull(), OleDateTime::MakeNull());
    // Invalid equals nothing, not even another invalid, much as NaN does, whereas two nulls are
    // equal. Test the status to find an invalid value, not equality.
    EXPECT_NE(OleDateTime::MakeInvalid(), OleDateTime::MakeInvalid());
    EXPECT_NE(OleDateTime::MakeNull(), OleDateTime::MakeInvalid());
    OleDateTime invalid = OleDateTime::MakeInvalid();
    EXPECT_NE(OleDateTime(), invalid); // same value 0, different status
    // An ordering with a null or invalid side is false in both directions, so !(a < b) does not
    // mean that a >= b.
    EXPECT_FALSE(invalid < a);
    EXPECT_FALSE(a < invalid);
    EXPECT_FALSE(a > invalid);
    EXPECT_FALSE(a <= OleDateTime::MakeNull());
}

TEST(OleDateTime, DatesBeforeTheEpochKeepAPositiveTimePart) {
    OleDateTime morning(1899, 12, 29, 6, 0, 0), evening(1899, 12, 29, 18, 0, 0);
    // The sign belongs to the whole day and the fraction still counts forward from midnight. 29
    // December is day -1, so 06:00 is -1.25 and 18:00 is -1.75: the later time has the smaller raw
    // value.
    EXPECT_DOUBLE_EQ(morning.GetOleDate(), -1.25);
    EXPECT_DOUBLE_EQ(evening.GetOleDate(), -1.75);
    ExpectParts(OleDateTime(-1.25), 1899, 12, 29, 6, 0, 0);
    ExpectParts(OleDateTime(-1.75), 1899, 12, 29, 18, 0, 0);
    ExpectParts(OleDateTime(-36522.5), 1800, 1, 1, 12, 0, 0);
    // Ordering follows the calendar, not the raw values.
    EXPECT_LT(morning, evening);
    EXPECT_GT(OleDateTime(0.25), evening);
    // Subtracting the raw values would give -0.5. On a continuous scale morning is -1 + 0.25 =
    // -0.75 and evening is -1 + 0.75 = -0.25, half a day apart.
    EXPECT_DOUBLE_EQ((evening - morning).GetSpan(), 0.5);
    // 0.125 - (-0.25) = 0.375 days, which is 9 hours.
    EXPECT_DOUBLE_EQ((OleDateTime(1899, 12, 30, 3, 0, 0) - evening).GetTotalHours(), 9.0);
    // Arithmetic crosses the epoch both ways.
    OleDateTime back = OleDateTime(1899, 12, 30, 3, 0, 0) - OleDateTimeSpan(0, 6, 0, 0);
    // 0.125 - 0.25 = -0.125 on the continuous scale, that is day -1 with 0.875 of the day gone,
    // stored as -1.875.
    EXPECT_DOUBLE_EQ(back.GetOleDate(), -1.875);
    ExpectParts(back, 1899, 12, 29, 21, 0, 0);
    ExpectParts(back + OleDateTimeSpan(0, 6, 0, 0), 1899, 12, 30, 3, 0, 0);
    // Day -2 at noon is -1.5 on the continuous scale, so adding 1.5 lands exactly on day 0.
    ExpectParts(OleDateTime(1899, 12, 28, 12, 0, 0) + OleDateTimeSpan(1.5), 1899, 12, 30, 0, 0, 0);
}

TEST(OleDateTime, CalendarArithmetic) {
    const OleDateTimeSpan day(1, 0, 0, 0), hour(0, 1, 0, 0);
    ExpectParts(OleDateTime(2024, 2, 28, 12, 0, 0) + day, 2024, 2, 29, 12, 0, 0);
    ExpectParts(OleDateTime(2024, 2, 28, 12, 0, 0) + OleDateTimeSpan(2.0), 2024, 3, 1, 12, 0, 0);
    ExpectParts(OleDateTime(2023, 2, 28, 12, 0, 0) + day, 2023, 3, 1, 12, 0, 0);
    ExpectParts(OleDateTime(2023, 12, 31, 23, 0, 0) + OleDateTimeSpan(0, 2, 0, 0), 2024, 1, 1, 1, 0, 0);
    ExpectParts(OleDateTime(2024, 3, 1, 0, 30, 0) - hour, 2024, 2, 29, 23, 30, 0);
    OleDateTime t(2024, 1, 31, 0, 0, 0);
    t += OleDateTimeSpan(30, 0, 0, 0);
    // 29 days reach 29 February, as 2024 is a leap year, and the thirtieth reaches 1 March.
    ExpectParts(t, 2024, 3, 1, 0, 0, 0);
    EXPECT_DOUBLE_EQ((OleDateTime(2024, 3, 1, 0, 0, 0) - OleDateTime(2024, 2, 28, 0, 0, 0)).GetTotalDays(),
                     2.0);

    // Every day from 1800 to 2100 converts back to its own components and steps to the next day.
    OleDateTime previous(1800, 1, 1, 13, 45, 30);
    // ASSERT is used in the loop so that a fault stops at the first wrong day instead of being
    // reported for up to 110000 of them.
    for (int i = 0; i < 110000; ++i) {
        OleDateTime next = previous + day;
        ASSERT_EQ((next - previous).GetTotalHours(), 24.0);
        int y = next.GetYear(), m = next.GetMonth(), d = next.GetDay();
        ASSERT_EQ(OleDateTime(y, m, d, 13, 45, 30), next) << i;
        // The remainder wraps the week: after 7 comes 7 % 7 + 1 = 1, after 3 comes 4.
        ASSERT_EQ(next.GetDayOfWeek(), previous.GetDayOfWeek() % 7 + 1);
        previous = next;
    }
    // 110000 days after 1 January 1800 is 4 March 2101.
    EXPECT_EQ(previous.GetYear(), 2101);

    // Null and invalid propagate.
    EXPECT_EQ((OleDateTime::MakeNull() + day).GetStatus(), OleDateTime::Null);
    EXPECT_EQ((OleDateTime::MakeInvalid() + day).GetStatus(), OleDateTime::Invalid);
    EXPECT_EQ((OleDateTime() - OleDateTime::MakeNull()).GetStatus(), OleDateTimeSpan::Null);
    EXPECT_EQ((OleDateTime() - OleDateTime::MakeInvalid()).GetStatus(), OleDateTimeSpan::Invalid);
    // A sum past the last day becomes invalid; it neither wraps nor stops at the limit.
    EXPECT_EQ((OleDateTime(9999, 12, 31, 0, 0, 0) + OleDateTimeSpan(2.0)).GetStatus(), OleDateTime::Invalid);
}

TEST(OleDateTimeSpan, WholeUnitsRoundByHalfASecond) {
    OleDateTime start(2024, 6, 1, 10, 0, 0);
    // Builds the end time from a raw value because the component constructor takes whole seconds
    // and could not express 59.6.
    auto hoursTo = [&](int h, int m, double s) {
        return (OleDateTime(start.GetOleDate() + (h * 3600 + m * 60 + s) * Second) - start).GetTotalHours();
    };
    // Total hours are cut to whole hours, not rounded, so 3:59:00 counts as 3.
    EXPECT_EQ(hoursTo(3, 59, 0), 3.0);
    EXPECT_EQ(hoursTo(4, 0, 0), 4.0);
    // Half a second is allowed for before the cut: 3:59:59.6 rounds to 4:00:00 and gives 4, while
    // 3:59:59.4 stays below and gives 3.
    EXPECT_EQ(hoursTo(3, 59, 59.6), 4.0);
    EXPECT_EQ(hoursTo(3, 59, 59.4), 3.0);
    EXPECT_EQ((start - OleDateTime(start.GetOleDate() + 4.0 / 24)).GetTotalHours(), -4.0);
    // Negative spans mirror positive ones: 0.4 seconds short of -4 hours still counts as -4.
    EXPECT_EQ((start - OleDateTime(start.GetOleDate() + (4 * 3600 - 0.4) * Second)).GetTotalHours(), -4.0);

    OleDateTimeSpan span(2, 3, 4, 5);
    EXPECT_EQ(span.GetDays(), 2);
    EXPECT_EQ(span.GetHours(), 3);
    EXPECT_EQ(span.GetMinutes(), 4);
    EXPECT_EQ(span.GetSeconds(), 5);
    EXPECT_EQ(span.GetTotalMinutes(), 2 * 1440 + 3 * 60 + 4);
    EXPECT_EQ(span.GetTotalSeconds(), ((2 * 24 + 3) * 60 + 4) * 60 + 5);
    OleDateTimeSpan negative = -span;
    EXPECT_EQ(negative.GetDays(), -2);
    EXPECT_EQ(negative.GetHours(), -3);
    // 2 * 24 + 3 = 51 hours; the odd 4 minutes and 5 seconds are dropped towards zero, giving -51
    // and not -52.
    EXPECT_EQ(negative.GetTotalHours(), -51.0);
    EXPECT_EQ(span + negative, OleDateTimeSpan());
}

TEST(OleDateTime, FormatInTheCLocale) {
    OleDateTime t(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), "2024-03-05 14:07:09");
    // The # flag drops the leading zero, as in the Windows C runtime.
    EXPECT_EQ(t.Format("%#m/%#d/%Y %#H:%M"), "3/5/2024 14:07");
    // %w counts from Sunday as 0, so Tuesday is 2 here but 3 from GetDayOfWeek. %U and %W differ
    // because 2024 began on a Monday: Monday weeks start on 1 January, Sunday weeks on 7 January.
    EXPECT_EQ(t.Format("%a %A %b %B %j %I%p %y %w %U %W %%"), "Tue Tuesday Mar March 065 02PM 24 2 09 10 %");
    EXPECT_EQ(t.Format("%c|%x|%X"), "03/05/24 14:07:09|03/05/24|14:07:09");
    EXPECT_EQ(t.Format("%#x"), "Tuesday, March 5, 2024");
    EXPECT_EQ(t.Format(), "3/5/2024 2:07:09 PM");
    // The default format leaves out a midnight time, and below it leaves out the date for day 0.
    // Day 0 at midnight still shows its time, so a valid value never gives empty text.
    EXPECT_EQ(OleDateTime(2024, 3, 5, 0, 0, 0).Format(), "3/5/2024");
    EXPECT_EQ(OleDateTime(0.5).Format(), "12:00:00 PM");
    EXPECT_EQ(OleDateTime().Format(), "12:00:00 AM");
}

TEST(OleDateTime, ParseDateTime) {
    OleDateTime t;
    ASSERT_TRUE(t.ParseDateTime("3/5/2024 2:07:09 PM"));
    EXPECT_EQ(t, OleDateTime(2024, 3, 5, 14, 7, 9));
    ASSERT_TRUE(t.ParseDateTime("2024-03-05 14:07"));
    EXPECT_EQ(t, OleDateTime(2024, 3, 5, 14, 7, 0));
    // Two-digit years fall in either century: 99 is read as 1999 and, below, 05 as 2005.
    ASSERT_TRUE(t.ParseDateTime(" 12/30/99 "));
    EXPECT_EQ(t, OleDateTime(1999, 12, 30, 0, 0, 0));
    // 12 AM is hour 0, so 12:15 AM is a quarter past midnight.
    ASSERT_TRUE(t.ParseDateTime("1/2/05 12:15 AM"));
    EXPECT_EQ(t, OleDateTime(2005, 1, 2, 0, 15, 0));
    // A time without a date lands on day 0, so 6 AM is 0.25.
    ASSERT_TRUE(t.ParseDateTime("6:00:00 AM"));
    EXPECT_EQ(t, OleDateTime(0.25));
    // The second sample is at midnight, so its text has no time and the parser must supply
    // 00:00:00.
    for (OleDateTime sample : {OleDateTime(2024, 3, 5, 14, 7, 9), OleDateTime(1950, 1, 1, 0, 0, 0)}) {
        ASSERT_TRUE(t.ParseDateTime(sample.Format()));
        EXPECT_EQ(t, sample);
    }
    for (const char* bad : {"", "2/30/2024", "13:00 PM", "hello", "3/5/2024 25:00", "3/5"}) {
        EXPECT_FALSE(t.ParseDateTime(bad)) << bad;
        // A failed parse overwrites the object with invalid; the date from an earlier success is
        // not kept.
        EXPECT_EQ(t.GetStatus(), OleDateTime::Invalid);
    }
}

TEST(OleDateTime, CurrentTimeIsValid) {
    OleDateTime now = OleDateTime::GetCurrentTime();
    EXPECT_TRUE(now.IsValid());
    EXPECT_GE(now.GetYear(), 2024);
}
