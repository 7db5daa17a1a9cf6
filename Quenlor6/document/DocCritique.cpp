// The landscape critique of the active area: metadata, the layers present with their units and
// ranges, the projection and convergence angle, and each layer's distribution over its legend
// classes for the whole area and per fuel model, as a PDF with bar charts (libHaru) or an HTML page.

#include "Quenlor6/document/QNL4Doc.h"

#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/landscape/CritiqueCharts.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "engines/quenlor/Quenlor.h"

#include "platform/core/CFormat.h"
#include "platform/core/TextLines.h"
#include "platform/core/WorkFiles.h"

#include <hpdf.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

using platform::Format;

namespace {

// Layer types of the landscape in report order; 5, 6 and 7 only when present.
constexpr int SummaryLayers[] = {0, 1, 2, 3, 4, 5, 6, 7};

// Pairs a layer's theme with its legend data in the active area. Both pointers are borrowed and
// never freed here, and either may be null. Code that reads units, decimals or classes must check
// Present() first, because it dereferences both.
struct CritiqueLayer {
    CTheme* theme = nullptr;
    CThemeLegendData* legend = nullptr;
    bool Present() const { return theme && legend; }
};

// What both forms read of the document and the engine's landscape object.
struct CritiqueData {
    // Both ends are inclusive, so a cell count is last - first + 1.
    CellRect rect;
    // Indexed by layer type 0 to 7. Slot 3 is the fuel layer that the per-model distributions are
    // split by.
    CritiqueLayer layers[8];
    int latitude = 0;
    // A copy, because the landscape object it is read from exists only inside GatherCritique.
    std::string engineProjection;
    double convergenceAngle = 0;
    FuelDistribution fuels;
    std::vector<int> models; // fuel models other than no data, most frequent first
};

// Fills the data that both report writers work from. It returns false without an active area or
// when the landscape file cannot be opened; the data may then be half filled and must not be used.
// Layers that are not there are no failure: their slots keep null pointers and the writers pass
// over them.
bool GatherCritique(const CQNL4Doc& doc, CritiqueData& data) {
    const CQuenlor2WorkArea* area = doc.ActiveArea;
    if (!area)
        return false;
    data.rect = area->FindLandscapeCellRect();
    for (int type : SummaryLayers) {
        data.layers[type].theme = doc.GetThemeByType(type);
        data.layers[type].legend = area->GetLegendDataByType(type);
    }
    CQuenlor landscape;
    if (landscape.SetLandscapeFile(doc.LandscapeFile.c_str()) != 1)
        return false;
    data.latitude = landscape.GetLatitude();
    // A null projection string becomes an empty one, since building a std::string from null is
    // undefined. PrettyWkt answers an empty string with an empty result.
    const char* projection = landscape.GetProjectionString();
    data.engineProjection = projection ? projection : "";
    data.convergenceAngle = landscape.CalcConvergenceAngle();
    if (const CTheme* fuel = data.layers[3].theme) {
        data.fuels = DistributeFuels(*fuel, data.rect);
        // The order list holds class indexes; values and counts are parallel arrays read through
        // them. Walking it gives the models the same order as the fuel table and the fuel chart.
        for (const ClassFrequency& f : data.fuels.order) {
            const double value = data.fuels.values[static_cast<size_t>(f.ClassIndex)];
            // The theme's no-data value is compared as a float, so the double is narrowed first; a
            // value with no exact float form would otherwise never match.
            if (static_cast<float>(value) == fuel->NoDataValue)
                continue;
            data.models.push_back(static_cast<int>(value));
        }
    }
    return true;
}

// Lays the projection text out over several lines. Empty input, text that GDAL cannot parse and a
// failed export all return an empty string, which callers take as the sign to print the document's
// own projection text instead.
std::string PrettyWkt(const std::string& wkt) {
    if (wkt.empty())
        return {};
    OGRSpatialReference srs;
    if (srs.importFromWkt(wkt.c_str()) != OGRERR_NONE)
        return {};
    char* out = nullptr;
    std::string text;
    if (srs.exportToPrettyWkt(&out, FALSE) == OGRERR_NONE && out)
        text = out;
    // GDAL allocates the export buffer, so it must be released with CPLFree, and only after it was
    // copied. CPLFree accepts null, so a failed export needs no separate path.
    CPLFree(out);
    return text;
}

// Gives the layer's lowest and highest value inside the rectangle, both passed through
// GetDisplayValue with the legend. The layer must be Present().
std::string RangeText(const CritiqueLayer& layer, const CellRect& rect) {
    float lo = 0, hi = 0;
    layer.theme->GetMinMaxInRect(rect, lo, hi);
    // A negative decimal count is raised to 0, as printf would take a negative precision as none
    // given and print six decimals.
    const int d = std::max(layer.legend->GetDecimals(), 0);
    return Format("%.*f - %.*f", d, static_cast<double>(layer.theme->GetDisplayValue(lo, *layer.legend)), d,
                  static_cast<double>(layer.theme->GetDisplayValue(hi, *layer.legend)));
}

// Returns 0 for an empty whole instead of dividing by zero. Both counts are converted before
// dividing, so 25 of 200 gives 12.5 and not an integer 0.
double Percent(int64_t part, int64_t whole) {
    return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) * 100.0 : 0.0;
}

