/*
 * Turns a wind value into the colour and relative length of its arrow by finding the legend class
 * it falls in. InsertClass keeps the classes ordered by lower bound, and ClassIndex relies on that
 * order when GetColor and GetRelativeLength look up a value. Values are converted through Theme
 * into the legend's units before they meet the class bounds; without a theme they are used as
 * given. ApplyColorRamp recolours the existing classes, so it has to run after they are inserted.
 */
#include "Quenlor6/themes/WVLegendData.h"

#include "Quenlor6/common/RandomGenerator.h"
#include "Quenlor6/themes/WindVectorTheme.h"

#include <chrono>
#include <cmath>

namespace {

int ColourChannel(uint32_t colour, int shift) {
    return static_cast<int>((colour >> shift) & 0xFF);
}

// Red sits in the lowest byte, then green, then blue: 255, 128, 0 gives 0x0080FF. Each channel is
// masked to 8 bits, so 256 wraps to 0 instead of spilling into the next one.
uint32_t MakeColour(int r, int g, int b) {
    return static_cast<uint32_t>(r & 0xFF) | (static_cast<uint32_t>(g & 0xFF) << 8) |
           (static_cast<uint32_t>(b & 0xFF) << 16);
}

// a + (b - a) / (n - 1) * i per channel, in float and truncated.
uint32_t Step(uint32_t a, uint32_t b, int i, int n) {
    int out[3];
    for (int c = 0; c < 3; ++c) {
        const float from = static_cast<float>(ColourChannel(a, 8 * c));
        const float to = static_cast<float>(ColourChannel(b, 8 * c));
        out[c] = static_cast<int>(from + (to - from) / static_cast<float>(n - 1) * static_cast<float>(i));
    }
    return MakeColour(out[0], out[1], out[2]);
}

} // namespace

void CWVLegendData::InsertClass(const CWVLegendEntry& entry) {
    std::vector<CWVLegendEntry> ordered;
    ordered.reserve(classes.size() + 1);
    for (const CWVLegendEntry& c : classes)
        if (c.GetValue() == -9999.0f)
            ordered.push_back(c);
    for (const CWVLegendEntry& c : classes)
        if (c.GetValue() != -9999.0f)
            ordered.push_back(c);
    // Stops at the first real class with a greater value. Adding 5 to -9999, 0, 5, 10 places it
    // just before 10; adding another -9999 places it before 0.
    auto at = ordered.begin();
    while (at != ordered.end() && !(at->GetValue() > entry.GetValue() && at->GetValue() != -9999.0f))
        ++at;
    ordered.insert(at, entry);
    classes = std::move(ordered);
}

int CWVLegendData::ClassIndex(double value, bool convertedAgainstMinimum) const {
    const int n = GetClassCount();
    const double v = Theme ? Theme->ConvertUnits(value, 0, Units) : value;
    if (n == 0)
        return -1;
    // Only the test against the minimum depends on the flag: GetColor compares the converted
    // value, GetRelativeLength the unconverted one. The class bounds are compared with the
    // converted value in both cases.
    const double againstMinimum = convertedAgainstMinimum ? v : value;
    if (againstMinimum < minimum || (n > 1 && v < classes[1].GetValue()))
        return 0;
    if (v >= classes[static_cast<size_t>(n - 1)].GetValue())
        return n - 1;
    if (n == 1)
        return -1;
    // With bounds 0, 5, 10, 15, a value of 7 passes 5, stops at 10 and gives class 1.
    for (int i = 1; i < n; ++i)
        if (classes[static_cast<size_t>(i)].GetValue() >= v)
            return i - 1;
    return n - 1;
}

uint32_t CWVLegendData::GetColor(double value) const {
    const int i = ClassIndex(value, true);
    return i < 0 ? 0 : classes[static_cast<size_t>(i)].GetColor();
}

int32_t CWVLegendData::GetRelativeLength(double value) const {
    const int i = ClassIndex(value, false);
    return i < 0 ? 1 : classes[static_cast<size_t>(i)].GetRelativeLength();
}

int32_t CWVLegendData::GetMinRelativeLength() const {
    if (classes.empty())
        return 1;
    int32_t m = classes[0].GetRelativeLength();
    for (const CWVLegendEntry& c : classes)
        m = std::min(m, c.GetRelativeLength());
    return m;
}

int32_t CWVLegendData::GetMaxRelativeLength() const {
    if (classes.empty())
        return 1;
    int32_t m = classes[0].GetRelativeLength();
    for (const CWVLegendEntry& c : classes)
        m = std::max(m, c.GetRelativeLength());
    return m;
}

void CWVLegendData::ApplyColorRamp(const CColorRamp& ramp) {
    const int n = GetClassCount();
    const int k = ramp.GetColorCount();
    if (k == 0) {
        // Random colours, seeded from the clock's millisecond so each colouring differs.
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000;
        int32_t seed = -static_cast<int32_t>(millis);
        RandomNumberGenerator generator;
        for (CWVLegendEntry& c : classes) {
            const double r = generator.UniformFromSeed(seed);
            const double g = generator.UniformFromSeed(seed);
            const double b = generator.UniformFromSeed(seed);
            c.SetColor(MakeColour(static_cast<int>(r * 256.0), static_cast<int>(g * 256.0),
                                  static_cast<int>(b * 256.0)));
        }
        return;
    }
    if (k == 1) {
        for (CWVLegendEntry& c : classes)
            c.SetColor(ramp.GetColor(0));
        return;
    }
    // Each pair of neighbouring ramp colours covers a classes, rounded up to m, so segments may
    // overlap and the later one wins. With 5 classes and 3 colours, a is 2.5 and m is 3: the
    // segments cover classes 0 to 2 and 2 to 4.
    const double a = static_cast<double>(n) / (k - 1);
    const int m = static_cast<int>(std::ceil(a));
    for (int s = 0; s <= k - 2; ++s) {
        const int first = static_cast<int>(s * a);
        for (int j = 0; j < m; ++j) {
            const int cls = first + j;
            if (cls < 0 || cls >= n)
                break;
            // With more colours than classes m can be 1, where Step would divide by zero, so the
            // segment's first colour is taken directly.
            const uint32_t colour =
                m > 1 ? Step(ramp.GetColor(s), ramp.GetColor(s + 1), j, m) : ramp.GetColor(s);
            classes[static_cast<size_t>(cls)].SetColor(colour);
        }
    }
}

void CWVLegendData::CopyFrom(const CWVLegendData& other) {
    ClearClasses();
    Decimals = other.Decimals;
    FontSize = other.FontSize;
    LabelFlag = other.LabelFlag;
    Skip = other.Skip;
    LineWidth = other.LineWidth;
    AutomaticFlag = other.AutomaticFlag;
    TargetSize = other.TargetSize;
    Units = other.Units;
    // Classes are cleared first and then added one by one through InsertClass, so other must be a
    // different object.
    for (const CWVLegendEntry& c : other.classes)
        InsertClass(c);
}

void CWVLegendData::InterpolateColors(uint32_t a, uint32_t b, int n, uint32_t* out) {
    if (n <= 1) {
        out[0] = a;
        out[1] = b;
        return;
    }
    // Three steps from channel value 0 to 200 give 0, 100 and 200; out must hold n entries.
    for (int i = 0; i < n; ++i)
        out[i] = Step(a, b, i, n);
}
