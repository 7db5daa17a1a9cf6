// Wind-vector themes: the grid creators, the shapefile import, unit conversions, drawing, point
// queries and the point-shapefile export.

#include "Quenlor6/themes/WindVectorTheme.h"

#include "Quenlor6/common/CheckedNumbers.h"
#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/themes/ShapeSupport.h"
#include "Quenlor6/themes/ShapefileWriting.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/WVLegendData.h"

#include "platform/core/CFormat.h"
#include "platform/core/Canvas.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <shapefil.h>
#include <strings.h>

namespace {

// Builds arrows from grid themes, a run's winds or a point shapefile, then draws them, answers
// point queries and writes them out as points. The grid creators supply a sampling step, while
// BuildGrid owns the cell loop, the extents, the value range and the clean-up when nothing valid
// comes out. The import fills Points instead of Grid; the Gridded flag tells drawing and export
// which of the two to read, and point queries answer for grids alone. Values are held in unit 0
// and converted when read out for a label, a query or a file. Kind selects the conversion factors,
// while SpreadFlag and SpotFlag steer export and drawing.
constexpr double DegreesToRadians = 0.017453292519943295;
// Widest arrow pen in pixels, whatever line width a legend names.
constexpr int32_t MaxArrowWidth = 100;

// Drops the fraction toward zero, so 359.9 becomes 359. -9999 stands for an absent direction
// throughout the theme.
int32_t TruncateDirection(double value) {
    if (value == -9999.0)
        return -9999;
    // NaN, infinities and huge values must be caught before the cast, because converting a double
    // outside the int32_t range is undefined behaviour.
    if (!std::isfinite(value) || std::fabs(value) > 2e9)
        return -9999;
    return static_cast<int32_t>(value);
}

// A direction in degrees turned half round (kept within 0..360), as whole degrees.
int32_t ReversedDirection(float degrees) {
    // Spread directions are turned here because Draw points its non-spot arrows away from the
    // stored direction; the two half turns cancel, so a spread arrow shows the heading. 270
    // becomes 450 and then 90, while 180 gives 360 and stays there. One subtraction is enough for
    // input within 0..360.
    degrees += 180.0f;
    if (degrees > 360.0f)
        degrees -= 360.0f;
    return TruncateDirection(degrees);
}

} // namespace

// Takes the geometry from the reference theme and calls startRow once a row, then fill once a cell
// with x and y already set. The samplers behind the callbacks rely on that order. Gives 1 when at
// least one cell has both a direction and a value, otherwise 0 with an empty grid.
int CWindVectorTheme::BuildGrid(const CTheme* reference, const std::function<void(double y)>& startRow,
                                const std::function<void(WindVectorPoint&)>& fill,
                                const CancelCheck& cancelled) {
    if (!reference || reference->Rows <= 0 || reference->Columns <= 0)
        return 0;
    // The shorter cell side becomes the one spacing that Draw scales arrows by and GridPointAt
    // divides by.
    Spacing = std::min(reference->CellWidth, reference->CellHeight);
    North = reference->North;
    East = reference->East;
    South = reference->South;
    West = reference->West;
    Rows = reference->Rows;
    Cols = reference->Columns;
    ValidCount = 0;
    Gridded = true;
    Grid.assign(static_cast<size_t>(Rows), std::vector<WindVectorPoint>(static_cast<size_t>(Cols)));
    for (int32_t i = 0; i < Rows; ++i) {
        // An empty std::function tests false, so a creator called without a cancel check runs to
        // the end.
        if (cancelled && cancelled()) {
            Grid.clear();
            Gridded = false;
            ValidCount = 0;
            return 0;
        }
        // Every point of the row has this y; the sources read their row under it once.
        const auto y = static_cast<float>(South + (i + 0.5) * reference->CellHeight);
        startRow(y);
        for (int32_t j = 0; j < Cols; ++j) {
            WindVectorPoint& p = Grid[static_cast<size_t>(i)][static_cast<size_t>(j)];
            // Half a cell is added so that the arrow's tail sits at the cell centre: with West 100
            // and 30-wide cells, column 0 lies at 115.
            p.x = static_cast<float>(West + (j + 0.5) * reference->CellWidth);
            p.y = y;
            fill(p);
            // Both parts must be present for a cell to count or to widen the value range;
            // otherwise a -9999 would become the minimum.
            if (p.direction != -9999 && p.value != -9999.0f) {
                ++ValidCount;
                Minimum = std::min(Minimum, p.value);
                Maximum = std::max(Maximum, p.value);
            }
        }
    }
    // A grid without a single usable cell is dropped and the theme is no longer marked as gridded,
    // so later queries find nothing to index.
    if (ValidCount == 0) {
        Grid.clear();
        Gridded = false;
        return 0;
    }
    Visible = true;
    return 1;
}