// Per-fuel-model distributions of the layers, counted in one pass per layer.
using ModelDistributions = std::vector<std::vector<LayerDistribution>>; // [layer type][model]

// The result has eight slots whatever is present, so indexing by layer type is valid. A slot stays
// empty for the fuel layer, for an absent layer, and for every layer when there is no fuel theme
// or model. Readers therefore check the model index against the slot's size.
ModelDistributions DistributeByModel(const CritiqueData& data) {
    ModelDistributions result(8);
    const CTheme* fuel = data.layers[3].theme;
    if (!fuel || data.models.empty())
        return result;
    for (int type : {0, 1, 2, 4, 5, 6, 7})
        if (data.layers[type].Present())
            result[static_cast<size_t>(type)] = DistributeLayerByFuel(
                *data.layers[type].theme, *data.layers[type].legend, data.rect, *fuel, data.models);
    return result;
}

// HTML ----------------------------------------------------------------------------------------

// Names of the landscape's layers beyond the eight the critique covers (ground fuels).
std::string UncritiquedLayers(const CQNL4Doc& doc) {
    // The names are returned unescaped and joined by a comma, such as "A, B". The HTML writer must
    // escape the result; the PDF writer prints it as text.
    std::string names;
    for (int type : {8, 9})
        if (const CTheme* theme = doc.GetThemeByType(type))
            names += (names.empty() ? "" : ", ") + theme->Name;
    return names;
}

// Apostrophes are replaced after EscapeXml has run. Done the other way round, the ampersand of the
// inserted entity would itself be escaped and show up as text.
std::string Html(const std::string& text) {
    std::string out;
    for (char c : platform::EscapeXml(text))
        out += c == '\'' ? std::string("&#39;") : std::string(1, c);
    return out;
}

// The inline-block style lets consecutive tables stand side by side until a paragraph between them
// starts a new line. Whoever writes this opening must also write the closing tag.
const char* TableStart = "<table style=\"display: inline-block;vertical-align: top;\">";

// Writes one row per class. Row 0 is the no-data class; any other row runs from its own label to
// the next one, and the last has no upper end. With labels ND, 0, 10 and 20 the rows read ND to
// ND, 0 to 10, 10 to 20, and 20 to blank.
void WriteDistributionHtml(std::string& out, const CTheme& theme, const LayerDistribution& d) {
    if (d.bounds.empty())
        return;
    out += Format("%s<caption><b>%s Distribution</b></caption>\r\n", TableStart, Html(theme.Name).c_str());
    out += "<tr><th>Min</th><th>Max</th><th>Frequency</th><th>Percent</th><th>Overall Percent</th></tr>\r\n";
    for (size_t i = 0; i < d.counts.size(); ++i) {
        const std::string low = i == 0 ? "ND" : d.labels[i];
        const std::string high = i == 0 ? "ND" : i + 1 < d.labels.size() ? d.labels[i + 1] : "";
        // Percent divides by validCount and Overall Percent by count: 30 cells with a validCount
        // of 60 and a count of 120 print as 50.00 and 25.00.
        out += Format("<tr><td><b>%s</b></td><td><b>%s</b></td><td align=\"right\">%lld</td><td "
                      "align=\"right\">%.2f</td><td align=\"right\">%.2f</td></tr>\r\n",
                      Html(low).c_str(), Html(high).c_str(), static_cast<long long>(d.counts[i]),
                      Percent(d.counts[i], d.validCount), Percent(d.counts[i], d.count));
    }
    out += "</table>\r\n";
}

