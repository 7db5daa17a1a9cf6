/*
 * Turns the document's visible theme, overlays and wind vectors into plain rectangles, ids, texts
 * and colours, and leaves the drawing to the caller. Both compute functions give back an empty
 * result when there is no visible theme or legend, even if overlays are visible. The window layout
 * grows from left to right: the class rows fix the text width and row height, the overlays go to
 * their right, and the wind columns go to the right of both, so the steps depend on their order.
 * The picture repeats the width rule but stacks rows by height. Nothing is kept between calls, so
 * a change of units calls for a new layout.
 */
#include "Quenlor6/document/LegendWindowLayout.h"

#include "Quenlor6/themes/ThemeClassNames.h"

#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/document/LegendCreatorRules.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/VectorStyleDialogRules.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"

#include "platform/core/CFormat.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsPointType(int shapeType) {
    return StyleKindOfShapeType(shapeType) == VectorStyleKind::Point;
}

bool IsPolygonType(int shapeType) {
    return StyleKindOfShapeType(shapeType) == VectorStyleKind::Polygon;
}

// A code outside the name table gives an empty text instead of reading past the table.
const char* UnitName(int code) {
    return code >= 0 && code < UnitNameCount ? UnitNames[code] : "";
}

// Colour, style and width of a vector theme's sample by its shape type.
void SampleStyle(const CVectorTheme& theme, uint32_t& colour, int& style, int& width) {
    if (IsPointType(theme.ShapeType)) {
        colour = theme.PointColor;
        style = theme.PointShape;
        width = theme.PointWidth;
    } else if (IsPolygonType(theme.ShapeType)) {
        colour = theme.PolygonColor;
        style = theme.PolygonStyle;
        width = theme.PolygonWidth;
    } else {
        // Whatever is neither point nor polygon takes the line fields, so all three outputs are
        // set for any shape type.
        colour = theme.LineColor;
        style = theme.LineStyle;
        width = theme.LineWidth;
    }
}

std::string MaxValueText(const CTheme& theme, const CThemeLegendData& legend) {
    // The maximum goes through GetDisplayValue before it is printed, whereas ClassText prints the
    // class values as the legend holds them.
    return FormatClassValue(theme.GetDisplayValue(static_cast<float>(legend.GetMax()), legend),
                            legend.GetDecimals(), true);
}

// A class's text: its value, and for a legend of codes (unique values) the code's name.
std::string ClassText(const CTheme& theme, const CThemeLegendData& legend, int32_t i) {
    const float value = legend.GetClass(i).GetValue();
    const std::string text = FormatClassValue(value, legend.GetDecimals(), true);
    return legend.IsUniqueValues() ? ThemeClassLabel(theme.LayerType, value, text) : text;
}

// Stays 0 unless the legend holds unique values, since only then can a code's name be wider than
// the numbers. Class 0 is left out because its row shows "No Data" instead.
int ClassLabelsWidth(const CTheme& theme, const CThemeLegendData& legend, const LegendMeasure& measure) {
    int width = 0;
    if (legend.IsUniqueValues())
        for (int32_t i = 1; i < legend.GetClassCount(); ++i)
            width = std::max(width, measure(ClassText(theme, legend, i), false).width);
    return width;
}

} // namespace

std::string ContourIntervalText(double interval, int unitCode) {
    if (interval == std::floor(interval))
        return platform::Format("%.0f %s", interval, UnitName(unitCode));
    // "%f" prints six decimals, so 2.5 becomes "2.500000" and then "2.5". A fraction too small for
    // six decimals, such as 0.0000001, becomes "0.000000", then "0.", and loses its point as well
    // to end as "0".
    std::string text = platform::Format("%f", interval);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text + " " + UnitName(unitCode);
}

