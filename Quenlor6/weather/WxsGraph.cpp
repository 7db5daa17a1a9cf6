/*
 * Draws the three weather graph panes and decides which days of the stream are on view. A paint
 * clips the record range, derives a WxGraphFrame from the canvas size, finds the value axes from
 * the records shown, and then paints from back to front: record cells, time axis, value axes,
 * data. The paging half cuts the stream into days and moves a window of days over them, and
 * VisibleRecords turns that window into a first and last record as the drawing half takes them.
 * Build has to run before the paging calls and again when the records change, since the day list
 * holds record indexes. Record colours are likewise looked up by index in the whole stream, not in
 * the page.
 */
#include "Quenlor6/weather/WxsGraph.h"

#include "platform/core/CFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

using platform::OleDateTime;

namespace {

constexpr const char* DegreeSign = "\xC2\xBA"; // the raised o of the ANSI code page (0xBA)
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Black = 0x000000;
constexpr uint32_t RecordLineGrey = 0xDCDCDC;
constexpr int DefaultFontHeight = 12;
constexpr int LightWeight = 200;

// Signed on purpose: an empty stream then gives a last index of -1, which the range checks can
// compare with.
int RecordCount(const WxStream& s) {
    return static_cast<int>(s.records.size());
}

// The visible range kept inside the stream.
bool Range(const WxStream& s, int& first, int& last) {
    // Both arguments are changed in place. A negative or too large last means up to the final
    // record, so 0 and -1 on 48 records become 0 and 47. An empty stream gives last = -1 and the
    // result false, as does a first beyond the end.
    first = std::max(first, 0);
    if (last < 0 || last >= RecordCount(s))
        last = RecordCount(s) - 1;
    return first <= last && last >= 0;
}

// The least and greatest value over the shown records (first and last brought within the
// stream); false without records.
template <typename Get> bool Extent(const WxStream& s, int first, int last, Get get, double& lo, double& hi) {
    if (!Range(s, first, last))
        return false;
    // Starting from the first shown record, not from zero, keeps an axis for values such as 60 to
    // 90 from being stretched down to 0.
    lo = hi = get(s.records[static_cast<size_t>(first)]);
    for (int i = first; i <= last; ++i) {
        const double v = get(s.records[static_cast<size_t>(i)]);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return true;
}

// Any unit value other than English counts as metric.
bool IsMetric(const WxStream& s) {
    return s.units != WxUnitsEnglish;
}

// Text placed by its base line: right-aligned ends at x, left-aligned starts at x.
void TextOnBaseLine(Canvas& canvas, const std::string& text, int x, int y, bool rightAligned) {
    int w = 0, h = 0;
    canvas.GetTextExtent(text, w, h);
    // The canvas gets the top of the text, so the height is taken off y and the text ends at y,
    // standing on its grid line.
    canvas.DrawText(text, {static_cast<double>(rightAligned ? x - w : x), static_cast<double>(y - h)});
}

// How one value axis looks. The side decides where the labels and the caption go, while the grid
// lines cross the plot either way.
struct AxisStyle {
    CanvasPen gridPen;
    bool leftSide = true;
    std::string suffix;
    std::string caption;
    uint32_t textColour = 0;
};

// x1 is the plot edge that carries the labels and x2 the opposite edge. The right-hand axis is
// therefore called with the two swapped.
void DrawValueAxis(Canvas& canvas, const WxGraphFrame& f, const GraphAxis& axis, int x1, int x2,
                   const AxisStyle& style) {
    canvas.SetFontPixels(f.labelFont, LightWeight, false);
    canvas.SetTextColour(style.textColour);
    canvas.SetPen(style.gridPen);
    const int plotHeight = f.plotBottom - f.plotTop;
    struct Tick {
        int y;
        std::string label;
    };
    std::vector<Tick> ticks;
    if (axis.maximum > axis.minimum) {
        const double range = axis.maximum - axis.minimum;
        const double step = AxisStep(range);
        for (int k = 0;; ++k) {
            // Ticks climb from the bottom edge until one would pass the top. On an axis from 50 to
            // 72 the range 22 gives step 3, so the lines stand at 50, 53 and so on up to 71.
            const int y = f.plotBottom - static_cast<int>(k * step / range * plotHeight);
            if (y < f.plotTop)
                break;
            // This equals minimum + k * step: ticks count from the axis minimum, not from round
            // multiples of the step.
            const double value = (k + axis.minimum / step) * step;
            ticks.push_back(
                {y, platform::Format(step < 1 ? "%.3f%s" : "%.0f%s", value, style.suffix.c_str())});
        }
    } else {
        // An axis without range has no step to divide by. It gets one label at the bottom, where Y
        // also puts its values.
        ticks.push_back({f.plotBottom, platform::Format("%.2f%s", axis.minimum, style.suffix.c_str())});
    }
    // Every grid line is drawn; a label only where it clears the one below it.
    int widest = 0, lastTop = f.plotBottom + 1;
    // Ticks run from bottom to top, so lastTop is the upper edge of the last label drawn. Its
    // start value of plotBottom + 1 lets the lowest label through.
    for (const Tick& tick : ticks) {
        canvas.DrawLine({double(x1), double(tick.y)}, {double(x2), double(tick.y)});
        int w = 0, h = 0;
        canvas.GetTextExtent(tick.label, w, h);
        // A label at the very top is moved down into the pane.
        const int base = std::max(tick.y, h);
        // The test uses the shifted base line. With labels 10 high, a tick at y = 3 is moved to 10
        // and is dropped when the label below it reaches above 10.
        if (base > lastTop)
            continue;
        TextOnBaseLine(canvas, tick.label, x1, base, style.leftSide);
        lastTop = base - h;
        widest = std::max(widest, w);
    }
    // The caption stands in the margin beyond the labels, made smaller where the margin or the
    // pane's height is too small for it.
    const int gap = 2;
    // The band is the free strip between the widest label drawn and the edge of the pane. This is
    // why the caption can be placed only after the labels.
    const int bandStart = style.leftSide ? gap : x1 + widest + gap;
    const int bandEnd = style.leftSide ? x1 - widest - gap : f.width - gap;
    if (bandEnd - bandStart < 4 || style.caption.empty())
        return;
    int font = f.captionFont;
    // The text is drawn upright, so its thickness must fit the band's width and its length the
    // pane's height. The search ends at size 3, which is used without being measured.
    for (; font > 3; --font) {
        canvas.SetFontPixels(font, LightWeight, true);
        int length = 0, thickness = 0;
        canvas.GetTextExtent(style.caption, length, thickness);
        if (thickness <= bandEnd - bandStart && length <= f.height - 2 * gap)
            break;
    }
    // Set again because the loop can run out with the font still at the last size it tried.
    canvas.SetFontPixels(font, LightWeight, true);
    canvas.DrawVerticalText(
        style.caption, {(bandStart + bandEnd) / 2.0,
                        std::clamp(f.plotBottom - plotHeight / 2.0, 0.0, static_cast<double>(f.height))});
}

// Hour 0 reads 12am, 12 reads 12pm and 15 reads 3pm.
std::string HourLabel(int hour) {
    const int dial = hour > 12 ? hour - 12 : (hour == 0 ? 12 : hour);
    return platform::Format("%d%s", dial, hour >= 12 ? "pm" : "am");
}

// Invalid times share the value -1, so neighbouring invalid records count as one day.
int DayOfYear(const OleDateTime& t) {
    return t.IsValid() ? t.GetDayOfYear() : -1;
}

void DrawTimeAxis(Canvas& canvas, const WxGraphFrame& f, const WxStream& s,
                  const CWxGraphSettings& settings) {
    canvas.SetFontPixels(f.labelFont, LightWeight, false);
    canvas.SetTextColour(Black);
    canvas.SetPen({settings.VLineColor, std::max(settings.VLineWidth, 1), 0});
    // -2 matches no day, not even the -1 of an invalid time.
    int previousDay = -2;
    for (int i = f.first; i <= f.last; ++i) {
        const int day = DayOfYear(s.records[static_cast<size_t>(i)].time);
        const double x = f.X(i);
        // Option 1 draws a line at each record, option 2 at the first record shown and wherever
        // the day changes; other values draw none.
        if (settings.VLineOption == 1 || (settings.VLineOption == 2 && (i == f.first || day != previousDay)))
            canvas.DrawLine({x, double(f.plotBottom)}, {x, double(f.plotTop)});
        previousDay = day;
    }
    int labelGap = 0, h = 0;
    canvas.GetTextExtent("00000", labelGap, h);
    // Starting at -1 means that invalid records at the beginning of the page are passed over until
    // a valid time comes.
    previousDay = -1;
    int lastHour = 0, lastX = 0, lastDateEnd = 0;
    for (int i = f.first; i <= f.last; ++i) {
        const OleDateTime& t = s.records[static_cast<size_t>(i)].time;
        const int day = DayOfYear(t);
        const int hour = t.IsValid() ? t.GetHour() : -1;
        const int x = f.X(i);
        // Within a day the next hour label must be at least three hours on: after 9am the
        // threshold is 11, so noon is next. Past 23 it wraps, 22 giving 0 and 23 giving 1.
        int threshold = lastHour + 2;
        if (threshold > 23)
            threshold = lastHour - 22;
        // A record that opens a new day always goes on, whatever its hour, because its date has to
        // be considered too.
        if (day == previousDay && hour <= threshold)
            continue;
        // The hour also needs room on the canvas. lastX and lastHour move only when a label is
        // drawn, so a label left out for lack of room does not hold back the next one.
        if (lastX + labelGap < x) {
            const std::string label = HourLabel(hour);
            int w = 0;
            canvas.GetTextExtent(label, w, h);
            canvas.DrawText(label, {double(x - w / 2), double(f.plotBottom)});
            lastX = x;
            lastHour = hour;
        }
        if (day != previousDay) {
            std::string date;
            if (t.GetStatus() == OleDateTime::Valid)
                date = platform::Format("%02d/%02d", t.GetMonth(), t.GetDay());
            else if (t.GetStatus() == OleDateTime::Invalid)
                date = "Invalid DateTime";
            // Days too narrow for their date leave it out rather than overprint the one before.
            int w = 0;
            canvas.GetTextExtent(date, w, h);
            if (x >= lastDateEnd) {
                canvas.DrawText(date, {double(x), double(f.plotTop)});
                lastDateEnd = x + w + 2;
            }
            // Set even when the date was left out, so a later record of the same day does not
            // bring it up again.
            previousDay = day;
        }
    }
}

void DrawRecordCells(Canvas& canvas, const WxGraphFrame& f, const std::vector<uint32_t>& colours) {
    if (colours.empty())
        return;
    // A cell fills the space from its record to the next, so the last record shown has none:
    // records 24 to 47 give 23 cells, coloured by entries 24 to 46. A list shorter than the stream
    // simply ends the cells early.
    for (int i = f.first; i < f.last && static_cast<size_t>(i) < colours.size(); ++i) {
        const uint32_t c = colours[static_cast<size_t>(i)];
        canvas.SetPen({c, 1, 0});
        canvas.SetBrush({c, false});
        canvas.DrawRectangle({double(f.X(i)), double(f.plotTop)}, f.spacing, f.plotBottom - f.plotTop);
    }
}

void DrawRecordLines(Canvas& canvas, const WxGraphFrame& f) {
    canvas.SetPen({RecordLineGrey, 1, 0});
    for (int i = f.first; i <= f.last; ++i)
        canvas.DrawLine({double(f.X(i)), double(f.plotTop)}, {double(f.X(i)), double(f.plotBottom)});
}

// Joins the records' values by lines with a round marker on each. When markPen is given, records
// with wind above zero also get a direction mark.
template <typename Get>
void DrawSeries(Canvas& canvas, const WxGraphFrame& f, const WxStream& s, const GraphAxis& axis, Get get,
                const CanvasPen& pen, uint32_t markerFill, const CanvasPen* markPen = nullptr) {
    CanvasPoint previous{};
    for (int i = f.first; i <= f.last; ++i) {
        const WxRecord& r = s.records[static_cast<size_t>(i)];
        const CanvasPoint p{double(f.X(i)), double(f.Y(get(r), axis))};
        // Set afresh for each record because the wind mark below leaves its own pen on the canvas.
        canvas.SetPen(pen);
        if (i > f.first)
            canvas.DrawLine(previous, p);
        canvas.SetBrush({markerFill, false});
        canvas.DrawEllipse(p, 3, 3);
        if (markPen && r.windSpeed > 0) {
            // The shaft points where the wind blows from turned a quarter left (up for north),
            // the barb a quarter turn clockwise off it.
            const double degrees = r.windDirection;
            // Canvas y grows downwards, so 270 degrees points up. A direction of 90 gives 360, a
            // shaft to the right; with spacing 30 it ends 30 pixels right of the point and the
            // barb runs 10 pixels down from there.
            double a = degrees + 270;
            if (a > 360)
                a -= 360;
            const double toRad = 0.017453292519943295;
            const CanvasPoint end{p.x + f.spacing * std::cos(a * toRad),
                                  p.y + f.spacing * std::sin(a * toRad)};
            const int barb = f.spacing / 3;
            const CanvasPoint tip{end.x + barb * std::cos(degrees * toRad),
                                  end.y + barb * std::sin(degrees * toRad)};
            canvas.SetPen(*markPen);
            canvas.DrawLine(p, end);
            canvas.DrawLine(end, tip);
        }
        previous = p;
    }
}

CanvasPen GridPen(const CWxGraphSettings& s, int index) {
    return {s.HLineColor[index], 1, s.HLineStyle[index]};
}

} // namespace

// Picks the distance between grid lines. The bounds are exclusive: a range of 9 gives step 1, a
// range of exactly 10 gives 3, and 50 or more gives 10. Long ranges may yield many lines, and
// DrawValueAxis then thins out their labels.
double AxisStep(double range) {
    if (range <= 0.01)
        return 0.005;
    // The step of the first bound the range stays under.
    static constexpr std::pair<double, double> steps[] = {{0.05, 0.01}, {0.1, 0.02}, {1, 0.1}, {2.5, 0.25},
                                                          {5, 0.5},     {10, 1},     {25, 3},  {50, 5}};
    for (const auto& [below, step] : steps)
        if (range < below)
            return step;
    return 10;
}

GraphAxis TemperatureAxis(const WxStream& s, int first, int last) {
    double lo = 0, hi = 0;
    if (!Extent(
            s, first, last, [](const WxRecord& r) { return double(r.temperature); }, lo, hi))
        return {};
    // A tenth of the spread, cut to a whole number, is added at both ends: 58 to 91 becomes 55 to
    // 94. A spread below 10 gets no margin, and equal values leave an axis without range.
    const int pad = static_cast<int>(std::fabs(hi - lo) / 10);
    return {lo - pad, hi + pad};
}

GraphAxis HumidityAxis(const WxStream& s, int first, int last) {
    double lo = 0, hi = 0;
    if (!Extent(
            s, first, last, [](const WxRecord& r) { return double(r.relativeHumidity); }, lo, hi))
        return {};
    const int pad = (static_cast<int>(hi) - static_cast<int>(lo)) / 10;
    // The margin may not take the axis below zero: 5 to 85 has a margin of 8 and becomes 0 to 93.
    // The upper end is not held at 100.
    return {std::max(lo - pad, 0.0), hi + pad};
}

GraphAxis WindAxis(const WxStream& s, int first, int last) {
    double lo = 0, hi = 0;
    if (!Extent(
            s, first, last, [](const WxRecord& r) { return double(r.windSpeed); }, lo, hi))
        return {};
    const int highest = static_cast<int>(hi);
    // Wind starts at zero and has at least 1 of headroom, so 25 gives 0 to 27, and a calm page
    // gives 0 to 1 instead of an axis without range.
    return {0, double(highest + std::max(highest / 10, 1))};
}

GraphAxis CloudAxis(const WxStream& s, int first, int last) {
    if (!Range(s, first, last))
        return {};
    // The lower end starts at zero, not at the least value, so cover between 40 and 80 is still
    // shown on an axis from 0 to 88.
    double hi = s.records[static_cast<size_t>(first)].cloudCover, lo = 0;
    for (int i = first; i <= last; ++i) {
        const double v = s.records[static_cast<size_t>(i)].cloudCover;
        hi = std::max(hi, v);
        if (i > first)
            lo = std::min(lo, v);
    }
    const int pad = static_cast<int>(std::fabs(hi - lo) / 10);
    return {lo, hi + pad};
}

GraphAxis PrecipitationAxis(const WxStream& s, int first, int last) {
    double lo = 0, hi = 0;
    if (!Extent(
            s, first, last, [](const WxRecord& r) { return r.precipitation; }, lo, hi))
        return {};
    // The headroom is in whole units, so amounts below 10 get none: with a greatest value of 0.35
    // the tallest bar reaches the top of the plot.
    const int pad = static_cast<int>(hi / 10);
    return {0, hi + pad};
}

// Gives one colour per record, in stream order, so that the list can be indexed by record number.
// Entry 0 is for records outside the conditioning period, 1 for those within it and 2 for burn
// hours. A bound that is not valid does not limit the period.
std::vector<uint32_t> BuildRecordColors(const WxStream& stream, const std::vector<BurnPeriod>& burnPeriods,
                                        const OleDateTime& conditioningStart,
                                        const OleDateTime& conditioningEnd, const uint32_t colours[3]) {
    std::vector<uint32_t> list;
    list.reserve(stream.records.size());
    for (const WxRecord& r : stream.records) {
        const OleDateTime& t = r.time;
        uint32_t c = colours[1];
        if (t.IsValid() && conditioningStart.IsValid() && t < conditioningStart) {
            // Times outside the period are settled before burn periods are looked at, so a burn
            // hour out there keeps the outside colour.
            c = colours[0];
        } else if (conditioningEnd.IsValid() && t.IsValid() &&
                   (t > conditioningEnd ||
                    std::fabs(t.GetContinuousDays() - conditioningEnd.GetContinuousDays()) <
                        OleDateTime::HalfSecond)) {
            c = colours[0];
        } else {
            const int month = t.GetMonth(), day = t.GetDay(), hour = t.GetHour();
            for (const BurnPeriod& b : burnPeriods)
                if (b.month == month && b.day == day && hour >= b.startHour && hour + 1 <= b.endHour) {
                    c = colours[2];
                    break;
                }
        }
        list.push_back(c);
    }
    return list;
}

// The minimum falls on plotBottom and the maximum on plotTop. With a plot from 0 to 200 and an
// axis from 0 to 50, the value 20 lands at 120. Values off the axis are not clipped.
int WxGraphFrame::Y(double value, const GraphAxis& axis) const {
    const double range = axis.maximum - axis.minimum;
    if (range == 0)
        return plotBottom;
    return static_cast<int>(plotBottom - (value - axis.minimum) / range * (plotBottom - plotTop));
}

// Works out the layout for one paint. Text is measured with the font set at that moment, so each
// SetFontPixels must come before its GetTextExtent.
WxGraphFrame MakeWxGraphFrame(Canvas& canvas, int first, int last) {
    WxGraphFrame f;
    f.width = canvas.Width();
    f.height = canvas.Height();
    f.first = first;
    f.last = last;
    int w0 = 0, h0 = 0;
    canvas.SetFontPixels(DefaultFontHeight, 400, false);
    canvas.GetTextExtent("0000pm", w0, h0);
    // The left margin is three label widths at the fixed font size, so it does not change with the
    // pane's height; the right margin is half of it.
    f.left = 3 * w0;
    f.labelFont = std::max(f.height / 20, 1);
    f.captionFont = std::max(f.height / 10, 1);
    canvas.SetFontPixels(f.labelFont, LightWeight, false);
    canvas.GetTextExtent("0000pm", w0, h0);
    f.plotTop = 0;
    // One line of label height stays free under the plot for the hours.
    f.plotBottom = f.height - h0;
    const int n = std::max(last - first + 1, 1);
    // Whole pixels only: 820 pixels for 24 records give 34, and the remaining 4 stay unused at the
    // right. More records than pixels give 0.
    f.spacing = ((f.width - f.left / 2) - f.left) / n;
    return f;
}

// Paints one pane from its background up. first and last are the caller's wish and are clipped
// here before anything is derived from them.
void PaintWxGraphPane(Canvas& canvas, WxGraphPane pane, const WxStream& s, int first, int last,
                      const std::vector<uint32_t>& recordColors, const CWxGraphSettings& settings) {
    canvas.SetPen({Black, 3, 0});
    canvas.SetBrush({White, false});
    canvas.DrawRectangle({0, 0}, canvas.Width(), canvas.Height());
    // The background is already painted, so a stream without records leaves an empty framed pane.
    if (!Range(s, first, last))
        return;
    const WxGraphFrame f = MakeWxGraphFrame(canvas, first, last);
    const bool metric = IsMetric(s);
    const int xLast = f.X(last);
    switch (pane) {
    case WxGraphPane::TemperatureHumidity: {
        const GraphAxis temperature = TemperatureAxis(s, first, last);
        const GraphAxis humidity = HumidityAxis(s, first, last);
        // The filled cells come first, as they would otherwise cover the grid lines and curves.
        DrawRecordCells(canvas, f, recordColors);
        DrawTimeAxis(canvas, f, s, settings);
        DrawValueAxis(canvas, f, temperature, f.left, xLast,
                      {GridPen(settings, 0), true, DegreeSign, metric ? "Temperature (C)" : "Temperature (F)",
                       settings.VarColor[0]});
        DrawValueAxis(canvas, f, humidity, xLast, f.left,
                      {GridPen(settings, 1), false, "%", "RH", settings.VarColor[1]});
        DrawSeries(
            canvas, f, s, temperature, [](const WxRecord& r) { return double(r.temperature); },
            {settings.VarColor[0], settings.VarWidth[0], settings.VarStyle[0]}, Black);
        DrawSeries(
            canvas, f, s, humidity, [](const WxRecord& r) { return double(r.relativeHumidity); },
            {settings.VarColor[1], settings.VarWidth[1], settings.VarStyle[1]}, Black);
        break;
    }
    case WxGraphPane::WindCloud: {
        const GraphAxis wind = WindAxis(s, first, last);
        const GraphAxis cloud = CloudAxis(s, first, last);
        DrawRecordLines(canvas, f);
        DrawRecordCells(canvas, f, recordColors);
        DrawTimeAxis(canvas, f, s, settings);
        DrawValueAxis(canvas, f, wind, f.left, xLast,
                      {GridPen(settings, 2), true, "", metric ? "Wind Speed (km/h)" : "Wind Speed (mph)",
                       settings.VarColor[2]});
        DrawValueAxis(canvas, f, cloud, xLast, f.left,
                      {GridPen(settings, 3), false, "%", "Cloud Cover", settings.VarColor[3]});
        // Direction marks use the wind colour at twice the curve's width to stand out from it.
        const CanvasPen markPen{settings.VarColor[2], 2 * settings.VarWidth[2], 0};
        DrawSeries(
            canvas, f, s, wind, [](const WxRecord& r) { return double(r.windSpeed); },
            {settings.VarColor[2], settings.VarWidth[2], 0}, White, &markPen);
        DrawSeries(
            canvas, f, s, cloud, [](const WxRecord& r) { return double(r.cloudCover); },
            {settings.VarColor[3], settings.VarWidth[3], 0}, White);
        break;
    }
    case WxGraphPane::Precipitation: {
        const GraphAxis axis = PrecipitationAxis(s, first, last);
        DrawRecordLines(canvas, f);
        DrawRecordCells(canvas, f, recordColors);
        DrawTimeAxis(canvas, f, s, settings);
        DrawValueAxis(canvas, f, axis, f.left, xLast,
                      {GridPen(settings, 4), true, "", metric ? "Precipitation (mm)" : "Precipitation (in)",
                       settings.VarColor[4]});
        canvas.SetPen({settings.VarColor[4], 3, 0});
        CanvasBrush brush{settings.VarColor[4], false, settings.PrecipHatch < 0 ? -1 : settings.PrecipHatch};
        canvas.SetBrush(brush);
        // Half the spacing on either side centres the bar on its record. The minimum of 1 keeps
        // bars visible when records are crowded to a spacing of 0 or 1.
        const int half = std::max(f.spacing / 2, 1);
        for (int i = first; i <= last; ++i) {
            const double p = s.records[static_cast<size_t>(i)].precipitation;
            // Written as a negation so that a value that is not a number is skipped along with
            // zero.
            if (!(p > 0))
                continue;
            const int top = f.Y(p, axis);
            canvas.DrawRectangle({double(f.X(i) - half), double(top)}, 2 * half, f.plotBottom - top);
        }
        break;
    }
    }
}

// Paging ----------------------------------------------------------------------------------------

void WxsGraphPaging::Build(const WxStream* newStream) {
    // Only the pointer is kept, so the stream must outlive its use here. A null stream empties the
    // day list, and VisibleRecords then reports 0 and 0.
    stream = newStream;
    days.clear();
    if (!stream)
        return;
    for (int i = 0; i < RecordCount(*stream); ++i) {
        const OleDateTime& t = stream->records[static_cast<size_t>(i)].time;
        // A day is a run of neighbouring records, not a collection by date: a date that comes back
        // after another one starts a second entry.
        if (days.empty() || DayOfYear(t) != DayOfYear(days.back().firstTime)) {
            if (!days.empty()) {
                days.back().lastRecord = i - 1;
                days.back().lastTime = stream->records[static_cast<size_t>(i) - 1].time;
            }
            WxsGraphDay day;
            day.firstRecord = i;
            day.firstTime = t;
            days.push_back(day);
        }
    }
    if (!days.empty()) {
        // The loop closes a day when the next one begins, so the final day has to be closed here.
        days.back().lastRecord = RecordCount(*stream) - 1;
        days.back().lastTime = stream->records.back().time;
    }
    // The spin's first position runs the typed-days rule once, then the first page is shown.
    TypeVisibleDays(std::to_string(visibleDays));
    // Replaces whatever page the call above left: 10 days with 3 visible start at days 0 to 2.
    firstDay = 0;
    lastDay = std::min(visibleDays, DayCount()) - 1;
    Clamp();
}

// Brings both ends back inside the day list. firstDay is corrected first because a negative
// lastDay is rebuilt from it. Without days both end at -1, which VisibleRecords takes as no page.
void WxsGraphPaging::Clamp() {
    const int n = DayCount();
    if (firstDay < 0)
        firstDay = 0;
    if (firstDay >= n)
        firstDay = n - 1;
    if (lastDay < 0)
        lastDay = firstDay + visibleDays;
    if (lastDay >= n)
        lastDay = n - 1;
}

void WxsGraphPaging::Back() {
    int f = firstDay - visibleDays, d = firstDay - 1;
    // Near the start a full page is shown instead of a short one: with 3 visible days, going back
    // from day 7 shows 4 to 6, and from day 2 shows 0 to 2.
    if (f < 0) {
        f = 0;
        d = visibleDays - 1;
    }
    firstDay = f;
    lastDay = d;
    Clamp();
}

void WxsGraphPaging::Forward() {
    const int n = DayCount();
    int f = firstDay + visibleDays;
    // A page that would start on the last day or beyond becomes the last full page. With 10 days
    // and 3 visible, day 3 leads to 6 to 8, and from there to 7 to 9.
    if (f >= n - 1)
        f = n - visibleDays;
    int d = f + visibleDays - 1;
    if (d >= n)
        d = n - 1;
    firstDay = f;
    lastDay = d;
    Clamp();
}

// Keeps the first day where it is if the new length fits; otherwise the page slides back. Of 10
// days, asking for 5 from day 8 shows 5 to 9.
void WxsGraphPaging::SetVisibleDays(int newDays) {
    const int n = DayCount();
    visibleDays = newDays;
    lastDay = firstDay + visibleDays - 1;
    if (lastDay >= n) {
        lastDay = n - 1;
        firstDay = std::max(n - visibleDays, 0);
    }
    Clamp();
}

bool WxsGraphPaging::TypeVisibleDays(const std::string& text) {
    if (text.empty())
        return false;
    const int value = platform::CAtoi(text);
    // A number outside 1 to the day count is refused, and the page stays as it was.
    if (value < 1 || value > DayCount())
        return false;
    SetVisibleDays(value);
    return true;
}

int WxsGraphPaging::Spin(int position, int delta) {
    // The upper bound is at least 1 because std::clamp needs its low bound not to exceed the high
    // one, even with no days loaded.
    const int value = std::clamp(position + delta, 1, std::max(DayCount(), 1));
    SetVisibleDays(value);
    return value;
}

void WxsGraphPaging::VisibleRecords(int& first, int& last) const {
    // 0 and 0 is the answer when there is no page, which also reads as the first record alone; the
    // result does not tell the two apart.
    first = last = 0;
    if (stream && firstDay >= 0 && lastDay < DayCount() && lastDay >= 0) {
        first = days[static_cast<size_t>(firstDay)].firstRecord;
        last = days[static_cast<size_t>(lastDay)].lastRecord;
    }
}

bool WxsGraphPaging::BackEnabled() const {
    int first = 0, last = 0;
    VisibleRecords(first, last);
    return first > 0;
}

bool WxsGraphPaging::ForwardEnabled() const {
    int first = 0, last = 0;
    VisibleRecords(first, last);
    // The null test must come first, as RecordCount reads the stream. With no records the
    // comparison is 0 < -1, so the button stays off.
    return stream && last < RecordCount(*stream) - 1;
}