// Builds the whole page in memory, so nothing reaches the disk before the text is complete. Call
// it only after GatherCritique succeeded, as it dereferences the active area. Names, paths, units
// and labels go through Html before they enter the markup.
std::string CritiqueHtml(const CQNL4Doc& doc, const CritiqueData& data) {
    const CQuenlor2WorkArea& area = *doc.ActiveArea;
    const std::string path = Html(doc.LandscapeFile);
    std::string out;
    out += Format(
        "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<style>\r\ntable, th, td {\r\nborder: 1px solid "
        "black;\r\nborder-collapse: collapse;\r\n}th, td {\r\npadding: 5px;\r\n}th {\r\ntext-align: "
        "left;\r\n}\r\n</style><title>Quenlor Landscape File Critique: %s</title>\r\n</head>\r\n<body>\r\n",
        path.c_str());
    out += Format("<h1>Landscape File: %s</h1>\r\n", path.c_str());
    out += "<h2>Metadata</h2>\r\n<table>\r\n";
    out += Format("<tr><td><b>Latitude:</b></td> <td>%ld</td></tr>\r\n", static_cast<long>(data.latitude));
    out += Format("<tr><td><b>Cell Resolution X</b></td><td>%.2f</td><td><b>Cell Resolution "
                  "Y</b></td><td>%.2f</td></tr>\r\n",
                  doc.Header.CellWidth, doc.Header.CellHeight);
    // The rectangle's ends both count: columns 10 to 19 are 10 cells.
    out += Format(
        "<tr><td><b>Num Cells East</b></td><td>%ld</td><td><b>Num Cells North</b></td><td>%ld</td></tr>\r\n",
        static_cast<long>(data.rect.lastColumn - data.rect.firstColumn + 1),
        static_cast<long>(data.rect.lastRow - data.rect.firstRow + 1));
    out += Format(
        "<tr><td><b>UTM North</b></td><td>%f</td><td><b>UTM South</b></td><td>%f</td></tr><tr><td><b>UTM "
        "East</b></td><td>%f</td><td><b>UTM West</b></td><td>%f</td></tr>\r\n",
        area.North, area.South, area.East, area.West);
    out += "</table><p></p>\r\n";
    // The document decides whether there is a projection, but the text comes from the engine's
    // copy when that can be parsed. Otherwise the document's own string is shown as it stands.
    if (doc.HasProjection()) {
        const std::string pretty = PrettyWkt(data.engineProjection);
        if (!pretty.empty())
            out += Format("<br><b>Projection:</b><pre>%s</pre><br>", Html(pretty).c_str());
        else
            out += Format("<br><b>Projection:</b><p>%s</p><br>", Html(doc.Projection).c_str());
    } else {
        out += "<br><b>Projection:</b><p>No Projection Information</p><br>";
    }
    out += Format("<br><b>Convergence Angle:</b><p>%.6f degrees</p><br>", data.convergenceAngle);

    out += "<h2>Data Themes present</h2>\r\n";
    out += Format("%s<caption><b>Themes Present</b></caption>\r\n", TableStart);
    out += "<tr><th>Theme</th><th>Units</th><th>Range</th></tr>\r\n";
    for (int type : SummaryLayers) {
        const CritiqueLayer& layer = data.layers[type];
        if (!layer.Present())
            continue;
        out +=
            Format("<tr><td><b>%s</b></td><td>%12s</td><td>%s</td></tr>\r\n", Html(layer.theme->Name).c_str(),
                   Html(layer.legend->GetUnitsName()).c_str(), RangeText(layer, data.rect).c_str());
    }
    out += "</table><p></p>\r\n";
    // The critique covers the eight fire-behaviour layers; the reader learns of any others.
    if (const std::string others = UncritiquedLayers(doc); !others.empty())
        out += "<p><b>Also in the landscape, not critiqued:</b> " + Html(others) + "</p>\r\n";

    out += "<h2>Data Theme Value Distributions</h2>\r\n";
    out += "<p></p><p>All Data Theme Value Distributions are based on individual Data Theme Properties set "
           "in the "
           "Quenlor 6 Project</p><p></p>";
    // Counts and writes one layer over the whole rectangle, or nothing when the layer is absent.
    // The calls below fix the order of the tables, and the empty paragraphs between them end a row
    // of tables.
    const auto table = [&](int type) {
        const CritiqueLayer& layer = data.layers[type];
        if (layer.Present())
            WriteDistributionHtml(out, *layer.theme, DistributeLayer(*layer.theme, *layer.legend, data.rect));
    };
    table(0);
    table(1);
    table(2);
    out += "<p></p>\r\n";
    // The theme alone is enough here: this table uses no legend, and GatherCritique fills the fuel
    // distribution under the same condition.
    if (const CTheme* fuel = data.layers[3].theme) {
        out += Format("%s<caption><b>Fuels Distribution</b></caption>\r\n", TableStart);
        out += "<tr><th>Fuel Model</th><th>Frequency</th><th>Percent</th><th>Overall Percent</th></tr>\r\n";
        for (const ClassFrequency& f : data.fuels.order) {
            const double value = data.fuels.values[static_cast<size_t>(f.ClassIndex)];
            const int64_t count = data.fuels.counts[static_cast<size_t>(f.ClassIndex)];
            const std::string first = static_cast<float>(value) == fuel->NoDataValue || value == -9999.0
                                          ? std::string("ND")
                                          : Format("%.0f", value);
            out += Format("<tr><td><b>%s</b></td><td>%lld</td><td>%.2f</td><td>%.2f</td></tr>\r\n",
                          first.c_str(), static_cast<long long>(count), Percent(count, data.fuels.validCount),
                          Percent(count, data.fuels.count));
        }
        out += "</table><p></p>\r\n";
    }
    out += "<p></p>\r\n";
    table(4);
    table(5);
    out += "<p></p>\r\n";
    table(6);
    table(7);
    out += "<p></p>\r\n";

    out += "<hr><h2>Fuel Model Specific Distributions</h2>\r\n";
    // Computed once before the loop, because each layer's pass already covers all models; calling
    // it inside would repeat every pass for each model.
    const ModelDistributions byModel = DistributeByModel(data);
    for (size_t m = 0; m < data.models.size(); ++m) {
        out += Format("<p></p><hr><h3>Fuel Model %d Distributions</h3><hr>\r\n", data.models[m]);
        // The size check skips layers whose slot was left empty, which would otherwise be indexed
        // out of range.
        const auto modelTable = [&](int type) {
            const CritiqueLayer& layer = data.layers[type];
            if (layer.Present() && m < byModel[static_cast<size_t>(type)].size())
                WriteDistributionHtml(out, *layer.theme, byModel[static_cast<size_t>(type)][m]);
        };
        modelTable(0);
        modelTable(1);
        modelTable(2);
        out += "<p></p>\r\n";
        modelTable(4);
        modelTable(5);
        out += "<p></p>\r\n";
        modelTable(6);
        modelTable(7);
    }
    out += "<p></p>\r\n</body></html>\r\n";
    return out;
}

