#pragma once
// Where the legend window puts its controls for the document's current state: the class rows of
// the visible theme's legend, a name button and a style sample per visible vector and contour
// overlay (ids from 1024), a column of value/arrow rows per visible wind-vector theme (ids from
// 1124), and the content size the scroll bars cover. Also the size and rows of the legend picture.
// Text is measured by the caller (the window's font).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CQNL4Doc;
class CContourTheme;
class CVectorTheme;
class CWindVectorTheme;

inline constexpr int LegendOverlayFirstId = 1024;
inline constexpr int LegendWindVectorFirstId = 1124;

struct LegendBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct LegendTextSize {
    int width = 0, height = 0;
};

struct LegendClassRow {
    std::string text;
    uint32_t colour = 0;
    LegendBox textBox, swatchBox;
};

struct LegendOverlayEntry {
    CVectorTheme* vector = nullptr; // one of the two
    CContourTheme* contour = nullptr;
    int id = 0;
    std::string name;
    LegendBox button;
    std::string intervalText; // contours
    LegendBox intervalBox;
    LegendBox sampleBox;
    int kind = 3; // the sample's shape type
    uint32_t colour = 0;
    int style = 0, width = 1;
};

struct LegendWindRow {
    std::string text;
    uint32_t colour = 0;
    LegendBox textBox, arrowBox;
};

struct LegendWindColumn {
    CWindVectorTheme* theme = nullptr;
    int id = 0;
    std::string name;
    LegendBox button;
    int lineWidth = 1;
    std::vector<LegendWindRow> rows;
};

struct LegendWindowLayout {
    bool hasLegend = false;
    std::string title;
    std::vector<std::string> unitNames;
    int unitsSelection = 0;
    int rowHeight = 0;  // H
    int valueWidth = 0; // W
    std::vector<LegendClassRow> classes;
    std::vector<LegendOverlayEntry> overlays;
    std::vector<LegendWindColumn> windColumns;
    int contentWidth = 1, contentHeight = 1;
};

// "%.0f %s" for a whole interval, else the interval without trailing zeros, a blank and the unit.
std::string ContourIntervalText(double interval, int unitCode);

// measure(text, bold) gives a text's extent in the dialog font (bold: the buttons' font).
using LegendMeasure = std::function<LegendTextSize(const std::string& text, bool bold)>;

// titleButton: the fixed title button's rectangle; unitsBottom: the units box's bottom.
LegendWindowLayout ComputeLegendLayout(const CQNL4Doc& document, const LegendBox& titleButton,
                                       int unitsBottom, const LegendMeasure& measure);

// The legend picture: its size and where the class rows and overlay rows go.
struct LegendPictureOverlay {
    CVectorTheme* vector = nullptr;
    CContourTheme* contour = nullptr;
    std::string name, intervalText;
    int nameBottom = 0;     // y of the name's bottom
    int intervalBottom = 0; // contours
    int sampleY = 0;        // line height of a line sample, or the top of a point symbol
};

struct LegendPictureLayout {
    bool valid = false;
    int width = 0, height = 0;
    int columnWidth = 0; // C
    int rowHeight = 0;   // H
    int valueWidth = 0;  // W
    int textHeight = 0;  // T height
    std::string title, unitsName;
    std::vector<std::pair<std::string, uint32_t>> classes; // text and colour, from y = 3H
    std::vector<LegendPictureOverlay> overlays;
    int overlayCentre = 0; // X
};

// buttonHeight: the title button's height b.
LegendPictureLayout ComputeLegendPicture(const CQNL4Doc& document, int buttonHeight,
                                         const LegendMeasure& measure);

// The units box: the visible legend's classes re-expressed in the unit at that position of the
// layer type's list. The map keeps its picture and the document its modified flag.
bool ChangeLegendUnits(CQNL4Doc& document, int unitsPosition);