// Uses the direction theme's cells and samples the speed theme at the same map coordinates, so the
// two need not share a cell layout. The clip rectangle is the speed theme's extent.
int CWindVectorTheme::CreateWindVectors(const CTheme* direction, const CTheme* speed,
                                        const CancelCheck& cancelled) {
    if (!direction || !speed)
        return 0;
    ClipWest = speed->West;
    ClipEast = speed->East;
    ClipNorth = speed->North;
    ClipSouth = speed->South;
    SpreadFlag = false;
    // The callbacks capture these samplers by reference, which holds because BuildGrid finishes
    // with both callbacks before it returns.
    ThemeRowSampler d(direction), s(speed);
    return BuildGrid(
        direction,
        [&](double y) {
            d.SetY(y);
            s.SetY(y);
        },
        [&](WindVectorPoint& p) {
            p.direction = TruncateDirection(d.At(p.x));
            p.value = s.At(p.x);
        },
        cancelled);
}

// Expects the direction theme in radians and adds the two value themes cell by cell.
int CWindVectorTheme::CreateSpreadVectors(const CTheme* direction, const CTheme* b, const CTheme* c,
                                          const CancelCheck& cancelled) {
    if (!direction || !b || !c)
        return 0;
    SpreadFlag = true;
    ThemeRowSampler sd(direction), sb(b), sc(c);
    return BuildGrid(
        direction,
        [&](double y) {
            sd.SetY(y);
            sb.SetY(y);
            sc.SetY(y);
        },
        [&](WindVectorPoint& p) {
            // The absent mark has to be tested before the conversion to degrees, which would turn
            // -9999 into an ordinary-looking number. A direction of pi/2 becomes 90 and is stored
            // as 270.
            const float d = sd.At(p.x);
            p.direction =
                d == -9999.0f ? -9999 : ReversedDirection(static_cast<float>(d * 180.0 / std::numbers::pi));
            const float vb = sb.At(p.x);
            const float vc = sc.At(p.x);
            // One missing operand makes the sum missing, since adding a -9999 would give a false
            // value.
            p.value = vb != -9999.0f && vc != -9999.0f ? vb + vc : -9999.0f;
        },
        cancelled);
}

// Reads distance and direction from a single theme whose cells pack both into one number. The
// direction is stored without the half turn used for spread, and Draw allows for that through
// SpotFlag.
int CWindVectorTheme::CreateSpotVectors(const CTheme* combined, const CancelCheck& cancelled) {
    if (!combined)
        return 0;
    SpotFlag = true;
    ThemeRowSampler sampler(combined);
    return BuildGrid(
        combined, [&](double y) { sampler.SetY(y); },
        [&](WindVectorPoint& p) {
            const float v = sampler.At(p.x);
            // Absence is tested before the split, which would otherwise read -9999 as a distance.
            // The direction of -9999 keeps the cell out of ValidCount, and the zero value makes
            // Draw pass over it.
            if (v == -9999.0f) {
                p.direction = -9999;
                p.value = 0;
                return;
            }
            // The whole part is the distance, the fraction the direction in radians / 10.
            double whole = 0;
            // For 250.157 the whole part is 250 and the fraction 0.157, which gives 1.57 radians,
            // or 89.95 degrees, stored as 89.
            const double fraction = std::modf(static_cast<double>(v), &whole);
            const auto radians = static_cast<float>(fraction * 10.0);
            p.direction = TruncateDirection(static_cast<float>(radians * 57.29577951308232));
            p.value = static_cast<float>(whole);
        },
        cancelled);
}