// PDF -----------------------------------------------------------------------------------------

// The library calls this on every error; the writer checks the recorded status after its calls and
// abandons the report (nothing jumps out of the library).
void CritiquePdfErrorHandler(HPDF_STATUS errorNo, HPDF_STATUS detailNo, void* userData) {
    // Only the first error is kept, as later ones are often its consequences. The stored value is
    // never HPDF_OK: the error number is used, or the detail number if that is 0, or 1 if both are
    // 0.
    auto* status = static_cast<HPDF_STATUS*>(userData);
    if (status && *status == HPDF_OK)
        *status = errorNo ? errorNo : detailNo ? detailNo : 1;
}

// The base fonts print Latin-1 through "WinAnsiEncoding"; other characters become '?'.
std::string Latin1(const std::string& utf8) {
    // Decodes UTF-8 by hand. Two-byte characters below 0x100 become one byte: C3 A9 gives (3 << 6)
    // | 0x29 = E9. C5 91 decodes to 0x151, which does not fit, and becomes '?'.
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            out += code < 0x100 ? static_cast<char>(code) : '?';
            ++i;
        } else {
            out += '?';
            // Skips the remaining bytes of a longer sequence, so a three-byte character yields one
            // '?' and not three.
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80)
                ++i;
        }
    }
    return out;
}

// Draws the PDF report. Write runs the steps in order, and they share the current page, the height
// y reached on it and the recorded library status. The document, the critique data and the image
// path's directory must stay valid while it runs. Use an object for one Write only, since a second
// would overwrite the handle that the destructor frees.
class CritiquePdf {
public:
    CritiquePdf(const CQNL4Doc& document, const CritiqueData& critique, const std::string& image)
        : doc(document), data(critique), imagePath(image) {}
    // Frees the library's document with its pages, fonts and images on every way out of Write. The
    // handle is null if creation failed.
    ~CritiquePdf() {
        if (pdf)
            HPDF_Free(pdf);
    }
    // A copy would hold the same library handle and free it a second time.
    CritiquePdf(const CritiquePdf&) = delete;
    CritiquePdf& operator=(const CritiquePdf&) = delete;

