/*
 * Exports a landscape or a run as a KMZ package for Google Earth. Both exporters first work out
 * where the area lies on the globe, then open the package, write header, styles, summary placemark
 * and folders in file order, and close it. Each raster theme takes the same path: clipped and
 * saved as a GeoTIFF of display values, warped to WGS84, coloured through its legend into a PNG,
 * then added with a legend picture and its folder text. GeoTIFF writing, legend drawing and user
 * messages stay on the calling thread, while the warps run as tasks that hand back a message text.
 * The settings rows of a run also pick the output grid that starts visible, so they must be
 * written before the output folder.
 */
#include "Quenlor6/commands/KmzExport.h"

#include "Quenlor6/document/DocRuns.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/RgbImage.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"

#include <gdal_priv.h>
#include <gdalwarper.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>

namespace {

// Shown by FinishKmz when the writer has counted dropped overlays. It is a notice, not a failure,
// and the package is still committed.
constexpr const char* TransformDropText =
    "Some overlays could not be placed on the globe (their points do not transform) and were left out.";

// Legend and symbol pictures through the host's image canvas; without one only the size and the
// background come out.
class HostKmzPainter : public KmzPainter {
public:
    // Text can be measured before a picture exists, so a canvas on a 1 by 1 image is kept just for
    // its font metrics. With no host, or when that image cannot be made, probe stays null and
    // TextExtent falls back to the plain painter.
    explicit HostKmzPainter(DocumentHost* documentHost) : host(documentHost) {
        if (host && probeImage.Create(1, 1))
            probe = host->CreateImageCanvas(probeImage);
    }
    void TextExtent(const std::string& text, int pointSize, bool bold, int& width, int& height) override {
        if (!probe) {
            plain.TextExtent(text, pointSize, bold, width, height);
            return;
        }
        // The font has to be set before each measurement, because the one probe canvas serves
        // every size and weight asked for.
        probe->SetFont(pointSize, bold);
        probe->GetTextExtent(text, width, height);
    }
    bool Paint(int width, int height, uint32_t background, const std::function<void(Canvas&)>& draw,
               KmzPicture& picture) override {
        // The image lives for this call alone, and its pixels are copied into the picture at the
        // end. False comes back just when the image cannot be created; a missing canvas still
        // yields a picture filled with the background.
        RgbImage image;
        if (!image.Create(width, height))
            return false;
        image.Fill(background);
        if (host)
            if (std::unique_ptr<Canvas> canvas = host->CreateImageCanvas(image)) {
                draw(*canvas);
                // The canvas is destroyed before the pixels are copied below, so anything it does
                // on release is already in the image.
                canvas.reset();
            }
        picture.width = width;
        picture.height = height;
        picture.channels = 3;
        picture.pixels.assign(image.Bits(), image.Bits() + size_t(image.Pitch()) * size_t(height));
        return true;
    }

private:
    DocumentHost* host;
    // Declared before probe on purpose: members are destroyed in reverse order, so the canvas goes
    // before the image it was created on.
    RgbImage probeImage;
    std::unique_ptr<Canvas> probe;
    PlainKmzPainter plain;
};

// GDAL allocates the text and the caller must release it with CPLFree, so it is copied into a
// string first. A failed export that leaves the pointer null gives an empty string.
std::string WktOf(const OGRSpatialReference& srs) {
    char* text = nullptr;
    srs.exportToWkt(&text);
    std::string wkt = text ? text : "";
    CPLFree(text);
    return wkt;
}

// A work GeoTIFF and the .aux.xml GDAL may have written beside it.
void RemoveGeoTiff(const std::string& path) {
    // The error_code overloads keep a missing or locked file from throwing; the .aux.xml is often
    // absent, and the cleanup paths must run to their end.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::remove(path + ".aux.xml", ec);
}

// Both separators are accepted, whatever the platform: "data\ridge.lcp" gives "ridge.lcp". A path
// with no separator comes back whole, and one ending in a separator gives an empty name.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Local time in the date and time form of the current locale. The exporters call this once and
// pass the text on, so a run's own placemark and its landscape placemark show the same moment.
std::string ProducedText() {
    const std::time_t now = std::time(nullptr);
    char text[128] = {};
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(text, sizeof text, "%x %X", &local);
    return text;
}

// Picture 277 (the summary placemark's icon) or 278 (the wind-vector symbol) from the data folder.
std::vector<uint8_t> LoadPicture(const char* name) {
    std::ifstream in(platform::DataFolder() + "/pictures/kmz/" + name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!bytes.empty())
        return bytes;
    // A plain square when the data folder is missing, so the package stays whole.
    KmzPicture square{16, 16, 3, std::vector<uint8_t>(16 * 16 * 3, 0)};
    // Raises the first channel to 220 on rows and columns 2 to 13, a 12 by 12 block with a
    // two-pixel black border. Pixel (2, 2) starts at byte (2 * 16 + 2) * 3 = 102.
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x)
            square.pixels[size_t(y * 16 + x) * 3] = 220;
    return EncodePng(square);
}

// Display-value range of a theme's valid cells in a rectangle.
void DisplayRange(const CTheme& theme, const CThemeLegendData& legend, const CellRect& rect, double& minimum,
                  double& maximum) {
    // Stays 0 to 0 when the rectangle has no columns or holds no valid cell, so the caller prints
    // zeros for such a theme.
    minimum = maximum = 0;
    // The first valid cell sets both ends. Without this flag the starting 0 would count as a
    // value, and cells of 12 and 30 would give 0 to 30 instead of 12 to 30.
    bool any = false;
    // Both ends of the rectangle are inclusive: columns 3 to 7 are 5 columns. The row loop below
    // runs through lastRow for the same reason.
    const int32_t columns = rect.lastColumn - rect.firstColumn + 1;
    if (columns <= 0)
        return;
    std::vector<float> row(static_cast<size_t>(columns));
    for (int32_t r = rect.firstRow; r <= rect.lastRow; ++r) {
        theme.ReadRow(r, rect.firstColumn, columns, row.data());
        for (float cell : row) {
            // The no-data test is made on the stored cell, before conversion, because
            // GetDisplayValue may turn the marker into an ordinary looking number.
            if (cell == theme.NoDataValue)
                continue;
            const double v = theme.GetDisplayValue(cell, legend);
            if (!any) {
                minimum = maximum = v;
                any = true;
            } else {
                minimum = std::min(minimum, v);
                maximum = std::max(maximum, v);
            }
        }
    }
}

// One summary line for a theme: name, units and the two ends of its range inside the rectangle. It
// reads every row of that rectangle, so its cost grows with the area.
KmlThemeRow ThemeRow(const CTheme& theme, const CThemeLegendData& legend, const CellRect& rect) {
    double minimum = 0, maximum = 0;
    DisplayRange(theme, legend, rect, minimum, maximum);
    // Builds a format from a format: with 2 decimals, "%%.%df" becomes "%.2f", which then prints
    // 3.14159 as 3.14. The clamp keeps an odd legend setting from producing a negative or very
    // long precision.
    const std::string format = platform::Format("%%.%df", std::clamp(legend.GetDecimals(), 0, 12));
    return {theme.Name, legend.GetUnitsName(), platform::Format(format.c_str(), minimum),
            platform::Format(format.c_str(), maximum)};
}

// Rectangles are matched by the theme's address, not by its name or type, so a copy of a theme is
// not found and gets CThemeRect::None().
CellRect RectIn(const CQuenlor2WorkArea& area, const CTheme* theme) {
    for (const CThemeRect* rect : area.ThemeRects)
        if (rect && rect->Theme == theme)
            return *rect;
    return CThemeRect::None();
}

} // namespace

// Ground overlay -----------------------------------------------------------------------------------