// Like CreateSpreadVectors, but the direction theme is already in degrees and the value comes from
// one theme, so an absent value passes straight through as -9999.
int CWindVectorTheme::CreateFromGrids(const CTheme* direction, const CTheme* value,
                                      const CancelCheck& cancelled) {
    if (!direction || !value)
        return 0;
    SpreadFlag = true;
    ThemeRowSampler sd(direction), sv(value);
    return BuildGrid(
        direction,
        [&](double y) {
            sd.SetY(y);
            sv.SetY(y);
        },
        [&](WindVectorPoint& p) {
            const float d = sd.At(p.x);
            p.direction = d == -9999.0f ? -9999 : ReversedDirection(d);
            p.value = sv.At(p.x);
        },
        cancelled);
}

// Gives each cell the wind in force at the time the arrival theme holds for it. That theme
// therefore supplies both the grid's geometry and the lookup time.
int CWindVectorTheme::CreateFromRunWindGrids(const RunWindInputs& run, const CancelCheck& cancelled) {
    SourcePath.clear();
    SourceGridPaths[0].clear();
    SourceGridPaths[1].clear();
    const CTheme* reference = run.arrivalTheme;
    if (!reference)
        return 0;
    // Missing input is refused before a grid is allocated. The fill step depends on this: it takes
    // series.front() and grids.size() - 1 without testing for empty. A source number not listed
    // passes, but leaves its cells absent, so BuildGrid gives 0.
    switch (run.windSource) {
    case 0:
        if (run.series.empty())
            return 0;
        break;
    case 4:
        if (run.grids.empty())
            return 0;
        break;
    case 5:
        if (!run.atmosphereWind)
            return 0;
        break;
    default:
        break;
    }
    // A separate theme of kind 0 does the speed conversion, so the result does not depend on this
    // theme's own Kind.
    CWindVectorTheme speedUnits;
    speedUnits.Kind = 0;
    SpreadFlag = false;
    ThemeRowSampler arrival(reference);
    const auto startRow = [&](double y) { arrival.SetY(y); };
    return BuildGrid(
        reference, startRow,
        [&](WindVectorPoint& p) {
            // Marking the cell absent first lets the early returns below leave it that way.
            p.direction = -9999;
            p.value = -9999.0f;
            const double t = arrival.At(p.x);
            // Written as a negation so that NaN is refused along with zero, negative times and the
            // -9999 mark.
            if (!(t > 0))
                return;
            if (run.windSource == 4) {
                // Picks the first grid that ends after t and falls back to the last one. With end
                // times 60 and 120, t = 60 already takes the second grid, and t = 200 takes it
                // too.
                size_t k = run.grids.size() - 1;
                for (size_t g = 0; g < run.grids.size(); ++g)
                    if (run.grids[g].endTime > t) {
                        k = g;
                        break;
                    }
                if (run.gridCellSize <= 0)
                    return;
                // Rows are counted down from the top edge, because these grids start at the north
                // while Grid starts at the south. With 10 rows of 100 and gridYll 0, y = 950 gives
                // 0.5, which is row 0.
                const double rowF = (run.gridRows * run.gridCellSize + run.gridYll - p.y) / run.gridCellSize;
                const double colF = (p.x - run.gridXll) / run.gridCellSize;
                // The range is tested on the fractions, before truncation: -0.5 would truncate to
                // 0 and pass as the first row or column. The negated form refuses NaN as well.
                if (!(rowF >= 0 && colF >= 0 && rowF < run.gridRows && colF < run.gridColumns))
                    return;
                // The product is formed in 64 bits so that a large grid cannot overflow an int.
                const auto index = static_cast<int64_t>(rowF) * run.gridColumns + static_cast<int64_t>(colF);
                const RunWindInputs::Grid& grid = run.grids[k];
                // The two arrays are sized independently of gridRows and gridColumns, so the index
                // is checked against both before use.
                if (index < 0 || static_cast<size_t>(index) >= grid.directions.size() ||
                    static_cast<size_t>(index) >= grid.speeds.size())
                    return;
                p.direction = grid.directions[static_cast<size_t>(index)];
                p.value = grid.speeds[static_cast<size_t>(index)];
            } else if (run.windSource == 0) {
                // The latest sample at or before t wins, which needs the series in time order.
                // With samples at 0, 60 and 120, t = 90 takes the one at 60; a time before the
                // first sample takes the first.
                const WindSample* sample = &run.series.front();
                for (const WindSample& s : run.series)
                    if (s.minutes <= t)
                        sample = &s;
                p.direction = TruncateDirection(sample->direction);
                p.value = static_cast<float>(speedUnits.ConvertUnits(sample->speed, run.seriesUnits, 0));
            } else if (run.windSource == 5) {
                double speed = 0;
                double direction = 0;
                if (!run.atmosphereWind(t, p.x, p.y, speed, direction))
                    return;
                p.direction = TruncateDirection(direction);
                // Metric speeds are multiplied by the same factor ConvertUnits uses from unit 1 to
                // unit 0, which brings them to mph.
                p.value = static_cast<float>(run.atmosphereUnits == 1 ? speed * 0.621371 : speed);
            }
        },
        cancelled);
}