    bool Write(const std::string& path);
    // Widths of the charts drawn, in order (tests).
    std::vector<int> chartWidths;

private:
    // Nothing resets the status, so one check after a group of library calls catches an error in
    // any of them.
    bool Ok() const { return status == HPDF_OK; }
    bool NewPage();
    void Outline(const std::string& title);
    void Text(HPDF_Font font, double size, double x, double y, const std::string& text);
    double TextWidth(HPDF_Font font, double size, const std::string& text);
    void PageNumber();
    // Draws a chart picture below y; false when the report must be abandoned.
    bool Chart(const HistogramChart& chart, int width, int height, double x);
    bool LayerChart(int type, const LayerDistribution& d, const std::string& title, int width, int height);
    bool FuelChart();
    bool SummaryPage();
    bool DistributionSection();
    bool FuelModelSection(size_t m, const ModelDistributions& byModel);

    const CQNL4Doc& doc;
    const CritiqueData& data;
    std::string imagePath;
    // Its address is handed to the library as the error handler's user data, so it must live as
    // long as the PDF handle.
    HPDF_STATUS status = HPDF_OK;
    HPDF_Doc pdf = nullptr;
    HPDF_Page page = nullptr;
    HPDF_Outline root = nullptr;
    HPDF_Font regular = nullptr, bold = nullptr;
    // Page width and height in points, and the lower edge of what was last placed. PDF heights
    // count up from the bottom of the page, so drawing further down lowers y.
    double w = 0, h = 0, y = 0;
    // The number the next call of PageNumber prints; it advances only when a number is really
    // printed.
    int pageCounter = 1;
    bool numbered = false;
};

// Replaces the current page, so the old one must get its number first. It leaves y as it was:
// callers set it before placing charts.
bool CritiquePdf::NewPage() {
    page = HPDF_AddPage(pdf);
    if (!Ok() || !page)
        return false;
    w = HPDF_Page_GetWidth(page);
    h = HPDF_Page_GetHeight(page);
    numbered = false;
    return Ok();
}

// Adds a bookmark under the root entry that leads to the top of the current page at zoom 1. It
// must therefore run after NewPage. A failure returns quietly here and is found through the
// recorded status.
void CritiquePdf::Outline(const std::string& title) {
    HPDF_Outline entry = HPDF_CreateOutline(pdf, root, Latin1(title).c_str(), nullptr);
    HPDF_Destination destination = HPDF_Page_CreateDestination(page);
    if (!Ok() || !entry || !destination)
        return;
    HPDF_Destination_SetXYZ(destination, 0, static_cast<HPDF_REAL>(h), 1);
    HPDF_Outline_SetDestination(entry, destination);
}

// Takes UTF-8 and converts it itself. The coordinates are the start of the baseline, counted from
// the lower left corner. libHaru accepts text output only between BeginText and EndText, hence the
// pair around each call.
void CritiquePdf::Text(HPDF_Font font, double size, double x, double ty, const std::string& text) {
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(size));
    HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(ty), Latin1(text).c_str());
    HPDF_Page_EndText(page);
}

// Measures the converted text, so the width matches what Text will print. It changes the page's
// current font, which does no harm to Text because that sets its own.
double CritiquePdf::TextWidth(HPDF_Font font, double size, const std::string& text) {
    HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(size));
    return HPDF_Page_TextWidth(page, Latin1(text).c_str());
}

void CritiquePdf::PageNumber() {
    if (numbered)
        return;
    // Integer arithmetic puts the number at nine tenths of the width: a page 595.3 points wide
    // gives 595 * 9 / 10 = 535.
    Text(regular, 8, static_cast<int>(w) * 9 / 10, 20, Format("%d", pageCounter));
    ++pageCounter;
    numbered = true;
}

// Every chart is written to the same picture file and loaded from there. That works because
// libHaru reads the file in when it is loaded, so the next chart may overwrite it.
bool CritiquePdf::Chart(const HistogramChart& chart, int width, int height, double x) {
    if (!CreateHistogramChartImage(imagePath, chart, width, height))
        return false;
    HPDF_Image image = HPDF_LoadJpegImageFromFile(pdf, imagePath.c_str());
    if (!Ok() || !image)
        return false;
    // Pixels are taken as points one to one, so a picture 350 pixels high uses 352 points of the
    // page with its gap.
    const double iw = HPDF_Image_GetWidth(image), ih = HPDF_Image_GetHeight(image);
    y -= ih + 2;
    HPDF_Page_DrawImage(page, image, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y),
                        static_cast<HPDF_REAL>(iw), static_cast<HPDF_REAL>(ih));
    chartWidths.push_back(width);
    return Ok();
}