namespace {

// The first half, on the UI thread: the theme clipped to the area as a GeoTIFF of display values
// (the area's writer may talk to the user). Returns the GeoTIFF's path, empty on failure.
std::string SaveOverlaySource(CTheme& theme, CQuenlor2WorkArea& area) {
    // The file is reserved first, so each layer of an export has its own source while several
    // warps are in progress.
    const std::string a = platform::ReserveNumberedFile(GetThemeTempFolder(), ".tif");
    if (a.empty()) {
        platform::GetUi().Message("Unable to create GeoTIFF.");
        return {};
    }
    // Nonzero means failure. Whatever was written is removed and no message is added here, so the
    // empty path is all the caller learns.
    if (area.SaveThemeAsGeoTiff(&theme, a) != 0) {
        RemoveGeoTiff(a);
        return {};
    }
    // From here the caller owns the file. WarpOverlay takes it over and removes it on each of its
    // return paths.
    return a;
}

// The second half, on any thread: the warp to WGS84, the colouring and the PNG. The source GeoTIFF
// is removed. Returns the message to show, empty on success.
std::string WarpOverlay(const std::string& a, const std::string& projection, GroundOverlayImage& image,
                        const CTheme& theme, const CThemeLegendData* legend,
                        const std::vector<float>& transparent) {
    OGRSpatialReference source, target;
    // A document without a usable projection cannot be warped. The GeoTIFF is removed here too,
    // since the caller will not do it.
    if (projection.empty() || source.importFromWkt(projection.c_str()) != OGRERR_NONE) {
        RemoveGeoTiff(a);
        return KmzProjectionError;
    }
    target.SetWellKnownGeogCS("WGS84");
    const std::string sourceWkt = WktOf(source), targetWkt = WktOf(target);

    GDALDatasetH src = GDALOpen(a.c_str(), GA_ReadOnly);
    if (!src) {
        RemoveGeoTiff(a);
        return "Unable to open GeoTIFF.";
    }
    // This first transformer has no destination dataset. It exists so that GDAL can propose the
    // size and geotransform of the output raster in WGS84 degrees.
    void* transformer =
        GDALCreateGenImgProjTransformer(src, sourceWkt.c_str(), nullptr, targetWkt.c_str(), FALSE, 0, 1);
    double gt[6] = {};
    int pixels = 0, lines = 0;
    const bool suggested = transformer && GDALSuggestedWarpOutput(src, GDALGenImgProjTransform, transformer,
                                                                  gt, &pixels, &lines) == CE_None;
    // Released at once, as the warp itself needs another transformer built against the real
    // destination.
    if (transformer)
        GDALDestroyGenImgProjTransformer(transformer);
    // Reserved only when a size was proposed. An empty path skips the creation below, so a failed
    // proposal and a failed creation end in the same message.
    const std::string b =
        suggested ? platform::ReserveNumberedFile(GetThemeTempFolder(), ".tif") : std::string();
    GDALDatasetH dst = nullptr;
    if (!b.empty()) {
        GDALDriverH gtiff = GDALGetDriverByName("GTiff");
        dst = gtiff ? GDALCreate(gtiff, b.c_str(), pixels, lines, 1, GDT_Float32, nullptr) : nullptr;
    }
    // Closes the datasets before deleting their files, because closing can still flush data or
    // write an .aux.xml beside them. The returns above this point have just the source GeoTIFF to
    // deal with; the ones below must call this.
    auto cleanUp = [&] {
        if (dst)
            GDALClose(dst);
        GDALClose(src);
        RemoveGeoTiff(a);
        if (!b.empty())
            RemoveGeoTiff(b);
    };
    if (!dst) {
        cleanUp();
        return "Unable to create GeoTIFF.";
    }
    // Projection and geotransform have to be on the destination before the second transformer is
    // created, since that one reads both from the dataset.
    GDALSetProjection(dst, targetWkt.c_str());
    GDALSetGeoTransform(dst, gt);
    GDALSetRasterNoDataValue(GDALGetRasterBand(dst, 1), theme.NoDataValue);

    GDALWarpOptions* options = GDALCreateWarpOptions();
    options->hSrcDS = src;
    options->hDstDS = dst;
    options->nBandCount = 1;
    // The arrays come from CPLMalloc and CPLCalloc because GDALDestroyWarpOptions frees them with
    // CPLFree; memory from new or from a vector would not match.
    options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    options->panSrcBands[0] = options->panDstBands[0] = 1;
    options->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    options->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    // The rasters hold real numbers, so the imaginary parts of the no-data values are simply zero.
    options->padfSrcNoDataImag = static_cast<double*>(CPLCalloc(1, sizeof(double)));
    options->padfDstNoDataImag = static_cast<double*>(CPLCalloc(1, sizeof(double)));
    // Source and destination share the theme's marker, so no-data cells are kept out of the
    // resampling and can be recognised again when the result is coloured.
    options->padfSrcNoDataReal[0] = options->padfDstNoDataReal[0] = theme.NoDataValue;
    // Cells outside the source start as no data, not as 0.
    options->papszWarpOptions = CSLSetNameValue(options->papszWarpOptions, "INIT_DEST", "NO_DATA");
    void* exact = GDALCreateGenImgProjTransformer(src, GDALGetProjectionRef(src), dst,
                                                  GDALGetProjectionRef(dst), FALSE, 0.0, 1);
    // Interpolated between exactly transformed points within an eighth of a pixel, as the warp
    // utility does by default: the exact transform of every pixel took most of the export's time.
    options->pTransformerArg =
        exact ? GDALCreateApproxTransformer(GDALGenImgProjTransform, exact, 0.125) : nullptr;
    options->pfnTransformer = GDALApproxTransform;
    // Stays false when the transformer could not be built, when the options are rejected or when
    // the warp fails; the three cases share one message.
    bool warped = false;
    if (options->pTransformerArg) {
        GDALWarpOperation operation;
        warped = operation.Initialize(options) == CE_None &&
                 operation.ChunkAndWarpImage(0, 0, pixels, lines) == CE_None;
        // The approximating transformer refers to the exact one without owning it, so it is
        // destroyed first and the exact one separately after it. GDALDestroyWarpOptions releases
        // neither.
        GDALDestroyApproxTransformer(options->pTransformerArg);
    }
    if (exact)
        GDALDestroyGenImgProjTransformer(exact);
    GDALDestroyWarpOptions(options);
    if (!warped) {
        cleanUp();
        return "Unable to create image.";
    }

    // Four bytes for each pixel, red, green, blue and alpha, with the top row first. A 500 by 400
    // result takes 800,000 bytes.
    KmzPicture& picture = image.picture;
    picture.width = pixels;
    picture.height = lines;
    picture.channels = 4;
    // A fine grid can propose more pixels than memory holds. Catching that here lets the files be
    // removed and the layer fail with a message, where an exception would leave this function
    // without cleaning up.
    try {
        picture.pixels.resize(size_t(pixels) * size_t(lines) * 4);
    } catch (const std::bad_alloc&) {
        cleanUp();
        return "Unable to create image.";
    }
    std::vector<float> row(static_cast<size_t>(pixels));
    // The warped cells are read back through the still open destination, one row at a time, so
    // just a single row of floats is held besides the picture.
    GDALRasterBandH band = GDALGetRasterBand(dst, 1);
    // Consecutive cells mostly repeat a value; the last colour is kept.
    float lastValue = 0;
    uint32_t lastColour = 0;
    // Needed because lastValue starts at 0: if the first cell is 0, it would otherwise match and
    // take the unset colour.
    bool haveLast = false;
    bool read = true;
    for (int y = 0; y < lines && read; ++y) {
        read =
            GDALRasterIO(band, GF_Read, 0, y, pixels, 1, row.data(), pixels, 1, GDT_Float32, 0, 0) == CE_None;
        uint8_t* out = picture.pixels.data() + size_t(y) * size_t(pixels) * 4;
        for (int x = 0; x < pixels; ++x, out += 4) {
            const float v = row[size_t(x)];
            // Alpha depends on the value alone, not on the colour. The listed transparent values
            // are compared exactly, so they must be display values that survive the warp
            // unchanged, such as a plain 0.
            bool clear = v == theme.NoDataValue || std::isnan(v);
            for (float t : transparent)
                clear = clear || v == t;
            // A NaN is unequal to everything, itself included, so such cells look their colour up
            // again each time; they end up clear anyway.
            if (!haveLast || v != lastValue) {
                lastColour = legend ? legend->GetColor(v) : 0;
                lastValue = v;
                haveLast = true;
            }
            // The colour holds red in its lowest byte: 0x00204080 is written as 128, 64, 32. Clear
            // pixels keep their colour bytes and differ only in alpha 0.
            out[0] = static_cast<uint8_t>(lastColour & 0xFF);
            out[1] = static_cast<uint8_t>((lastColour >> 8) & 0xFF);
            out[2] = static_cast<uint8_t>((lastColour >> 16) & 0xFF);
            out[3] = clear ? 0 : 255;
        }
    }
    // The proposed raster is north up, so the corners follow from origin and pixel size. The row
    // size gt[5] is negative: an origin of 40 with 200 rows of -0.001 puts the south edge at 39.8.
    image.west = gt[0];
    image.east = gt[0] + pixels * gt[1];
    image.north = gt[3];
    image.south = gt[3] + lines * gt[5];
    // Runs before the read result is looked at, so that success and failure both leave no work
    // files behind.
    cleanUp();
    if (!read) {
        // A picture read only in part is thrown away rather than encoded.
        picture = KmzPicture();
        return "Unable to create image.";
    }
    image.png = EncodePng(picture);
    // Once encoded, the raw pixels are not needed. clear() alone would keep the capacity, and with
    // several layers in memory together that adds up; width and height stay set.
    picture.pixels.clear();
    picture.pixels.shrink_to_fit();
    return image.png.empty() ? "Unable to create image." : std::string();
}

} // namespace

