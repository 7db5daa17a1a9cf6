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
    double shortfall = 0;
    return ComputeHourlyPrecip(list, shortfall);
}

int WxRequest::ComputeHourlyPrecip(std::vector<WxObservation>& list, double& shortfall) const {
    shortfall = 0;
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
    // The rolling amount covers the 24 hours up to its reading. What earlier readings of those
    // hours gave is taken off, found by their instants (across a clock change a reading's offset
    // tells them), so a reading's rain is counted once however the readings are spaced.
    auto instant = [](const WxObservation& record) {
        return (record.time - OleDateTimeSpan(record.utcOffsetMinutes.value_or(0) / 1440.0))
            .GetContinuousDays();
    };
    const double halfSecond = OleDateTime::HalfSecond;
    std::deque<std::pair<double, double>> window; // instant, the rain its reading gave
    for (size_t i = candidate; i < list.size(); ++i) {
        WxObservation& record = list[i];
        const double at = instant(record);
        while (!window.empty() && window.front().first <= at - 1.0 + halfSecond)
            window.pop_front();
        const double rolling = record.precipAmount < 0 ? 0.0 : record.precipAmount;
        float sum = 0;
        for (const auto& [when, value] : window)
            if (when > at - 1.0 + halfSecond && when < at + halfSecond)
                sum += static_cast<float>(value);
        double hourly = rolling - sum;
        shortfall = std::max(shortfall, -hourly);
        if (hourly < 0.001)
            hourly = 0;
        window.emplace_back(at, hourly);
        record.hourlyPrecip = hourly;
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