// Returns true without drawing or moving y when the layer is absent or has no classes, since a
// missing chart is no reason to abandon the report. False means that drawing failed.
bool CritiquePdf::LayerChart(int type, const LayerDistribution& d, const std::string& title, int width,
                             int height) {
    const CritiqueLayer& layer = data.layers[type];
    if (!layer.Present() || d.bounds.empty())
        return true;
    HistogramChart chart;
    chart.values = d.Percentages();
    chart.labels = d.labels;
    chart.title = title;
    chart.verticalLabel = "Percent";
    chart.horizontalLabel = layer.legend->GetUnitsName();
    return Chart(chart, width, height, 50);
}

bool CritiquePdf::FuelChart() {
    const CritiqueLayer& layer = data.layers[3];
    if (!layer.Present())
        return true;
    HistogramChart chart;
    const FuelDistribution& f = data.fuels;
    const int decimals = std::max(layer.legend->GetDecimals(), 0);
    // Bar 0 is "ND"; the others in frequency order.
    int64_t noData = 0;
    // More than one value may stand for no data, so their counts are added up into a single bar.
    // The loop further down leaves the same values out, or they would show twice.
    for (size_t i = 0; i < f.values.size(); ++i)
        if (static_cast<float>(f.values[i]) == layer.theme->NoDataValue || f.values[i] == -9999.0)
            noData += f.counts[i];
    chart.labels.push_back("ND");
    chart.values.push_back(Percent(noData, f.count));
    for (const ClassFrequency& entry : f.order) {
        const double value = f.values[static_cast<size_t>(entry.ClassIndex)];
        if (static_cast<float>(value) == layer.theme->NoDataValue || value == -9999.0)
            continue;
        chart.labels.push_back(Format("%.*f", decimals, value));
        chart.values.push_back(Percent(f.counts[static_cast<size_t>(entry.ClassIndex)], f.count));
    }
    chart.title = "Fuels";
    chart.verticalLabel = "Percent";
    chart.horizontalLabel = layer.legend->GetUnitsName();
    // Allows 30 points per value, but at least 300 and never more than the page less its margins.
    // On a page 595 points wide, 5 values give 300, 14 give 420, and 30 are cut from 900 to 495.
    const int width =
        std::min(static_cast<int>(w) - 100, std::max(300, 30 * static_cast<int>(f.values.size())));
    return Chart(chart, width, 350, 50);
}