bool MakeGroundOverlayImage(CQNL4Doc& doc, GroundOverlayImage& image, CTheme& theme,
                            const CThemeLegendData* legend, CQuenlor2WorkArea& area,
                            const std::vector<float>& transparent) {
    // Starts from an empty image, so nothing from an earlier call survives a failure.
    image = GroundOverlayImage();
    const std::string a = SaveOverlaySource(theme, area);
    if (a.empty())
        return false;
    // The same two halves that WriteRasterFolders uses, run one after the other on this thread.
    // WarpOverlay returns its message instead of showing it because it may run on a worker, so
    // showing it falls to the caller.
    const std::string message = WarpOverlay(a, doc.Projection, image, theme, legend, transparent);
    if (!message.empty())
        platform::GetUi().Message(message);
    return message.empty();
}

namespace {

// A raster overlay folder: ground-overlay picture, its member, legend picture, its member, then the
// text. A theme whose pictures cannot be made is left out rather than written with unset bounds.
struct RasterJob {
    // Neither pointer is owned. Theme and legend must both be set, since WriteRasterFolder
    // dereferences them, and must outlive the export.
    CTheme* theme = nullptr;
    const CThemeLegendData* legend = nullptr;
    // Display values drawn with alpha 0 in addition to the no-data cells; empty means that just
    // no-data and NaN are clear.
    std::vector<float> transparent;
    // Whether the overlay is switched on when the file is opened. The job lists go into radio
    // folders, where one child shows at a time, so at most one job should set this.
    bool visible = false;
    std::string prefix; // "Ideal" for the ideal landscape
};

bool WriteRasterFolder(KmzWriter& kmz, CQuenlor2WorkArea& area, const RasterJob& job,
                       const GroundOverlayImage& ground) {
    // The legend is drawn before anything is added to the package, so a failure here leaves no
    // trace of the layer.
    KmzPicture legendPicture;
    if (!MakeThemeLegendImage(kmz.Painter(), legendPicture, *job.theme, *job.legend, RectIn(area, job.theme)))
        return false;
    KmlRasterFolder folder;
    folder.name = job.theme->Name;
    folder.visible = job.visible;
    // The prefix goes into both member names, so an ideal layer and a landscape layer with the
    // same theme name do not share a picture.
    folder.pictureMember = KmzImageMemberName(job.theme->Name, job.prefix);
    folder.legendMember = KmzImageMemberName(job.theme->Name, job.prefix, "Legend");
    folder.west = ground.west;
    folder.east = ground.east;
    folder.south = ground.south;
    folder.north = ground.north;
    folder.legendWidth = legendPicture.width;
    folder.legendHeight = legendPicture.height;
    // The folder text refers to these members by name, so it is written only after both have been
    // added.
    if (!kmz.AddPng(folder.pictureMember, ground.png) || !kmz.AddPicture(folder.legendMember, legendPicture))
        return false;
    WriteKmlRasterFolder(kmz, folder);
    return true;
}

// The GeoTIFFs are written on this thread; the warps, colouring and PNGs of the layers then run side
// by side while the legends are drawn here, and the folders are added in order. A layer whose
// picture cannot be made is left out rather than written with bounds that were never set.
void WriteRasterFolders(CQNL4Doc& doc, KmzWriter& kmz, CQuenlor2WorkArea& area,
                        const std::vector<RasterJob>& jobs) {
    // The tasks hold references into images and jobs, so neither may be resized while a warp runs.
    // Declaring images before warps matters as well: the futures are destroyed first and wait for
    // their tasks, so an early exit cannot free an image still being written.
    std::vector<GroundOverlayImage> images(jobs.size());
    std::vector<std::future<std::string>> warps(jobs.size());
    std::vector<std::string> sources(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        // Later layers are saved while earlier warps are already running. Those tasks read
        // NoDataValue and the legend's colours, so nothing on this thread may change a theme or
        // legend until they end. Path and projection are copied into the task, the rest goes by
        // reference or pointer.
        sources[i] = SaveOverlaySource(*jobs[i].theme, area);
        if (!sources[i].empty())
            warps[i] =
                std::async(std::launch::async, WarpOverlay, sources[i], doc.Projection, std::ref(images[i]),
                           std::cref(*jobs[i].theme), jobs[i].legend, std::cref(jobs[i].transparent));
    }
    // Holds the last message shown, not a list of them: failures A, A, B give two messages, while
    // A, B, A give three.
    std::string shown;
    for (size_t i = 0; i < jobs.size(); ++i) {
        // No task was started for this layer, so its future has no state and get() must not be
        // called on it.
        if (sources[i].empty())
            continue;
        // Waits for this layer's task. Going through the jobs by index keeps the folder order
        // equal to the job order, whichever warp finishes first.
        const std::string message = warps[i].get();
        if (!message.empty()) {
            // One message for a failure met by several layers.
            if (message != shown)
                platform::GetUi().Message(message);
            shown = message;
            continue;
        }
        WriteRasterFolder(kmz, area, jobs[i], images[i]);
        // The PNG is in the package by now, or the layer was left out, so its memory is given back
        // before the next layer is awaited.
        images[i] = GroundOverlayImage();
    }
}

// Ends an export: the package is committed, or the user hears why not.
bool FinishKmz(KmzWriter& kmz, const std::string& path) {
    // Told before the package is closed, so the user hears about dropped overlays even if the
    // commit then fails.
    if (kmz.droppedForTransform)
        platform::GetUi().Message(TransformDropText);
    if (!kmz.Close()) {
        platform::GetUi().Message(platform::Format("Unable to write %s.", path.c_str()));
        return false;
    }
    return true;
}

std::optional<std::string> AskKmzPath() {
    platform::FileRequest request;
    request.title = "Save As";
    request.filter = "Google Earth KMZ Files (*.kmz)|*.kmz||";
    request.defaultExt = "kmz";
    // Replacing a file the user already has is asked first.
    request.overwritePrompt = true;
    return platform::GetUi().SaveFile(request);
}

// A KMZ command: the file the user names, written under the wait cursor.
void ExportKmz(CQNL4Doc& doc, const std::function<void(const std::string& path)>& write) {
    // No path means the dialog gave no file, and nothing happens. The wait cursor starts after the
    // dialog has closed and lasts until write returns. Failures are reported inside write, so no
    // result is passed back.
    if (const std::optional<std::string> path = AskKmzPath()) {
        HostWaitCursor wait(doc.GetHost());
        write(*path);
    }
}

} // namespace

