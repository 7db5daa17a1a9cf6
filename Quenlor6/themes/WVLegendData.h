#pragma once
// The legend of a wind-vector theme: classes (lower bound, colour, relative arrow length) in
// ascending order, -9999 classes first, and the display settings of the arrows and labels.

#include "Quenlor6/themes/ColorRamp.h"

#include <cstdint>
#include <vector>

class CWindVectorTheme;

class CWVLegendEntry {
public:
    CWVLegendEntry(float classValue = 0.0f, uint32_t classColor = 0, int32_t length = 1)
        : color(classColor), value(classValue), relativeLength(length < 0 ? 0 : length) {}

    float GetValue() const { return value; }
    void SetValue(float v) { value = v; }
    uint32_t GetColor() const { return color; }
    void SetColor(uint32_t c) { color = c; }
    int32_t GetRelativeLength() const { return relativeLength; }
    // A length of 0 or less is stored as 0.
    void SetRelativeLength(int32_t length) { relativeLength = length <= 0 ? 0 : length; }

private:
    uint32_t color;
    float value; // lower bound, in the legend's units
    int32_t relativeLength;
};

class CWVLegendData {
public:
    CWindVectorTheme* Theme = nullptr; // not owned
    int32_t LabelFlag = 0;
    int32_t FontSize = 8;
    int32_t Decimals = 0;
    int32_t Skip = 0;
    int32_t LineWidth = 1;
    int32_t AutomaticFlag = 1;
    int32_t TargetSize = 35;
    int32_t Units = 0; // unit index of the theme's kind

    double GetMin() const { return minimum; }
    void SetMin(double v) { minimum = v; }
    double GetMax() const { return maximum; }
    void SetMax(double v) { maximum = v; }

    void ClearClasses() { classes.clear(); }
    // Inserts a copy after the classes of equal value; -9999 classes stay in front.
    void InsertClass(const CWVLegendEntry& entry);
    int32_t GetClassCount() const { return static_cast<int32_t>(classes.size()); }
    const CWVLegendEntry& GetClass(int32_t i) const { return classes.at(static_cast<size_t>(i)); }
    CWVLegendEntry& GetClass(int32_t i) { return classes.at(static_cast<size_t>(i)); }

    // Colour and relative length of a value in the theme's base unit.
    uint32_t GetColor(double value) const;
    int32_t GetRelativeLength(double value) const;
    int32_t GetMinRelativeLength() const;
    int32_t GetMaxRelativeLength() const;

    // An empty ramp gives random colours.
    void ApplyColorRamp(const CColorRamp& ramp);
    // Settings and classes of another legend; the theme and the range stay.
    void CopyFrom(const CWVLegendData& other);
    // n steps from a to b; for n <= 1, out[0] = a and out[1] = b (out holds at least two).
    static void InterpolateColors(uint32_t a, uint32_t b, int n, uint32_t* out);

private:
    // Index of the class of a value (-1: none, black with length 1); useMinimum tells which
    // value is compared with the minimum.
    int ClassIndex(double value, bool convertedAgainstMinimum) const;

    std::vector<CWVLegendEntry> classes;
    double minimum = 0.0;
    double maximum = 0.0;
};
