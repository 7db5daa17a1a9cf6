#pragma once
// Key colours of a colour ramp. Colours are COLORREF values 0x00BBGGRR (red in the low byte).
// An empty ramp stands for random colours.

#include <cstddef>
#include <cstdint>
#include <vector>

class CColorRamp {
public:
    CColorRamp() = default;
    virtual ~CColorRamp() = default;
    CColorRamp(const CColorRamp&) = default;
    CColorRamp& operator=(const CColorRamp&) = default;

    // Replaces the keys by a copy of the n colours; n <= 0 leaves the ramp empty.
    void SetColors(int32_t n, const uint32_t* colors);
    void SetColors(const std::vector<uint32_t>& colors) { keys = colors; }

    int32_t GetColorCount() const { return static_cast<int32_t>(keys.size()); }
    uint32_t GetColor(int32_t i) const { return keys.at(static_cast<size_t>(i)); }
    const std::vector<uint32_t>& GetColors() const { return keys; }
    bool IsEmpty() const { return keys.empty(); }

    bool operator==(const CColorRamp& other) const { return keys == other.keys; }

private:
    std::vector<uint32_t> keys;
};