// Landscape KMZ ------------------------------------------------------------------------------------

namespace {

// Borrowed pointers. The lists built in this code hold just pairs in which both are set, so the
// jobs made from them can dereference either.
struct LandscapeLayer {
    CTheme* theme = nullptr;
    const CThemeLegendData* legend = nullptr;
};

// Layer types 0 to 8 with both a theme and a legend; Coarse Woody Fuels is not exported.
std::vector<LandscapeLayer> LandscapeLayers(CQNL4Doc& doc, const CQuenlor2WorkArea& area) {
    std::vector<LandscapeLayer> layers;
    // The type order here becomes the order of the summary rows and of the overlay folders. A
    // theme the area has no legend for drops out of both.
    for (int type = 0; type <= 8; ++type) {
        CTheme* theme = doc.GetThemeByType(type);
        const CThemeLegendData* legend = theme ? area.GetThemeLegend(theme) : nullptr;
        if (theme && legend)
            layers.push_back({theme, legend});
    }
    return layers;
}

KmlSummary LandscapeSummary(CQNL4Doc& doc, const CQuenlor2WorkArea& area, const std::string& id,
                            const std::string& produced, double longitude, double latitude,
                            const std::vector<LandscapeLayer>& layers) {
    KmlSummary summary;
    summary.id = id;
    summary.produced = produced;
    summary.longitude = longitude;
    summary.latitude = latitude;
    // Resolution and unit come from the landscape header, the cell counts from the part of the
    // landscape the area covers.
    summary.cellSize = doc.Header.CellWidth;
    summary.feet = doc.Header.LinearUnit != 0;
    const CThemeRect cells = area.FindLandscapeCellRect();
    // Inclusive bounds again: columns 10 to 109 make 100 cells.
    summary.cellsEast = cells.lastColumn - cells.firstColumn + 1;
    summary.cellsNorth = cells.lastRow - cells.firstRow + 1;
    // Each range covers the area's part of the theme, not the whole grid, so the numbers can
    // differ from those of the full landscape.
    for (const LandscapeLayer& layer : layers)
        summary.themes.push_back(ThemeRow(*layer.theme, *layer.legend, RectIn(area, layer.theme)));
    return summary;
}

bool AreaCentre(const KmlTransform& transform, const CQuenlor2WorkArea& area, double& longitude,
                double& latitude) {
    // The midpoint is taken in map units and then transformed, so edges at 1000 and 3000 give a
    // centre at 2000 before the change to longitude and latitude.
    return transform.Transform((area.West + area.East) / 2, (area.North + area.South) / 2, longitude,
                               latitude);
}

// The map transform and the centre of an area a KMZ shows; false after the message.
bool PlaceKmz(CQNL4Doc& doc, const CQuenlor2WorkArea* area, KmlTransform& transform, double& longitude,
              double& latitude) {
    // Create returns 0 on success; 1 selects the projection message and other codes the transform
    // message. A document without a projection passes an empty text and is judged by Create as
    // well.
    if (const int failure = transform.Create(doc.HasProjection() ? doc.Projection : std::string())) {
        platform::GetUi().Message(failure == 1 ? KmzProjectionError : KmzTransformError);
        return false;
    }
    // A null area ends here with a message. WriteRunKmz relies on this and dereferences its area
    // without a further test once this function has returned true.
    if (!area || !AreaCentre(transform, *area, longitude, latitude)) {
        platform::GetUi().Message(KmzTransformError);
        return false;
    }
    return true;
}

// The KMZ file begun at path; false after the message.
bool CreateKmz(KmzWriter& kmz, const std::string& path) {
    if (kmz.Create(path))
        return true;
    platform::GetUi().Message(platform::Format("Unable to create %s.", path.c_str()));
    return false;
}

} // namespace

bool WriteLandscapeKmz(CQNL4Doc& doc, CQuenlor2WorkArea& area, const std::string& path) {
    const std::string produced = ProducedText();
    KmlTransform transform;
    double longitude = 0, latitude = 0;
    // Done before the file is created, so a landscape that cannot be placed does not touch the
    // path the user chose.
    if (!PlaceKmz(doc, &area, transform, longitude, latitude))
        return false;
    // The writer works with a reference to the painter, so the painter is declared first and
    // outlives it.
    HostKmzPainter painter(doc.GetHost());
    KmzWriter kmz(painter);
    if (!CreateKmz(kmz, path))
        return false;
    const std::string name = FileNameOf(doc.LandscapeFile) + " - " + area.Name;
    kmz.AddPng("Images/qnl.png", LoadPicture("qnl.png"));
    WriteKmlHeader(kmz, name);
    WriteKmlIconStyle(kmz);
    kmz.Print("\t\t\n\t\t\n\t\t\n");
    // The one list feeds both the placemark's rows and the overlay jobs, which keeps the two in
    // step.
    const std::vector<LandscapeLayer> layers = LandscapeLayers(doc, area);
    WriteKmlLandscapePlacemark(kmz, LandscapeSummary(doc, area, name, produced, longitude, latitude, layers));
    kmz.Print("\t\t<Folder targetId=\"LCPLayers\" id=\"LCPLayers\">\n");
    kmz.Print("\t\t\t<name>LCP Layers</name>\n");
    WriteKmlListStyle(kmz, "radioFolder");
    std::vector<RasterJob> jobs;
    // The layer of type 3 is the one switched on at opening; the others wait for the user to pick
    // them in the radio folder.
    for (const LandscapeLayer& layer : layers)
        jobs.push_back({layer.theme, layer.legend, {}, layer.theme->LayerType == 3, {}});
    WriteRasterFolders(doc, kmz, area, jobs);
    kmz.Print("\t\t</Folder>\n");
    WriteKmlFooter(kmz);
    return FinishKmz(kmz, path);
}

void OnCreateLandscapeKmz(CQNL4Doc& doc, CQuenlor2WorkArea& area) {
    // The result can be dropped because WriteLandscapeKmz has already told the user about a
    // failure.
    ExportKmz(doc, [&](const std::string& path) { WriteLandscapeKmz(doc, area, path); });
}

// Run KMZ ------------------------------------------------------------------------------------------

