/*
 * Works in landscape units first and converts last. ComputeMeasureTexts takes the path length and,
 * for a polygon, the enclosed area, multiplies each by a table factor for the chosen unit entry
 * and prints it with two decimals. The results depend on the arguments alone, so no call has to
 * come before another.
 */
#include "Quenlor6/map/MeasureRules.h"

#include "Quenlor6/document/Polygon.h"
#include "platform/core/CFormat.h"

#include <cmath>

// Both tables follow the order of MeasureLengthUnits and must change with it. With linearUnit 1
// and entry 3, a path of 5280 feet gives 5280 * 0.000189394, or 1.00.
double LengthUnitFactor(int entry, int linearUnit) {
    // Feet to metres is 0.3048000097536 here, as the landscape files have always used it.
    static const double metres[4] = {1, 3.28084, 0.001, 0.0006213712121212121};
    static const double feet[4] = {0.3048000097536, 1, 0.0003048000097536, 0.00018939394545454546};
    if (entry < 0 || entry >= 4)
        return 0;
    return linearUnit == 1 ? feet[entry] : metres[entry];
}

double AreaUnitFactor(int entry, int linearUnit) {
    static const double metres[6] = {0.000247105, 10.7639, 3.861e-07, 0.0001, 1, 1e-06};
    static const double feet[6] = {2.29568312543618e-05, 1, 3.587e-08, 9.2903e-06, 0.092903, 9.2903e-08};
    if (entry < 0 || entry >= 6)
        return 0;
    return linearUnit == 1 ? feet[entry] : metres[entry];
}

double MeasurePathLength(const std::vector<dPoint>& points, bool closed) {
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    // With two points the closing side would count the only segment twice. Points (0,0), (3,0),
    // (3,4) give 3 + 4 + 5 = 12.
    if (closed && points.size() > 2)
        length += std::hypot(points.front().x - points.back().x, points.front().y - points.back().y);
    return length;
}

double MeasurePolygonArea(const std::vector<dPoint>& points) {
    if (points.size() < 3)
        return 0;
    CPolygon polygon;
    polygon.SetVertexCount(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        polygon.SetVertex(static_cast<int>(i), points[i].x, points[i].y);
    return std::fabs(polygon.GetArea());
}

MeasureTexts ComputeMeasureTexts(const std::vector<dPoint>& points, bool polygonMode, int lengthEntry,
                                 int areaEntry, int linearUnit) {
    MeasureTexts texts;
    const double length = MeasurePathLength(points, polygonMode) * LengthUnitFactor(lengthEntry, linearUnit);
    texts.Length = platform::Format("%.2f", length);
    // Otherwise Area keeps its default "0.0", while Length is formatted even for no points
    // ("0.00").
    if (polygonMode && points.size() > 2)
        texts.Area =
            platform::Format("%.2f", MeasurePolygonArea(points) * AreaUnitFactor(areaEntry, linearUnit));
    return texts;
}
