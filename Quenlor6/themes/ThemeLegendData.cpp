/*
 * Keeps the classes of a legend in order, finds the colour for a value and colours the classes
 * from a ramp. Colour lookup scans upwards and stops at the first match, so it depends on the
 * order that InsertClass maintains. Unit changes and colouring start at class 1 and leave the
 * no-data class alone. The attached theme supplies the no-data value and the unit conversions;
 * without one, -9999 stands for no data and a unit change only stores the index.
 */
#include "Quenlor6/themes/ThemeLegendData.h"

#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/common/RandomGenerator.h"
#include "Quenlor6/themes/Theme.h"

#include <chrono>
#include <cmath>
#include <list>

namespace {

constexpr float LegendNoData = -9999.0f;

uint32_t Channel(uint32_t color, int shift) {
    return (color >> shift) & 0xFFu;
}

// Red sits in the lowest byte, so 255, 128, 0 gives 0x0080FF. Channel undoes this with shifts of
// 0, 8 and 16.
uint32_t MakeColor(uint32_t red, uint32_t green, uint32_t blue) {
    return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}

// One channel step computed in float as the legend creators always did; kept to its low byte.
uint32_t StepChannel(uint32_t from, float step, int m) {
    const float v = static_cast<float>(m) * step + static_cast<float>(from);
    // Cuts off the fraction, so 127.5 gives 127. The step through a signed integer matters because
    // converting a negative float straight to unsigned is undefined.
    return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu;
}

} // namespace

CThemeLegendData::~CThemeLegendData() {
    ClearClasses();
}

float CThemeLegendData::NoDataValue() const {
    return theme ? theme->NoDataValue : LegendNoData;
}

// With class values 10, 20 and 30 after the no-data class, 10 takes the first of them, 10.5 the
// second and 99 the last. If there is no class to match, the result is 0, which is black.
uint32_t CThemeLegendData::GetColor(double value) const {
    if (classes.empty())
        return 0;
    if (value == static_cast<double>(LegendNoData))
        return classes[0].GetColor();
    if (theme && value == static_cast<double>(theme->NoDataValue))
        return classes[0].GetColor();
    if (classes.size() == 1)
        return 0;
    for (size_t i = 1; i < classes.size(); ++i) {
        if (static_cast<double>(classes[i].GetValue()) >= value)
            return classes[i].GetColor();
    }
    return classes.back().GetColor();
}

// Rebuilds the whole sequence in a list and then copies it back. An entry equal to an existing
// class goes after it, and 20 added to 10 and 30 lands between them.
void CThemeLegendData::InsertClass(const CLegendEntry& entry) {
    const float noData = NoDataValue();
    // Places an entry before the first larger value that is not a no-data class.
    auto placeSorted = [noData](std::list<CLegendEntry>& list, const CLegendEntry& e) {
        auto it = list.begin();
        for (; it != list.end(); ++it) {
            // The no-data test matters when that value is large. With no-data 255 at the front, a
            // class of 10 would otherwise stop there and be placed before it.
            if (it->GetValue() > e.GetValue() && it->GetValue() != noData)
                break;
        }
        list.insert(it, e);
    };
    std::list<CLegendEntry> list;
    for (const CLegendEntry& e : classes) {
        if (e.GetValue() == noData)
            list.push_front(e);
        else
            placeSorted(list, e);
    }
    placeSorted(list, entry);
    classes.assign(list.begin(), list.end());
}

void CThemeLegendData::ClearClasses() {
    classes.clear();
    // Clearing alone keeps the capacity; this asks for the memory to be given back.
    classes.shrink_to_fit();
}

void CThemeLegendData::CopyFrom(const CThemeLegendData& other) {
    if (&other == this)
        return;
    classes = other.classes;
    uniqueValues = other.uniqueValues;
    decimals = other.decimals;
    units = other.units;
}

// The conversions take this legend as an argument, so the order is fixed: every value goes back to
// stored units under the old index, then the index changes, then the values are expressed anew.
// Class 0 is skipped to keep its no-data value intact.
void CThemeLegendData::SetUnits(int16_t unitsIndex) {
    if (classes.size() < 2 || !theme) {
        units = unitsIndex;
        return;
    }
    std::vector<float> stored(classes.size());
    for (size_t i = 1; i < classes.size(); ++i)
        stored[i] = theme->GetStoredValue(classes[i].GetValue(), *this);
    units = unitsIndex;
    for (size_t i = 1; i < classes.size(); ++i)
        classes[i].SetValue(theme->GetDisplayValue(stored[i], *this));
}

