#pragma once
// One legend class: a colour and the class's upper value in the legend's display units
// (for class 0, the no-data value).

#include <cstdint>

class CLegendEntry {
public:
    CLegendEntry(float classValue = 0.0f, uint32_t classColor = 0) : color(classColor), value(classValue) {}

    uint32_t GetColor() const { return color; }
    float GetValue() const { return value; }
    void SetColor(uint32_t c) { color = c; }
    void SetValue(float v) { value = v; }

    bool operator==(const CLegendEntry& other) const = default;

private:
    uint32_t color; // COLORREF 0x00BBGGRR
    float value;
};