namespace {

bool IsOneOf(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (strcasecmp(name, n) == 0)
            return true;
    return false;
}

} // namespace

// Reads the first vertex of each shape, finds the speed and direction columns, then keeps the
// points inside the clip rectangle. Gives 1 when at least one point was kept.
int CWindVectorTheme::ImportShapefile(const std::string& path, double clipWest, double clipEast,
                                      double clipNorth, double clipSouth,
                                      const std::string& landscapeProjection) {
    SourceGridPaths[0].clear();
    SourceGridPaths[1].clear();
    Gridded = false;
    SourcePath = path;
    Name = FileTitleFromPath(path);
    ClipWest = clipWest;
    ClipEast = clipEast;
    ClipNorth = clipNorth;
    ClipSouth = clipSouth;
    // release() takes the handle out of its owning pointer, so from here it must be closed by
    // hand. The same goes for the table below, where each early return closes it first.
    SHPHandle file = OpenShapefileForReading(path).release();
    if (!file)
        return 0;
    CoordinateTransformPtr transform = MakeLandscapeTransform(path, landscapeProjection);
    int count = 0;
    int type = 0;
    double minBounds[4] = {};
    double maxBounds[4] = {};
    SHPGetInfo(file, &count, &type, minBounds, maxBounds);
    East = maxBounds[0];
    West = minBounds[0];
    North = maxBounds[1];
    South = minBounds[1];
    // First vertex of each shape; a shape without one is never inside.
    std::vector<std::pair<double, double>> firsts(static_cast<size_t>(std::max(count, 0)));
    std::vector<bool> present(firsts.size(), false);
    for (int i = 0; i < count; ++i) {
        SHPObject* object = SHPReadObject(file, i);
        if (object && object->nVertices > 0) {
            firsts[static_cast<size_t>(i)] = {object->padfX[0], object->padfY[0]};
            present[static_cast<size_t>(i)] = true;
        }
        if (object)
            SHPDestroyObject(object);
    }
    SHPClose(file);
    // The clip rectangle is compared with these coordinates further down, so the points have to be
    // in landscape coordinates by then. Without a transform they are used as read.
    if (transform) {
        TransformPoint(transform.get(), East, North);
        TransformPoint(transform.get(), West, South);
        for (auto& [x, y] : firsts)
            TransformPoint(transform.get(), x, y);
    }

    const std::string tablePath = AttributeTablePath(path);
    DBFHandle table = OpenShapeTable(tablePath).release();
    int speedField = -1;
    int directionField = -1;
    bool speedIsDouble = false;
    bool directionIsDouble = false;
    if (table) {
        const int n = DBFGetFieldCount(table);
        // The search ends once both columns are found. While one is still missing, a later match
        // replaces an earlier one: with columns mph, speed, dir, the speed is read from the
        // second.
        for (int f = 0; f < n && (speedField < 0 || directionField < 0); ++f) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            int width = 0;
            int decimals = 0;
            const DBFFieldType fieldType = DBFGetFieldInfo(table, f, name, &width, &decimals);
            // Only numeric columns qualify; a text column with a matching name is passed over.
            if (fieldType != FTInteger && fieldType != FTDouble)
                continue;
            if (IsOneOf(name, {"Windspd", "mph", "m/min", "ft/min", "ch/hr", "speed"})) {
                speedField = f;
                speedIsDouble = fieldType == FTDouble;
            } else if (IsOneOf(name, {"Winddir", "SOURCE_AZI", "dir"})) {
                directionField = f;
                directionIsDouble = fieldType == FTDouble;
            }
        }
    }
    // A table that failed to open leaves both indexes at -1, so this test covers that case too,
    // and below it the table is known to be open.
    if (speedField < 0 || directionField < 0) {
        if (table)
            DBFClose(table);
        platform::GetUi().Message(platform::Format("Error: Could not find attribute file or file does not "
                                                   "contain Windspd and Winddir fields: \n%s\n",
                                                   tablePath.c_str()));
        return 0;
    }
    // Shape i and record i are paired by position alone, so differing counts would give points the
    // wrong attributes.
    if (DBFGetRecordCount(table) != count) {
        DBFClose(table);
        platform::GetUi().Message("Error: Number of points does not match number of attribute entities.");
        return 0;
    }
    // Points lying exactly on the clip border count as inside.
    auto inside = [&](size_t i) {
        const auto [x, y] = firsts[i];
        return present[i] && x >= clipWest && x <= clipEast && y >= clipSouth && y <= clipNorth;
    };
    // Counting before Points is cleared means that an import with nothing inside leaves the
    // previous list in place, and it gives the exact size to reserve.
    size_t kept = 0;
    for (size_t i = 0; i < firsts.size(); ++i)
        kept += inside(i) ? 1 : 0;
    if (kept == 0) {
        DBFClose(table);
        platform::GetUi().Message("Error: No points in shapefile contained in the landscape.");
        return 0;
    }
    Points.clear();
    Points.reserve(kept);
    for (size_t i = 0; i < firsts.size(); ++i) {
        if (!inside(i))
            continue;
        const int r = static_cast<int>(i);
        WindVectorPoint p;
        p.x = static_cast<float>(firsts[i].first);
        p.y = static_cast<float>(firsts[i].second);
        p.direction = directionIsDouble ? TruncateDirection(DBFReadDoubleAttribute(table, r, directionField))
                                        : DBFReadIntegerAttribute(table, r, directionField);
        p.value = speedIsDouble ? static_cast<float>(DBFReadDoubleAttribute(table, r, speedField))
                                : static_cast<float>(DBFReadIntegerAttribute(table, r, speedField));
        // The first kept point seeds both limits, so neither the zero defaults nor an earlier
        // import's range carries over.
        if (Points.empty()) {
            Minimum = Maximum = p.value;
        } else {
            Minimum = std::min(Minimum, p.value);
            Maximum = std::max(Maximum, p.value);
        }
        Points.push_back(p);
    }
    DBFClose(table);
    ValidCount = static_cast<int32_t>(Points.size());
    // The extent is narrowed to the overlap of the shapefile's bounds and the clip rectangle.
    East = std::min(East, clipEast);
    West = std::max(West, clipWest);
    North = std::min(North, clipNorth);
    South = std::max(South, clipSouth);
    // Scattered points have no cell size, so the square root of the longer side serves as the
    // arrow scale: a side of 10000 gives 100. The floor of 0 keeps an inverted extent from
    // reaching sqrt as a negative number.
    Spacing = std::sqrt(std::max(std::max(East - West, North - South), 0.0));
    Visible = true;
    return 1;
}