// Fills the page that Write has already added; the fonts and the outline root must exist by then.
bool CritiquePdf::SummaryPage() {
    Outline("Summary");
    const CQuenlor2WorkArea& area = *doc.ActiveArea;
    const std::string title = "Quenlor 6 Landscape Critique";
    Text(bold, 24, (w - TextWidth(bold, 24, title)) / 2, h - 50, title);
    const std::string file = Format("Landscape File: %s", doc.LandscapeFile.c_str());
    Text(regular, 12, (w - TextWidth(regular, 12, file)) / 2, h - 100, file);
    const double y0 = h - 132;
    // Places a row 16 points below the one before it, with an optional second pair of columns. A
    // null second label leaves that pair out.
    const auto row = [&](int i, const char* label1, const std::string& value1, const char* label2,
                         const std::string& value2) {
        const double ry = y0 - 16 * i;
        Text(regular, 12, 100, ry, label1);
        Text(regular, 12, 200, ry, value1);
        if (label2) {
            Text(regular, 12, 300, ry, label2);
            Text(regular, 12, 400, ry, value2);
        }
    };
    row(0, "Latitude:", Format("%.0f", static_cast<double>(data.latitude)), nullptr, "");
    row(1, "Cell Resolution X:", Format("%.2f", doc.Header.CellWidth),
        "Cell Resolution Y:", Format("%.2f", doc.Header.CellHeight));
    row(2, "Num Cells East:",
        Format("%.0f", static_cast<double>(data.rect.lastColumn - data.rect.firstColumn + 1)),
        "Num Cells North:", Format("%.0f", static_cast<double>(data.rect.lastRow - data.rect.firstRow + 1)));
    row(3, "UTM North:", Format("%.4f", area.North), "UTM East:", Format("%.4f", area.East));
    row(4, "UTM South:", Format("%.4f", area.South), "UTM West:", Format("%.4f", area.West));
    Text(bold, 24, 50, y0 - 112, "Data Themes Present");
    // The next free line. It moves down only for layers that are printed, so absent ones leave no
    // gap and the heading below follows the last line.
    double ly = y0 - 144;
    for (int type : SummaryLayers) {
        const CritiqueLayer& layer = data.layers[type];
        if (!layer.Present())
            continue;
        Text(regular, 12, 100, ly, layer.theme->Name);
        Text(regular, 12, 300, ly, layer.legend->GetUnitsName());
        Text(regular, 12, 400, ly, RangeText(layer, data.rect));
        ly -= 16;
    }
    if (const std::string others = UncritiquedLayers(doc); !others.empty()) {
        Text(regular, 12, 100, ly, "Also in the landscape, not critiqued: " + others);
        ly -= 16;
    }
    // Adding 16 goes back to the last line written, and the heading stands 48 below that. After
    // three lines from y0 - 144, ly is y0 - 192 and the heading lands at y0 - 224.
    const double heading = ly + 16 - 48;
    Text(bold, 24, 50, heading, "Projection Information");
    const double p = heading - 16;
    if (doc.HasProjection()) {
        Text(regular, 12, 100, p, Format("North Alignment Convergence Angle: %.6lf", data.convergenceAngle));
        std::string projection = PrettyWkt(data.engineProjection);
        if (projection.empty())
            projection = doc.Projection;
        // Line by line inside the box from x 100 to W - 50 and from p - 16 down to p - 416.
        double py = p - 32;
        size_t start = 0;
        // The limit on py allows 33 lines of 12 points, and the rest of a longer text is not
        // printed. When the last line has been taken, start becomes size + 1 and ends the loop; an
        // empty text draws one empty line.
        while (start <= projection.size() && py >= p - 416) {
            size_t end = projection.find('\n', start);
            if (end == std::string::npos)
                end = projection.size();
            std::string line = projection.substr(start, end - start);
            // Cuts characters off the end until the line fits between x 100 and the right margin
            // of 50, because TextOut does not wrap.
            while (!line.empty() && TextWidth(regular, 10, line) > w - 150)
                line.pop_back();
            Text(regular, 10, 100, py, line);
            py -= 12;
            start = end + 1;
        }
    } else {
        Text(regular, 12, 100, p - 16, "No Projection information");
    }
    PageNumber();
    return Ok();
}

bool CritiquePdf::DistributionSection() {
    if (!NewPage())
        return false;
    Outline("Data Theme Value Distributions");
    Text(bold, 24, 50, h - 50, "Data Theme Value Distributions");
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, regular, 12);
    HPDF_Page_TextRect(
        page, 50, static_cast<HPDF_REAL>(h - 82), static_cast<HPDF_REAL>(w - 50),
        static_cast<HPDF_REAL>(h - 282),
        "All Data Theme Value Distributions are based on individual Data Theme Properties set in "
        "the Quenlor 6 Project",
        HPDF_TALIGN_CENTER, nullptr);
    HPDF_Page_EndText(page);
    // Leaves room for the heading and the sentence above the first chart.
    y = h - 114;
    // The charts in order; a page is added only when a chart needs it, so none stays empty.
    std::vector<int> order{0, 1, 2, 3};
    // Only present layers are added. The first four are always listed, and the loop draws nothing
    // for one that is absent.
    for (int type : {4, 5, 6, 7})
        if (data.layers[type].Present())
            order.push_back(type);
    double firstHeight = 0;
    bool pending = false;
    for (int type : order) {
        // The page break is put off until another type follows, so the last chart is not followed
        // by a blank page. The old page gets its number before NewPage replaces it.
        if (pending) {
            PageNumber();
            if (!NewPage())
                return false;
            y = h - 50;
            pending = false;
        }
        const double before = y;
        bool ok = true;
        if (type == 3) {
            ok = FuelChart();
        } else if (data.layers[type].Present()) {
            const CritiqueLayer& layer = data.layers[type];
            ok = LayerChart(type, DistributeLayer(*layer.theme, *layer.legend, data.rect), layer.theme->Name,
                            static_cast<int>(w - 100), 350);
        }
        if (!ok || !Ok())
            return false;
        if (type == 0)
            firstHeight = before - y;
        // The first chart's height stands for the next one's. With a page height of 842, y goes
        // from 728 to 376 after the first chart; 376 - 352 = 24 leaves room. The second brings y
        // to 24, and the next type starts a new page.
        if (y - firstHeight <= 0)
            pending = true;
    }
    PageNumber();
    return Ok();
}

