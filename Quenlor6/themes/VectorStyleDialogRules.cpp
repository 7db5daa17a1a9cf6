/*
 * Moves style settings between a vector theme and the plain values a dialog shows, and draws the
 * sample arrow. StyleKindOfTheme picks the kind, Load fills the values, Check may refuse them and
 * Store writes them back, so Load and Store must be given the same kind. Widths travel as text and
 * line styles as names, and Store converts both back. Perimeter themes have their own Load and
 * Store, which use the polygon fields plus the display mode and step multiple.
 */
#include "Quenlor6/themes/VectorStyleDialogRules.h"

#include "Quenlor6/themes/DashedLine.h"
#include "Quenlor6/themes/VectorTheme.h"

#include "platform/core/CFormat.h"
#include "platform/core/Canvas.h"

#include <algorithm>

VectorStyleKind StyleKindOfShapeType(int shapeType) {
    switch (shapeType) {
    case 1:
    case 8:
    case 11:
    case 18:
    case 21:
    case 28:
        return VectorStyleKind::Point;
    case 3:
    case 13:
    case 23:
        return VectorStyleKind::Line;
    case 5:
    case 15:
    case 25:
        return VectorStyleKind::Polygon;
    default:
        return VectorStyleKind::None;
    }
}

VectorStyleKind StyleKindOfTheme(const CVectorTheme& theme) {
    // The flag is tested before the shape type, because a perimeter theme has a shape type too and
    // would otherwise get an ordinary dialog.
    if (theme.PerimeterFlag)
        return VectorStyleKind::Perimeters;
    return StyleKindOfShapeType(theme.ShapeType);
}

VectorStyleValues VectorStyleRules::Load(const CVectorTheme& theme, VectorStyleKind kind) {
    VectorStyleValues values;
    values.title = theme.Name;
    values.source = theme.SourcePath;
    values.visible = theme.Visible != 0;
    switch (kind) {
    case VectorStyleKind::Point:
        values.widthText = platform::Format("%d", theme.PointWidth);
        values.pointShape = theme.PointShape;
        values.colour = theme.PointColor;
        break;
    case VectorStyleKind::Polygon:
        values.widthText = platform::Format("%d", theme.PolygonWidth);
        values.styleName = DashStyleName(theme.PolygonStyle);
        values.colour = theme.PolygonColor;
        break;
    // Every kind except Point and Polygon lands on the line fields, Perimeters included; perimeter
    // themes belong to PerimeterStyleRules, which uses the polygon fields.
    default:
        values.widthText = platform::Format("%d", theme.LineWidth);
        values.styleName = DashStyleName(theme.LineStyle);
        values.colour = theme.LineColor;
        break;
    }
    return values;
}

std::string VectorStyleRules::Check(const VectorStyleValues& values) {
    return values.title.empty() ? BlankTitleMessage : std::string();
}

void VectorStyleRules::Store(CVectorTheme& theme, VectorStyleKind kind, const VectorStyleValues& values) {
    theme.Name = values.title;
    theme.Visible = values.visible ? 1 : 0;
    const int width = platform::CAtoi(values.widthText);
    switch (kind) {
    case VectorStyleKind::Point:
        theme.PointWidth = width;
        theme.PointShape = values.pointShape;
        theme.PointColor = values.colour;
        break;
    case VectorStyleKind::Polygon:
        theme.PolygonWidth = width;
        theme.PolygonStyle = DashStyleFromName(values.styleName);
        theme.PolygonColor = values.colour;
        break;
    default:
        theme.LineWidth = width;
        theme.LineStyle = DashStyleFromName(values.styleName);
        theme.LineColor = values.colour;
        break;
    }
}

PerimeterStyleValues PerimeterStyleRules::Load(const CVectorTheme& theme) {
    PerimeterStyleValues values;
    values.visible = theme.Visible != 0;
    values.widthText = platform::Format("%d", theme.PolygonWidth);
    values.styleName = DashStyleName(theme.PolygonStyle);
    values.colour = theme.PolygonColor;
    values.mode = theme.DisplayMode;
    // A stored multiple outside the spin's range moves to the nearest end: 0 shows as 1 and 250 as
    // 100.
    values.stepMultiple = std::clamp(theme.StepMultiple, 1, 100);
    return values;
}

// DrawList is not touched here, so a new mode or multiple takes effect only once
// CVectorTheme::SelectPerimetersToDraw has rebuilt it.
void PerimeterStyleRules::Store(CVectorTheme& theme, const PerimeterStyleValues& values) {
    theme.Visible = values.visible ? 1 : 0;
    theme.PolygonWidth = platform::CAtoi(values.widthText);
    theme.PolygonStyle = DashStyleFromName(values.styleName);
    theme.PolygonColor = values.colour;
    theme.StepMultiple = values.stepMultiple;
    theme.DisplayMode = values.mode;
}

void DrawVectorArrow(Canvas& canvas, int left, int top, int right, int bottom, int width, uint32_t colour,
                     uint32_t face) {
    canvas.SetPen({face, 1, 0});
    canvas.SetBrush({face, false});
    canvas.DrawRectangle({double(left), double(top)}, right - left, bottom - top);
    canvas.SetPen({colour, width, 0});
    const int mid = (top + bottom) / 2;
    // The head is a quarter of the arrow's length but at least width + 3, so a thick pen does not
    // swallow it. From 0 to 40, width 1 gives a length of 10 and a half of 5; width 10 gives 13
    // and 6.
    const int length = std::max((right - left) / 4, width + 3);
    // Half the head is a whole number of pixels, so both strokes end the same distance off the shaft.
    const double x = right - length;
    const double half = length / 2;
    canvas.DrawLine({double(left), double(mid)}, {double(right), double(mid)});
    canvas.DrawLine({double(right), double(mid)}, {x, mid + half});
    canvas.DrawLine({double(right), double(mid)}, {x, mid - half});
}