// What the unit numbers mean depends on Kind. A pair that is not covered returns x unchanged
// rather than an error.
double CWindVectorTheme::ConvertUnits(double x, int from, int to) const {
    if (from == to)
        return x;
    switch (Kind) {
    case 0: {
        // Rows are the source unit and columns the target, in the order mph, km/h, m/s, ft/min. 10
        // mph to m/s is 10 * factors[0][2] = 4.4704.
        static const double factors[4][4] = {
            {1, 1.60934, 0.44704, 88.00019999999999},
            {0.621371, 1, 0.277778, 54.680640000000004},
            {2.23694, 3.6, 1, 196.8504},
            {0.011363633333333335, 0.018288000000000002, 0.00508, 1},
        };
        if (from < 0 || from > 3 || to < 0 || to > 3)
            return x;
        return x * factors[from][to];
    }
    // Unit 0 is m/min, 1 is ft/min and 2 is chains per hour, a chain being 66 feet. 10 m/min is
    // 32.808 ft/min, and times 60 / 66 that is about 29.83 chains per hour.
    case 1:
        if (from == 0 && to == 1)
            return x * 3.2808;
        if (from == 0 && to == 2)
            return x * 3.2808 * 60 / 66;
        if (from == 1 && to == 0)
            return x / 3.2808;
        if (from == 1 && to == 2)
            return x * 60 / 66;
        if (from == 2 && to == 0)
            return x * 66 / 3.2808 / 60;
        if (from == 2 && to == 1)
            return x * 66 / 60;
        return x;
    case 2:
        if (from == 0 && to == 1)
            return x * 3.2808;
        if (from == 1 && to == 0)
            return x / 3.2808;
        return x;
    default:
        return x;
    }
}

