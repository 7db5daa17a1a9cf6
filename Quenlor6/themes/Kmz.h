#pragma once
// KMZ packages for globe viewers: "doc.kml" (KML 2.2) and PNG pictures under "Images/" in one zip.
// The KML text is built in memory from fixed line templates; pictures are encoded in memory, so no
// working file is left in the current folder. The package is committed only when every member was
// added, so a failed export leaves neither a half file nor a lost old one.

#include "Quenlor6/themes/WindVectorTheme.h"
#include "platform/core/Canvas.h"
#include "platform/core/Zip.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CContourTheme;
class CTheme;
class CThemeLegendData;
class CVectorTheme;
class CWVLegendData;
class OGRCoordinateTransformation;
struct CellRect;

// The four XML entities; every other character (the apostrophe too) is kept.
std::string EscapeKmlText(std::string_view text);
// A COLORREF (0x00BBGGRR) as a KML colour: "ff" then blue, green, red.
std::string KmlColor(uint32_t colour);
// A member name "Images/<prefix><name><suffix>.png" without blanks; separators and colons of the
// name become '_' so no reader can be led out of the package's folder.
std::string KmzImageMemberName(std::string_view name, std::string_view prefix = {},
                               std::string_view suffix = {});

// Map coordinates of the landscape to WGS84 longitude and latitude.
class KmlTransform {
public:
    KmlTransform();
    ~KmlTransform();
    KmlTransform(const KmlTransform&) = delete;
    KmlTransform& operator=(const KmlTransform&) = delete;
    // 1: the projection text cannot be imported; 2: no transformation can be made; 0 ready.
    int Create(const std::string& projectionWkt);
    // False when the point does not transform.
    bool Transform(double x, double y, double& longitude, double& latitude) const;

private:
    OGRCoordinateTransformation* transform = nullptr;
};

// A picture in memory: rows from the top, 3 (RGB) or 4 (RGBA) bytes a pixel.
struct KmzPicture {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<uint8_t> pixels;
};
// PNG bytes of a picture through GDAL's PNG driver over a MEM dataset; empty when it fails.
std::vector<uint8_t> EncodePng(const KmzPicture& picture);

// Where legend and symbol pictures are drawn: the program hands over its image canvas.
class KmzPainter {
public:
    virtual ~KmzPainter() = default;
    virtual void TextExtent(const std::string& text, int pointSize, bool bold, int& width, int& height) = 0;
    // An RGB picture of the size, filled with the background, then drawn on; false when no
    // picture can be made.
    virtual bool Paint(int width, int height, uint32_t background, const std::function<void(Canvas&)>& draw,
                       KmzPicture& picture) = 0;
};

// A painter without a toolkit: text is measured like RecordingCanvas and only the background is
// painted. Tests and headless callers use it.
class PlainKmzPainter : public KmzPainter {
public:
    void TextExtent(const std::string& text, int pointSize, bool bold, int& width, int& height) override;
    bool Paint(int width, int height, uint32_t background, const std::function<void(Canvas&)>& draw,
               KmzPicture& picture) override;
};

// The package being written: the zip, the KML text and the painter.
class KmzWriter {
public:
    explicit KmzWriter(KmzPainter& painter);
    ~KmzWriter();
    KmzWriter(const KmzWriter&) = delete;
    KmzWriter& operator=(const KmzWriter&) = delete;

    // Creates the package and its "Images/" folder entry; the file appears at Close.
    bool Create(const std::string& path);
    // Adds a picture member (PNG bytes or a picture to encode). False when it cannot be added.
    bool AddPng(const std::string& member, const std::vector<uint8_t>& png);
    bool AddPicture(const std::string& member, const KmzPicture& picture);
    // printf into the KML text, C locale.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::string& Text() { return text; }
    // Adds "doc.kml" and commits; false (and nothing written) on any failure.
    bool Close();
    void Discard();
    const std::string& LastError() const { return error; }

    KmzPainter& Painter() { return painter; }
    // A folder left out because a point did not transform; the export tells the user once.
    bool droppedForTransform = false;

private:
    KmzPainter& painter;
    platform::ZipArchive zip;
    std::string text;
    std::string error;
    bool failed = false;
};

