/*
 * Builds a KMZ package: a zip archive with pictures under Images/ and one KML document, doc.kml,
 * that refers to them. KmzWriter puts each picture into the archive as it is added but gathers the
 * KML text in memory, and Close stores that text last. The caller therefore goes from Create
 * through header, styles, folders and footer to Close. Vector and wind folders first transform
 * their points to WGS84 longitude and latitude in a separate string, so a folder that fails leaves
 * no half-written text behind. Pictures are drawn through a KmzPainter and encoded to PNG in
 * memory by GDAL.
 */
#include "Quenlor6/themes/Kmz.h"

#include "Quenlor6/common/CheckedNumbers.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/DashedLine.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeClassCounts.h"
#include "Quenlor6/themes/ThemeClassNames.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "platform/core/CFormat.h"
#include "platform/core/TextLines.h"

#include <gdal_priv.h>
#include <numbers>
#include <ogr_spatialref.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <sstream>

namespace {

// Tabs and line ends of the templates are written as they stand; names go through EscapeKmlText.
std::string Esc(const std::string& text) {
    return EscapeKmlText(text);
}

void WriteIconBlock(KmzWriter& kmz, const char* indent, const std::string& href, const char* boundScale) {
    kmz.Print("%s<Icon>\n", indent);
    kmz.Print("%s\t<href>%s</href>\n", indent, Esc(href).c_str());
    kmz.Print("%s\t<refreshInterval>0.0</refreshInterval>\n", indent);
    kmz.Print("%s\t<viewRefreshTime>0.0</viewRefreshTime>\n", indent);
    kmz.Print("%s\t<viewBoundScale>%s</viewBoundScale>\n", indent, boundScale);
    kmz.Print("%s</Icon>\n", indent);
}

// A 16 x 16 symbol: white, then one figure drawn with our dash patterns.
std::vector<uint8_t> SymbolPng(KmzPainter& painter, const std::vector<CanvasPoint>& figure, int style,
                               int width, uint32_t colour) {
    // The figure needs at least one point, since its first starts the walk. When the painter fails
    // the result is empty, which AddPng refuses, and the folder is then dropped.
    KmzPicture picture;
    const bool painted = painter.Paint(
        16, 16, 0xFFFFFF,
        [&](Canvas& canvas) {
            int32_t pattern[8];
            const uint32_t count = BuildDashPattern(pattern, width, style);
            DashPath path;
            CDashedLine line(path, pattern, count);
            line.MoveTo(static_cast<int>(figure[0].x), static_cast<int>(figure[0].y));
            for (size_t i = 1; i < figure.size(); ++i)
                line.LineTo(static_cast<int>(figure[i].x), static_cast<int>(figure[i].y));
            StrokeDashedPath(colour, canvas, width, path);
        },
        picture);
    return painted ? EncodePng(picture) : std::vector<uint8_t>();
}

// The frame of a vector folder around its line strings (given whole).
bool WriteVectorFolder(KmzWriter& kmz, const std::string& styleId, const std::string& folderName,
                       const std::vector<CanvasPoint>& figure, int style, int width, uint32_t colour,
                       const std::string& lineStrings) {
    // The picture goes in before any text is written, so a failure here leaves the KML as it was.
    // The same member name is used for the folder's icon below.
    const std::string member = KmzImageMemberName(styleId, {}, "Symbol");
    if (!kmz.AddPng(member, SymbolPng(kmz.Painter(), figure, style, width, colour)))
        return false;
    const std::string f = Esc(folderName), s = Esc(styleId);
    kmz.Print("\t\t<Folder targetId=\"%s\" id=\"%s\">\n", f.c_str(), f.c_str());
    kmz.Print("\t\t\t<name>%s</name>\n", f.c_str());
    kmz.Print("\t\t\t<visibility>1</visibility>\n");
    kmz.Print("\t\t\t<description></description>\n");
    kmz.Print("\t\t\t<styleUrl>#CHECK_HIDE_CHILDREN</styleUrl>\n");
    kmz.Print("\t\t\t<Placemark id=\"%s\">\n", f.c_str());
    kmz.Print("\t\t\t\t<name>%s</name>\n", f.c_str());
    kmz.Print("\t\t\t\t<visibility>1</visibility>\n");
    kmz.Print("\t\t\t\t<snippet></snippet>\n");
    kmz.Print("\t\t\t\t<description></description>\n");
    // The id must be one for which WriteKmlStyle wrote a style; both sides escape it the same way,
    // so callers pass the plain id to each.
    kmz.Print("\t\t\t\t<styleUrl>#%s</styleUrl>\n", s.c_str());
    kmz.Print("\t\t\t\t<MultiGeometry>\n");
    kmz.Text() += lineStrings;
    kmz.Print("\t\t\t\t</MultiGeometry>\n");
    kmz.Print("\t\t\t</Placemark>\n");
    WriteIconBlock(kmz, "\t\t\t", member, "0.0");
    kmz.Print("\t\t</Folder>\n");
    return true;
}

// Collects the line strings of a folder; a point that fails to transform spoils the folder.
class LineStrings {
public:
    // Keeps a reference, so the transformation must outlive the collector.
    explicit LineStrings(const KmlTransform& t) : transform(t) {}
    void Begin() {
        text += "\t\t\t\t\t<LineString>\n\t\t\t\t\t\t<extrude>1</extrude>\n"
                "\t\t\t\t\t\t<altitudeMode>clampToGround</altitudeMode>\n\t\t\t\t\t\t<coordinates>";
        // Points within a line are separated by a space, and the flag leaves it out before the
        // first one.
        first = true;
    }
    void Point(double x, double y) {
        double lon = 0, lat = 0;
        // The flag stays set for the rest of the folder. Text is still collected after a failure,
        // but FinishVectorFolder throws all of it away.
        if (!transform.Transform(x, y, lon, lat))
            failed = true;
        text += platform::Format(first ? "%f,%f" : " %f,%f", lon, lat);
        first = false;
    }
    void End() { text += "</coordinates>\n\t\t\t\t\t</LineString>\n"; }
    // One part's vertices with the division points of segments longer than the step.
    void Part(const double* xs, const double* ys, int32_t count, double step) {
        Begin();
        for (int32_t i = 0; i < count; ++i) {
            // The division points come before the vertex that ends their segment and include
            // neither end, so no vertex is written twice.
            if (i > 0)
                for (const auto& [x, y] : DensifySegment(xs[i - 1], ys[i - 1], xs[i], ys[i], step))
                    Point(x, y);
            Point(xs[i], ys[i]);
        }
        End();
    }
    void Shape(const VectorShape& shape, double step) {
        for (int32_t p = 0; p < shape.PartCount(); ++p) {
            // Part limits are forced into the vertex arrays, and the end is never before the
            // begin. With 10 vertices, a part given as 8 to 15 is written as 8 to 10, and one
            // given as 12 to 15 becomes empty instead of reading past the arrays.
            const int32_t begin = std::clamp(shape.PartBegin(p), 0, shape.VertexCount());
            const int32_t end = std::clamp(shape.PartEnd(p), begin, shape.VertexCount());
            Part(shape.X.data() + begin, shape.Y.data() + begin, end - begin, step);
        }
    }

