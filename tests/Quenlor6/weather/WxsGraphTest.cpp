/*
 * Checks weather graph axes, painted labels, record colours, day paging and the conversion between
 * graph settings and their list texts. The pane tests build hourly records with a fill function,
 * paint them on a RecordingCanvas and then search its recorded operations by kind, colour and
 * orientation. Paging is tested as one running sequence on a single object, so each expected page
 * depends on the calls before it. The properties test loads settings into a text state, edits that
 * state and applies it back.
 */
#include "Quenlor6/weather/WxsGraph.h"
#include "Quenlor6/weather/GraphPropertiesRules.h"

#include <gtest/gtest.h>

#include <functional>

using platform::OleDateTime;

namespace {

// HourlyFilled records from 7/15 00:00 with the values a function gives.
WxStream HourlyFilled(int count, const std::function<void(int, WxRecord&)>& fill,
                      int units = WxUnitsEnglish) {
    // The fill function runs after the time is set and before the record is copied into the
    // stream, so it sees the finished time and whatever it writes is kept.
    WxStream s;
    s.units = units;
    const OleDateTime start(2021, 7, 15, 0, 0, 0);
    for (int i = 0; i < count; ++i) {
        WxRecord r;
        // Times are counted in days, so i / 24.0 advances one hour per record: i = 30 gives 7/16
        // 06:00. An integer divisor would put the first 24 records at the same time.
        r.time = start + platform::OleDateTimeSpan(i / 24.0);
        fill(i, r);
        s.records.push_back(r);
    }
    return s;
}

// The horizontal texts painted in a colour, in order.
std::vector<std::string> Labels(const RecordingCanvas& canvas, uint32_t colour) {
    // The axes are painted in their series' colours, so the colour picks one axis out of a pane.
    // Vertical texts are left out because they are the captions.
    std::vector<std::string> texts;
    for (const auto& op : canvas.ops)
        if (op.kind == "Text" && !op.vertical && op.textColour == colour)
            texts.push_back(op.text);
    return texts;
}

std::vector<std::string> Captions(const RecordingCanvas& canvas) {
    std::vector<std::string> texts;
    for (const auto& op : canvas.ops)
        if (op.kind == "Text" && op.vertical)
            texts.push_back(op.text);
    return texts;
}

// The record arguments are inclusive indexes, so 0 to 40 covers all 41 records.
TEST(WxsGraph, AxesOfThePanes) {
    EXPECT_EQ(AxisStep(48), 5);
    EXPECT_EQ(AxisStep(15), 3);
    EXPECT_EQ(AxisStep(0.01), 0.005);
    EXPECT_EQ(AxisStep(1), 0.25);
    CWxGraphSettings settings;

    const WxStream temps = HourlyFilled(41, [](int i, WxRecord& r) {
        r.temperature = 40 + i;
        // Multiplying before dividing keeps the integer result spread from 20 to 90. With 70 / 40
        // taken first the factor would be 1 and the last value only 60.
        r.relativeHumidity = 20 + (i * 70) / 40;
    });
    // The bounds lie a tenth of the data span beyond the data: temperatures 40 to 80 give a margin
    // of 4, so 36 to 84. Humidity 20 to 90 gives a margin of 7, so 13 to 97.
    EXPECT_EQ(TemperatureAxis(temps, 0, 40).minimum, 36);
    EXPECT_EQ(TemperatureAxis(temps, 0, 40).maximum, 84);
    EXPECT_EQ(HumidityAxis(temps, 0, 40).minimum, 13);
    EXPECT_EQ(HumidityAxis(temps, 0, 40).maximum, 97);
    RecordingCanvas canvas(800, 400);
    PaintWxGraphPane(canvas, WxGraphPane::TemperatureHumidity, temps, 0, 40, {}, settings);
    const auto labels = Labels(canvas, settings.VarColor[0]);
    // The axis spans 48, so the step is 5. Labels start at the minimum and run 36, 41 and so on up
    // to 81, which makes ten; the next, 86, would pass the maximum of 84.
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels.front(), "36\xC2\xBA");
    EXPECT_EQ(labels.back(), "81\xC2\xBA");
    EXPECT_EQ(Labels(canvas, settings.VarColor[1]).front(), "13%");
    EXPECT_EQ(Captions(canvas), (std::vector<std::string>{"Temperature (F)", "RH"}));

