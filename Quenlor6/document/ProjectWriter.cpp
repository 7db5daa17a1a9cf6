/*
 * Saves a project as an ordered series of text lines, and puts what has no source file of its own
 * into member files of the data zip. When the progress window covers the whole save, Run walks the
 * project once with a counting writer and then again for real. Both walks take the same route, so
 * the count fits the files that follow. The lines carry no labels, so their order and the counts
 * written ahead of lists are the format. Numbers for the visible theme and active area are
 * gathered along the way and written last. The first failure stays in the archive and stops later
 * member files, while the lines run on.
 */
#include "Quenlor6/document/ProjectWriter.h"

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

void ProjectWriter::Run() {
    // The save's progress runs one bar over all its member files: they are counted first by
    // writing the project's lines alone, which costs little beside the files themselves.
    if (!counting)
        wholeSave = dynamic_cast<CZipProgressData*>(ar.Progress);
    if (wholeSave) {
        ProjectArchive lines = ProjectArchive::ForStoring(ar.GetProjectPath());
        ProjectWriter counter(doc, lines);
        // Must be set before Run: it keeps the counter from starting a counter of its own, and
        // makes Store tally names instead of touching files.
        counter.counting = true;
        counter.Run();
        wholeSave->BeginWholeSave(counter.stored);
    }
    WriteParts();
    // Adding the files to the zip at its close reads them all again: the rest of the bar.
    if (wholeSave && !ar.Failed) {
        uint64_t bytes = 0;
        std::error_code ec;
        // With an error code given, a folder that cannot be opened yields no entries instead of
        // throwing, so the total is then 0.
        for (const auto& entry : std::filesystem::directory_iterator(ar.MemberFolder, ec))
            if (std::error_code sizeError; entry.is_regular_file(sizeError))
                bytes += entry.file_size(sizeError);
        wholeSave->BeginAdding(bytes, platform::GetFileNameFromPath(ProjectZipPath(ar.GetProjectPath())));
    }
}

// The sequence is the file's layout, so a step cannot move without changing the format. WriteView
// has to stay last: WriteGridThemes and WriteAreas find the visible theme's number and the active
// area that it writes.
void ProjectWriter::WriteParts() {
    // Versions count from 1 and the array from 0: version 1 takes entry 0.
    ar.WriteString(ProjectFileVersionHeaders[CurrentProjectFileVersion - 1]);
    // Without a landscape an empty line is still written, so the lines after it keep their places.
    ar.WriteString(doc.LandscapeLoaded ? doc.LandscapeFile : std::string());
    WriteLayout();
    WriteGridThemes();
    WriteVectorThemes();
    WriteContourThemes();
    WriteWindVectorThemes();
    WriteAreas();
    ar.WriteString(Format("%d %d %f", doc.ReliefShading, doc.ReliefAzimuth, doc.ReliefIntensity));
    WriteView();
}

// Keeps the first reason. Later calls change nothing, so a cancelled save is still reported as
// cancelled when something else fails after it.
void ProjectWriter::Fail(const std::string& why) {
    if (!ar.Failed) {
        ar.Failed = true;
        ar.Failure = why;
    }
}

// Returns the member's name whatever happens, so the caller's line is written even after a
// failure. The name joins the current number and the extension: member 3 with "tmp" gives "3.tmp".
// The number is not advanced here; the caller does that once the object is stored, or the next
// object would get the same name.
std::string ProjectWriter::Store(const std::function<bool(const std::string&)>& write, const char* extension,
                                 const std::string& what) {
    const std::string name = Format("%d.%s", member, extension);
    // Comes before the path, the progress and the zip are touched, so a counting pass leaves no
    // trace but the tally.
    if (counting) {
        ++stored;
        return name;
    }
    const std::string path = platform::JoinPath(ar.MemberFolder, name);
    // A save that failed or was cancelled writes nothing more: its files are thrown away.
    if (ar.Failed)
        return name;
    ShowMemberAs(name, what);
    // Each member file shows in the progress window, which keeps the program answering between
    // them: a large project's files take long to write.
    platform::ZipActionCallback* progress = ar.Progress;
    // Without a progress window the save goes on. When Report answers false, the archive is marked
    // cancelled and failed, which makes later Store calls return early.
    const auto goOn = [&](uint64_t done) {
        if (!progress || progress->Report(done))
            return true;
        ar.Cancelled = true;
        Fail("The save was cancelled.");
        return false;
    };
    if (progress) {
        progress->StartFile(name, path);
        progress->SetTotal(1);
    }
    // Asked before the write, so a cancel at this point leaves the file unwritten.
    if (!goOn(0))
        return name;
    // The tests run in order and stop at the first that fails: nothing is written without an open
    // zip, and a file that could not be written is not added.
    if (!ar.Zip)
        Fail("The data zip is not open.");
    else if (!write(path))
        Fail("Unable to write " + name + ".");
    else if (!ar.Zip->AddFile(name, path))
        Fail("Unable to add " + name + " to the data zip: " + ar.Zip->LastError());
    else
        goOn(1);
    return name;
}