// Starts a new page and bookmark for one fuel model and draws its charts below the title. A model
// without any chart still gets its page with the title.
bool CritiquePdf::FuelModelSection(size_t m, const ModelDistributions& byModel) {
    const int model = data.models[m];
    const std::string title = Format("Fuel Model %d Data Theme Value Distributions", model);
    if (!NewPage())
        return false;
    Outline(title);
    Text(bold, 12, 50, h - 50, title);
    y = h - 50;
    const int width = static_cast<int>(w - 100);
    // Half the page less 100 points: a height of 842 gives 371. Two charts with their gaps take
    // 746 of the 792 points below the start, which keeps them clear of the page number at height
    // 20.
    const int height = static_cast<int>((h - 100) * 0.5);
    std::vector<int> present;
    // Collected beforehand so that the index counts listed layers; with gaps in it the
    // two-to-a-page rule below would break pages too early.
    for (int type : {0, 1, 2, 4, 5, 6, 7})
        if (data.layers[type].Present() && m < byModel[static_cast<size_t>(type)].size())
            present.push_back(type);
    // Two charts to a page.
    for (size_t i = 0; i < present.size(); ++i) {
        // Breaks before the third, fifth and seventh chart, so seven layers take four pages.
        if (i > 0 && i % 2 == 0) {
            PageNumber();
            if (!NewPage())
                return false;
            y = h - 50;
        }
        const int type = present[i];
        const CritiqueLayer& layer = data.layers[type];
        if (!LayerChart(type, byModel[static_cast<size_t>(type)][m],
                        Format("%s (FM %d)", layer.theme->Name.c_str(), model), width, height))
            return false;
    }
    PageNumber();
    return Ok();
}

// Runs the whole report and saves only at the end, so an earlier failure writes nothing to the
// path. The order matters: the first page, the outline root and the fonts must exist before any
// section draws.
bool CritiquePdf::Write(const std::string& path) {
    pdf = HPDF_New(CritiquePdfErrorHandler, &status);
    if (!pdf) {
        std::fputs("error: cannot create PdfDoc object\n", stdout);
        return false;
    }
    HPDF_SetCompressionMode(pdf, HPDF_COMP_NONE);
    HPDF_SetPageMode(pdf, HPDF_PAGE_MODE_USE_OUTLINE);
    if (!NewPage())
        return false;
    root = HPDF_CreateOutline(pdf, nullptr, "Quenlor 6 Landscape Critique", nullptr);
    if (root)
        HPDF_Outline_SetOpened(root, HPDF_TRUE);
    regular = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
    bold = HPDF_GetFont(pdf, "Helvetica-Bold", "WinAnsiEncoding");
    if (!Ok() || !regular || !bold)
        return false;
    if (!SummaryPage() || !DistributionSection())
        return false;
    // Counted once for all models and shared by their sections.
    const ModelDistributions byModel = DistributeByModel(data);
    for (size_t m = 0; m < data.models.size(); ++m)
        if (!FuelModelSection(m, byModel))
            return false;
    // A failed save also reaches the error handler, so the status tells whether the file was
    // written.
    HPDF_SaveToFile(pdf, path.c_str());
    return Ok();
}

} // namespace

// Returns 1 when the file was written and 0 otherwise. The page is built before the file is
// opened, so a failed gathering leaves an existing file as it was.
int CQNL4Doc::WriteCritiqueHtml(const std::string& path) {
    CritiqueData data;
    if (!GatherCritique(*this, data))
        return 0;
    const std::string text = CritiqueHtml(*this, data);
    // Binary mode, because the text already carries its CR LF line ends; Windows text mode would
    // add a second CR to each.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return 0;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so the test below also sees an error that appears only then,
    // such as a full disk.
    out.close();
    return out ? 1 : 0;
}

// Returns 1 on success and 0 on failure. The chart widths are optional and are handed over even if
// the report was abandoned partway, but stay untouched if the data could not be gathered.
int CQNL4Doc::WriteCritiquePdf(const std::string& path, const std::string& imagePath,
                               std::vector<int>* chartWidths) {
    CritiqueData data;
    if (!GatherCritique(*this, data))
        return 0;
    bool written = false;
    {
        // The inner block ends the report's life, and with it the library's document, before the
        // files are removed below.
        CritiquePdf report(*this, data, imagePath);
        written = report.Write(path);
        if (chartWidths)
            *chartWidths = report.chartWidths;
    }
    // The error_code form of remove does not throw, and a missing picture, as when no chart was
    // drawn, is no error.
    std::error_code ec;
    std::filesystem::remove(imagePath, ec);
    // A save that failed may have left part of a file, which must not pass for a report.
    if (!written)
        std::filesystem::remove(path, ec);
    return written ? 1 : 0;
}