    const WxStream lowRh = HourlyFilled(2, [](int i, WxRecord& r) { r.relativeHumidity = i == 0 ? 5 : 20; });
    // A tenth of the span 15 would put the minimum at 3.5, but a whole number, 4, is expected. In
    // the next case 0 to 5 would reach -0.5, and the axis must not start below 0.
    EXPECT_EQ(HumidityAxis(lowRh, 0, 1).minimum, 4);
    const WxStream dryRh = HourlyFilled(2, [](int i, WxRecord& r) { r.relativeHumidity = i == 0 ? 0 : 5; });
    EXPECT_EQ(HumidityAxis(dryRh, 0, 1).minimum, 0);

    // Equal temperatures: one label with two decimals at the plot bottom.
    const WxStream flat = HourlyFilled(5, [](int, WxRecord& r) { r.temperature = 50; });
    RecordingCanvas flatCanvas(800, 400);
    PaintWxGraphPane(flatCanvas, WxGraphPane::TemperatureHumidity, flat, 0, 4, {}, settings);
    EXPECT_EQ(Labels(flatCanvas, settings.VarColor[0]), (std::vector<std::string>{"50.00\xC2\xBA"}));

    const WxStream calm = HourlyFilled(
        5, [](int, WxRecord& r) { r.windDirection = 90; }, WxUnitsMetric);
    // Without any wind speed the axis still gets a maximum of 1, so its range is not empty and the
    // step of 0.25 yields five labels.
    EXPECT_EQ(WindAxis(calm, 0, 4).maximum, 1);
    RecordingCanvas windCanvas(800, 400);
    PaintWxGraphPane(windCanvas, WxGraphPane::WindCloud, calm, 0, 4, {}, settings);
    EXPECT_EQ(Labels(windCanvas, settings.VarColor[2]),
              (std::vector<std::string>{"0.000", "0.250", "0.500", "0.750", "1.000"}));
    EXPECT_EQ(Captions(windCanvas), (std::vector<std::string>{"Wind Speed (km/h)", "Cloud Cover"}));
    // No direction marks for calm records: only the two series' segments and the record lines.
    for (const auto& op : windCanvas.ops)
        EXPECT_FALSE(op.kind == "Line" && op.pen.width == 2 * settings.VarWidth[2] &&
                     op.pen.colour == settings.VarColor[2] && op.points[0].x != op.points[1].x &&
                     op.points[0].y != op.points[1].y);

    const WxStream rain = HourlyFilled(
        4, [](int i, WxRecord& r) { r.precipitation = i == 2 ? 0.35 : (i == 1 ? 0.1 : 0); }, WxUnitsMetric);
    EXPECT_DOUBLE_EQ(PrecipitationAxis(rain, 0, 3).maximum, 0.35);
    RecordingCanvas rainCanvas(800, 400);
    PaintWxGraphPane(rainCanvas, WxGraphPane::Precipitation, rain, 0, 3, {}, settings);
    // The maximum stays at the largest amount, 0.35, with no margin added, so the last label is
    // 0.300, the last step of 0.1 that fits.
    EXPECT_EQ(Labels(rainCanvas, settings.VarColor[4]),
              (std::vector<std::string>{"0.000", "0.100", "0.200", "0.300"}));
    EXPECT_EQ(Captions(rainCanvas), (std::vector<std::string>{"Precipitation (mm)"}));
    int bars = 0;
    for (const auto& op : rainCanvas.ops)
        bars += op.kind == "Rectangle" && op.pen.width == 3 && op.pen.colour == settings.VarColor[4] ? 1 : 0;
    // Only records 1 and 2 have precipitation; zero amounts draw no bar.
    EXPECT_EQ(bars, 2);
}