LegendWindowLayout ComputeLegendLayout(const CQNL4Doc& document, const LegendBox& titleButton,
                                       int unitsBottom, const LegendMeasure& measure) {
    LegendWindowLayout layout;
    const CTheme* theme = document.GetVisibleTheme();
    const CThemeLegendData* legend = document.GetVisibleThemeLegend();
    if (!theme || !legend)
        return layout;
    layout.hasLegend = true;
    layout.title = theme->Name;
    // The layer type indexes the code table, so it is checked first; an unknown type leaves the
    // unit list empty. Each list of codes ends with a negative one.
    if (theme->LayerType >= 0 && theme->LayerType < LayerTypeCount)
        for (const int16_t* code = ThemeUnitCodes[theme->LayerType]; *code >= 0; ++code)
            layout.unitNames.emplace_back(UnitName(*code));
    layout.unitsSelection = legend->GetUnitsIndex();

    const LegendTextSize t = measure(MaxValueText(*theme, *legend), false);
    const LegendTextSize n = measure("NO DATA 1", false);
    // The column must hold the widest of three texts: the sample "NO DATA 1", the printed maximum
    // and the longest code name.
    const int w = std::max(std::max(n.width, t.width), ClassLabelsWidth(*theme, *legend, measure));
    const int h = t.height + 2;
    layout.valueWidth = w;
    layout.rowHeight = h;

    // Rows are h high with a gap of 1. With h = 16 and unitsBottom = 60 the rows start at 62, 79
    // and 96, and y ends one step past the last row, which makes it the content height.
    int y = unitsBottom + 2;
    for (int32_t i = 0; i < legend->GetClassCount(); ++i) {
        LegendClassRow row;
        row.text = i == 0 ? "No Data" : ClassText(*theme, *legend, i);
        row.colour = legend->GetClass(i).GetColor();
        row.textBox = {5, y, w + 7, y + h};
        row.swatchBox = {w + 12, y, w + 44, y + h};
        layout.classes.push_back(row);
        y += h + 1;
    }
    layout.contentWidth = std::max(titleButton.right + 16, w + 46);
    layout.contentHeight = y;

    // The count only decides whether there is an overlay column; the entries themselves come from
    // the vector and contour lists below.
    int visibleOverlays = 0;
    for (const CVectorThemeItem* item : document.DrawOrder)
        if (item && ((item->VectorTheme && item->VectorTheme->Visible) ||
                     (item->ContourTheme && item->ContourTheme->Visible)))
            ++visibleOverlays;
    if (visibleOverlays > 0) {
        // Starts 5 past the title button or 5 past the swatches, which end at w + 44, whichever is
        // further right.
        const int x = std::max(titleButton.right + 5, w + 49);
        const int b = titleButton.Height();
        int oy = titleButton.top;
        // The ids run on from the vectors into the contours, so a contour's id depends on how many
        // vectors are visible.
        int id = LegendOverlayFirstId;
        for (CVectorTheme* vector : document.VectorThemes) {
            if (!vector || !vector->Visible)
                continue;
            LegendOverlayEntry entry;
            entry.vector = vector;
            entry.id = id++;
            entry.name = vector->Name;
            entry.button = {x, oy, x + 150, oy + b};
            entry.sampleBox = {x, oy + b + 2, x + 150, oy + b + 2 + h};
            entry.kind = vector->ShapeType;
            SampleStyle(*vector, entry.colour, entry.style, entry.width);
            // With b = 20, h = 16 and oy = 10 the button spans 10 to 30 and the sample 32 to 48,
            // so the next entry starts at 53.
            oy = entry.sampleBox.bottom + 5;
            layout.overlays.push_back(entry);
        }
        for (CContourTheme* contour : document.ContourThemes) {
            if (!contour || !contour->Visible)
                continue;
            LegendOverlayEntry entry;
            entry.contour = contour;
            entry.id = id++;
            entry.name = contour->Name;
            entry.button = {x, oy, x + 150, oy + b};
            entry.intervalText = ContourIntervalText(contour->Interval, contour->UnitCode);
            entry.intervalBox = {x, oy + b + 2, x + 150, oy + b + 2 + h};
            // A contour has one box more than a vector: the sample sits 2 below the interval text,
            // not directly below the button.
            entry.sampleBox = {x, entry.intervalBox.bottom + 2, x + 150, entry.intervalBox.bottom + 2 + h};
            entry.kind = 3;
            entry.colour = contour->Color;
            entry.style = contour->LineStyle;
            entry.width = contour->LineWidth;
            oy = entry.sampleBox.bottom + 5;
            layout.overlays.push_back(entry);
        }
        layout.contentWidth = std::max(layout.contentWidth, x + 165);
        layout.contentHeight = std::max(layout.contentHeight, oy);
    }

    // Read only after the overlays have widened the content; taken earlier, the wind columns would
    // overlap them.
    int x0 = layout.contentWidth + 2;
    int tallest = 0;
    int column = 0;
    bool anyColumn = false;
    for (CWindVectorTheme* wind : document.WindVectorThemes) {
        if (!wind || !wind->Visible)
            continue;
        anyColumn = true;
        LegendWindColumn col;
        col.theme = wind;
        col.id = LegendWindVectorFirstId + column++;
        col.name = wind->Name;
        col.button = {x0, titleButton.top, x0 + 150, titleButton.bottom};
        int wy = titleButton.bottom + 3;
        // A wind theme without a legend still gets its button and id, but no rows. Here class 0 is
        // printed as a value like the others, without a "No Data" row.
        if (const CWVLegendData* wv = document.GetWindVectorLegend(wind)) {
            col.lineWidth = wv->LineWidth;
            for (int32_t i = 0; i < wv->GetClassCount(); ++i) {
                LegendWindRow row;
                row.text = FormatClassValue(wv->GetClass(i).GetValue(), wv->Decimals, true);
                row.colour = wv->GetClass(i).GetColor();
                row.textBox = {x0, wy, x0 + 70, wy + h};
                row.arrowBox = {x0 + 90, wy, x0 + 120, wy + h};
                col.rows.push_back(row);
                wy += h + 1;
            }
        }
        tallest = std::max(tallest, wy);
        layout.windColumns.push_back(col);
        x0 += 165;
    }
    // x0 has already moved 165 past the last column's left edge, which leaves 15 to the right of
    // its 150 wide button.
    if (anyColumn) {
        layout.contentWidth = std::max(layout.contentWidth, x0);
        layout.contentHeight = std::max(layout.contentHeight, tallest);
    }
    return layout;
}