namespace {

const CThemeLegendData* RunLegendOf(const CRun& run, const CTheme* theme) {
    // The run's own legend wins over the one in its analysis area. Null means that neither has
    // one, or that the run has no area, and callers then leave the theme out.
    if (const CThemeLegendData* legend = FindRunLegend(&run, theme))
        return legend;
    return run.analysisArea ? run.analysisArea->GetThemeLegend(theme) : nullptr;
}

// Without a name a theme of the type is enough. The name is for types that several kinds of run
// produce: type 37 counts as an MTT output only when it is called "MTT Arrival Time", which keeps
// the type 37 arrival theme of a Vantrel run from matching.
bool HasOutputType(const CRun& run, int type, const char* name = nullptr) {
    for (const CTheme* theme : run.themes)
        if (theme && theme->LayerType == type && (!name || theme->Name == name))
            return true;
    return false;
}

std::string Esc(const std::string& text) {
    return EscapeKmlText(text);
}

// The value goes into the markup as it is, so callers pass text that went through Esc() or a fixed
// word.
std::string Row(const char* label, const std::string& value) {
    return platform::Format("<tr><td nowrap=\"nowrap\"><B>%s</B></td><td nowrap=\"nowrap\">%s</td></tr>\n",
                            label, value.c_str());
}

// An unset date gives an empty cell. 4 July, 14:05 prints as 07/04:1405.
std::string DateText(const platform::OleDateTime& time) {
    return time.IsValid() ? time.Format("%m/%d:%H%M") : std::string();
}

// The settings rows of the run placemark; sets the visible output by the run's kind.
void WriteRunRows(KmzWriter& kmz, CQNL4Doc& doc, CRun& run, const std::string& landscapeName,
                  const std::string& produced, double longitude, double latitude, const CTheme*& visible) {
    // Two flags make three kinds of run: Z, V, and neither, which is the plain run. The blocks
    // below are chosen by these, and some are shared, such as the wind and crown fire rows that
    // just a Z run skips.
    const bool Z = run.isSpatialZelomRun, V = run.isVantrelRun;
    const CRunInputs& in = run.inputs;
    kmz.Print("<tr><td><B>Produced:</B></td><td nowrap=\"nowrap\">%s</td></tr>\n", Esc(produced).c_str());
    kmz.Print("<tr><td><B>Latitude:</B></td><td nowrap=\"nowrap\">%.4f</td><td><B>Longitude:</B></td><td "
              "nowrap=\"nowrap\">%.4f</td></tr>\n",
              latitude, longitude);
    kmz.Print("<tr><td><B>Landscape:</B></td><td nowrap=\"nowrap\">%s</td><td nowrap=\"nowrap\"><B>Run "
              "Name:</B></td><td nowrap=\"nowrap\">%s</td></tr>\n",
              Esc(landscapeName).c_str(), Esc(run.name).c_str());
    // The resolution shown is that of the type 3 theme, or 0.0 when the document has none.
    const CTheme* fuel = doc.GetThemeByType(3);
    kmz.Print("<tr><td><B>Landscape Resolution:</B></td><td nowrap=\"nowrap\">%.1f</td></tr>\n",
              fuel ? fuel->CellWidth : 0.0);
    if (!Z) {
        // The same windMode number reads differently by kind of run: 0 is "By Burn Period" for a V
        // run but "Static" for a plain one. Codes not listed fall to the ATM file for a V run and
        // to "Static" otherwise.
        std::string winds;
        if (V)
            winds = in.windMode == 4   ? "Internal Zephyrion"
                    : in.windMode == 0 ? "By Burn Period"
                                       : "Via ATM File: " + run.vantrel.atmFile;
        else
            winds = in.windMode == 1   ? "Uphill"
                    : in.windMode == 2 ? "From Files"
                    : in.windMode == 3 ? "Downhill"
                    : in.windMode == 4 ? "Zephyrion"
                                       : "Static";
        kmz.Print("<tr><td><B>Winds:</B></td><td nowrap=\"nowrap\">%s</td></tr>\n", Esc(winds).c_str());
    }
    if (!V && !Z) {
        // Mode 2 takes its winds from grids, so file names replace the single speed and direction.
        // The units row follows in both cases.
        if (in.windMode == 2) {
            // Rows made by Row() are appended to the text directly and not passed to Print as a
            // format, so a percent sign in a file name stays a percent sign.
            kmz.Text() += Row("Wind Speed:", Esc(in.windSpeedGridFile));
            kmz.Text() += Row("Wind Direction:", Esc(in.windDirectionGridFile));
        } else {
            kmz.Print("<tr><td nowrap=\"nowrap\"><B>Wind Speed:</B></td><td nowrap=\"nowrap\">%d</td><td "
                      "nowrap=\"nowrap\"><B>Wind Direction:</B></td><td nowrap=\"nowrap\">%d</td></tr>\n",
                      in.windSpeed, in.windDirection);
        }
        kmz.Print("<tr><td><B>Wind Speed Units:</B></td><td nowrap=\"nowrap\">%s</td></tr>\n",
                  GetWindSpeedUnitsText(in.windSpeedUnits));
    }
    // Applies to plain and V runs alike, since mode 4 means gridded winds for both.
    if (in.windMode == 4 && !Z)
        kmz.Print(
            "<tr><td nowrap=\"nowrap\"><B>Winds Resolution:</B></td><td nowrap=\"nowrap\">%d</td></tr>\n",
            in.griddedWindResolution);
    if (!Z) {
        kmz.Print("<tr><td nowrap=\"nowrap\"><B>Crown Fire Method:</B></td><td nowrap=\"nowrap\">%s</td><td "
                  "nowrap=\"nowrap\"><B>Foliar Moisture:</B></td><td nowrap=\"nowrap\">%.2f</td></tr>\n",
                  run.outputs.crownFireMethod != 0 ? "Scott/Reinhardt" : "Finney", in.foliarMoisture);
        kmz.Text() += Row("Fuel Moisture File:", Esc(in.fuelMoistureFile));
    }
    if (Z) {
        const SpatialZelomInputs& z = run.zelom;
        kmz.Text() += Row("Fuelbed ID File:", Esc(z.fuelbedFile));
        // Bands are stored from 0 and shown from 1, so a stored 0 reads as band 1. The moisture
        // file bands below follow the same rule.
        kmz.Print("<tr><td><B>Fuelbed Band Number:</B></td><td nowrap=\"nowrap\">%d</td></tr>\n",
                  z.fuelbedBand + 1);
        kmz.Print("<tr><td><B>Fuelbed Resolution:</B></td><td nowrap=\"nowrap\">%.2lf</td></tr>\n",
                  z.fuelbedTheme ? z.fuelbedTheme->CellWidth : 0.0);
        // The definition file is listed only when the consumption equations are on, even if one is
        // named.
        if (!z.fuelbedDefinitionFile.empty() && z.useConsumptionEquations)
            kmz.Text() += Row("Fuelbed Definition File:", Esc(z.fuelbedDefinitionFile));
        kmz.Print("<tr><td><B>Region:</B></td><td nowrap=\"nowrap\">%s</td><td><B>Season:</B></td><td "
                  "nowrap=\"nowrap\">%s</td></tr>\n",
                  Esc(z.region).c_str(), Esc(z.season).c_str());
        kmz.Print(
            "<tr><td><B>Default 10 Hour FM:</B></td><td nowrap=\"nowrap\">%.4f</td><td><B>Default 1000 Hour "
            "FM:</B></td><td nowrap=\"nowrap\">%.4f</td></tr>\n",
            z.tenHourMoisture, z.thousandHourMoisture);
        kmz.Print("<tr><td><B>Default Duff FM:</B></td><td nowrap=\"nowrap\">%.4f</td></tr>\n",
                  z.duffMoisture);
        if (!z.limitingShapefile.empty())
            kmz.Text() += Row("Limiting Shapefile:", Esc(z.limitingShapefile));
        // The table keeps references to the run's strings instead of copies, and is used up within
        // this block. A file that is not named gets neither its file row nor its band row.
        const struct {
            const std::string& file;
            int band;
            const char* label;
            const char* bandLabel;
        } files[] = {
            {z.tenHourFile, z.tenHourBand, "10 Hour FM File:", "10 Hour FM Band Number:"},
            {z.thousandHourFile, z.thousandHourBand, "1000 Hour FM File:", "1000 Hour FM Band Number:"},
            {z.duffFile, z.duffBand, "Duff FM File:", "Duff FM Band Number:"}};
        for (const auto& f : files)
            if (!f.file.empty()) {
                kmz.Text() += Row(f.label, Esc(f.file));
                kmz.Print("<tr><td><B>%s</B></td><td nowrap=\"nowrap\">%d</td></tr>\n", f.bandLabel,
                          f.band + 1);
            }
        kmz.Print(
            "<tr><td><B>Percent Foliage/Branch consumed:</B></td><td nowrap=\"nowrap\">%d</td><td><B>Fuel "
            "Moisture Precision:</B></td><td nowrap=\"nowrap\">%d</td></tr>\n",
            z.percentFoliageBranchConsumed, z.moisturePrecision);
        // The stored flag has the opposite sense to the label: with useLegacyEmissions off, "Use
        // Extended Emissions" prints 1.
        kmz.Print(
            "<tr><td><B>Use Extended Emissions:</B></td><td nowrap=\"nowrap\">%d</td><td><B>Use Consumption "
            "Equations:</B></td><td nowrap=\"nowrap\">%d</td></tr>\n",
            z.useLegacyEmissions ? 0 : 1, z.useConsumptionEquations ? 1 : 0);
        // The doubled percent sign is there because Print treats the text as a format; the reader
        // sees "Minimum 10%".
        kmz.Print(
            "<tr><td><B>Duff FM = 1000 Hour FM x 3:</B></td><td nowrap=\"nowrap\">%d</td><td><B>Duff FM "
            "Minimum 10%%:</B></td><td nowrap=\"nowrap\">%d</td></tr>\n",
            z.duffFromThousandHour ? 1 : 0, z.duffTenPercentMinimum ? 1 : 0);
    }
    const bool skipConditioning = run.skipConditioning != 0;
    if (!V && !Z)
        kmz.Text() += Row("Fuel Moisture Settings:", skipConditioning ? "Fixed" : "Conditioned");
    // A V run lists its weather regardless of skipConditioning, a plain run only when its
    // moistures are conditioned, and a Z run not at all.
    if (V || (!Z && !skipConditioning)) {
        if (in.useWeatherStream) {
            kmz.Text() += Row("Weather Stream File:", Esc(in.weatherStreamFile));
        } else {
            kmz.Text() += Row("Weather File:", Esc(in.weatherFile));
            kmz.Text() += Row("Wind File:", Esc(in.windFile));
        }
        kmz.Print(
            "<tr><td><B>Conditioning Start:</B></td><td nowrap=\"nowrap\">%s</td><td><B>End:</B></td><td "
            "nowrap=\"nowrap\">%s</td></tr>\n",
            DateText(in.conditioningStart).c_str(), DateText(in.conditioningEnd).c_str());
    }
    if (in.useCustomFuels)
        kmz.Text() += Row("Custom Fuels File:", Esc(in.customFuelsFile));

    auto spotRow = [&kmz](double probability, int delay) {
        kmz.Print("<tr><td nowrap=\"nowrap\"><B>Spot Probability:</B></td><td nowrap=\"nowrap\">%.3f</td><td "
                  "nowrap=\"nowrap\"><B>Spot Delay:</B></td><td nowrap=\"nowrap\">%d</td></tr>\n",
                  probability, delay);
    };
    // Without a barriers file the fill setting has no meaning, so both rows are left out together.
    auto barrierRows = [&kmz](const std::string& file, int fill) {
        if (file.empty())
            return;
        kmz.Text() += Row("Barriers File:", Esc(file));
        kmz.Text() += Row("Fill Barriers:", fill ? "Yes" : "No");
    };
    // The first matching branch wins, so the order decides. A run holding both type 40 and type 37
    // outputs is described as a treatment run, and a V run reaches its own branch only if it
    // matches neither of the two before it.
    if (HasOutputType(run, 40) || HasOutputType(run, 41)) {
        kmz.Print("<tr><td nowrap=\"nowrap\"><B>Resolution:</B></td><td nowrap=\"nowrap\">%.1f</td></tr>\n",
                  run.treat.resolution);
        spotRow(run.mtt.spotProbability, run.mtt.spotDelay);
        kmz.Print("<tr><td nowrap=\"nowrap\"><B>Treat Fraction:</B></td><td nowrap=\"nowrap\">%.2f</td><td "
                  "nowrap=\"nowrap\"><B>Treat Iterations:</B></td><td nowrap=\"nowrap\">%d</td></tr>\n",
                  run.treat.treatmentFraction, run.treat.iterations);
        kmz.Print(
            "<tr><td nowrap=\"nowrap\"><B>Treat Dimension:</B></td><td nowrap=\"nowrap\">%.1f</td></tr>\n",
            run.treat.treatmentDimension);
        kmz.Text() += Row("Ideal Landscape:", Esc(run.treat.idealLandscapeFile));
        kmz.Text() += Row("Ignition File:", Esc(run.treat.ignitionFile));
        // Type 40 is preferred, and type 41 is used when there is no 40.
        visible = HasOutputType(run, 40) ? run.FindTheme(40) : run.FindTheme(41);
    } else if (HasOutputType(run, 37, "MTT Arrival Time") || HasOutputType(run, 39) ||
               HasOutputType(run, 36) || HasOutputType(run, 35) || HasOutputType(run, 38)) {
        kmz.Print("<tr><td nowrap=\"nowrap\"><B>Resolution:</B></td><td nowrap=\"nowrap\">%.1f</td><td "
                  "nowrap=\"nowrap\"><B>Sim Time:</B></td><td nowrap=\"nowrap\">%.2f</td></tr>\n",
                  run.mtt.resolution, run.mtt.simulationTime);
        spotRow(run.mtt.spotProbability, run.mtt.spotDelay);
        // Source 2 shows the number of random fires instead of a file. Source 3 names the fire
        // list, and the remaining values name the ignition file.
        if (run.mtt.ignitionSource == 2)
            kmz.Print("<tr><td nowrap=\"nowrap\"><B>Ignitions:</B></td><td nowrap=\"nowrap\">Random "
                      "Ignitions</td><td "
                      "nowrap=\"nowrap\"><B>Number Ignitions:</B></td><td nowrap=\"nowrap\">%d</td></tr>\n",
                      run.mtt.randomIgnitionCount);
        else
            kmz.Text() += Row("Ignition File:",
                              Esc(run.mtt.ignitionSource == 3 ? run.mtt.fireListFile : run.mtt.ignitionFile));
        barrierRows(run.mtt.barrierFile, run.mtt.fillBarriers);
        // An order of preference, not a numeric one: a run with types 35 and 39 starts with 39
        // visible. The search stops at the first type found.
        for (int type : {37, 39, 36, 35, 38})
            if (const CTheme* theme = run.FindTheme(type)) {
                visible = theme;
                break;
            }
    } else if (V) {
        const VantrelInputs& v = run.vantrel;
        kmz.Print("<tr><td nowrap=\"nowrap\"><B>Time Step:</B></td><td nowrap=\"nowrap\">%.0f</td><td "
                  "nowrap=\"nowrap\"><B>Acceleration On:</B></td><td nowrap=\"nowrap\">%s</td></tr>\n",
                  v.timeStep, v.accelerationOn ? "Yes" : "No");
        kmz.Print(
            "<tr><td nowrap=\"nowrap\"><B>Perimeter Resolution:</B></td><td nowrap=\"nowrap\">%.1f</td><td "
            "nowrap=\"nowrap\"><B>Distance Resolution:</B></td><td nowrap=\"nowrap\">%.2f</td></tr>\n",
            v.perimeterResolution, v.distanceResolution);
        spotRow(v.spotProbability, v.spotIgnitionDelay);
        kmz.Print(
            "<tr><td nowrap=\"nowrap\"><B>Spot Grid Resolution:</B></td><td nowrap=\"nowrap\">%.0f</td><td "
            "nowrap=\"nowrap\"><B>Min Spot Distance</B></td><td nowrap=\"nowrap\">%.0f</td></tr>\n",
            v.spotGridResolution, v.minimumSpotDistance);
        kmz.Print("<tr><td nowrap=\"nowrap\"><B>Burn Periods:</B></td><td nowrap=\"nowrap\">%d</td></tr>\n",
                  v.GetBurnPeriodCount());
        for (const BurnPeriod& period : v.burnPeriods) {
            // Hours become clock figures by multiplying with 100: 4 July, hour 14 prints as "7/4
            // 1400". The end has its own conversion and uses the same month and day as the start.
            const std::string start =
                platform::Format("%d/%d %d", period.month, period.day, period.startHour * 100);
            const std::string end =
                platform::Format("%d/%d %d", period.month, period.day, BurnPeriodEndText(period.endHour));
            kmz.Print("<tr><td nowrap=\"nowrap\"><B>Start:</B></td><td nowrap=\"nowrap\">%s</td><td "
                      "nowrap=\"nowrap\"><B>End:</B></td><td nowrap=\"nowrap\">%s</td></tr>\n",
                      start.c_str(), end.c_str());
        }
        kmz.Text() += Row("Ignition File:", Esc(v.ignitionFile));
        barrierRows(v.barrierFile, v.fillBarriers);
        if (!v.rosAdjustFile.empty())
            kmz.Text() += Row("ROS Adjust File:", Esc(v.rosAdjustFile));
        // Without a type 37 theme the caller's choice stands, which is the first output of the
        // run.
        if (const CTheme* arrival = run.FindTheme(37))
            visible = arrival;
    }
    std::string fireSizes;
    // The log is recognised by its path text, and the first match is used. With no such log, or
    // one that gives no rows, the heading is left out as well.
    for (const auto& log : run.runLogs)
        if (log && log->GetFilePath() == "FireSizeList") {
            fireSizes = FireSizeRows(std::string(log->GetText()));
            break;
        }
    if (!fireSizes.empty()) {
        kmz.Print("<tr><td>----------</td><td>----------</td></tr><tr><td nowrap=\"nowrap\"><B>Fire "
                  "Sizes</B></td><td nowrap=\"nowrap\"><B>Acres</B></td></tr>\n");
        kmz.Print("<tr><td nowrap=\"nowrap\">%s</td></tr>\n", fireSizes.c_str());
    }
}

// The polygon codes of the shapefile format: plain, with Z and with M values.
bool IsPolygon(const CVectorTheme& theme) {
    return theme.ShapeType == 5 || theme.ShapeType == 15 || theme.ShapeType == 25;
}

void WriteOverlayStyles(KmzWriter& kmz, CRun& run) {
    // Overlays that are absent or hidden get no style. WriteOverlayFolders makes the same test,
    // and the id texts must agree between the two functions, or a folder would point to a style
    // that is not there.
    auto line = [&kmz](const CVectorTheme* t, const char* id) {
        if (t && t->Visible)
            WriteKmlStyle(kmz, id, t->LineWidth, t->LineColor);
    };
    // For themes that may hold either lines or polygons, the shape type decides which pair of
    // width and colour is used.
    auto shape = [&kmz](const CVectorTheme* t, const char* id) {
        if (t && t->Visible)
            WriteKmlStyle(kmz, id, IsPolygon(*t) ? t->PolygonWidth : t->LineWidth,
                          IsPolygon(*t) ? t->PolygonColor : t->LineColor);
    };
    line(run.mttMajorPaths.get(), "MajorPathStyle");
    line(run.mttFlowPaths.get(), "FlowPathStyle");
    shape(run.mttIgnitionsTheme.get(), "MTTIgnitionsStyle");
    shape(run.mttBarriersTheme.get(), "MTTBarriersStyle");
    if (const CVectorTheme* points = run.mttIgnitionPoints.get(); points && points->Visible)
        WriteKmlStyle(kmz, "MTTIgnitionPointsStyle", points->PointWidth, points->PointColor);
    shape(run.treatIgnitionsTheme.get(), "TreatIgnitionsStyle");
    if (const CContourTheme* contour = run.arrivalContour.get(); contour && contour->Visible)
        WriteKmlStyle(kmz, "ArrivalContoursStyle", contour->LineWidth, contour->Color);
    shape(run.vantrelIgnitionsTheme.get(), "VantrelIgnitionsStyle");
    shape(run.vantrelBarriersTheme.get(), "VantrelBarriersStyle");
    line(run.vantrelPerimeters.get(), "VantrelPerimsStyle");
    if (const CVectorTheme* spots = run.spotLocations.get(); spots && spots->Visible)
        WriteKmlStyle(kmz, "VantrelSpotsStyle", spots->PointWidth, spots->PointColor);
    if (const CVectorTheme* limit = run.zelom.limitingShapeTheme.get(); limit && limit->Visible)
        WriteKmlStyle(kmz, "ZelomLimitingShapeStyle", limit->PolygonWidth, limit->PolygonColor);
}

void WriteOverlayFolders(KmzWriter& kmz, CQNL4Doc& doc, CRun& run, const KmlTransform& transform) {
    // The landscape's cell width, handed to the line and perimeter folders as their step.
    const double step = doc.Header.CellWidth;
    auto line = [&](const CVectorTheme* t, const char* name, const char* style) {
        if (t && t->Visible)
            WriteKmlLineFolder(kmz, *t, transform, style, name, step);
    };
    // Loaded once and shared by the wind vector folders, which may number up to five for a V run.
    const std::vector<uint8_t> symbol = LoadPicture("windvector.png");
    auto wind = [&](const CWindVectorTheme* t, const char* name, const char* style) {
        if (!t || !t->Visible)
            return;
        // Vectors need a legend as well as being visible; without one the folder is skipped
        // silently.
        if (const CWVLegendData* legend = doc.GetWindVectorLegend(t))
            WriteKmlWindVectorFolder(kmz, *t, *legend, transform, style, name, symbol);
    };
    // The calls below fix the order in which the overlays appear in the package.
    line(run.mttMajorPaths.get(), "Major Paths", "MajorPathStyle");
    line(run.mttFlowPaths.get(), "Flow Paths", "FlowPathStyle");
    line(run.mttIgnitionsTheme.get(), "MTT Ignitions", "MTTIgnitionsStyle");
    line(run.mttBarriersTheme.get(), "MTT Barriers", "MTTBarriersStyle");
    // The fires of a random or fire-list run, under the overlay's own name.
    if (const CVectorTheme* points = run.mttIgnitionPoints.get(); points && points->Visible)
        WriteKmlPointFolder(kmz, *points, transform, "MTTIgnitionPointsStyle", points->Name);
    line(run.treatIgnitionsTheme.get(), "TOM Ignitions", "TreatIgnitionsStyle");
    line(run.vantrelIgnitionsTheme.get(), "Vantrel Ignitions", "VantrelIgnitionsStyle");
    if (const CVectorTheme* perimeters = run.vantrelPerimeters.get(); perimeters && perimeters->Visible)
        WriteKmlPerimeterFolder(kmz, *perimeters, transform, "VantrelPerimsStyle", "Vantrel Perimeters",
                                step);
    line(run.vantrelBarriersTheme.get(), "Vantrel Barriers", "VantrelBarriersStyle");
    if (const CContourTheme* contour = run.arrivalContour.get(); contour && contour->Visible)
        WriteKmlContourFolder(kmz, *contour, transform, "ArrivalContoursStyle", "Arrival Contours");
    wind(run.windVectorTheme.get(), "Wind Vectors", "WindVectorStyle");
    wind(run.maxSpotVectorTheme.get(), "Max Spot Vectors", "SpotVectorStyle");
    wind(run.spreadVectorTheme.get(), "Spread Vectors", "SpreadVectorStyle");
    if (run.isVantrelRun) {
        // These two share their style ids with the general wind and spread folders above.
        wind(run.vantrelWindVectorTheme.get(), "Vantrel Wind Vectors", "WindVectorStyle");
        wind(run.vantrelSpreadVectorTheme.get(), "Vantrel Spread Vectors", "SpreadVectorStyle");
    }
    // The same theme is called by a different name depending on the kind of run, while the style
    // id stays the same.
    if (const CVectorTheme* spots = run.spotLocations.get(); spots && spots->Visible)
        WriteKmlPointFolder(kmz, *spots, transform, "VantrelSpotsStyle",
                            run.isVantrelRun ? "Vantrel Spot Locations" : "Ember Landing Locations");
    line(run.zelom.limitingShapeTheme.get(), "Limiting Shapefile", "ZelomLimitingShapeStyle");
}

std::vector<float> OutputTransparentValues(int type) {
    // These lists work on display values, on top of no data. Types 36 and 37 hide 0; types 35 and
    // 38 to 42 hide nothing, so a 0 there is coloured by the legend; the rest hide both 0 and -1.
    if (type == 36 || type == 37)
        return {0.0f};
    if (type == 35 || (type >= 38 && type <= 42))
        return {};
    return {0.0f, -1.0f};
}

} // namespace