// Gives the number of grid points left out between two drawn ones, so the drawing stride is this
// plus one.
int32_t CWindVectorTheme::ComputeSkip(const CWVLegendData& legend, double spacingPixels,
                                      double lengthRange) const {
    if (!legend.AutomaticFlag)
        return std::max(legend.Skip, 0);
    // Spot arrows keep their true length but are thinned by the same stride, or a dense grid
    // of them hides the map below.
    const double largest = legend.GetMaxRelativeLength();
    // With no arrow length or no spacing the longest arrow never grows: no thinning then. The
    // skip never needs to pass the grid's size, where only one arrow is left.
    if (largest <= 0 || !(spacingPixels > 0) || !(lengthRange > 0))
        return 0;
    const int32_t cap = std::max(Rows, Cols);
    int32_t skip = 0;
    // Widens the stride until the longest arrow reaches the target size. With largest 4, spacing
    // 5, range 3 and target 30, the truncated lengths run 6, 13, 20, 26, 33, so the skip is 4 if
    // the cap allows it.
    while (skip < cap && std::trunc(largest * (skip + 1) * spacingPixels / lengthRange) < legend.TargetSize)
        ++skip;
    return skip;
}

// Maps the window given by west, north, east and south onto the rectangle's size and draws an
// arrow for each chosen point. Grids are thinned through ComputeSkip; point lists are drawn
// unthinned.
void CWindVectorTheme::Draw(Canvas& canvas, const CWVLegendData* legend, double exaggeration, double west,
                            double north, double east, double south, const OverlayRect& rect) const {
    if (!Visible || !legend)
        return;
    const double width = rect.Width();
    const double height = rect.Height();
    // Equal bounds would divide by zero in the coordinate mapping below.
    if (east == west || north == south || width <= 0 || height <= 0)
        return;
    // Relative lengths come from the preferences and project files: their difference in double.
    const double range = static_cast<double>(legend->GetMaxRelativeLength()) - legend->GetMinRelativeLength();
    // When the legend's relative lengths are all equal the range is 0; using 1 keeps the divisions
    // by r valid.
    const double r = range == 0 ? 1.0 : range;
    auto toPx = [&](double x) { return (x - west) / (east - west) * width; };
    auto toPy = [&](double y) { return (north - y) / (north - south) * height; };
    // The theme's spacing in pixels at the current zoom, from which the arrow lengths are scaled.
    const double c = Spacing / (east - west) * width;

    CanvasPen black;
    CanvasBrush blackBrush;
    blackBrush.hollow = false;
    canvas.SetPen(black);
    canvas.SetBrush(blackBrush);
    canvas.SetFont(legend->FontSize, false);
    const std::string labelFormat = platform::Format("%%.%df ", std::clamp(legend->Decimals, 0, 20));

    auto drawArrow = [&](double px, double py, double tipX, double tipY, double value) {
        const auto inside = [&](double x, double y) {
            return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
        };
        // An arrow is left out only when both its tail and its tip lie outside, so one that leaves
        // or enters the rectangle is still drawn.
        if (!inside(px, py) && !inside(tipX, tipY))
            return;
        CanvasPen pen;
        pen.colour = legend->GetColor(value);
        pen.width = ClampToInt32(legend->LineWidth * exaggeration, 1, MaxArrowWidth, 1);
        canvas.SetPen(pen);
        const double tx = std::trunc(px), ty = std::trunc(py);
        const double hx = std::trunc(tipX), hy = std::trunc(tipY);
        canvas.DrawLine({tx, ty}, {hx, hy});
        // The angle looks from the tip back to the tail. Each barb runs h along that direction and
        // h / 2 to one side of it.
        const double b = std::atan2(py - tipY, px - tipX);
        const double length = std::hypot(tipX - px, tipY - py);
        // The head is a quarter of the shaft but at least the pen width plus 3. A 40-pixel shaft
        // with line width 1 and exaggeration 1 gets barbs reaching 10 back and 5 sideways.
        const double h = std::max(legend->LineWidth * exaggeration + 3.0, 0.25 * length);
        const double b1x = std::trunc(hx + std::trunc(h * std::cos(b) - h / 2 * std::sin(b)));
        const double b1y = std::trunc(hy + std::trunc(h * std::sin(b) + h / 2 * std::cos(b)));
        const double b2x = std::trunc(hx + std::trunc(h * std::cos(b) + h / 2 * std::sin(b)));
        const double b2y = std::trunc(hy - std::trunc(h / 2 * std::cos(b) - h * std::sin(b)));
        canvas.DrawLine({hx, hy}, {b1x, b1y});
        canvas.DrawLine({hx, hy}, {b2x, b2y});
        if (legend->LabelFlag) {
            char text[64];
            // Only the label is converted to the legend's units; colour and length are looked up
            // with the held value.
            std::snprintf(text, sizeof text, labelFormat.c_str(), ConvertUnits(value, 0, legend->Units));
            canvas.DrawText(text, {tx, ty});
        }
    };
    auto lengthFor = [&](double t, double value) {
        const int32_t relative = legend->GetRelativeLength(value);
        // A relative length of zero or less still gets a hundredth of the unit length, which
        // leaves atan2 a direction for the head.
        return relative <= 0 ? t * 0.01 : t * relative;
    };

    if (Gridded) {
        const int32_t skip = ComputeSkip(*legend, c, r);
        // Pixels per unit of relative length. It grows with the stride, so thinned arrows fill the
        // wider gaps.
        const double t = (static_cast<double>(skip) + 1) * c / r;
        const size_t stride = static_cast<size_t>(skip) + 1;
        for (size_t i = 0; i < Grid.size(); i += stride) {
            for (size_t j = 0; j < Grid[i].size(); j += stride) {
                const WindVectorPoint& p = Grid[i][j];
                if (SpotFlag ? p.value <= 0 : (p.value <= 0 && p.direction <= 0))
                    continue;
                // Pixel y grows downward, so adding 90 makes direction 0 point down, away from the
                // north it names. Spot directions name the heading instead: with 270, direction 0
                // points up.
                double degrees = p.direction + (SpotFlag ? 270.0 : 90.0);
                if (degrees > 360)
                    degrees -= 360;
                const double a = degrees * DegreesToRadians;
                const double px = toPx(p.x), py = toPy(p.y);
                double tipX, tipY;
                if (SpotFlag) {
                    // The spot tip is worked out in map coordinates and then projected, so the
                    // arrow spans its real distance at any zoom. Other arrows get their length
                    // directly in pixels.
                    tipX = toPx(p.x + p.value * std::cos(a));
                    tipY = toPy(p.y - p.value * std::sin(a));
                } else {
                    const double l = lengthFor(t, p.value);
                    tipX = px + l * std::cos(a);
                    tipY = py + l * std::sin(a);
                }
                drawArrow(px, py, tipX, tipY, p.value);
            }
        }
    } else {
        const double t = c / r;
        for (const WindVectorPoint& p : Points) {
            double degrees = p.direction + 90.0;
            // Adding a full turn brings moderately negative directions into range: -100 gives -10,
            // then 350.
            if (degrees <= 0)
                degrees = p.direction + 450.0;
            if (degrees > 360)
                degrees -= 360;
            const double a = degrees * DegreesToRadians;
            const double px = toPx(p.x), py = toPy(p.y);
            const double l = lengthFor(t, p.value);
            drawArrow(px, py, px + l * std::cos(a), py + l * std::sin(a), p.value);
        }
    }
    // drawArrow leaves its own coloured pen on the canvas, so the black one is put back.
    canvas.SetPen(black);
}