// SaveBinary reports success with 1; any other result fails the save. The number moves on even
// when counting or after a failure: the first object is "0.tmp", the next "1.tmp".
std::string ProjectWriter::StoreTheme(const CTheme* theme) {
    std::string name =
        Store([theme](const std::string& path) { return theme->SaveBinary(path) == 1; }, "tmp", theme->Name);
    ++member;
    return name;
}

// Has the same shape as StoreTheme and StoreContour, so any of the three can be passed to
// WriteMemberBlock, which writes the draw index and then the name returned here.
std::string ProjectWriter::StoreVector(const CVectorTheme* theme) {
    std::string name =
        Store([theme](const std::string& path) { return theme->SaveBinary(path) == 1; }, "tmp", theme->Name);
    ++member;
    return name;
}

std::string ProjectWriter::StoreContour(const CContourTheme* theme) {
    std::string name =
        Store([theme](const std::string& path) { return theme->SaveBinary(path) == 1; }, "tmp", theme->Name);
    ++member;
    return name;
}

void ProjectWriter::ShowMemberAs(const std::string& name, const std::string& what) {
    if (!wholeSave)
        return;
    // A run's files under the run's name; a file without a name of its own (a run's log) under
    // the run's, or the project's.
    std::string shown = what;
    // In run "A" a theme "B" shows as "A: B", and a file without a name shows as "A". Outside a
    // run "B" stands alone.
    if (!shownRun.empty())
        shown = what.empty() ? shownRun : shownRun + ": " + what;
    if (shown.empty())
        shown = platform::GetFileNameFromPath(ar.GetProjectPath());
    wholeSave->ShowMemberAs(name, shown);
}

// Gives themes running numbers in the order they are offered, and notes the number of the visible
// one at its first match. If the third theme is visible, visibleNumber becomes 2. A run of -1,
// used for the document's own grids, is kept as 0.
void ProjectWriter::CountTheme(const CTheme* theme, int area, int run) {
    if (theme && theme == doc.VisibleTheme && visibleNumber < 0) {
        visibleNumber = themeNumber;
        visibleRun = run < 0 ? 0 : run;
        (void)area;
    }
    // A null theme uses up a number too, so later numbers do not depend on which themes are
    // present.
    ++themeNumber;
}

void ProjectWriter::WriteLayout() {
    const DocWindowPlacement& f = doc.FramePlacement;
    const DocWindowPlacement& l = doc.LegendPlacement;
    const DocWindowPlacement& p = doc.PointPlacement;
    int treeWidth = doc.TreePlacement.Right - doc.TreePlacement.Left;
    // The live tree's width wins over the stored placement. A negative width, or no tree, leaves
    // Right minus Left: 0 and 240 give 240.
    if (TreeViewHost* tree = doc.GetTreeView(); tree && tree->GetTreeWidth() >= 0)
        treeWidth = tree->GetTreeWidth();
    W(Format("%f %d %ld %ld %ld %ld %ld %d %ld %ld %ld %ld %d %ld %ld %ld %ld %f %f", doc.ZoomFactor,
             static_cast<int>(f.ShowCmd), long(f.Left), long(f.Top), long(f.Right), long(f.Bottom),
             long(treeWidth), doc.LegendDialog ? 1 : 0, long(l.Left), long(l.Top), long(l.Right),
             long(l.Bottom), doc.PointDialog ? 1 : 0, long(p.Left), long(p.Top), long(p.Right),
             long(p.Bottom), 0.0, 0.0));
}

// Lists the grids of layer type 10 alone. The count line must use the same test as the loop below,
// or the entries would not match it.
void ProjectWriter::WriteGridThemes() {
    int count = 0;
    for (const CTheme* theme : doc.GridThemes)
        count += theme->LayerType == 10;
    W(Format("%d", count));
    for (const CTheme* theme : doc.GridThemes) {
        // Called before the type test, so a theme's number is its position in GridThemes and not
        // in the shorter written list.
        CountTheme(theme, -1, -1);
        if (theme->LayerType != 10)
            continue;
        // A grid with a source path takes three lines: path, name and band. One without is stored
        // as a member and takes a single line.
        if (!theme->SourcePath.empty()) {
            W(theme->SourcePath);
            W(theme->Name);
            W(Format("%d", theme->BandNumber));
        } else {
            W(StoreTheme(theme));
        }
    }
}

