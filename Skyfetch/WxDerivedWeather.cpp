// The weather the services do not report, derived from what they do: each hour's precipitation
// from the station's rolling totals, and the cloud cover from the measured solar radiation.

#include "Skyfetch/SolarPosition.h"
#include "Skyfetch/WxRequest.h"

#include <algorithm>
#include <cmath>
#include <deque>

using platform::OleDateTime;
using platform::OleDateTimeSpan;

int WxRequest::ComputeHourlyPrecip(std::vector<WxObservation>& list) const {
    if (list.empty())
        return -2;
    size_t candidate = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        const WxObservation& record = list[i];
        if ((record.time == startTime || record.time < startTime) && record.precipAmount == 0.0)
            candidate = i;
        if (record.time.GetDayOfYear() == startTime.GetDayOfYear() &&
            record.time.GetYear() == startTime.GetYear())
            break;
    }
    if (candidate == list.size())
        return -2;
    // Hours pass by instants: across a clock change a reading's offset tells them.
    auto instant = [](const WxObservation& record) {
        return record.time - OleDateTimeSpan(record.utcOffsetMinutes.value_or(0) / 1440.0);
    };
    std::deque<double> window(23, 0.0);
    OleDateTime previous = instant(list[candidate]) - OleDateTimeSpan(1.0 / 24.0);
    for (size_t i = candidate; i < list.size(); ++i) {
        WxObservation& record = list[i];
        const double days = (instant(record) - previous).GetSpan();
        long hours = static_cast<long>(
            (days + (days < 0 ? -OleDateTime::HalfSecond : OleDateTime::HalfSecond)) * 24.0);
        if (hours > 24)
            hours = 24;
        const double rolling = record.precipAmount < 0 ? 0.0 : record.precipAmount;
        for (long h = 0; h < hours && !window.empty(); ++h)
            window.pop_front();
        while (window.size() < 23)
            window.push_back(0.0);
        float sum = 0;
        for (double value : window)
            sum += static_cast<float>(value);
        double hourly = rolling - sum;
        if (hourly < 0.001)
            hourly = 0;
        window.push_back(hourly);
        record.hourlyPrecip = hourly;
        previous = instant(record);
    }
    return 0;
}

void WxRequest::ComputeCloudCover(std::vector<WxObservation>& list) const {
    for (WxObservation& record : list) {
        if (record.solarRadiation <= 0 || record.hourlyPrecip > 0) {
            record.cloudCover = 100;
            continue;
        }
        const OleDateTime& t = record.time;
        const double clearSky = ComputeClearSkySolar(t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(),
                                                     t.GetMinute(), record.latitude, elevation);
        if (clearSky < 0) {
            // No sun position to compare with: overcast.
            record.cloudCover = 100;
            continue;
        }
        const double ratio = clearSky > 100 ? record.solarRadiation / clearSky * 100.0 : 100.0;
        record.cloudCover =
            std::clamp(static_cast<int32_t>(std::trunc(100.0 - std::min(ratio, 1000.0))), 0, 100);
    }
}
