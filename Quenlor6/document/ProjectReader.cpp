/*
 * Rebuilds a document from the lines of a project file and the members of its data zip. The lines
 * carry no marks of where a record begins, so the readers run in file order and take a record's
 * lines even when its object cannot be made. Grid themes come before the areas, because legends
 * find their theme by its place in legendTargets, where a theme that failed to load leaves a null.
 * Overlays are gathered with their draw index and put in order after the last section is read. The
 * active area, the shown theme and the map layout are restored at the end, since they refer to
 * what was loaded before.
 */
#include "Quenlor6/document/ProjectReader.h"

#include "Quenlor6/common/OutputKeywords.h"
#include "Quenlor6/document/DocOverlays.h"
#include "Quenlor6/document/DocRuns.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/document/ZipProgress.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunWeatherConversion.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"
#include "platform/core/Zip.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdlib.h>
#include <strings.h>
#include <thread>

using platform::CScan;
using platform::Format;

namespace projectfile {

void ProjectReader::Run() {
    // The open's progress runs one bar over all the members, each named by what it holds.
    if (auto* progress = dynamic_cast<CZipProgressData*>(ar.Progress); progress && ar.Zip) {
        // A negative entry size counts as zero; cast to unsigned it would make the total enormous.
        uint64_t bytes = 0;
        for (int64_t i = 0; i < ar.Zip->EntryCount(); ++i)
            bytes += static_cast<uint64_t>(std::max<int64_t>(ar.Zip->EntrySize(i), 0));
        progress->BeginWholeOpen(bytes);
    }
    doc.LandscapeFile = ar.ReadLine();
    ReadLayout();
    if (!doc.LandscapeFile.empty()) {
        // Without its landscape the project would open empty, and a save would keep it so.
        const std::string landscape = doc.LandscapeFile;
        const bool present = platform::FileExists(landscape);
        // A FIFO or device is named as what it is, and never opened: the open would wait for ever.
        const bool other = !present && platform::IsOtherThanRegularFile(landscape);
        if (!present || doc.OpenLandscape(landscape) != 1) {
            const std::string text =
                (other     ? "The landscape " + landscape + " is not a regular file."
                 : present ? "Unable to open the landscape " + landscape
                           : "The landscape file is missing: " + landscape) +
                "\nThe project " + ar.GetProjectPath() +
                " is not opened, so that none of its analysis areas and " +
                "runs are lost.\nPut the landscape back in its place and open the project again.";
            platform::GetUi().Message(text, "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Error);
            // Returning here leaves the rest of the lines unread; Failed and Failure tell the
            // caller that the load did not succeed.
            ar.Failed = true;
            ar.Failure = text;
            return;
        }
    } else {
        doc.LandscapeFile = NoLandscapeFileText;
    }
    // The themes the document already has after opening the landscape take the first numbers, and
    // those of the file follow. With five of them, the first grid theme read below is number 5.
    // This must stand before ReadGridThemes, which appends to the same list.
    legendTargets.assign(doc.GridThemes.begin(), doc.GridThemes.end());
    ReadGridThemes();
    ReadVectorThemes();
    ReadContourThemes();
    // With v at 1 the draw order is a list of its own, put straight into the document. Otherwise
    // wind-vector themes are read at this place, and for v from 2 on the order is made from the
    // draw indexes once all sections are read.
    if (v == 1)
        ReadOverlayOrder();
    else
        ReadWindVectorThemes();
    ReadAreas();
    std::string line;
    // These last two lines are read with ReadString, so a file that ends before them is not marked
    // as cut short. The scan starts from the document's present values, which stand for fields the
    // line lacks.
    if (ar.ReadString(line)) {
        int shading = doc.ReliefShading, azimuth = doc.ReliefAzimuth;
        double intensity = doc.ReliefIntensity;
        CScan(line, "%d %d %lf", &shading, &azimuth, &intensity);
        doc.ReliefShading = shading;
        doc.ReliefAzimuth = azimuth;
        doc.ReliefIntensity = static_cast<float>(intensity);
    }
    int fields[8] = {-1, -1, -1, -1, 0, 0, 0, 0};
    double scale = 1.0;
    if (ar.ReadString(line)) {
        // A line that is present but too short to hold the seventh and eighth fields leaves them
        // at 1; with no line at all they stay 0.
        fields[6] = fields[7] = 1;
        CScan(line, "%d %d %d %d %d %d %d %d %lf", &fields[0], &fields[1], &fields[2], &fields[3], &fields[4],
              &fields[5], &fields[6], &fields[7], &scale);
    }
    if (v >= 2)
        RebuildDrawOrder();
    if (!doc.AnalysisAreas.empty()) {
        // Zero or a negative number picks the first area. A number past the end, such as 2 with
        // two areas, leaves ActiveArea as it was.
        if (fields[2] <= 0)
            doc.ActiveArea = doc.AnalysisAreas.front();
        else if (static_cast<size_t>(fields[2]) < doc.AnalysisAreas.size())
            doc.ActiveArea = doc.AnalysisAreas[static_cast<size_t>(fields[2])];
    }
    // Needs ActiveArea to be settled, because a run's theme is accepted only if the run belongs to
    // that area.
    ShowSavedTheme(fields[0], fields[1]);
    // The layout is kept in the document as well, so it is there even when no map view exists yet
    // to restore it.
    doc.SavedMapLayout = {fields[4], fields[5], fields[6], fields[7], scale, true};
    if (MapViewHost* map = doc.GetMapView())
        map->RestoreLayout(doc.SavedMapLayout);
}

void ProjectReader::ShowSavedTheme(int layerType, int number) {
    // The saved number counts through legendTargets and then through the themes of the runs, area
    // by area. Nulls of themes that did not load keep their places: if the second of three failed,
    // the third is still number 2 and the first run theme number 3.
    std::vector<CTheme*> numbered = legendTargets;
    for (const CQuenlor2WorkArea* area : doc.AnalysisAreas)
        for (const CRun* run : area->Runs)
            numbered.insert(numbered.end(), run->themes.begin(), run->themes.end());
    CTheme* saved = number >= 0 && static_cast<size_t>(number) < numbered.size()
                        ? numbered[static_cast<size_t>(number)]
                        : nullptr;
    // The layer type saved with the number is a cross-check: if the numbering has shifted, a theme
    // of another type is not shown in place of the saved one.
    if (saved && saved->LayerType != layerType)
        saved = nullptr;
    // A grid theme of the project can be shown whichever area is active; a run's theme has to be
    // found among the runs of the active area.
    if (saved && std::find(doc.GridThemes.begin(), doc.GridThemes.end(), saved) == doc.GridThemes.end()) {
        const auto& runs = doc.ActiveArea ? doc.ActiveArea->Runs : std::vector<CRun*>{};
        const bool ofActiveArea = std::any_of(runs.begin(), runs.end(), [saved](const CRun* run) {
            return std::find(run->themes.begin(), run->themes.end(), saved) != run->themes.end();
        });
        if (!ofActiveArea)
            saved = nullptr;
    }
    doc.VisibleTheme = nullptr;
    doc.SetVisibleTheme(saved ? saved : doc.GetThemeByType(3));
}

// Guards the counted loops. A count of 1000 with ten one-line records left stops after the tenth
// and marks the file cut short, instead of making 990 empty objects.
bool ProjectReader::More() {
    if (!ar.AtEnd())
        return true;
    ar.CutShort = true;
    return false;
}

// Allows 16 bytes a cell plus 64 MiB, but no less than 1 GiB and no more than the zip's own limit.
// A landscape of 1000 by 1000 cells needs about 83 million bytes, so the 1 GiB floor holds; one of
// 10000 by 10000 gives 1,667,108,864 bytes, if the zip's limit is not lower.
int64_t ProjectReader::MemberLimit() const {
    const int64_t cells =
        doc.LandscapeLoaded ? int64_t(std::max(0, doc.Header.Columns)) * int64_t(std::max(0, doc.Header.Rows))
                            : 0;
    return std::min(std::max(INT64_C(1) << 30, cells * 16 + (INT64_C(64) << 20)),
                    platform::ZipArchive::DefaultMaxEntryBytes);
}

std::string ProjectReader::ShownAs(int64_t index, const std::string& what, bool gridTheme) const {
    // Three sources are tried in turn: the name stored inside a grid theme, the description given
    // by the caller, and the file name of the project.
    std::string shown;
    if (gridTheme) {
        // The theme's name follows its 64-byte header, ended by a zero within 256 bytes.
        std::vector<uint8_t> head;
        // Only the first 320 bytes are asked for, so the whole grid need not be unpacked for its
        // name. If they hold no ending zero the name is left empty and the description serves
        // instead.
        if (ar.Zip->ReadEntryPrefix(index, head, 64 + 256) && head.size() > 64) {
            const auto end = std::find(head.begin() + 64, head.end(), uint8_t(0));
            if (end != head.end())
                for (auto c = head.begin() + 64; c != end; ++c)
                    shown.push_back(*c < 0x20 ? ' ' : static_cast<char>(*c));
        }
    }
    if (shown.empty()) {
        // "the log Fire of run Basic" -> "log Fire", "the contour theme 1 of the project" -> "Contour
        // theme 1 of the project".
        shown = what;
        // The run is cut off the end of the description because it is put in front below: for run
        // Basic, "the log Fire of run Basic" ends as "Basic: log Fire".
        const std::string ofRun = " of run " + shownRun;
        if (!shownRun.empty() && shown.size() > ofRun.size() &&
            shown.compare(shown.size() - ofRun.size(), ofRun.size(), ofRun) == 0)
            shown.erase(shown.size() - ofRun.size());
        if (shown.rfind("the ", 0) == 0)
            shown.erase(0, 4);
        if (shownRun.empty() && !shown.empty())
            shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
    }
    if (shown.empty())
        shown = platform::GetFileNameFromPath(ar.GetProjectPath());
    return shownRun.empty() ? shown : shownRun + ": " + shown;
}

std::string ProjectReader::Extract(const std::string& name, const std::string& what, bool gridTheme) {
    // An empty path tells the caller that there is no file to load. After a cancel, or for an
    // empty name, this is no loss and nothing is listed.
    if (ar.Cancelled || name.empty())
        return {};
    // The name comes from the project's text and is joined to the member folder below, so one that
    // IsSafeFileName refuses is listed as lost before a path is made of it.
    if (!ar.Zip || !platform::IsSafeFileName(name)) {
        Lost(Held(what, name) + " (not in the data file)");
        return {};
    }
    const int64_t index = ar.Zip->FindFile(name, true, true);
    if (index < 0) {
        Lost(Held(what, name) + " (not in the data file)");
        return {};
    }
    // The progress names the member as the user knows it, not by the path it is extracted to.
    if (auto* progress = dynamic_cast<CZipProgressData*>(ar.Progress); progress && progress->NamesMembers())
        progress->ShowMemberAs(ar.Zip->EntryName(index), ShownAs(index, what, gridTheme));
    // The member folder is the reader's own private folder: written straight in place.
    const std::string path = platform::JoinPath(ar.MemberFolder, name);
    // A cancel is kept apart from damage: it sets Cancelled, which makes later calls return at
    // once, while a damaged member is listed and the load goes on with the next.
    if (!ar.Zip->WriteEntryTo(index, path, MemberLimit())) {
        if (ar.Zip->WasCancelled())
            ar.Cancelled = true;
        else
            Lost(Held(what, name) + " (damaged in the data file: " + ar.Zip->LastError() + ")");
        return {};
    }
    return path;
}

bool ProjectReader::LoadShapes(CVectorTheme& theme, const std::string& path) {
    if (theme.LoadShapefile(path, ProjectionFor(doc), false) == 1)
        return true;
    // Looks for a reason only after the load has failed. The first of the three parts that is
    // something other than a regular file is named in the loss.
    std::string odd;
    for (const char* extension : {".shp", ".shx", ".dbf"})
        if (odd.empty() && platform::IsOtherThanRegularFile(platform::ReplaceExtension(path, extension)))
            odd = platform::ReplaceExtension(path, extension);
    Lost("the shapefile " + path + (odd.empty() ? "" : " (" + odd + " is not a regular file)"));
    return false;
}

void ProjectReader::ReadLayout() {
    // These starting values stand for whatever the line lacks, so a short or empty line still
    // gives a usable layout.
    double zoom = 1.1;
    int show = 1, tree = 0, legend = 0, point = 0;
    long f[4] = {0, 0, 0, 0}, l[4] = {0, 0, 0, 0}, p[4] = {0, 0, 0, 0}, width = 0;
    const std::string line = R();
    CScan(line, "%lf %d %ld %ld %ld %ld %ld %d %ld %ld %ld %ld %d %ld %ld %ld %ld", &zoom, &show, &f[0],
          &f[1], &f[2], &f[3], &width, &legend, &l[0], &l[1], &l[2], &l[3], &point, &p[0], &p[1], &p[2],
          &p[3]);
    (void)tree;
    doc.ZoomFactor = 1.1;
    // Only these five factors are accepted, and anything else, such as 1.25, becomes 1.1. The
    // exact comparison works for values written in decimal, as "1.3" scans to the same double as
    // the literal.
    for (double allowed : {1.1, 1.2, 1.3, 1.4, 1.5})
        if (zoom == allowed)
            doc.ZoomFactor = zoom;
    doc.FramePlacement.ShowCmd = static_cast<uint32_t>(show);
    doc.FramePlacement.Left = int32_t(f[0]);
    doc.FramePlacement.Top = int32_t(f[1]);
    doc.FramePlacement.Right = int32_t(f[2]);
    doc.FramePlacement.Bottom = int32_t(f[3]);
    // The line holds just a width for the tree, so it is kept as a rectangle from 0 to that width.
    doc.TreePlacement.Left = 0;
    doc.TreePlacement.Right = int32_t(width);
    legendWanted = legend != 0;
    doc.LegendPlacement.Left = int32_t(l[0]);
    doc.LegendPlacement.Top = int32_t(l[1]);
    doc.LegendPlacement.Right = int32_t(l[2]);
    doc.LegendPlacement.Bottom = int32_t(l[3]);
    doc.PointPlacement.Left = int32_t(p[0]);
    doc.PointPlacement.Top = int32_t(p[1]);
    doc.PointPlacement.Right = int32_t(p[2]);
    doc.PointPlacement.Bottom = int32_t(p[3]);
}

void ProjectReader::ReadGridThemes() {
    const int count = platform::CAtoi(R());
    for (int i = 0; i < count && More(); ++i) {
        const std::string first = R();
        if (first.empty())
            continue;
        auto theme = std::make_unique<CTheme>();
        bool loaded = false;
        // A record has two forms. A line of digits and ".tmp" names a zip member and is the whole
        // record; otherwise the line is the path of an outside grid file, followed by its name
        // and, for v from 18 on, its band.
        if (IsGridMemberLine(first)) {
            loaded = LoadTheme(*theme, first, Format("the grid theme %d of the project", i + 1));
        } else {
            const std::string name = R();
            int band = 1;
            if (v >= 18)
                band = platform::CAtoi(R());
            const std::string ext = platform::GetExtension(first);
            // Compares the first three characters without regard to case, so ".asc" and ".ASC"
            // both go to the grid loader. Other extensions go through the GDAL import, where a
            // band below 1 is taken as 1.
            if (ext.size() >= 3 && strncasecmp(ext.c_str(), ".as", 3) == 0)
                loaded = theme->LoadGridFile(10, first) == 1;
            else
                loaded = theme->ImportGdalBand(10, first, band < 1 ? 1 : band) == 1;
            // Set after the load, so that the name from the project file is the one that stays.
            theme->Name = name;
            if (!loaded)
                Lost("the grid file " + first +
                     (platform::IsOtherThanRegularFile(first) ? " (not a regular file)" : ""));
        }
        if (loaded) {
            theme->LayerType = 10;
            // The document's list takes over the theme; legendTargets merely points to it. A theme
            // that did not load is freed at the end of the pass.
            doc.GridThemes.push_back(theme.get());
            legendTargets.push_back(theme.release());
        } else {
            // The null holds the place of the lost theme, so the legends and the saved theme
            // number after it still meet the right themes.
            legendTargets.push_back(nullptr);
        }
    }
}

void ProjectReader::ReadVectorThemes() {
    const int count = platform::CAtoi(R());
    for (int i = 0; i < count && More(); ++i) {
        auto* theme = new CVectorTheme(GetDocVectorThemeStyle());
        const std::string path = R();
        // A theme whose shapefile cannot be loaded stays in the list with its name and style. The
        // overlay order of v 1 refers to vector themes by index, and dropping one would shift
        // those after it.
        if (!path.empty())
            LoadShapes(*theme, path);
        theme->Name = R();
        // Line fields missing from the text keep the style the new theme came with; point and
        // polygon fields fall back to the values given here.
        int visible = 1, lineStyle = theme->LineStyle, lineWidth = theme->LineWidth, pointShape = 0,
            pointWidth = 2, polygonStyle = 0, polygonWidth = 1, drawIndex = 1;
        long lineColour = long(theme->LineColor), pointColour = 0, polygonColour = 0;
        CScan(R(), "%d %ld %d %d %ld %d %d %ld %d %d %d", &visible, &lineColour, &lineStyle, &lineWidth,
              &pointColour, &pointShape, &pointWidth, &polygonColour, &polygonStyle, &polygonWidth,
              &drawIndex);
        theme->Visible = visible != 0;
        theme->LineColor = uint32_t(lineColour);
        theme->LineStyle = lineStyle;
        theme->LineWidth = lineWidth;
        theme->PointColor = uint32_t(pointColour);
        theme->PointShape = pointShape;
        theme->PointWidth = pointWidth;
        theme->PolygonColor = uint32_t(polygonColour);
        theme->PolygonStyle = polygonStyle;
        theme->PolygonWidth = polygonWidth;
        doc.VectorThemes.push_back(theme);
        Priority(theme, drawIndex, VectorKind);
    }
}

void ProjectReader::ReadContourThemes() {
    const int count = platform::CAtoi(R());
    for (int i = 0; i < count && More(); ++i) {
        auto* theme = new CContourTheme;
        // The outcome is not asked for: the theme keeps its place, name and style in any case, as
        // the overlay order may refer to it by index.
        LoadContour(*theme, R(), Format("the contour theme %d of the project", i + 1));
        theme->Name = R();
        int visible = 1, style = theme->LineStyle, width = theme->LineWidth, drawIndex = 1;
        long colour = long(theme->Color);
        // Scanned as a double because "%lf" writes one, then narrowed to the theme's float.
        double interval = theme->Interval;
        CScan(R(), "%d %ld %d %d %lf %d", &visible, &colour, &style, &width, &interval, &drawIndex);
        theme->Visible = visible != 0;
        theme->Color = uint32_t(colour);
        theme->LineStyle = style;
        theme->LineWidth = width;
        theme->Interval = static_cast<float>(interval);
        doc.ContourThemes.push_back(theme);
        Priority(theme, drawIndex, ContourKind);
    }
}

void ProjectReader::ReadOverlayOrder() {
    const int count = platform::CAtoi(R());
    for (int i = 0; i < count && More(); ++i) {
        char letter = 0;
        int index = -1;
        // An entry is a letter and an index from zero, so "C 0" is the first contour theme.
        // Entries that do not scan, or that point past their list, are passed over and the rest
        // keep their order.
        if (CScan(R(), "%c %d", &letter, &index) < 2 || index < 0)
            continue;
        auto item = std::make_unique<CVectorThemeItem>();
        const size_t at = static_cast<size_t>(index);
        if (letter == 'C' && at < doc.ContourThemes.size())
            item->ContourTheme = doc.ContourThemes[at];
        else if (letter == 'V' && at < doc.VectorThemes.size())
            item->VectorTheme = doc.VectorThemes[at];
        else if (letter == 'W' && at < doc.WindVectorThemes.size())
            item->WindVectorTheme = doc.WindVectorThemes[at];
        else
            continue;
        doc.DrawOrder.push_back(item.release());
    }
}

// The document form has the draw index between the class count and the units, and the other form
// leaves it out. A document line ending in "3 2 1" means 3 classes, draw index 2 and units 1; the
// other form would end in "3 1". The legend comes back without a theme, which the caller must set.
std::unique_ptr<CWVLegendData> ProjectReader::ReadWindDisplay(WindDisplay& d, bool documentForm) {
    const std::string line = R();
    if (documentForm)
        CScan(line, "%d %d %d %d %d %d %d %d %lf %lf %lf %lf %lf %lf %d %d %d", &d.visible, &d.label,
              &d.automatic, &d.fontSize, &d.decimals, &d.skip, &d.lineWidth, &d.targetSize, &d.minimum,
              &d.maximum, &d.extent[0], &d.extent[1], &d.extent[2], &d.extent[3], &d.classCount, &d.drawIndex,
              &d.units);
    else
        CScan(line, "%d %d %d %d %d %d %d %d %lf %lf %lf %lf %lf %lf %d %d", &d.visible, &d.label,
              &d.automatic, &d.fontSize, &d.decimals, &d.skip, &d.lineWidth, &d.targetSize, &d.minimum,
              &d.maximum, &d.extent[0], &d.extent[1], &d.extent[2], &d.extent[3], &d.classCount, &d.units);
    auto legend = std::make_unique<CWVLegendData>();
    legend->LabelFlag = d.label;
    legend->AutomaticFlag = d.automatic;
    legend->FontSize = d.fontSize;
    legend->Decimals = d.decimals;
    legend->Skip = d.skip;
    legend->LineWidth = d.lineWidth;
    legend->TargetSize = d.targetSize;
    legend->SetMin(d.minimum);
    legend->SetMax(d.maximum);
    legend->Units = d.units;
    for (int i = 0; i < d.classCount && More(); ++i) {
        double value = 0;
        long colour = 0;
        int length = 1;
        CScan(R(), "%lf %ld %d", &value, &colour, &length);
        legend->InsertClass(CWVLegendEntry(static_cast<float>(value), uint32_t(colour), length));
    }
    return legend;
}

void ProjectReader::ReadWindVectorThemes() {
    const int count = platform::CAtoi(R());
    for (int i = 0; i < count && More(); ++i) {
        // The first two lines of the record are taken and dropped to reach the path.
        R();
        R();
        const std::string path = R();
        const std::string name = R();
        WindDisplay d;
        // Read before the import is tried, class lines included, so that a shapefile that fails
        // leaves the reader at the start of the next record.
        std::unique_ptr<CWVLegendData> legend = ReadWindDisplay(d, true);
        auto theme = std::make_unique<CWindVectorTheme>();
        if (path.empty() || theme->ImportShapefile(path, d.extent[1], d.extent[0], d.extent[2], d.extent[3],
                                                   ProjectionFor(doc)) != 1) {
            Lost("the wind-vector shapefile " + (path.empty() ? name : path));
            continue;
        }
        theme->Name = name;
        theme->Visible = d.visible != 0;
        legend->Theme = theme.get();
        // Legends go in at the front while themes go in at the back, so the two lists run in
        // opposite directions. A legend is matched to its theme by its Theme pointer, not by its
        // index.
        doc.WindVectorLegends.insert(doc.WindVectorLegends.begin(), legend.release());
        doc.WindVectorThemes.push_back(theme.get());
        Priority(theme.release(), d.drawIndex, WindKind);
    }
}

// With a null legend the class lines are still read and dropped, which keeps the lines after them
// in step.
void ProjectReader::ReadLegendClasses(CThemeLegendData* legend, const LegendHeader& h) {
    if (legend) {
        legend->SetUniqueValues(h.unique);
        legend->SetUnitsIndex(static_cast<int16_t>(h.units));
        legend->SetMin(h.minimum);
        legend->SetMax(h.maximum);
        legend->SetDecimals(h.decimals);
        legend->ClearClasses();
    }
    for (int i = 0; i < h.classes && More(); ++i) {
        double value = 0;
        long colour = 0;
        CScan(R(), "%lf %ld", &value, &colour);
        if (legend)
            legend->InsertClass(CLegendEntry(static_cast<float>(value), uint32_t(colour)));
    }
}

void ProjectReader::ReadLegendInto(CThemeLegendData* legend, bool canopyRule) {
    LegendHeader h;
    h.Scan(R());
    // For a theme of layer type 4 the units in the file are overruled with 0. The legend must
    // already have its theme for this to apply.
    if (legend && canopyRule && legend->GetTheme() && legend->GetTheme()->LayerType == 4)
        h.units = 0;
    ReadLegendClasses(legend, h);
}

void ProjectReader::ReadAreas() {
    const int count = platform::CAtoi(R());
    for (int a = 0; a < count && More(); ++a) {
        const std::string name = R();
        double east = 0, north = 0, west = 0, south = 0;
        CScan(R(), "%lf %lf %lf %lf", &east, &north, &west, &south);
        // Whether an area was made is told by the list having grown. If it was not, its legends
        // and runs are still read through, but thrown away.
        const size_t before = doc.AnalysisAreas.size();
        doc.CreateAnalysisArea(north, east, south, west, name);
        CQuenlor2WorkArea* area = doc.AnalysisAreas.size() > before ? doc.AnalysisAreas.back() : nullptr;
        dropping = area == nullptr;
        if (area) {
            // The file's own bounds are put back over whatever the creation left in the area.
            area->North = north;
            area->East = east;
            area->South = south;
            area->West = west;
        }
        // Legends follow the file's theme order; those of themes that did not load are dropped.
        std::vector<CThemeLegendData*> legends(doc.GridThemes.size(), nullptr);
        const int legendCount = platform::CAtoi(R());
        for (int i = 0; i < legendCount && More(); ++i) {
            CTheme* theme = static_cast<size_t>(i) < legendTargets.size()
                                ? legendTargets[static_cast<size_t>(i)]
                                : nullptr;
            const int at = theme ? doc.GridThemeIndex(theme) : -1;
            // The legend is read and dropped when there is no area, when its theme did not load,
            // or when that theme already has one; the first legend for a theme wins.
            if (!area || at < 0 || legends[static_cast<size_t>(at)]) {
                ReadLegendInto(nullptr, false);
                continue;
            }
            auto* legend = new CThemeLegendData;
            legend->SetTheme(theme);
            ReadLegendInto(legend, true);
            legends[static_cast<size_t>(at)] = legend;
        }
        if (area) {
            // Grid themes for which the file gave no legend get a fresh one, so the area's list
            // matches the document's grid themes place by place.
            for (size_t i = 0; i < legends.size(); ++i)
                if (!legends[i])
                    legends[i] = area->CreateThemeLegendData(doc.GridThemes[i]);
            area->ThemeLegends = legends;
        }
        const int runCount = platform::CAtoi(R());
        for (int r = 0; r < runCount && More(); ++r) {
            auto* run = new CRun;
            // Both links are set before ReadRun, so they are in place while the run's contents are
            // loaded.
            run->document = &doc;
            run->analysisArea = area;
            ReadRun(*run, area);
            // Otherwise members extracted after this run would be shown under its name.
            shownRun.clear();
            if (area)
                area->Runs.push_back(run);
            else
                DeleteRunObject(run);
        }
        dropping = false;
    }
}

void ProjectReader::RebuildDrawOrder() {
    // A negative draw index sorts last, and the stable sort leaves equal ones in the order they
    // were gathered: 2, -1, 0, 2 becomes 0, 2, 2, -1 with the first 2 still ahead of the second.
    std::stable_sort(priority.begin(), priority.end(), [](const PriorityItem& a, const PriorityItem& b) {
        const int ka = a.drawIndex < 0 ? INT_MAX : a.drawIndex;
        const int kb = b.drawIndex < 0 ? INT_MAX : b.drawIndex;
        return ka < kb;
    });
    for (const PriorityItem& p : priority) {
        auto* item = new CVectorThemeItem;
        // The overlay is held as a plain pointer, so the kind stored with it alone decides the
        // cast. A new kind of overlay needs its own branch here, or it would be cast to a
        // wind-vector theme.
        if (p.kind == VectorKind)
            item->VectorTheme = static_cast<CVectorTheme*>(p.overlay);
        else if (p.kind == ContourKind)
            item->ContourTheme = static_cast<CContourTheme*>(p.overlay);
        else
            item->WindVectorTheme = static_cast<CWindVectorTheme*>(p.overlay);
        doc.DrawOrder.push_back(item);
    }
    priority.clear();
}

} // namespace projectfile