bool WriteRunKmz(CQNL4Doc& doc, CRun& run, const std::string& path) {
    const std::string produced = ProducedText();
    // May be null for a run without an analysis area; PlaceKmz then refuses before the pointer is
    // used.
    CQuenlor2WorkArea* area = run.analysisArea;
    KmlTransform transform;
    double longitude = 0, latitude = 0;
    if (!PlaceKmz(doc, area, transform, longitude, latitude))
        return false;
    HostKmzPainter painter(doc.GetHost());
    KmzWriter kmz(painter);
    if (!CreateKmz(kmz, path))
        return false;
    // The fallback for the overlay that starts switched on. WriteRunRows replaces it when it finds
    // a better match, and it stays null for a run without outputs.
    const CTheme* visible = run.themes.empty() ? nullptr : run.themes.front();
    kmz.AddPng("Images/qnl.png", LoadPicture("qnl.png"));
    const std::string landscapeName = FileNameOf(doc.LandscapeFile);
    WriteKmlHeader(kmz, run.name);
    WriteKmlIconStyle(kmz);
    WriteKmlCheckHideChildrenStyle(kmz);
    WriteOverlayStyles(kmz, run);

    WriteKmlPlacemarkStart(kmz, Esc(run.name));
    // Changes visible through its reference parameter, so it has to come before the output jobs
    // compare their themes with it.
    WriteRunRows(kmz, doc, run, landscapeName, produced, longitude, latitude, visible);
    WriteKmlPlacemarkEnd(kmz, longitude, latitude);

    // Landscape folder.
    kmz.Print("\t\t<Folder targetId=\"Landscape\" id=\"Landscape\">\n");
    kmz.Print("\t\t\t<name>Landscape</name>\n");
    WriteKmlListStyle(kmz, "check");
    const std::vector<LandscapeLayer> layers = LandscapeLayers(doc, *area);
    WriteKmlLandscapePlacemark(
        kmz, LandscapeSummary(doc, *area, landscapeName, produced, longitude, latitude, layers));
    kmz.Print("\t\t<Folder targetId=\"LCPLayers\" id=\"LCPLayers\">\n");
    kmz.Print("\t\t\t<name>LCP Layers</name>\n");
    WriteKmlListStyle(kmz, "radioFolder");
    std::vector<RasterJob> jobs;
    // Landscape layers start switched off here, unlike in the landscape export, because an output
    // grid is what the user should see first.
    for (const LandscapeLayer& layer : layers)
        jobs.push_back({layer.theme, layer.legend, {}, false, {}});
    WriteRasterFolders(doc, kmz, *area, jobs);
    kmz.Print("\t\t</Folder>\n");
    kmz.Print("\t</Folder>\n");

    // Ideal landscape of a treatment run.
    if (run.idealLandscapeThemes[3]) {
        kmz.Print("\t\t<Folder targetId=\"IdealLCP\" id=\"IdealLCP\">\n");
        kmz.Print("\t\t\t<name>Ideal Landscape</name>\n");
        WriteKmlListStyle(kmz, "check");
        // Gathers the ideal themes that have a legend, in the order of the run's array; null
        // entries are skipped.
        std::vector<LandscapeLayer> ideal;
        for (CTheme* theme : run.idealLandscapeThemes)
            if (const CThemeLegendData* legend = theme ? RunLegendOf(run, theme) : nullptr)
                ideal.push_back({theme, legend});
        // The produced time is left empty. Cell size, unit and cell counts still come from the
        // document and the area, while the rows describe the ideal themes.
        KmlSummary summary = LandscapeSummary(doc, *area, "Ideal LCP", {}, longitude, latitude, ideal);
        WriteKmlLandscapePlacemark(kmz, summary);
        kmz.Print("\t\t<Folder targetId=\"IdealLCPLayers\" id=\"IdealLCPLayers\">\n");
        kmz.Print("\t\t\t<name>Ideal LCP Layers</name>\n");
        WriteKmlListStyle(kmz, "radioFolder");
        // The list can be reused because WriteRasterFolders waits for its tasks before it returns,
        // so none still refers to the old entries.
        jobs.clear();
        for (const LandscapeLayer& layer : ideal)
            jobs.push_back({layer.theme, layer.legend, {}, false, "Ideal"});
        WriteRasterFolders(doc, kmz, *area, jobs);
        kmz.Print("\t\t</Folder>\n");
        kmz.Print("\t</Folder>\n");
    }

    WriteOverlayFolders(kmz, doc, run, transform);

    // Output grids.
    kmz.Print("\t\t<Folder targetId=\"Output Grids\" id=\"Output Grids\">\n");
    kmz.Print("\t\t\t<name>Output Grids</name>\n");
    WriteKmlListStyle(kmz, "radioFolder");
    jobs.clear();
    // A theme without a legend cannot be coloured and is left out. If that happens to be the
    // visible one, no overlay of this folder starts switched on.
    auto addJob = [&](CTheme* theme, std::vector<float> transparent) {
        if (const CThemeLegendData* legend = theme ? RunLegendOf(run, theme) : nullptr)
            jobs.push_back({theme, legend, std::move(transparent), theme == visible, {}});
    };
    // The input grids of a Z run come ahead of its outputs. Zeros are clear in the two
    // hour-moisture grids but are drawn in the fuelbed and duff grids.
    if (run.isSpatialZelomRun) {
        addJob(run.zelom.fuelbedTheme, {});
        addJob(run.zelom.tenHourTheme, {0.0f});
        addJob(run.zelom.thousandHourTheme, {0.0f});
        addJob(run.zelom.duffTheme, {});
    }
    // Types 22 to 24 and null entries get no overlay; the others follow in the run's own order.
    for (CTheme* theme : run.themes)
        if (theme && (theme->LayerType < 22 || theme->LayerType > 24))
            addJob(theme, OutputTransparentValues(theme->LayerType));
    WriteRasterFolders(doc, kmz, *area, jobs);
    kmz.Print("\t\t</Folder>\n");
    WriteKmlFooter(kmz);
    return FinishKmz(kmz, path);
}

void OnKmzOutput(CQNL4Doc& doc, CRun& run) {
    // As with the landscape command, the result is dropped because WriteRunKmz reports its own
    // failures.
    ExportKmz(doc, [&](const std::string& path) { WriteRunKmz(doc, run, path); });
}