// The first colour is for records outside the start and end times, the second for those inside,
// and the third for those inside that also fall in a listed day's hours.
TEST(WxsGraph, RecordColours) {
    const uint32_t colours[3] = {1, 2, 3};
    const WxStream s = HourlyFilled(48, [](int, WxRecord&) {});
    const OleDateTime start(2021, 7, 15, 2, 0, 0);
    const OleDateTime end(2021, 7, 16, 20, 0, 0);
    // Hours 14 to 16 are half open: records at 14:00 and 15:00 take the third colour, while 16:00
    // falls back to the second. The start time itself is included, so record 2 already has the
    // second colour.
    const auto list = BuildRecordColors(s, {{7, 15, 14, 16}, {7, 16, 14, 16}}, start, end, colours);
    ASSERT_EQ(list.size(), 48u);
    EXPECT_EQ(list[1], 1u);
    EXPECT_EQ(list[2], 2u);
    EXPECT_EQ(list[13], 2u);
    EXPECT_EQ(list[14], 3u);
    EXPECT_EQ(list[15], 3u);
    EXPECT_EQ(list[16], 2u);
    EXPECT_EQ(list[24 + 14], 3u);
    EXPECT_EQ(list[24 + 19], 2u);
    EXPECT_EQ(list[24 + 20], 1u); // exactly at the conditioning end
    // Moving the end one second past 20:00 brings the 20:00 record inside, which shows that the
    // end is exclusive.
    const auto early = BuildRecordColors(s, {}, start, OleDateTime(2021, 7, 16, 20, 0, 1), colours);
    EXPECT_EQ(early[24 + 20], 2u);
}

TEST(WxsGraph, HourLabelsSkipWhenCrowded) {
    CWxGraphSettings settings;
    const WxStream s = HourlyFilled(48, [](int, WxRecord& r) { r.temperature = 60; });
    // Each width gets a fresh canvas, so the counts don't mix. Searching for 'm' keeps the am and
    // pm texts among the black ones.
    auto hours = [&](int width) {
        RecordingCanvas canvas(width, 400);
        PaintWxGraphPane(canvas, WxGraphPane::TemperatureHumidity, s, 0, 47, {}, settings);
        std::vector<std::string> labels;
        for (const auto& op : canvas.ops)
            if (op.kind == "Text" && op.textColour == 0 && !op.vertical &&
                op.text.find('m') != std::string::npos)
                labels.push_back(op.text);
        return labels;
    };
    const auto wide = hours(6000);
    // This must stop the test when there are too few labels, because begin() + 8 below would
    // otherwise run past the end.
    ASSERT_GE(wide.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(wide.begin(), wide.begin() + 8),
              (std::vector<std::string>{"12am", "3am", "6am", "9am", "12pm", "3pm", "6pm", "9pm"}));
    EXPECT_LT(hours(700).size(), wide.size());
}

TEST(WxsGraph, PagingByWholeDays) {
    const WxStream tenDays = HourlyFilled(240, [](int, WxRecord&) {});
    WxsGraphPaging paging;
    paging.Build(&tenDays);
    EXPECT_EQ(paging.DayCount(), 10);
    ASSERT_TRUE(paging.TypeVisibleDays("3"));
    // Captures paging by reference, so every call reads the current page.
    auto page = [&] { return std::make_pair(paging.FirstDay(), paging.LastDay()); };
    paging.Back();
    EXPECT_EQ(page(), std::make_pair(0, 2));
    EXPECT_FALSE(paging.BackEnabled());
    // Paging moves by the number of visible days but keeps the page full: from 6 to 8 a step of
    // three would pass day 9, so the page stops at 7 to 9. Going back, 1 to 3 likewise stops at 0
    // to 2.
    const std::pair<int, int> forward[] = {{3, 5}, {6, 8}, {7, 9}};
    for (const auto& expected : forward) {
        paging.Forward();
        EXPECT_EQ(page(), expected);
    }
    EXPECT_FALSE(paging.ForwardEnabled());
    const std::pair<int, int> back[] = {{4, 6}, {1, 3}, {0, 2}};
    for (const auto& expected : back) {
        paging.Back();
        EXPECT_EQ(page(), expected);
    }
    // Typing 5 with days 8 and 9 shown.
    paging.TypeVisibleDays("2");
    paging.Forward();
    paging.Forward();
    paging.Forward();
    paging.Forward();
    EXPECT_EQ(page(), std::make_pair(8, 9));
    EXPECT_TRUE(paging.TypeVisibleDays("5"));
    // Five days starting at day 8 would run past day 9, so the first day is pulled back to 5.
    EXPECT_EQ(page(), std::make_pair(5, 9));
    // Zero, non-numbers, an empty text and more days than the ten loaded are refused, and the page
    // stays as it was.
    for (const char* ignored : {"0", "x", "11", ""})
        EXPECT_FALSE(paging.TypeVisibleDays(ignored));
    EXPECT_EQ(page(), std::make_pair(5, 9));
    int first = 0, last = 0;
    paging.VisibleRecords(first, last);
    // Day 5 starts at record 5 * 24 = 120, and the last index, 239, is inclusive.
    EXPECT_EQ(first, 120);
    EXPECT_EQ(last, 239);

    const WxStream fortyDays = HourlyFilled(40 * 24, [](int, WxRecord&) {});
    paging.Build(&fortyDays);
    // The spin limit stops at 31, yet a typed 40 is accepted because forty days are loaded.
    EXPECT_EQ(paging.SpinMaximum(), 31);
    EXPECT_TRUE(paging.TypeVisibleDays("40"));
    EXPECT_EQ(page(), std::make_pair(0, 39));

    WxStream night;
    // The records are 23:00 on 12/31 and 01:00 on 1/1. Though only two hours apart they count as
    // two days, so days follow the calendar, even across a year end.
    for (int h : {23, 25}) {
        WxRecord r;
        r.time = OleDateTime(2021, 12, 31, 0, 0, 0) + platform::OleDateTimeSpan(h / 24.0);
        night.records.push_back(r);
    }
    paging.Build(&night);
    EXPECT_EQ(paging.DayCount(), 2);
    const WxStream oneDay = HourlyFilled(24, [](int, WxRecord&) {});
    paging.Build(&oneDay);
    EXPECT_EQ(paging.SpinMaximum(), 1);
    EXPECT_FALSE(paging.BackEnabled());
    EXPECT_FALSE(paging.ForwardEnabled());
}

} // namespace