// Three lines per theme: path, name and looks. The shapes themselves are not stored, so the
// project depends on the source file.
void ProjectWriter::WriteVectorThemes() {
    W(Format("%d", static_cast<int>(doc.VectorThemes.size())));
    for (const CVectorTheme* t : doc.VectorThemes) {
        W(t->SourcePath);
        W(t->Name);
        W(Format("%d %ld %d %d %ld %d %d %ld %d %d %d", t->Visible ? 1 : 0, Colour(t->LineColor),
                 t->LineStyle, t->LineWidth, Colour(t->PointColor), t->PointShape, t->PointWidth,
                 Colour(t->PolygonColor), t->PolygonStyle, t->PolygonWidth, doc.GetDrawIndex(t)));
    }
}

// Contours are stored as members in every case, unlike grids, which are stored when they lack a
// source path.
void ProjectWriter::WriteContourThemes() {
    W(Format("%d", static_cast<int>(doc.ContourThemes.size())));
    for (const CContourTheme* t : doc.ContourThemes) {
        W(StoreContour(t));
        W(t->Name);
        W(Format("%d %ld %d %d %f %d", t->Visible ? 1 : 0, Colour(t->Color), t->LineStyle, t->LineWidth,
                 static_cast<double>(t->Interval), doc.GetDrawIndex(t)));
    }
}

// The extent goes east, west, north, south, which differs from the order WriteAreas uses. Without
// a legend the legend fields keep their initial values and the draw index stays -1, even if the
// theme is in the draw order.
WindDisplay ProjectWriter::DisplayOf(const CWindVectorTheme* t) const {
    WindDisplay d;
    d.visible = t->Visible ? 1 : 0;
    d.extent[0] = t->ClipEast;
    d.extent[1] = t->ClipWest;
    d.extent[2] = t->ClipNorth;
    d.extent[3] = t->ClipSouth;
    d.drawIndex = -1;
    if (const CWVLegendData* legend = doc.GetWindVectorLegend(t)) {
        d.label = legend->LabelFlag;
        d.automatic = legend->AutomaticFlag;
        d.fontSize = legend->FontSize;
        d.decimals = legend->Decimals;
        d.skip = legend->Skip;
        d.lineWidth = legend->LineWidth;
        d.targetSize = legend->TargetSize;
        d.minimum = legend->GetMin();
        d.maximum = legend->GetMax();
        d.classCount = legend->GetClassCount();
        d.units = legend->Units;
        d.drawIndex = doc.GetDrawIndex(t);
    }
    return d;
}

// Leaves out the draw index and the units, because the callers place them differently:
// WriteWindVectorThemes appends both, while WriteWindBlock writes the index on an earlier line and
// appends the units.
std::string ProjectWriter::DisplayLine(const WindDisplay& d) const {
    return Format("%d %d %d %d %d %d %d %d %f %f %f %f %f %f %d", d.visible, d.label, d.automatic, d.fontSize,
                  d.decimals, d.skip, d.lineWidth, d.targetSize, d.minimum, d.maximum, d.extent[0],
                  d.extent[1], d.extent[2], d.extent[3], d.classCount);
}

// Writes one line per class of the same legend DisplayOf read, so the class count in the display
// line tells how many follow. Without a legend no lines are written.
void ProjectWriter::WriteWindClasses(const CWindVectorTheme* t) {
    if (const CWVLegendData* legend = doc.GetWindVectorLegend(t))
        for (int i = 0; i < legend->GetClassCount(); ++i) {
            const CWVLegendEntry& e = legend->GetClass(i);
            W(Format("%f %ld %d", static_cast<double>(e.GetValue()), Colour(e.GetColor()),
                     e.GetRelativeLength()));
        }
}

void ProjectWriter::WriteWindVectorThemes() {
    W(Format("%d", static_cast<int>(doc.WindVectorThemes.size())));
    for (const CWindVectorTheme* t : doc.WindVectorThemes) {
        W("");
        W("");
        W(t->SourcePath);
        W(t->Name);
        const WindDisplay d = DisplayOf(t);
        W(DisplayLine(d) + Format(" %d %d", d.drawIndex, d.units));
        WriteWindClasses(t);
    }
}

