#pragma once
// The weather-stream graph without wx: the record colours, the value and time axes, the three
// panes (temperature and RH; wind and cloud cover; precipitation) painted on a Canvas, and the
// day paging of the graph window.

#include "Quenlor6/weather/BurnPeriod.h"
#include "Quenlor6/weather/WxGraphSettings.h"
#include "Quenlor6/weather/WxStream.h"
#include "platform/core/Canvas.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Grid-line step of a value axis spanning range.
double AxisStep(double range);

struct GraphAxis {
    double minimum = 0;
    double maximum = 0;
};
GraphAxis TemperatureAxis(const WxStream& stream, int first, int last);
GraphAxis HumidityAxis(const WxStream& stream, int first, int last);
GraphAxis WindAxis(const WxStream& stream, int first, int last);
GraphAxis CloudAxis(const WxStream& stream, int first, int last);
GraphAxis PrecipitationAxis(const WxStream& stream, int first, int last);

// Not Used, Conditioning or Burning (colours in that order) for every record of the stream.
std::vector<uint32_t> BuildRecordColors(const WxStream& stream, const std::vector<BurnPeriod>& burnPeriods,
                                        const platform::OleDateTime& conditioningStart,
                                        const platform::OleDateTime& conditioningEnd,
                                        const uint32_t colours[3]);

enum class WxGraphPane { TemperatureHumidity, WindCloud, Precipitation };

// Paints one pane over the whole canvas for records first to last (both inclusive).
void PaintWxGraphPane(Canvas& canvas, WxGraphPane pane, const WxStream& stream, int first, int last,
                      const std::vector<uint32_t>& recordColors, const CWxGraphSettings& settings);

// Where a pane puts things; shared by the painting and by tests that look at the picture.
struct WxGraphFrame {
    int width = 0, height = 0;
    int left = 0;       // L: the left margin
    int plotTop = 0;    // the client top
    int plotBottom = 0; // above the hour labels
    int spacing = 0;    // C: pixels between records
    int first = 0, last = 0;
    int labelFont = 0;   // font A height
    int captionFont = 0; // font B height (vertical)

    int X(int record) const { return left + spacing * (record - first); }
    int Y(double value, const GraphAxis& axis) const;
};
WxGraphFrame MakeWxGraphFrame(Canvas& canvas, int first, int last);

// One day of the stream: its first and last record (inclusive) and their times.
struct WxsGraphDay {
    platform::OleDateTime firstTime, lastTime;
    int firstRecord = 0, lastRecord = 0;
};

// The pages of whole days the graph window shows.
class WxsGraphPaging {
public:
    // Splits the stream into days and shows the first page (nothing without records).
    void Build(const WxStream* stream);

    int VisibleDays() const { return visibleDays; }
    int FirstDay() const { return firstDay; }
    int LastDay() const { return lastDay; }
    int DayCount() const { return static_cast<int>(days.size()); }
    int SpinMaximum() const { return std::min(DayCount(), 31); }
    const std::vector<WxsGraphDay>& Days() const { return days; }

    void Back();
    void Forward();
    // A typed visible-days text: its leading whole number counts when within 1 to the day count.
    bool TypeVisibleDays(const std::string& text);
    // The spin moved from position by delta; gives the new position.
    int Spin(int position, int delta);

    // The first and last visible record; 0 and 0 when nothing is visible.
    void VisibleRecords(int& first, int& last) const;
    bool BackEnabled() const;
    bool ForwardEnabled() const;

private:
    void Clamp();
    void SetVisibleDays(int days);

    const WxStream* stream = nullptr;
    std::vector<WxsGraphDay> days;
    int visibleDays = 2;
    int firstDay = 0;
    int lastDay = 0;
};