// Returns a pointer into Grid, which stays valid only until the grid is rebuilt or cleared. Null
// means outside the extent or no grid.
const WindVectorPoint* CWindVectorTheme::GridPointAt(double x, double y) const {
    if (!Gridded || Spacing <= 0)
        return nullptr;
    if (x < West || x > East || y < South || y > North)
        return nullptr;
    // Rows count up from the south, as BuildGrid lays them: with South 100 and Spacing 30, y = 175
    // falls in row 2.
    const double row = std::trunc((y - South) / Spacing);
    const double col = std::trunc((x - West) / Spacing);
    // A point exactly on the north or east edge passes the extent test, yet with square cells its
    // index equals Rows or Cols, so it is refused here.
    if (row < 0 || col < 0 || row >= Rows || col >= Cols)
        return nullptr;
    const auto i = static_cast<size_t>(row);
    const auto j = static_cast<size_t>(col);
    if (i >= Grid.size() || j >= Grid[i].size())
        return nullptr;
    return &Grid[i][j];
}

// Any negative value is treated as absent. Without a legend the answer stays in the held unit.
double CWindVectorTheme::GetValueAt(double x, double y, const CWVLegendData* legend) const {
    const WindVectorPoint* p = GridPointAt(x, y);
    if (!p || p->value < 0)
        return -9999;
    return ConvertUnits(p->value, 0, legend ? legend->Units : 0);
}