namespace {

// Stored values that the lists don't offer load as a blank width, or as the solid style, solid
// hatch and "Each Record" entries.
TEST(WxsGraphProperties, ListsShowAndApplyStores) {
    CWxGraphSettings settings;
    settings.VarWidth[0] = 7;
    settings.HLineStyle[2] = 9;
    settings.PrecipHatch = 9;
    settings.VLineOption = 5;
    GraphPropertiesState state = LoadGraphProperties(settings);
    EXPECT_EQ(state.widthText[0], "");
    EXPECT_EQ(state.widthText[1], "2");
    EXPECT_EQ(state.styleText[2], "Solid");
    EXPECT_EQ(state.hatchText, "Solid");
    EXPECT_EQ(state.vLineOptionText, "Each Record");
    EXPECT_EQ(GraphHatchItems()[3], "Upward Hatch");
    EXPECT_EQ(GraphHatchItems().back(), "Cross Hatch");

    state.varColor[2] = 0xFFFFFFFF; // the automatic "Default Wind Color"
    state.varColor[0] = 0x123456;
    state.styleText[0] = "dash";
    state.styleText[1] = "Dash";
    state.hatchText = "Upward Hatch";
    state.widthText[1] = "8";
    state.widthText[2] = "x";
    // Gives the setting a different colour first, so the check below proves that the automatic
    // value is replaced by the default wind colour rather than leaving the old one.
    settings.VarColor[2] = 0x111111;
    ApplyGraphProperties(state, settings);
    // A blank width is stored as 1, but text that is not a number as 0. The 8 is stored as typed.
    EXPECT_EQ(settings.VarWidth[0], 1);
    EXPECT_EQ(settings.VarWidth[1], 8);
    EXPECT_EQ(settings.VarWidth[2], 0);
    EXPECT_EQ(settings.VarColor[2], 0xDC0ADCu);
    EXPECT_EQ(settings.VarColor[0], 0x123456u);
    // Style names match by exact case: "dash" falls back to solid, 0, while "Dash" gives 1.
    EXPECT_EQ(settings.HLineStyle[0], 0);
    EXPECT_EQ(settings.HLineStyle[1], 1);
    EXPECT_EQ(settings.HLineStyle[2], 0);
    // The stored code is not the list position: "Upward Hatch" is item 3 but is stored as 2, and
    // solid is stored as -1.
    EXPECT_EQ(settings.PrecipHatch, 2);
    EXPECT_EQ(settings.VLineOption, 1);

    // Stored as shown: a hatch code outside the table becomes solid, a style outside it solid.
    CWxGraphSettings odd;
    odd.PrecipHatch = 9;
    odd.HLineStyle[4] = 7;
    ApplyGraphProperties(LoadGraphProperties(odd), odd);
    EXPECT_EQ(odd.PrecipHatch, -1);
    EXPECT_EQ(odd.HLineStyle[4], 0);

    CWxGraphSettings unchanged;
    CWxGraphSettings copy = unchanged;
    ApplyGraphProperties(LoadGraphProperties(copy), copy);
    // Loading and applying default settings without edits must change nothing.
    EXPECT_EQ(copy, unchanged);
}

} // namespace