    const KmlTransform& transform;
    std::string text;
    bool first = true;
    bool failed = false;
};

// A level stroke across the middle of the 16 x 16 symbol, from the first pixel column to the last.
const std::vector<CanvasPoint> SymbolLine = {{0, 8}, {15, 8}};

bool FinishVectorFolder(KmzWriter& kmz, const LineStrings& lines, const std::string& styleId,
                        const std::string& folderName, const std::vector<CanvasPoint>& figure, int style,
                        int width, uint32_t colour) {
    if (lines.failed) {
        // False is also returned when the symbol picture cannot be made; the flag marks the failed
        // transformation as the cause.
        kmz.droppedForTransform = true;
        return false;
    }
    return WriteVectorFolder(kmz, styleId, folderName, figure, style, width, colour, lines.text);
}

// Legend picture shared by grid and wind-vector themes.
struct LegendRow {
    std::string label;
    int64_t count = 0;
    uint32_t colour = 0;
};

// Lays out three columns: labels from x = 5, colour boxes 32 wide from c + 12, and counts from c +
// 46, where c is the widest label. The maximum text is not drawn; it only widens the label column
// and gives the boxes their height.
bool DrawLegend(KmzPainter& painter, KmzPicture& picture, const std::string& title, const std::string& units,
                const std::string& maxText, const std::vector<LegendRow>& rows) {
    int maxW = 0, maxH = 0, sampleW = 0, sampleH = 0, t = 0, th = 0, u = 0, uh = 0, q = 0, qh = 0;
    painter.TextExtent(maxText, 8, false, maxW, maxH);
    painter.TextExtent("NO DATA 1", 8, false, sampleW, sampleH);
    painter.TextExtent(title, 8, true, t, th);
    painter.TextExtent(units, 8, false, u, uh);
    painter.TextExtent("Frequency", 8, false, q, qh);
    // The labels may be class names ("Active Crown Fire"), wider than any number: the colour
    // boxes start after the widest.
    int c = std::max(maxW, sampleW);
    for (const LegendRow& row : rows) {
        int labelW = 0, labelH = 0;
        painter.TextExtent(row.label, 8, false, labelW, labelH);
        c = std::max(c, labelW);
    }
    // The two extra rows hold the title and the units. With PlainKmzPainter's measures, short
    // texts and three classes, h is 14, c and q are 45 each, w is 136, and the picture is 138 x
    // 76.
    const int h = sampleH + 2;
    const int w = std::max(std::max(t, u) + 4, c + q + 46);
    const int n = static_cast<int>(rows.size());
    return painter.Paint(
        w + 2, (n + 2) * h + 6, KmzLegendBackground,
        [&](Canvas& canvas) {
            canvas.SetTextColour(0);
            canvas.SetFont(8, true);
            // Title and units are centred on w and raised by their own heights from the lines at h
            // and 2h, which is where the first class row starts.
            canvas.DrawText(title, {double(w / 2 - t / 2), double(h - th)});
            canvas.SetFont(8, false);
            canvas.DrawText(units, {double(w / 2 - u / 2), double(2 * h - uh)});
            int y = 2 * h;
            for (const LegendRow& row : rows) {
                canvas.DrawText(row.label, {5, double(y)});
                canvas.DrawText(platform::Format("%ld", static_cast<long>(row.count)),
                                {double(c + 46), double(y)});
                canvas.SetPen({0, 1, 0});
                canvas.SetBrush({row.colour, false});
                canvas.DrawRectangle({double(c + 12), double(y)}, 32, maxH);
                y += h;
            }
        },
        picture);
}

} // namespace

std::string EscapeKmlText(std::string_view text) {
    return platform::EscapeXml(text);
}