// A missing legend still takes one line, with a class count of 0, so the number of blocks matches
// the count WriteAreas wrote before them.
void ProjectWriter::WriteLegendBlock(const CThemeLegendData* legend) {
    if (!legend) {
        W("0 0 0.000000 0.000000 0 0");
        return;
    }
    W(Format("%d %d %f %f %d %d", legend->IsUniqueValues() ? 1 : 0, static_cast<int>(legend->GetUnitsIndex()),
             legend->GetMin(), legend->GetMax(), legend->GetClassCount(), legend->GetDecimals()));
    for (const CLegendEntry& e : legend->GetClasses())
        W(Format("%f %ld", static_cast<double>(e.GetValue()), Colour(e.GetColor())));
}

void ProjectWriter::WriteAreas() {
    W(Format("%d", static_cast<int>(doc.AnalysisAreas.size())));
    for (size_t a = 0; a < doc.AnalysisAreas.size(); ++a) {
        CQuenlor2WorkArea* area = doc.AnalysisAreas[a];
        // Stays 0, the first area, when no area matches.
        if (area == doc.ActiveArea)
            activeArea = static_cast<int>(a);
        W(area->Name);
        W(Format("%f %f %f %f", area->East, area->North, area->West, area->South));
        W(Format("%d", static_cast<int>(area->ThemeLegends.size())));
        for (const CThemeLegendData* legend : area->ThemeLegends)
            WriteLegendBlock(legend);
        W(Format("%d", static_cast<int>(area->Runs.size())));
        for (size_t r = 0; r < area->Runs.size(); ++r) {
            // Set just for the time of WriteRun, so that files stored meanwhile show under this
            // run and later ones do not.
            shownRun = area->Runs[r]->name;
            WriteRun(*area->Runs[r], static_cast<int>(a), static_cast<int>(r));
            shownRun.clear();
        }
    }
}

// Gives the place within the run's own list, counted from 0, or -1 for a theme that is null or not
// in it.
int ProjectWriter::PositionOf(const CRun& run, const CTheme* theme) {
    if (!theme)
        return -1;
    auto it = std::find(run.themes.begin(), run.themes.end(), theme);
    return it == run.themes.end() ? -1 : static_cast<int>(it - run.themes.begin());
}

// One line of six numbers in both cases, the first telling whether there is a theme. Width, colour
// and style come from the point, polygon or line settings by shape type; for points the shape
// takes the place of the style.
void ProjectWriter::WriteStyle(const CVectorTheme* t) {
    if (!t) {
        W("0 0 0 0 0 0");
        return;
    }
    int width = t->LineWidth, style = t->LineStyle;
    uint32_t colour = t->LineColor;
    if (IsPointShape(t->ShapeType)) {
        width = t->PointWidth;
        colour = t->PointColor;
        style = t->PointShape;
    } else if (IsPolygonShape(t->ShapeType)) {
        width = t->PolygonWidth;
        colour = t->PolygonColor;
        style = t->PolygonStyle;
    }
    W(Format("1 %d %d %ld %d %d", t->Visible ? 1 : 0, width, Colour(colour), style, doc.GetDrawIndex(t)));
}

// A missing theme takes the single line "0 -1". Otherwise the leading 1 announces the name, the
// display line and the class lines.
void ProjectWriter::WriteWindBlock(const CWindVectorTheme* t) {
    if (!t) {
        W("0 -1");
        return;
    }
    W(Format("1 %d", doc.GetDrawIndex(t)));
    W(t->Name);
    const WindDisplay d = DisplayOf(t);
    W(DisplayLine(d) + Format(" %d", d.units));
    WriteWindClasses(t);
}

// Starts from the saved layout and lets an open map view replace it, so a project saved without a
// map view keeps its scroll position and scale.
void ProjectWriter::WriteView() {
    MapLayout layout = doc.SavedMapLayout;
    if (MapViewHost* map = doc.GetMapView())
        map->GetLayout(layout);
    // Number 0 is also written when no visible theme was met. The leading layer type tells the
    // cases apart when nothing is visible, as it is then -1.
    W(Format("%d %d %d %d %d %d %d %d %f", doc.VisibleTheme ? doc.VisibleTheme->LayerType : -1,
             visibleNumber < 0 ? 0 : visibleNumber, activeArea, visibleNumber < 0 ? 0 : visibleRun,
             layout.ScrollX, layout.ScrollY, layout.TotalCx, layout.TotalCy, layout.Scale));
}

} // namespace projectfile