LegendPictureLayout ComputeLegendPicture(const CQNL4Doc& document, int buttonHeight,
                                         const LegendMeasure& measure) {
    LegendPictureLayout picture;
    const CTheme* theme = document.GetVisibleTheme();
    const CThemeLegendData* legend = document.GetVisibleThemeLegend();
    if (!theme || !legend)
        return picture;
    picture.valid = true;
    int overlayRows = 0;
    for (const CVectorThemeItem* item : document.DrawOrder) {
        if (!item)
            continue;
        // A contour needs three rows (name, interval, sample) and a vector two (name, sample),
        // matching the steps of y further down.
        if (item->ContourTheme && item->ContourTheme->Visible)
            overlayRows += 3;
        else if (item->VectorTheme && item->VectorTheme->Visible)
            overlayRows += 2;
    }
    const LegendTextSize t = measure(MaxValueText(*theme, *legend), false);
    const LegendTextSize n = measure("NO DATA 1", false);
    const int w = std::max(std::max(n.width, t.width), ClassLabelsWidth(*theme, *legend, measure));
    const int h = n.height + 2;
    picture.title = theme->Name;
    picture.unitsName = legend->GetUnitsName();
    const int nameWidth = measure(picture.title, true).width;
    const int unitsWidth = measure(picture.unitsName, false).width;
    const int c = std::max(std::max(nameWidth, unitsWidth) + 4, w + 46);
    picture.columnWidth = c;
    picture.rowHeight = h;
    picture.valueWidth = w;
    picture.textHeight = t.height;
    // Overlays get a second column as wide as the first: c = 120 gives a width of 244 with them
    // and 122 without.
    picture.width = overlayRows > 0 ? 2 * c + 4 : c + 2;
    // The taller column decides. With h = 16, five classes and buttonHeight = 20 the classes need
    // 124; two vectors and a contour make 7 rows or 112, so the height is 124.
    picture.height = std::max(h * legend->GetClassCount() + 2 * buttonHeight + 4, h * overlayRows);
    for (int32_t i = 0; i < legend->GetClassCount(); ++i)
        picture.classes.emplace_back(i == 0 ? std::string("No Data") : ClassText(*theme, *legend, i),
                                     legend->GetClass(i).GetColor());
    if (overlayRows > 0) {
        picture.overlayCentre = c + c / 2;
        // Starts at h, not 0, because y is the bottom of the name's text, which fills the row
        // above it.
        int y = h;
        for (CVectorTheme* vector : document.VectorThemes) {
            if (!vector || !vector->Visible)
                continue;
            LegendPictureOverlay entry;
            entry.vector = vector;
            entry.name = vector->Name;
            entry.nameBottom = y;
            // With y = 16 and h = 16 a point symbol has its top at 17, while a line runs through
            // the middle of its row at 24.
            entry.sampleY = IsPointType(vector->ShapeType) ? y + 1 : y + h / 2;
            picture.overlays.push_back(entry);
            y += 2 * h;
        }
        for (CContourTheme* contour : document.ContourThemes) {
            if (!contour || !contour->Visible)
                continue;
            LegendPictureOverlay entry;
            entry.contour = contour;
            entry.name = contour->Name;
            entry.intervalText = ContourIntervalText(contour->Interval, contour->UnitCode);
            entry.nameBottom = y;
            entry.intervalBottom = y + h;
            // The sample lies in the row below the interval text: for y = 16 and h = 16 the
            // interval ends at 32, the line is at 40 and the next name ends at 64.
            entry.sampleY = y + h + h / 2;
            picture.overlays.push_back(entry);
            y += 3 * h;
        }
    }
    return picture;
}

bool ChangeLegendUnits(CQNL4Doc& document, int unitsPosition) {
    CThemeLegendData* legend = document.GetVisibleThemeLegend();
    // A negative position, as a list without a selection reports, is refused and leaves the legend
    // as it was.
    if (!legend || !legend->GetTheme() || unitsPosition < 0)
        return false;
    legend->SetUnits(static_cast<int16_t>(unitsPosition));
    return true;
}