std::string CThemeLegendData::GetUnitsName() const {
    if (!theme)
        return {};
    return GetThemeUnitsName(theme->LayerType, units);
}

// Hands back the earlier flag, so a caller can restore it later.
int32_t CThemeLegendData::SetUniqueValues(int32_t flag) {
    const int32_t previous = uniqueValues;
    uniqueValues = flag;
    return previous;
}

// out must have room for n colours. One step gives just the first colour, which also avoids
// dividing by n - 1 = 0. A channel going from 0 to 255 in three steps gives 0, 127 and 255.
void CThemeLegendData::InterpolateColors(uint32_t first, uint32_t last, int n, uint32_t* out) {
    if (!out)
        return;
    if (n <= 1) {
        if (n == 1)
            out[0] = first;
        return;
    }
    uint32_t channels[3];
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            const float a = static_cast<float>(Channel(first, c * 8));
            const float b = static_cast<float>(Channel(last, c * 8));
            const float v = (b - a) / static_cast<float>(n - 1) * static_cast<float>(i) + a;
            channels[c] = static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu;
        }
        out[i] = MakeColor(channels[0], channels[1], channels[2]);
    }
}

void CThemeLegendData::ApplyColorRamp(const CColorRamp& ramp) {
    const int count = GetClassCount();
    if (count < 2)
        return;
    const int keys = ramp.GetColorCount();
    if (keys == 1) {
        for (int i = 1; i < count; ++i)
            classes[static_cast<size_t>(i)].SetColor(ramp.GetColor(0));
        return;
    }
    if (keys >= 2) {
        // The count - 1 classes are spread over keys - 1 segments of s classes each, rounded up.
        // With 7 classes and 3 keys, a is 3 and the segments colour classes 1 to 3 and 4 to 6.
        // With 6 classes, a is 2.5 and s is 3, so both segments reach class 3 and the later one
        // wins.
        const double a = static_cast<double>(count - 1) / static_cast<double>(keys - 1);
        const int s = static_cast<int>(std::ceil(a));
        for (int j = 0; j + 1 < keys; ++j) {
            const uint32_t from = ramp.GetColor(j);
            const uint32_t to = ramp.GetColor(j + 1);
            const int start = static_cast<int>(static_cast<double>(j) * a);
            for (int m = 0; m < s; ++m) {
                const int cls = start + 1 + m;
                if (cls >= count)
                    break;
                uint32_t color = from;
                // With one class per segment there is nothing to blend, and s - 1 would be a zero
                // divisor. The class takes the segment's starting colour.
                if (s > 1) {
                    uint32_t ch[3];
                    for (int c = 0; c < 3; ++c) {
                        const uint32_t f = Channel(from, c * 8);
                        const uint32_t t = Channel(to, c * 8);
                        const float step =
                            (static_cast<float>(t) - static_cast<float>(f)) / static_cast<float>(s - 1);
                        ch[c] = StepChannel(f, step, m);
                    }
                    color = MakeColor(ch[0], ch[1], ch[2]);
                }
                classes[static_cast<size_t>(cls)].SetColor(color);
            }
        }
        return;
    }
    // Random colours, seeded from the clock's millisecond so each colouring differs.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000;
    int32_t seed = -static_cast<int32_t>(millis);
    RandomNumberGenerator generator;
    for (int i = 1; i < count; ++i) {
        const double r = generator.UniformFromSeed(seed);
        const double g = generator.UniformFromSeed(seed);
        const double b = generator.UniformFromSeed(seed);
        // Scales each draw to a byte, so 0.5 becomes 128; MakeColor keeps only the low byte.
        classes[static_cast<size_t>(i)].SetColor(MakeColor(static_cast<uint32_t>(r * 256.0),
                                                           static_cast<uint32_t>(g * 256.0),
                                                           static_cast<uint32_t>(b * 256.0)));
    }
}
