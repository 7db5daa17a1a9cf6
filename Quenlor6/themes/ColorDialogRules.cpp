/*
 * Holds the logic behind the colour dialogs without touching a control. Ramps are copied out for
 * editing and copied back on OK, so the application's list changes only in Save or Store. The
 * editing class keeps one rule between calls: its selection is -1 or a valid index into the
 * colours.
 */
#include "Quenlor6/themes/ColorDialogRules.h"

#include <cstdlib>

std::vector<ColorBand> RampBands(const std::vector<uint32_t>& colours, int left, int top, int right,
                                 int bottom) {
    std::vector<ColorBand> bands;
    const int n = static_cast<int>(colours.size());
    if (n == 0)
        return bands;
    const int w = right - left;
    for (int k = 0; k < n; ++k) {
        ColorBand band;
        // Truncated division spaces the bands unevenly, and the extra pixel of width closes the
        // gaps: w = 11 and n = 4 give lefts 0, 2, 5, 8 and rights 3, 5, 8, 11.
        band.left = left + k * w / n;
        band.right = band.left + w / n + 1;
        band.top = top + 1;
        band.bottom = bottom;
        band.colour = colours[static_cast<size_t>(k)];
        bands.push_back(band);
    }
    return bands;
}

std::vector<CColorRamp> ColorRampsRules::Open(const ColorRampList& ramps) {
    std::vector<CColorRamp> listed;
    for (const auto& ramp : ramps)
        if (ramp && ramp->GetColorCount() > 0)
            listed.push_back(*ramp);
    return listed;
}

void ColorRampsRules::Save(ColorRampList& ramps, const std::vector<CColorRamp>& listed) {
    // This destroys the old ramp objects, so pointers taken from the list earlier are no longer
    // valid.
    ramps.clear();
    ramps.push_back(std::make_unique<CColorRamp>());
    for (const CColorRamp& ramp : listed)
        ramps.push_back(std::make_unique<CColorRamp>(ramp));
}

RampColorsRules::RampColorsRules(const CColorRamp* ramp) {
    if (ramp)
        colours = ramp->GetColors();
}

bool RampColorsRules::Add() {
    if (Count() >= MaxColours)
        return false;
    colours.push_back(NewColour);
    selection = Count() - 1;
    return true;
}

bool RampColorsRules::Delete() {
    if (selection < 0 || Count() <= 1)
        return false;
    colours.erase(colours.begin() + selection);
    // The index would now name the next colour or lie past the end, so the selection is dropped.
    selection = -1;
    return true;
}

bool RampColorsRules::SetSelectedColour(uint32_t colour) {
    if (selection < 0)
        return false;
    colours[static_cast<size_t>(selection)] = colour;
    return true;
}

bool RampColorsRules::Move(platform::ReorderMove move) {
    const auto target = platform::ReorderTarget(move, selection, Count());
    if (!target)
        return false;
    platform::MoveItem(colours, selection, *target);
    selection = *target;
    return true;
}

void RampColorsRules::Store(CColorRamp* ramp) const {
    if (!ramp)
        return;
    // A ramp read from a preferences file may hold more; the dialog keeps the first 20.
    const size_t n = std::min(colours.size(), static_cast<size_t>(MaxColours));
    ramp->SetColors(std::vector<uint32_t>(colours.begin(), colours.begin() + static_cast<long>(n)));
}

bool RelLengthRangeAccepted(int start, int end, int cells) {
    // The range counts both ends and may run downwards: for 10 cells, 5 to 14 or 14 to 5 is just
    // enough.
    return std::abs(start - end) >= cells - 1;
}