// Returns the direction as stored, so for spread vectors it is the heading turned half round.
double CWindVectorTheme::GetDirectionAt(double x, double y) const {
    const WindVectorPoint* p = GridPointAt(x, y);
    if (!p || p->direction < 0)
        return -9999;
    return p->direction;
}

// Writes one point per vector, with its attributes in a table record of the same number. Gives 1
// only when Finish succeeds.
int CWindVectorTheme::SaveShapefile(const std::string& path, const std::string& projection,
                                    const CWVLegendData* legend) const {
    ShapefileOutput output(path);
    if (!output.Begin())
        return 0;
    const int units = legend ? legend->Units : DefaultUnits;
    // The unit names follow the flags, while ConvertUnits follows Kind, so the two must agree for
    // the column name to match its numbers.
    const int list = SpreadFlag ? 1 : (SpotFlag ? 2 : 0);
    const int16_t code = UnitCodeAt(VectorUnitCodes[list], units);
    // A negative code marks an unused slot in the list; the column then takes the name of the
    // list's first unit.
    const std::string speedName = GetUnitName(code < 0 ? VectorUnitCodes[list][0] : code);
    ShpPtr file = CreateShapeFile(output, SHPT_POINT);
    if (!file)
        return 0;
    DbfPtr table = CreateShapeTable(output, {{"ENTITY", FTDouble, 20, 0},
                                             {"SOURCE_AZI", FTDouble, 20, 4},
                                             {"AMAP_AZI", FTDouble, 20, 4},
                                             {speedName.c_str(), FTDouble, 20, 4}});
    if (!table)
        return 0;
    bool ok = true;
    auto write = [&](const WindVectorPoint& p) {
        if (p.direction == -9999 || p.value == -9999.0f)
            return;
        double x = p.x, y = p.y, z = 0;
        ShpObjectPtr object(SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, &z));
        const int record = object ? SHPWriteObject(file.get(), -1, object.get()) : -1;
        // A failed shape has no record to hang attributes on, so it is skipped; the loop goes on,
        // and the failure reaches Finish through ok.
        if (record < 0) {
            ok = false;
            return;
        }
        // Turns the direction half round and then back by 90, wrapped into range. Direction 0
        // gives 180, then 90; direction 200 gives 380, 20, -70 and finally 290.
        double map = p.direction + 180.0;
        if (map > 360)
            map -= 360;
        map -= 90;
        if (map < 0)
            map += 360;
        // The write stands to the left of && so that it still runs after an earlier failure; with
        // ok first, the remaining attributes would be skipped.
        ok = DBFWriteDoubleAttribute(table.get(), record, 0, record) && ok;
        ok = DBFWriteDoubleAttribute(table.get(), record, 1, p.direction) && ok;
        ok = DBFWriteDoubleAttribute(table.get(), record, 2, map) && ok;
        ok = DBFWriteDoubleAttribute(table.get(), record, 3, ConvertUnits(p.value, 0, units)) && ok;
    };
    if (Gridded) {
        for (const auto& row : Grid)
            for (const WindVectorPoint& p : row)
                write(p);
    } else {
        for (const WindVectorPoint& p : Points)
            write(p);
    }
    // Both files are closed before Finish, because shapelib writes its pending header and record
    // data on closing.
    file.reset();
    table.reset();
    return output.Finish(projection, ok) ? 1 : 0;
}
