#pragma once
// The rules of the colour controls and colour-ramp dialogs, apart from their controls: the bands
// a ramp is drawn with, "Manage Color Ramps", "Select Ramp Colors" and the range check of
// "Set Relative Length Ramp". Colours are COLORREF values 0x00BBGGRR.

#include "Quenlor6/themes/ColorRamp.h"

#include "platform/core/ReorderMove.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Item height of the colour lists and the ramp drop-down, in pixels.
inline constexpr int ColorItemHeight = 16;
inline constexpr uint32_t ColorFrameGrey = 0x969696;
inline constexpr uint32_t ColorFrameSelected = 0x0000FF; // red

struct ColorBand {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    uint32_t colour = 0;
};

// Band k of n colours in a rectangle: from left + k*w/n to that + w/n + 1 across (w = right - left,
// truncating division) and from top + 1 to bottom.
std::vector<ColorBand> RampBands(const std::vector<uint32_t>& colours, int left, int top, int right,
                                 int bottom);

using ColorRampList = std::vector<std::unique_ptr<CColorRamp>>;

// "Manage Color Ramps".
class ColorRampsRules {
public:
    inline static const uint32_t NewRampColour = 0x646464;
    // Copies of the ramps that have colours, in list order.
    static std::vector<CColorRamp> Open(const ColorRampList& ramps);
    // OK: the application's list becomes one empty ramp followed by copies of the listed ramps.
    static void Save(ColorRampList& ramps, const std::vector<CColorRamp>& listed);
};

// "Select Ramp Colors": the listed key colours and the selection.
class RampColorsRules {
public:
    inline static const int MaxColours = 20;
    inline static const uint32_t NewColour = 0x808080;

    explicit RampColorsRules(const CColorRamp* ramp);

    const std::vector<uint32_t>& Colours() const { return colours; }
    int Selection() const { return selection; }
    void Select(int index) { selection = index >= 0 && index < Count() ? index : -1; }
    int Count() const { return static_cast<int>(colours.size()); }

    // "Add Color": appends grey and selects it; false at 20 colours.
    bool Add();
    // "Delete Color": with a selection and more than one colour; true when deleted.
    bool Delete();
    // A chosen colour for the selected line; false without a selection.
    bool SetSelectedColour(uint32_t colour);
    // UP, DOWN, TOP, BOTTOM; true when the selected colour moved (it stays selected).
    bool Move(platform::ReorderMove move);
    // OK: the ramp gets the listed colours (at most 20).
    void Store(CColorRamp* ramp) const;

private:
    std::vector<uint32_t> colours;
    int selection = -1;
};

// "Set Relative Length Ramp": accepted when |start - end| >= cells - 1.
inline constexpr const char* RelLengthRangeError =
    "Error: Selected range yields fewer values than number of cells. Increase range.";
bool RelLengthRangeAccepted(int start, int end, int cells);