// KML writes colours as alpha, blue, green, red, and the colours here hold red in the lowest byte,
// so the bytes are printed from high to low behind an opaque alpha. For example 0xC80000, a blue,
// becomes ffc80000.
std::string KmlColor(uint32_t colour) {
    return platform::Format("ff%02x%02x%02x", (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

// Spaces are dropped, and slashes, backslashes and colons become underscores, so that a name
// cannot add folder levels to the member. "A b/c" with the suffix "Symbol" gives
// Images/Ab_cSymbol.png. Names that differ only in spaces give the same member.
std::string KmzImageMemberName(std::string_view name, std::string_view prefix, std::string_view suffix) {
    std::string member = "Images/";
    std::string body = std::string(prefix) + std::string(name) + std::string(suffix);
    for (char ch : body) {
        if (ch == ' ')
            continue;
        member += (ch == '/' || ch == '\\' || ch == ':') ? '_' : ch;
    }
    return member + ".png";
}

// Transformation ---------------------------------------------------------------------------------

KmlTransform::KmlTransform() = default;

KmlTransform::~KmlTransform() {
    // GDAL created the object, so GDAL's own function frees it.
    OGRCoordinateTransformation::DestroyCT(transform);
}

// Returns 0 when ready, 1 when the projection text is empty or cannot be read, and 2 when GDAL
// finds no transformation from it to WGS84. Transform returns false until this has succeeded.
int KmlTransform::Create(const std::string& projectionWkt) {
    OGRSpatialReference source, target;
    if (projectionWkt.empty() || source.importFromWkt(projectionWkt.c_str()) != OGRERR_NONE)
        return 1;
    target.SetWellKnownGeogCS("WGS84");
    // GDAL 3 otherwise follows the axis order of each coordinate system's definition, which for
    // WGS84 puts latitude first. Both sides are set to x then y, so the results come out as
    // longitude then latitude.
    source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // GDAL's messages are silenced for this one call, since the return code reports the failure.
    // The push and the pop must stay paired.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    transform = OGRCreateCoordinateTransformation(&source, &target);
    CPLPopErrorHandler();
    return transform ? 0 : 2;
}

bool KmlTransform::Transform(double x, double y, double& longitude, double& latitude) const {
    // GDAL transforms in place, so the outputs start as the inputs. After a failure they hold no
    // usable position, and callers must go by the result.
    longitude = x;
    latitude = y;
    int ok = 0;
    if (!transform || !transform->Transform(1, &longitude, &latitude, nullptr, &ok) || !ok)
        return false;
    // A point outside the projection's domain can come back as infinity, which must not reach the
    // KML text.
    return std::isfinite(longitude) && std::isfinite(latitude);
}

// Pictures ---------------------------------------------------------------------------------------

std::vector<uint8_t> EncodePng(const KmzPicture& picture) {
    // Any failure gives an empty vector. The pixels are copied into a dataset of GDAL's MEM driver
    // first, because its PNG driver can only make a file as a copy of an existing dataset.
    std::vector<uint8_t> bytes;
    const int channels = picture.channels;
    // The buffer must hold exactly width x height x channels bytes, or RasterIO would read past
    // its end.
    if (picture.width <= 0 || picture.height <= 0 || (channels != 3 && channels != 4) ||
        picture.pixels.size() != size_t(picture.width) * size_t(picture.height) * size_t(channels))
        return bytes;
    GDALAllRegister();
    GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDriver* png = GetGDALDriverManager()->GetDriverByName("PNG");
    if (!mem || !png)
        return bytes;
    GDALDataset* data = mem->Create("", picture.width, picture.height, channels, GDT_Byte, nullptr);
    if (!data)
        return bytes;
    // The pixels are interleaved, so neighbours are channels bytes apart, rows width times
    // channels, and bands one byte. For a 16 x 16 RGB picture that is 3, 48 and 1. The cast on the
    // width keeps the row size from being computed in int.
    bool ok = data->RasterIO(GF_Write, 0, 0, picture.width, picture.height,
                             const_cast<uint8_t*>(picture.pixels.data()), picture.width, picture.height,
                             GDT_Byte, channels, nullptr, channels,
                             static_cast<GSpacing>(picture.width) * channels, 1, nullptr) == CE_None;
    // Marks the fourth band as transparency rather than a fourth colour.
    if (ok && channels == 4)
        data->GetRasterBand(4)->SetColorInterpretation(GCI_AlphaBand);
    // A unique in-memory name: pictures may be made on several threads at once.
    static std::atomic<long> counter{0};
    const std::string name = platform::Format("/vsimem/kmz_%ld.png", static_cast<long>(++counter));
    if (ok) {
        const char* options[] = {"ZLEVEL=6", nullptr};
        GDALDataset* out =
            png->CreateCopy(name.c_str(), data, FALSE, const_cast<char**>(options), nullptr, nullptr);
        ok = out != nullptr;
        // Closing the copy completes the PNG, so this must come before its bytes are fetched
        // below.
        if (out)
            GDALClose(out);
    }
    GDALClose(data);
    if (ok) {
        vsi_l_offset size = 0;
        // FALSE leaves the buffer with GDAL's memory file system. The bytes are therefore copied
        // out before the file is unlinked, which frees them.
        GByte* buffer = VSIGetMemFileBuffer(name.c_str(), &size, FALSE);
        if (buffer)
            bytes.assign(buffer, buffer + size);
    }
    VSIUnlink(name.c_str());
    // GDAL may put a sidecar file with extra metadata beside the PNG; it would stay in memory if
    // only the picture were unlinked.
    VSIUnlink((name + ".aux.xml").c_str());
    return bytes;
}

// An estimate without font data that ignores the bold flag. At 8 points a character counts as 5
// pixels, by integer division, and a line as 12, so "Frequency" measures 45 x 12.
void PlainKmzPainter::TextExtent(const std::string& text, int pointSize, bool, int& width, int& height) {
    width = static_cast<int>(text.size()) * (pointSize * 2 / 3);
    height = pointSize + 4;
}

// Fills the background and never calls the drawing function, so legends and symbols have their
// proper size but no content. The lowest byte of the colour goes first, which gives RGB order.
bool PlainKmzPainter::Paint(int width, int height, uint32_t background, const std::function<void(Canvas&)>&,
                            KmzPicture& picture) {
    if (width <= 0 || height <= 0)
        return false;
    picture.width = width;
    picture.height = height;
    picture.channels = 3;
    picture.pixels.resize(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < picture.pixels.size(); i += 3) {
        picture.pixels[i] = static_cast<uint8_t>(background & 0xFF);
        picture.pixels[i + 1] = static_cast<uint8_t>((background >> 8) & 0xFF);
        picture.pixels[i + 2] = static_cast<uint8_t>((background >> 16) & 0xFF);
    }
    return true;
}

// Package ----------------------------------------------------------------------------------------

KmzWriter::KmzWriter(KmzPainter& p) : painter(p) {}

// A package still open here did not reach a successful Close, so an early return in the caller
// needs no cleanup of its own.
KmzWriter::~KmzWriter() {
    Discard();
}

bool KmzWriter::Create(const std::string& path) {
    failed = false;
    text.clear();
    if (!zip.Open(path, platform::ZipArchive::Mode::Create)) {
        error = zip.LastError();
        return false;
    }
    // A real folder entry: readers that extract the package make the folder from it.
    if (!zip.AddEntry("Images/", "", 0)) {
        // The message is taken before the archive is discarded, while it still belongs to the
        // failed entry.
        error = zip.LastError();
        zip.Discard();
        return false;
    }
    return true;
}

bool KmzWriter::AddPng(const std::string& member, const std::vector<uint8_t>& png) {
    // Empty bytes mean that a picture could not be made, and the archive is then not touched.
    // Neither kind of failure sets the failed flag, so a caller can drop one folder and still
    // close the package.
    if (png.empty() || !zip.IsOpen() || !zip.AddEntry(member, png.data(), png.size())) {
        if (zip.IsOpen() && !png.empty())
            error = zip.LastError();
        return false;
    }
    return true;
}

bool KmzWriter::AddPicture(const std::string& member, const KmzPicture& picture) {
    // A picture that cannot be encoded arrives as empty bytes and is refused by AddPng.
    return AddPng(member, EncodePng(picture));
}

// Only adds to the text in memory; nothing reaches the archive until Close. Names and other data
// must be passed as arguments, never as the format, since a percent sign in them would be read as
// a conversion.
void KmzWriter::Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    text += platform::FormatV(format, args);
    va_end(args);
}

// The text must be complete by now, footer included, because it is stored as it stands. The
// conditions run in order: a package marked as failed gets no document, and the archive is only
// closed once the document is in it.
bool KmzWriter::Close() {
    if (!zip.IsOpen())
        return false;
    if (failed || !zip.AddEntry("doc.kml", text) || !zip.Close()) {
        // An earlier message is kept, since it is closer to the cause than what the archive says
        // now.
        if (error.empty())
            error = zip.LastError();
        zip.Discard();
        return false;
    }
    return true;
}

void KmzWriter::Discard() {
    if (zip.IsOpen())
        zip.Discard();
}

// KML text ---------------------------------------------------------------------------------------

void WriteKmlHeader(KmzWriter& kmz, const std::string& documentName) {
    kmz.Print("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    kmz.Print(
        "<kml  xmlns:gx=\"http://www.google.com/kml/ext/2.2\" xmlns:atom=\"http://www.w3.org/2005/Atom\" "
        "xmlns=\"http://www.opengis.net/kml/2.2\">\n");
    kmz.Print("\t<Document>\n");
    kmz.Print("\t\t<name>%s</name>\n", Esc(documentName).c_str());
}

void WriteKmlIconStyle(KmzWriter& kmz) {
    kmz.Print("\t\t<Style id=\"QnlIconStyle\">\n");
    kmz.Print("\t\t\t<IconStyle>\n");
    kmz.Print("\t\t\t\t<scale>1.0</scale>\n");
    kmz.Print("\t\t\t\t<heading>0.0</heading>\n");
    // Refers to a picture that is not added here, so the caller has to put Images/qnl.png into the
    // package itself.
    WriteIconBlock(kmz, "\t\t\t\t", "Images/qnl.png", "0.0");
    kmz.Print("\t\t\t</IconStyle>\n");
    kmz.Print("\t\t\t<LabelStyle>\n");
    kmz.Print("\t\t\t\t<color>7fffaaff</color>\n");
    kmz.Print("\t\t\t\t<scale>1.0</scale>\n");
    kmz.Print("\t\t\t</LabelStyle>\n");
    kmz.Print("\t\t</Style>\n");
}

// The folders from WriteVectorFolder refer to this style by its id, so a document with such
// folders needs it once. Its list type hides a folder's children in the viewer's tree and leaves
// one check box for the whole.
void WriteKmlCheckHideChildrenStyle(KmzWriter& kmz) {
    kmz.Print("\t\t<Style id=\"CHECK_HIDE_CHILDREN\">\n");
    kmz.Print("\t\t\t<ListStyle>\n");
    kmz.Print("\t\t\t\t<listItemType>checkHideChildren</listItemType>\n");
    kmz.Print("\t\t\t\t<bgColor>ffffffff</bgColor>\n");
    kmz.Print("\t\t\t\t<maxSnippetLines>0</maxSnippetLines>\n");
    kmz.Print("\t\t\t</ListStyle>\n");
    kmz.Print("\t\t</Style>\n");
}

void WriteKmlStyle(KmzWriter& kmz, const std::string& id, int width, uint32_t colour) {
    const std::string c = KmlColor(colour);
    kmz.Print("\t\t<Style id=\"%s\">\n", Esc(id).c_str());
    kmz.Print("\t\t\t<IconStyle>\n");
    kmz.Print("\t\t\t\t<scale>1.0</scale>\n");
    kmz.Print("\t\t\t\t<heading>0.0</heading>\n");
    // An empty link gives the style no icon picture.
    WriteIconBlock(kmz, "\t\t\t\t", "", "0.0");
    kmz.Print("\t\t\t</IconStyle>\n");
    kmz.Print("\t\t\t<LabelStyle>\n");
    kmz.Print("\t\t\t\t<color>%s</color>\n", c.c_str());
    kmz.Print("\t\t\t\t<scale>1.0</scale>\n");
    kmz.Print("\t\t\t</LabelStyle>\n");
    kmz.Print("\t\t\t<LineStyle>\n");
    kmz.Print("\t\t\t\t<color>%s</color>\n", c.c_str());
    kmz.Print("\t\t\t\t<width>%d</width>\n", width);
    kmz.Print("\t\t\t</LineStyle>\n");
    kmz.Print("\t\t\t<PolyStyle>\n");
    // The first two digits are the alpha, so the fill is fully transparent although fill is
    // switched on.
    kmz.Print("\t\t\t\t<color>000000ff</color>\n");
    kmz.Print("\t\t\t\t<fill>1</fill>\n");
    kmz.Print("\t\t\t\t<outline>1</outline>\n");
    kmz.Print("\t\t\t</PolyStyle>\n");
    kmz.Print("\t\t</Style>\n");
}

void WriteKmlFooter(KmzWriter& kmz) {
    kmz.Print("\t</Document>\n");
    kmz.Print("</kml>\n");
}

// The item type is written without escaping, so it must be one of KML's own list words, such as
// checkHideChildren.
void WriteKmlListStyle(KmzWriter& kmz, const char* itemType) {
    kmz.Print("\t\t\t<Style>\n");
    kmz.Print("\t\t\t\t<ListStyle>\n");
    kmz.Print("\t\t\t\t\t<listItemType>%s</listItemType>\n", itemType);
    kmz.Print("\t\t\t\t</ListStyle>\n");
    kmz.Print("\t\t\t</Style>\n");
}

// Ends inside an open CDATA section and an open table. The caller prints table rows next, and
// WriteKmlPlacemarkEnd must follow to close both. The id is expected in escaped form already.
void WriteKmlPlacemarkStart(KmzWriter& kmz, const std::string& escapedId) {
    kmz.Print("\t\t\t<Placemark id=\"%s\">\n", escapedId.c_str());
    kmz.Print("\t\t\t\t<name>%s</name>\n", escapedId.c_str());
    kmz.Print("\t\t\t\t<visibility>1</visibility>\n");
    kmz.Print("\t\t\t\t<snippet></snippet>\n");
    kmz.Print("\t\t\t\t<description><![CDATA[<table cellpadding=\"1\" cellspacing=\"1\">\n");
}

// Longitude comes first in KML coordinates, unlike the latitude and longitude row of the summary
// table.
void WriteKmlPlacemarkEnd(KmzWriter& kmz, double longitude, double latitude) {
    kmz.Print("</table>]]>\n");
    kmz.Print("\t\t\t\t</description>\n");
    kmz.Print("\t\t\t\t<styleUrl>#QnlIconStyle</styleUrl>\n");
    kmz.Print("\t\t\t\t<Point>\n");
    kmz.Print("\t\t\t\t\t<coordinates>%.5f,%.5f</coordinates>\n", longitude, latitude);
    kmz.Print("\t\t\t\t</Point>\n");
    kmz.Print("\t\t\t</Placemark>\n");
}

// Fills the description table with one summary row after another and then a row for each theme.
// Names and units are escaped even though they stand in CDATA, because the viewer reads that
// content as HTML. The range limits are inserted as ready text.
void WriteKmlLandscapePlacemark(KmzWriter& kmz, const KmlSummary& s) {
    WriteKmlPlacemarkStart(kmz, Esc(s.id));
    // The row is left out altogether when there is no text for it.
    if (!s.produced.empty())
        kmz.Print("<tr><td><B>Produced:</B></td><td nowrap=\"nowrap\">%s</td></tr>\n",
                  Esc(s.produced).c_str());
    kmz.Print("<tr><td><B>Latitude:</B></td><td nowrap=\"nowrap\">%.4f</td><td><B>Longitude:</B></td><td "
              "nowrap=\"nowrap\">%.4f</td></tr>",
              s.latitude, s.longitude);
    kmz.Print("<tr><td nowrap=\"nowrap\"><B>Cell Size:</B></td><td nowrap=\"nowrap\">%.1f %s</td></tr>",
              s.cellSize, s.feet ? "feet" : "meters");
    kmz.Print("<tr><td nowrap=\"nowrap\"><B>Cells East:</B></td><td>%d</td><td nowrap=\"nowrap\"><B>Cells "
              "North:</B></td><td>%d</td></tr>\n",
              s.cellsEast, s.cellsNorth);
    kmz.Print("<tr><td nowrap=\"nowrap\"><B>Themes Present</B></td></tr>");
    kmz.Print("<tr><td nowrap=\"nowrap\"><B>Theme</B></td><td nowrap=\"nowrap\"><B>Units</B></td><td "
              "nowrap=\"nowrap\"><B>Range</B></td></tr>");
    for (const KmlThemeRow& row : s.themes)
        kmz.Print("<tr><td nowrap=\"nowrap\">%s</td><td nowrap=\"nowrap\">%s</td><td>%s-%s</td></tr>",
                  Esc(row.name).c_str(), Esc(row.units).c_str(), row.minimum.c_str(), row.maximum.c_str());
    WriteKmlPlacemarkEnd(kmz, s.longitude, s.latitude);
}

// Vector folders ---------------------------------------------------------------------------------

std::vector<std::pair<double, double>> DensifySegment(double x0, double y0, double x1, double y1,
                                                      double step) {
    std::vector<std::pair<double, double>> points;
    const double length = std::hypot(x1 - x0, y1 - y0);
    // Written as negated comparisons so that a NaN step or length also ends here. A step of 0
    // switches the division off.
    if (!(step > 0) || !(length > step))
        return points;
    // A far vertex of a file would ask for endless points (and an undefined int): a segment gets
    // at most MaxSegmentPieces pieces, which is far past what a draped line needs.
    const int n = static_cast<int>(std::min(std::floor(length / step), MaxSegmentPieces - 1.0)) + 1;
    // Only inner points are returned, evenly spaced. From (0,0) to (10,0) with step 4 the segment
    // has 3 pieces, so the points lie at x = 3.33 and 6.67, and no piece is longer than the step.
    for (int k = 1; k < n; ++k) {
        const double f = static_cast<double>(k) / n;
        points.emplace_back(x0 + f * (x1 - x0), y0 + f * (y1 - y0));
    }
    return points;
}

bool WriteKmlPointFolder(KmzWriter& kmz, const CVectorTheme& theme, const KmlTransform& transform,
                         const std::string& styleId, const std::string& folderName) {
    LineStrings lines(transform);
    // The width serves as half the diagonal of the diamond, in the theme's own map units. A point
    // at (100,200) with width 5 becomes (100,205), (95,200), (100,195), (105,200) and back to
    // (100,205).
    const double d = theme.PointWidth;
    for (const auto& shape : theme.Shapes) {
        if (!shape || shape->VertexCount() == 0)
            continue;
        // Only the first vertex of a shape is used, so a shape with several points gets one
        // diamond.
        const double x = shape->X[0], y = shape->Y[0];
        lines.Begin();
        lines.Point(x, y + d);
        lines.Point(x - d, y);
        lines.Point(x, y - d);
        lines.Point(x + d, y);
        lines.Point(x, y + d);
        lines.End();
    }
    // The symbol repeats the diamond in pixels. Style 0 gives a solid outline.
    return FinishVectorFolder(kmz, lines, styleId, folderName, {{8, 12}, {4, 8}, {8, 4}, {12, 8}, {8, 12}}, 0,
                              theme.PointWidth, theme.PointColor);
}

namespace {
bool IsPolygonTheme(const CVectorTheme& theme) {
    // The shapefile codes for polygons: plain, with Z and with M values.
    return theme.ShapeType == 5 || theme.ShapeType == 15 || theme.ShapeType == 25;
}
bool WriteLineShapes(KmzWriter& kmz, const CVectorTheme& theme, const std::vector<const VectorShape*>& shapes,
                     const KmlTransform& transform, const std::string& styleId, const std::string& folderName,
                     double step) {
    LineStrings lines(transform);
    for (const VectorShape* shape : shapes)
        lines.Shape(*shape, step);
    // A polygon theme keeps the style, width and colour of its outlines in separate members. The
    // choice affects the symbol here; the lines themselves take their look from the style with
    // this id.
    const bool polygon = IsPolygonTheme(theme);
    return FinishVectorFolder(
        kmz, lines, styleId, folderName, SymbolLine, polygon ? theme.PolygonStyle : theme.LineStyle,
        polygon ? theme.PolygonWidth : theme.LineWidth, polygon ? theme.PolygonColor : theme.LineColor);
}
} // namespace

bool WriteKmlLineFolder(KmzWriter& kmz, const CVectorTheme& theme, const KmlTransform& transform,
                        const std::string& styleId, const std::string& folderName, double step) {
    // Takes every shape the theme holds, in stored order, and passes over empty slots.
    std::vector<const VectorShape*> shapes;
    for (const auto& shape : theme.Shapes)
        if (shape)
            shapes.push_back(shape.get());
    return WriteLineShapes(kmz, theme, shapes, transform, styleId, folderName, step);
}

bool WriteKmlPerimeterFolder(KmzWriter& kmz, const CVectorTheme& theme, const KmlTransform& transform,
                             const std::string& styleId, const std::string& folderName, double step) {
    std::vector<const VectorShape*> shapes;
    // Writes only the shapes named in the draw list, in that order. An index that is negative,
    // past the last shape or at an empty slot is skipped, and one listed twice is written twice.
    for (int32_t index : theme.DrawList)
        if (index >= 0 && index < theme.GetShapeCount() && theme.Shapes[static_cast<size_t>(index)])
            shapes.push_back(theme.Shapes[static_cast<size_t>(index)].get());
    return WriteLineShapes(kmz, theme, shapes, transform, styleId, folderName, step);
}

bool WriteKmlContourFolder(KmzWriter& kmz, const CContourTheme& theme, const KmlTransform& transform,
                           const std::string& styleId, const std::string& folderName) {
    LineStrings lines(transform);
    // The points are written as they are, with no division points in between, so this folder takes
    // no step.
    for (const ContourLine& line : theme.Lines) {
        lines.Begin();
        for (const fPoint& p : line.Points)
            lines.Point(p.x, p.y);
        lines.End();
    }
    return FinishVectorFolder(kmz, lines, styleId, folderName, SymbolLine, theme.LineStyle, theme.LineWidth,
                              theme.Color);
}

// Raster folders and legends ---------------------------------------------------------------------

namespace {
void WriteScreenOverlayTail(KmzWriter& kmz, const std::string& legendMember, int width, int height) {
    WriteIconBlock(kmz, "\t\t\t\t\t", legendMember, "0.0");
    // Both anchors are x = 0, y = 1 in fractions, which pins the legend's top left corner to that
    // of the screen. The size in pixels keeps the legend at its painted scale. This also closes
    // the ScreenOverlay that the caller opened.
    kmz.Print("\t\t\t\t\t<overlayXY yunits=\"fraction\" xunits=\"fraction\" y=\"1.0\" x=\"0.0\"/>\n");
    kmz.Print("\t\t\t\t\t<screenXY yunits=\"fraction\" xunits=\"fraction\" y=\"1.0\" x=\"0.0\"/>\n");
    kmz.Print("\t\t\t\t\t<size yunits=\"pixels\" xunits=\"pixels\" y=\"%f\" x=\"%f\"/>\n", double(height),
              double(width));
    kmz.Print("\t\t\t\t\t<rotation>0.0</rotation>\n");
    kmz.Print("\t\t\t\t</ScreenOverlay>\n");
}
} // namespace

// Both members must already have been added under the names given here, since only references are
// written. The picture is laid on the ground between the four limits and the legend fixed to the
// screen, and one flag shows or hides both.
void WriteKmlRasterFolder(KmzWriter& kmz, const KmlRasterFolder& f) {
    const std::string n = Esc(f.name);
    const int v = f.visible ? 1 : 0;
    kmz.Print("\t\t\t<Folder targetId=\"%s\" id=\"%s\">\n", n.c_str(), n.c_str());
    kmz.Print("\t\t\t\t<name>%s</name>\n", n.c_str());
    kmz.Print("\t\t\t\t<visibility>%d</visibility>\n", v);
    kmz.Print("\t\t\t\t<GroundOverlay>\n");
    kmz.Print("\t\t\t\t\t<name>%s</name>\n", n.c_str());
    kmz.Print("\t\t\t\t\t<visibility>%d</visibility>\n", v);
    // White leaves the picture's colours alone; the alpha af, 175 of 255, lets about a third of
    // the ground show through.
    kmz.Print("\t\t\t\t\t<color>afffffff</color>\n");
    kmz.Print("\t\t\t\t\t<drawOrder>-1</drawOrder>\n");
    WriteIconBlock(kmz, "\t\t\t\t\t", f.pictureMember, "1.0");
    kmz.Print("\t\t\t\t\t<altitude>0.0</altitude>\n");
    kmz.Print("\t\t\t\t\t<LatLonBox>\n");
    // The limits are degrees of longitude and latitude. Four decimals place an edge to within
    // about 6 metres.
    kmz.Print("\t\t\t\t\t\t<north>%.4f</north>\n", f.north);
    kmz.Print("\t\t\t\t\t\t<south>%.4f</south>\n", f.south);
    kmz.Print("\t\t\t\t\t\t<east>%.4f</east>\n", f.east);
    kmz.Print("\t\t\t\t\t\t<west>%.4f</west>\n", f.west);
    kmz.Print("\t\t\t\t\t</LatLonBox>\n");
    kmz.Print("\t\t\t\t</GroundOverlay>\n");
    kmz.Print("\t\t\t\t<ScreenOverlay>\n");
    kmz.Print("\t\t\t\t\t<name>%s Legend</name>\n", n.c_str());
    kmz.Print("\t\t\t\t\t<visibility>%d</visibility>\n", v);
    kmz.Print("\t\t\t\t\t<drawOrder>0</drawOrder>\n");
    WriteScreenOverlayTail(kmz, f.legendMember, f.legendWidth, f.legendHeight);
    kmz.Print("\t\t\t</Folder>\n");
}

bool MakeThemeLegendImage(KmzPainter& painter, KmzPicture& picture, const CTheme& theme,
                          const CThemeLegendData& legend, const CellRect& rect) {
    // Cells are counted inside the given rectangle only, so the legend describes the exported part
    // and leaves out classes that do not occur there. Class 0 is the no-data row and stays even
    // with a count of 0.
    const ThemeClassCounts counts = CountThemeClasses(theme, legend, rect);
    // Builds a format from a format: 2 decimals give "%.2f ". The clamp keeps an odd legend value
    // from making a broken one.
    const std::string format = platform::Format("%%.%df ", std::clamp(legend.GetDecimals(), 0, 12));
    std::vector<LegendRow> rows;
    for (int32_t i = 0; i < legend.GetClassCount(); ++i) {
        // A class past the end of the counts is taken as having no cells and is skipped below.
        const int64_t count = i < int32_t(counts.cellCounts.size()) ? counts.cellCounts[size_t(i)] : 0;
        if (i > 0 && count <= 0)
            continue;
        const float value = legend.GetClass(i).GetValue();
        std::string label = i == 0 ? "No Data" : platform::Format(format.c_str(), double(value));
        // A legend of unique values stands for categories, so the number goes through
        // ThemeClassLabel to get the class's label.
        if (i > 0 && legend.IsUniqueValues())
            label = ThemeClassLabel(theme.LayerType, value, label);
        rows.push_back({label, count, legend.GetClass(i).GetColor()});
    }
    // Converted to display units like the shown values, since this text sizes the label column.
    const double maximum = theme.GetDisplayValue(static_cast<float>(legend.GetMax()), legend);
    return DrawLegend(painter, picture, theme.Name, legend.GetUnitsName(),
                      platform::Format(format.c_str(), maximum), rows);
}

bool MakeWindVectorLegendImage(KmzPainter& painter, KmzPicture& picture, const CWindVectorTheme& theme,
                               const CWVLegendData& legend) {
    const int n = legend.GetClassCount();
    std::vector<int64_t> counts(static_cast<size_t>(std::max(n, 0)), 0);
    if (n > 0)
        for (const auto& row : theme.Grid)
            for (const WindVectorPoint& record : row) {
                // A record belongs to the first class whose value is not below its own, and to the
                // last class when it exceeds them all. With classes 5, 10 and 15, 10 goes to the
                // second and both 12 and 40 to the third. MakeWindArrow picks its class by the
                // same rule, and the two must stay alike for the counts to match the arrow
                // colours.
                int target = n - 1;
                for (int i = 0; i < n; ++i)
                    if (!(legend.GetClass(i).GetValue() < record.value)) {
                        target = i;
                        break;
                    }
                ++counts[static_cast<size_t>(target)];
            }
    const std::string format = platform::Format("%%.%df ", std::clamp(legend.Decimals, 0, 12));
    std::vector<LegendRow> rows;
    for (int i = 0; i < n; ++i) {
        // The first class is listed even when nothing falls into it.
        if (i > 0 && counts[size_t(i)] <= 0)
            continue;
        rows.push_back({platform::Format(format.c_str(), double(legend.GetClass(i).GetValue())),
                        counts[size_t(i)], legend.GetClass(i).GetColor()});
    }
    const char* units = theme.SpotFlag ? "meters" : theme.SpreadFlag ? "m/min" : "mph";
    return DrawLegend(painter, picture, theme.Name, units, platform::Format(format.c_str(), legend.GetMax()),
                      rows);
}

// Wind vectors -----------------------------------------------------------------------------------

double GetWindVectorSpacing(int rows, int columns, double w) {
    // A hundredth of the side of a square with the grid's area. It is then rounded to a step that
    // grows with it: 1000 x 1000 cells of 30 give e = 300 and a spacing of 330, and e = 400 gives
    // 400. Below 30 the spacing is 60, and e is capped at 3000. The result is never narrower than
    // a cell, so there is at most one arrow per cell along a side.
    const double e = std::sqrt(double(rows) * w * double(columns) * w / 10000.0);
    double m = 60;
    if (e >= 30) {
        const double t = std::min(e, 3000.0);
        if (t <= 300)
            m = std::floor(t / 30 + 1) * 30;
        else if (t <= 600)
            m = std::floor(t / 50 + 0.5) * 50;
        else if (t <= 1500)
            m = std::floor(t / 100 + 0.25) * 100;
        else
            m = std::floor(t / 500 + 0.1) * 500;
    }
    return std::max(w, m);
}

bool MakeWindArrow(const CWindVectorTheme& theme, const CWVLegendData& legend, double cx, double cy, double s,
                   const WindVectorPoint& record, WindArrowGeometry& arrow) {
    const double v = record.value;
    // A negative value gets no arrow, and neither does a spotting distance of 0; a wind speed of 0
    // becomes a small square instead.
    if (v < 0 || (theme.SpotFlag && v == 0))
        return false;
    const double d = record.direction;
    const int n = legend.GetClassCount();
    int b = 0;
    double f = 0.5;
    if (n >= 1) {
        b = n - 1;
        for (int i = 0; i < n; ++i)
            if (!(legend.GetClass(i).GetValue() < v)) {
                b = i;
                break;
            }
        // One class: the length of a middle class rather than a division by zero.
        f = n > 1 ? (b * 0.67 / (n - 1) + 0.33) * 0.5 : 0.5;
    }
    arrow.classIndex = b;
    // For winds L is half the arrow, so one of the last class is exactly as long as the spacing
    // and does not reach into its neighbour. The head is 0.4 L wide to each side and 0.6 L is its
    // offset along the shaft.
    const double L = s * f;
    const double a = 0.4 * L, bb = 0.6 * L;
    if (!theme.SpotFlag && v == 0) {
        // The sides are an eighth of the spacing, 7.5 for a spacing of 60. The first corner is
        // repeated to close the outline.
        const double r = s * 0.0625;
        arrow.square = true;
        const double xs[5] = {cx - r, cx + r, cx + r, cx - r, cx - r};
        const double ys[5] = {cy + r, cy + r, cy - r, cy - r, cy + r};
        std::copy(xs, xs + 5, arrow.x);
        std::copy(ys, ys + 5, arrow.y);
        return true;
    }
    arrow.square = false;
    double tx, ty, qx, qy, px1, py1, px2, py2;
    if (!theme.SpotFlag) {
        // Wind directions say where the wind comes from, so the arrow points the opposite way. A
        // direction of 270 gives the bearing 90 and phi = 270 degrees, which puts the tip at cx +
        // L, due east, and the tail at cx - L.
        double bearing = d + 180;
        if (bearing > 360)
            bearing -= 360;
        const double phi = (360 - bearing) * std::numbers::pi / 180;
        const double sn = std::sin(phi), cs = std::cos(phi);
        tx = cx - L * sn;
        ty = cy + L * cs;
        qx = cx + L * sn;
        qy = cy - L * cs;
        px1 = cx + a * cs - bb * sn;
        py1 = cy + a * sn + bb * cs;
        px2 = cx - a * cs - bb * sn;
        py2 = cy - a * sn + bb * cs;
    } else {
        // A spotting arrow starts at the record's own position, not at the arrow grid's point, and
        // runs the full distance v in map units. Here the direction is where it goes: 90 gives
        // alpha = 360 and a tip due east, 0 gives alpha = 270 and a tip due north.
        qx = record.x;
        qy = record.y;
        double r0 = 90 - d;
        if (r0 < 0)
            r0 += 360;
        const double alpha = 360 - r0;
        tx = qx + v * std::cos(alpha * std::numbers::pi / 180);
        ty = qy - v * std::sin(alpha * std::numbers::pi / 180);
        double t = alpha - 270;
        if (t < 0)
            t += 360;
        // Beta turns the head to lie behind the tip. For a direction of 90 it is 90 degrees, so
        // both barbs end at tx - 0.6 L, at 0.4 L above and below. The head's size follows the
        // spacing and class, not the distance.
        double beta = 180 - t;
        if (beta < 0)
            beta += 360;
        const double sn = std::sin(beta * std::numbers::pi / 180),
                     cs = std::cos(beta * std::numbers::pi / 180);
        px1 = tx + a * cs - bb * sn;
        py1 = ty + a * sn + bb * cs;
        px2 = tx - a * cs - bb * sn;
        py2 = ty - a * sn + bb * cs;
    }
    // One unbroken stroke: first barb, tip, second barb, back to the tip and down the shaft to the
    // tail. The tip has to appear twice for this, which makes five points like the square.
    const double xs[5] = {px1, tx, px2, tx, qx};
    const double ys[5] = {py1, ty, py2, ty, qy};
    std::copy(xs, xs + 5, arrow.x);
    std::copy(ys, ys + 5, arrow.y);
    return true;
}

bool WriteKmlWindVectorFolder(KmzWriter& kmz, const CWindVectorTheme& theme, const CWVLegendData& legend,
                              const KmlTransform& transform, const std::string& styleId,
                              const std::string& folderName, const std::vector<uint8_t>& symbolPng) {
    // The text first, so a point that does not transform drops the folder before any member.
    std::string body;
    auto add = [&body](const std::string& piece) { body += piece; };
    double west = 0, north = 0, east = 0, south = 0;
    bool ok = transform.Transform(theme.West, theme.North, west, north);
    // The northwest and southeast corners stand for the whole box. The call comes before ok in the
    // condition so that it runs even when the first corner failed.
    ok = transform.Transform(theme.East, theme.South, east, south) && ok;
    add("\t\t\t<Region>\n\t\t\t\t<LatLonAltBox>\n");
    add(platform::Format("\t\t\t\t\t<north>%f</north>\n\t\t\t\t\t<south>%f</south>\n", north, south));
    add(platform::Format("\t\t\t\t\t<east>%f</east>\n\t\t\t\t\t<west>%f</west>\n", east, west));
    add("\t\t\t\t</LatLonAltBox>\n\t\t\t</Region>\n");
    const std::string s = Esc(styleId);
    for (int i = 0; i < legend.GetClassCount(); ++i) {
        const std::string c = KmlColor(legend.GetClass(i).GetColor());
        // Each class gets its own style, named by the style id and the class index. The arrows
        // build the same name from their classIndex.
        add(platform::Format("\t\t\t<Style id=\"%s%d\">\n", s.c_str(), i));
        add(platform::Format("\t\t\t\t<LineStyle>\n\t\t\t\t\t<color>%s</color>\n\t\t\t\t\t<width>2</width>\n"
                             "\t\t\t\t</LineStyle>\n",
                             c.c_str()));
        add(platform::Format("\t\t\t\t<PolyStyle>\n\t\t\t\t\t<color>%s</color>\n\t\t\t\t</PolyStyle>\n",
                             c.c_str()));
        add("\t\t\t</Style>\n");
    }
    add("\t\t\t<Folder>\n\t\t\t\t<name>Data "
        "Points</name>\n\t\t\t\t<visibility>0</visibility>\n\t\t\t\t<Style>\n"
        "\t\t\t\t\t<ListStyle>\n\t\t\t\t\t\t<listItemType>checkHideChildren</listItemType>\n"
        "\t\t\t\t\t</ListStyle>\n\t\t\t\t</Style>\n");
    const int R = theme.Rows, C = theme.Cols;
    if (theme.Gridded && R > 0 && C > 0 && int(theme.Grid.size()) >= R) {
        // The width of a column also serves as the height of a row, so cells are taken as square.
        const double w = (theme.East - theme.West) / C;
        const double sp = GetWindVectorSpacing(R, C, w);
        // The number of cells from one arrow to the next. 100 x 100 cells of 30 have a spacing of
        // 60, so k is 2 and there are 50 arrows to a side.
        const double k = sp / w;
        // Cells far wider than the spacing (a grid file's cell size) would ask for endless arrows:
        // never more than a few per cell.
        const auto arrows = [k](int cells) {
            return ClampToInt32(std::floor(cells / k), 0, std::min(cells, 1 << 20) * 4);
        };
        const int arrowRows = arrows(R), arrowCols = arrows(C);
        // A height above the ground of a quarter of the spacing, 15 for a spacing of 60, keeps the
        // arrows clear of the terrain.
        const int z = static_cast<int>(sp * 0.25);
        for (int g = 0; g < arrowRows; ++g)
            for (int j = 0; j < arrowCols; ++j) {
                // Picks the cell near the middle of the arrow's square. With k = 2 arrow 1 reads
                // row 2. Rows are counted from the south, as cy shows.
                const int row =
                    std::clamp(static_cast<int>(std::trunc(std::trunc(g * k) + k / 2 - 1)), 0, R - 1);
                const int col =
                    std::clamp(static_cast<int>(std::trunc(std::trunc(j * k) + k / 2 - 1)), 0, C - 1);
                const auto& gridRow = theme.Grid[size_t(row)];
                // A grid row may be shorter than the column count, and its missing cells get no
                // arrow.
                if (col >= int(gridRow.size()))
                    continue;
                const WindVectorPoint& record = gridRow[size_t(col)];
                // Half a cell is taken off the middle of the arrow's square. With cells of 30 and
                // a spacing of 60 the first arrow lies 15 from the west edge, the centre of the
                // first cell, which is the one it reads.
                const double cx = theme.West + j * sp + sp / 2 - w / 2;
                const double cy = theme.South + g * sp + sp / 2 - w / 2;
                WindArrowGeometry arrow;
                if (!MakeWindArrow(theme, legend, cx, cy, sp, record, arrow))
                    continue;
                const double v = record.value;
                const char* what = theme.SpotFlag ? "Distance" : "Speed";
                add("\t\t\t<Placemark>");
                // Values between 0 and 1 keep a decimal, since a whole number would hide them.
                if (v > 0 && v < 1)
                    add(platform::Format("\n\t\t\t\t<description>%s: %3.1f, Direction: %d</description>",
                                         what, v, record.direction));
                else
                    add(platform::Format("\n\t\t\t\t<description>%s: %d, Direction: %d</description>", what,
                                         ClampToInt32(v), record.direction));
                add(platform::Format("\n\t\t\t\t<styleUrl>#%s%d</styleUrl>", s.c_str(), arrow.classIndex));
                add("\n\t\t\t\t<LineString>\n\t\t\t\t<extrude>0</"
                    "extrude>\n\t\t\t\t<altitudeMode>relativeToGround"
                    "</altitudeMode>\n\t\t\t\t<coordinates>\n");
                for (int p = 0; p < 5; ++p) {
                    double lon = 0, lat = 0;
                    // One point that fails drops the whole folder, as the flag is never set back
                    // to true.
                    ok = transform.Transform(arrow.x[p], arrow.y[p], lon, lat) && ok;
                    add(platform::Format("\t\t\t\t\t%.6lf,%.6lf,%d\n", lon, lat, z));
                }
                add("\t\t\t\t</coordinates>\n\t\t\t\t</LineString>\n");
                add(arrow.square ? "</Placemark>\n" : "\t\t\t</Placemark>\n");
            }
    }
    // The second closing tag belongs to the outer folder, whose opening is written only further
    // down, before this text is appended.
    add("\t\t\t</Folder>\n\t\t</Folder>\n");
    if (!ok) {
        kmz.droppedForTransform = true;
        return false;
    }

    KmzPicture legendPicture;
    const std::string legendMember = KmzImageMemberName(styleId, {}, "Legend");
    if (!MakeWindVectorLegendImage(kmz.Painter(), legendPicture, theme, legend) ||
        !kmz.AddPicture(legendMember, legendPicture))
        return false;
    // The result is ignored on purpose: nothing in this folder's text refers to the symbol, so the
    // folder is complete without it.
    kmz.AddPng(KmzImageMemberName(styleId, {}, "Symbol"), symbolPng);
    const std::string f = Esc(folderName);
    kmz.Print("\t\t<Folder targetId=\"%s\" id=\"%s\">\n", f.c_str(), f.c_str());
    kmz.Print("\t\t\t<name>%s</name>\n", f.c_str());
    kmz.Print("\t\t\t<visibility>0</visibility>\n");
    kmz.Print("\t\t\t\t<ScreenOverlay>\n");
    kmz.Print("\t\t\t\t\t<name>%s Legend</name>\n", f.c_str());
    kmz.Print("\t\t\t\t\t<visibility>0</visibility>\n");
    kmz.Print("\t\t\t\t\t<drawOrder>0</drawOrder>\n");
    WriteScreenOverlayTail(kmz, legendMember, legendPicture.width, legendPicture.height);
    kmz.Text() += body;
    return true;
}

// Fire sizes -------------------------------------------------------------------------------------

std::string FireSizeRows(const std::string& list) {
    std::vector<double> sizes;
    double sum = 0;
    std::istringstream in(list);
    std::string line;
    while (std::getline(in, line)) {
        int number = 0;
        double x = 0, y = 0, acres = 0;
        // Headings, short lines and lines with a negative number are skipped and do not count
        // towards the average.
        if (platform::CScan(line, "%d, %lf, %lf, %lf", &number, &x, &y, &acres) == 4 && number >= 0) {
            sizes.push_back(acres);
            sum += acres;
        }
    }
    // No usable line gives an empty text, which also avoids dividing by zero for the average.
    if (sizes.empty())
        return {};
    std::sort(sizes.begin(), sizes.end());
    const size_t n = sizes.size();
    // Takes an existing size rather than interpolating, at the position p times n rounded down and
    // at most the last. For 10, 20, 30 and 100 acres the 90th percentile is 100, the 70th and 50th
    // are both 30, the 30th is 20, the 10th is 10, and the average is 40. The sizes must already
    // be sorted.
    auto at = [&](double p) { return sizes[std::min(n - 1, static_cast<size_t>(p * double(n)))]; };
    std::string rows;
    auto row = [&rows](const char* label, double value) {
        rows += platform::Format("<tr><td nowrap=\"nowrap\"><B>%s</B></td><td>%.0lf</td></tr>", label, value);
    };
    row("90th Percentile", at(0.9));
    row("70th Percentile", at(0.7));
    row("50th Percentile", at(0.5));
    row("30th Percentile", at(0.3));
    row("10th Percentile", at(0.1));
    row("Largest Fire", sizes.back());
    row("Average Size", sum / double(n));
    return rows;
}