// Document skeleton lines 1 to 4 and the icon style; the document name is escaped here.
void WriteKmlHeader(KmzWriter& kmz, const std::string& documentName);
void WriteKmlIconStyle(KmzWriter& kmz);
void WriteKmlCheckHideChildrenStyle(KmzWriter& kmz);
void WriteKmlStyle(KmzWriter& kmz, const std::string& id, int width, uint32_t colour);
void WriteKmlFooter(KmzWriter& kmz);
// The radio or check list style lines of a folder.
void WriteKmlListStyle(KmzWriter& kmz, const char* itemType);

// The summary placemark: id and name escaped here, the table rows given whole.
struct KmlThemeRow {
    std::string name, units, minimum, maximum;
};
struct KmlSummary {
    std::string id;
    std::string produced; // empty: no Produced row
    double longitude = 0, latitude = 0;
    double cellSize = 0;
    bool feet = false;
    int cellsEast = 0, cellsNorth = 0;
    std::vector<KmlThemeRow> themes;
};
void WriteKmlLandscapePlacemark(KmzWriter& kmz, const KmlSummary& summary);
// Lines 2 to 4 and 6 to 10 of a summary placemark around rows the caller writes.
void WriteKmlPlacemarkStart(KmzWriter& kmz, const std::string& escapedId);
void WriteKmlPlacemarkEnd(KmzWriter& kmz, double longitude, double latitude);

// Division points of a segment longer than the step: n = floor(L / step) + 1 pieces, n - 1 points,
// with n at most MaxSegmentPieces.
inline constexpr double MaxSegmentPieces = 10000;
std::vector<std::pair<double, double>> DensifySegment(double x0, double y0, double x1, double y1,
                                                      double step);

// Vector folders. False (and nothing written) when a point does not transform.
bool WriteKmlPointFolder(KmzWriter& kmz, const CVectorTheme& theme, const KmlTransform& transform,
                         const std::string& styleId, const std::string& folderName);
bool WriteKmlLineFolder(KmzWriter& kmz, const CVectorTheme& theme, const KmlTransform& transform,
                        const std::string& styleId, const std::string& folderName, double step);
bool WriteKmlPerimeterFolder(KmzWriter& kmz, const CVectorTheme& theme, const KmlTransform& transform,
                             const std::string& styleId, const std::string& folderName, double step);
bool WriteKmlContourFolder(KmzWriter& kmz, const CContourTheme& theme, const KmlTransform& transform,
                           const std::string& styleId, const std::string& folderName);

// Raster overlay folder text; the bounds are the warped picture's, the size the legend's.
struct KmlRasterFolder {
    std::string name;
    bool visible = false;
    std::string pictureMember, legendMember;
    double west = 0, east = 0, south = 0, north = 0;
    int legendWidth = 0, legendHeight = 0;
};
void WriteKmlRasterFolder(KmzWriter& kmz, const KmlRasterFolder& folder);

// Legend pictures, counted over a cell rectangle of the theme.
bool MakeThemeLegendImage(KmzPainter& painter, KmzPicture& picture, const CTheme& theme,
                          const CThemeLegendData& legend, const CellRect& rect);
bool MakeWindVectorLegendImage(KmzPainter& painter, KmzPicture& picture, const CWindVectorTheme& theme,
                               const CWVLegendData& legend);
// The legend's button-face fill.
inline constexpr uint32_t KmzLegendBackground = 0xF0F0F0;

// Arrow spacing in map units of a wind-vector grid.
double GetWindVectorSpacing(int rows, int columns, double cellWidth);
// One arrow placemark's text, empty when the record gives none. b is the class, s the spacing.
struct WindArrowGeometry {
    bool square = false;
    double x[5] = {}, y[5] = {}; // the points in writing order
    int classIndex = 0;
};
bool MakeWindArrow(const CWindVectorTheme& theme, const CWVLegendData& legend, double centreX, double centreY,
                   double spacing, const WindVectorPoint& record, WindArrowGeometry& arrow);
// The wind-vector folder with its legend picture and symbol member (PNG bytes of picture 278).
bool WriteKmlWindVectorFolder(KmzWriter& kmz, const CWindVectorTheme& theme, const CWVLegendData& legend,
                              const KmlTransform& transform, const std::string& styleId,
                              const std::string& folderName, const std::vector<uint8_t>& symbolPng);

// The fire-size rows of a "FireSizeList" text; empty when no line counts.
std::string FireSizeRows(const std::string& fireSizeList);
// A burn-period end hour as printed: hour * 100 - 41 (24 gives 2359).
inline int BurnPeriodEndText(int endHour) {
    return endHour * 100 - 41;
}
