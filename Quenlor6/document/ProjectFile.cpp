#include "Quenlor6/document/ProjectFile.h"

#include "Quenlor6/common/OutputKeywords.h"
#include "Quenlor6/document/DocOverlays.h"
#include "Quenlor6/document/DocRuns.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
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

std::function<bool(const std::string&, const std::string&, const std::string&, CRun&)>
    ProjectFileHooks::ConvertWtrWndToWxs;
std::function<void(CQNL4Doc&)> ProjectFileHooks::OpenLegendWindow;

// Line archive -------------------------------------------------------------------------------

ProjectArchive ProjectArchive::ForStoring(std::string projectPath) {
    ProjectArchive ar;
    ar.storing = true;
    ar.projectPath = std::move(projectPath);
    return ar;
}

ProjectArchive ProjectArchive::ForLoading(std::string projectPath, std::string_view text) {
    ProjectArchive ar;
    ar.storing = false;
    ar.projectPath = std::move(projectPath);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ar.lines.emplace_back(line);
        start = end + 1;
    }
    return ar;
}

void ProjectArchive::WriteString(std::string_view line) {
    const size_t at = text.size();
    text.append(line);
    // A line break inside a name would shift every later line.
    std::replace_if(
        text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
        [](char c) { return c == '\r' || c == '\n'; }, ' ');
    text.push_back('\n');
}

bool ProjectArchive::ReadString(std::string& line) {
    if (next >= lines.size()) {
        line.clear();
        return false;
    }
    line = lines[next++];
    return true;
}

std::string ProjectArchive::ReadLine() {
    std::string line;
    if (!ReadString(line))
        CutShort = true;
    return line;
}

std::string ProjectPairStamp(std::string_view projectText) {
    // FNV-1a over the bytes but CRs, so the same lines with CRLF ends still belong to their zip.
    uint64_t hash = 14695981039346656037ULL;
    size_t size = 0;
    for (const char c : projectText) {
        if (c == '\r')
            continue;
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
        ++size;
    }
    return Format("Quenlor6 project %016llx %zu", static_cast<unsigned long long>(hash), size);
}

std::string ProjectZipPath(const std::string& projectPath) {
    const size_t dot = projectPath.find_last_of('.');
    const size_t slash = projectPath.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return projectPath + ".qzp";
    return projectPath.substr(0, dot) + ".qzp";
}

bool IsGridMemberLine(std::string_view line) {
    if (line.size() < 5 || line.substr(line.size() - 4) != ".tmp")
        return false;
    return std::all_of(line.begin(), line.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

constexpr int VectorKind = 0;
constexpr int ContourKind = 1;
constexpr int WindKind = 2;

struct PriorityItem {
    void* overlay = nullptr;
    int drawIndex = 0;
    int kind = VectorKind;
};

long Colour(uint32_t c) {
    return static_cast<long>(c);
}

bool IsPointShape(int type) {
    return type == 1 || type == 8 || type == 11 || type == 18 || type == 21 || type == 28;
}
bool IsPolygonShape(int type) {
    return type == 5 || type == 15 || type == 25;
}

std::string ProjectionFor(const CQNL4Doc& doc) {
    return doc.HasProjection() ? doc.Projection : std::string();
}

// The display values of a wind-vector overlay and its legend.
struct WindDisplay {
    int visible = 0, label = 0, automatic = 1, fontSize = 8, decimals = 0, skip = 0, lineWidth = 1,
        targetSize = 35;
    double minimum = 0, maximum = 0, extent[4] = {0, 0, 0, 0};
    int classCount = 0, drawIndex = -1, units = 0;
};

// Writer -------------------------------------------------------------------------------------

class Writer {
public:
    Writer(CQNL4Doc& document, ProjectArchive& archive) : doc(document), ar(archive) {}

    void Run() {
        ar.WriteString(ProjectFileVersionHeaders[CurrentProjectFileVersion - 1]);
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

private:
    void W(const std::string& line) { ar.WriteString(line); }

    void Fail(const std::string& why) {
        if (!ar.Failed) {
            ar.Failed = true;
            ar.Failure = why;
        }
    }

    // Writes one object through a member file and adds it to the zip; the member name.
    std::string Store(const std::function<bool(const std::string&)>& write, const char* extension = "tmp") {
        const std::string name = Format("%d.%s", member, extension);
        const std::string path = platform::JoinPath(ar.MemberFolder, name);
        if (!ar.Zip)
            Fail("The data zip is not open.");
        else if (!write(path))
            Fail("Unable to write " + name + ".");
        else if (!ar.Zip->AddFile(name, path))
            Fail("Unable to add " + name + " to the data zip: " + ar.Zip->LastError());
        return name;
    }
    std::string StoreTheme(const CTheme* theme) {
        std::string name = Store([theme](const std::string& path) { return theme->SaveBinary(path) == 1; });
        ++member;
        return name;
    }
    std::string StoreVector(const CVectorTheme* theme) {
        std::string name = Store([theme](const std::string& path) { return theme->SaveBinary(path) == 1; });
        ++member;
        return name;
    }
    std::string StoreContour(const CContourTheme* theme) {
        std::string name = Store([theme](const std::string& path) { return theme->SaveBinary(path) == 1; });
        ++member;
        return name;
    }

    void CountTheme(const CTheme* theme, int area, int run) {
        if (theme && theme == doc.VisibleTheme && visibleNumber < 0) {
            visibleNumber = themeNumber;
            visibleRun = run < 0 ? 0 : run;
            (void)area;
        }
        ++themeNumber;
    }

    void WriteLayout() {
        const DocWindowPlacement& f = doc.FramePlacement;
        const DocWindowPlacement& l = doc.LegendPlacement;
        const DocWindowPlacement& p = doc.PointPlacement;
        int treeWidth = doc.TreePlacement.Right - doc.TreePlacement.Left;
        if (TreeViewHost* tree = doc.GetTreeView(); tree && tree->GetTreeWidth() >= 0)
            treeWidth = tree->GetTreeWidth();
        W(Format("%f %d %ld %ld %ld %ld %ld %d %ld %ld %ld %ld %d %ld %ld %ld %ld %f %f", doc.ZoomFactor,
                 static_cast<int>(f.ShowCmd), long(f.Left), long(f.Top), long(f.Right), long(f.Bottom),
                 long(treeWidth), doc.LegendDialog ? 1 : 0, long(l.Left), long(l.Top), long(l.Right),
                 long(l.Bottom), doc.PointDialog ? 1 : 0, long(p.Left), long(p.Top), long(p.Right),
                 long(p.Bottom), 0.0, 0.0));
    }

    void WriteGridThemes() {
        int count = 0;
        for (const CTheme* theme : doc.GridThemes)
            count += theme->LayerType == 10;
        W(Format("%d", count));
        for (const CTheme* theme : doc.GridThemes) {
            CountTheme(theme, -1, -1);
            if (theme->LayerType != 10)
                continue;
            if (!theme->SourcePath.empty()) {
                W(theme->SourcePath);
                W(theme->Name);
                W(Format("%d", theme->BandNumber));
            } else {
                W(StoreTheme(theme));
            }
        }
    }

    void WriteVectorThemes() {
        W(Format("%d", static_cast<int>(doc.VectorThemes.size())));
        for (const CVectorTheme* t : doc.VectorThemes) {
            W(t->SourcePath);
            W(t->Name);
            W(Format("%d %ld %d %d %ld %d %d %ld %d %d %d", t->Visible ? 1 : 0, Colour(t->LineColor),
                     t->LineStyle, t->LineWidth, Colour(t->PointColor), t->PointShape, t->PointWidth,
                     Colour(t->PolygonColor), t->PolygonStyle, t->PolygonWidth, doc.GetDrawIndex(t)));
        }
    }

    void WriteContourThemes() {
        W(Format("%d", static_cast<int>(doc.ContourThemes.size())));
        for (const CContourTheme* t : doc.ContourThemes) {
            W(StoreContour(t));
            W(t->Name);
            W(Format("%d %ld %d %d %f %d", t->Visible ? 1 : 0, Colour(t->Color), t->LineStyle, t->LineWidth,
                     static_cast<double>(t->Interval), doc.GetDrawIndex(t)));
        }
    }

    WindDisplay DisplayOf(const CWindVectorTheme* t) const {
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

    std::string DisplayLine(const WindDisplay& d) const {
        return Format("%d %d %d %d %d %d %d %d %f %f %f %f %f %f %d", d.visible, d.label, d.automatic,
                      d.fontSize, d.decimals, d.skip, d.lineWidth, d.targetSize, d.minimum, d.maximum,
                      d.extent[0], d.extent[1], d.extent[2], d.extent[3], d.classCount);
    }

    void WriteWindClasses(const CWindVectorTheme* t) {
        if (const CWVLegendData* legend = doc.GetWindVectorLegend(t))
            for (int i = 0; i < legend->GetClassCount(); ++i) {
                const CWVLegendEntry& e = legend->GetClass(i);
                W(Format("%f %ld %d", static_cast<double>(e.GetValue()), Colour(e.GetColor()),
                         e.GetRelativeLength()));
            }
    }

    void WriteWindVectorThemes() {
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

    void WriteLegendBlock(const CThemeLegendData* legend) {
        if (!legend) {
            W("0 0 0.000000 0.000000 0 0");
            return;
        }
        W(Format("%d %d %f %f %d %d", legend->IsUniqueValues() ? 1 : 0,
                 static_cast<int>(legend->GetUnitsIndex()), legend->GetMin(), legend->GetMax(),
                 legend->GetClassCount(), legend->GetDecimals()));
        for (const CLegendEntry& e : legend->GetClasses())
            W(Format("%f %ld", static_cast<double>(e.GetValue()), Colour(e.GetColor())));
    }

    void WriteAreas() {
        W(Format("%d", static_cast<int>(doc.AnalysisAreas.size())));
        for (size_t a = 0; a < doc.AnalysisAreas.size(); ++a) {
            CQuenlor2WorkArea* area = doc.AnalysisAreas[a];
            if (area == doc.ActiveArea)
                activeArea = static_cast<int>(a);
            W(area->Name);
            W(Format("%f %f %f %f", area->East, area->North, area->West, area->South));
            W(Format("%d", static_cast<int>(area->ThemeLegends.size())));
            for (const CThemeLegendData* legend : area->ThemeLegends)
                WriteLegendBlock(legend);
            W(Format("%d", static_cast<int>(area->Runs.size())));
            for (size_t r = 0; r < area->Runs.size(); ++r)
                WriteRun(*area->Runs[r], static_cast<int>(a), static_cast<int>(r));
        }
    }

    static std::string DateText(const platform::OleDateTime& date) { return date.Format(); }

    static int PositionOf(const CRun& run, const CTheme* theme) {
        if (!theme)
            return -1;
        auto it = std::find(run.themes.begin(), run.themes.end(), theme);
        return it == run.themes.end() ? -1 : static_cast<int>(it - run.themes.begin());
    }

    static const CThemeLegendData* RunLegend(const CRun& run, const CTheme* theme) {
        return FindRunLegend(&run, theme);
    }

    void WriteStyle(const CVectorTheme* t) {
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

    void WriteWindBlock(const CWindVectorTheme* t) {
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

    template <class T> void WriteMemberBlock(const T* object, std::string (Writer::*store)(const T*)) {
        if (!object) {
            W("0 0");
            return;
        }
        W(Format("1 %d", doc.GetDrawIndex(object)));
        W((this->*store)(object));
    }

    void WriteRun(CRun& run, int areaIndex, int runIndex) {
        const CRunInputs& in = run.inputs;
        const CRunOutputs& out = run.outputs;
        W(run.name);
        W(in.fuelMoistureFile);
        W(in.customFuelsFile);
        W(in.windFile);
        W(in.weatherFile);
        W(DateText(in.conditioningStart));
        W(DateText(in.conditioningEnd));
        W(Format("%d %d %d %d %f %f %f %f %d %d", in.windMode, in.noConditioning ? 1 : 0, in.windDirection,
                 in.windSpeed, in.projectValue1, in.projectValue2, in.projectValue3, in.foliarMoisture,
                 in.useCustomFuels ? 1 : 0, in.windSpeedUnits));
        W(in.weatherStreamFile);
        W(Format("%d", in.useWeatherStream ? 1 : 0));
        if (in.windMode == 2) {
            W(in.windDirectionGridFile);
            W(in.windSpeedGridFile);
        } else if (in.windMode == 4) {
            W(run.windDirectionGridTheme ? StoreTheme(run.windDirectionGridTheme) : std::string());
            W(run.windSpeedGridTheme ? StoreTheme(run.windSpeedGridTheme) : std::string());
        } else {
            W("");
            W("");
        }
        W(Format("%d", in.griddedWindResolution));
        W(Format("%d %f %f", in.diurnal ? 1 : 0, in.diurnalAirTemperature, in.diurnalCloudCover));
        W(DateText(in.diurnalDateTime));
        WriteWindBlock(run.windVectorTheme.get());
        W(Format("%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d",
                 out.fixedSpreadDirection ? 1 : 0, out.crownState ? 1 : 0, out.spreadDirectionFromNorth,
                 out.ellipseA ? 1 : 0, out.ellipseB ? 1 : 0, out.ellipseC ? 1 : 0, out.flameLength ? 1 : 0,
                 out.fuelMoisture1 ? 1 : 0, out.fuelMoisture10 ? 1 : 0, out.heatArea ? 1 : 0,
                 out.horizRate ? 1 : 0, out.intensity ? 1 : 0, out.maxSpreadDir ? 1 : 0, out.midflame ? 1 : 0,
                 out.solarRadiation ? 1 : 0, out.spreadRate ? 1 : 0, out.processors,
                 out.spreadVectors ? 1 : 0, out.useMemoryOutputs ? 1 : 0, out.crownFireMethod == 0 ? 0 : 1));
        W(Format("%d %d %d %d %d %d %d", out.maxSpot ? 1 : 0, out.maxSpotDir ? 1 : 0, out.maxSpotDx ? 1 : 0,
                 out.fuelMoisture100 ? 1 : 0, out.fuelMoisture1000 ? 1 : 0, out.maxSpotVectors ? 1 : 0,
                 out.crownFractionBurned ? 1 : 0));
        W(Format("%d", static_cast<int>(run.themes.size())));
        for (const CTheme* theme : run.themes) {
            CountTheme(theme, areaIndex, runIndex);
            W(StoreTheme(theme));
            WriteLegendBlock(RunLegend(run, theme));
        }
        // The spread direction first: without it there are no spread vectors and no references.
        W(Format("%d %d %d %d %d %d %d %d", PositionOf(run, run.maxSpreadDirTheme),
                 PositionOf(run, run.ellipseBTheme), PositionOf(run, run.ellipseCTheme),
                 PositionOf(run, run.ellipseATheme), run.basicOutputsCurrent ? 1 : 0,
                 run.mttOutputsCurrent ? 1 : 0, run.tomOpportunitiesCurrent ? 1 : 0,
                 run.tomOutputsCurrent ? 1 : 0));
        W(Format("%d %d %d", PositionOf(run, run.maxSpotTheme), PositionOf(run, run.windDirectionGridTheme),
                 PositionOf(run, run.windSpeedGridTheme)));
        // Minimum travel time.
        const MttInputs& m = run.mtt;
        W(Format("%d %d %d %f %f %f %f %d %d %d %d %d %d %d", m.mttApplied, m.ignitionSource,
                 m.randomIgnitionCount, m.windDirectionCopy, m.resolution, m.simulationTime,
                 m.travelPathInterval, m.outRos, m.outInfluence, m.outArrival, m.outIntensity, m.outFlowPaths,
                 m.outMajorPaths, m.outContour));
        W(m.ignitionFile);
        WriteStyle(run.mttIgnitionsTheme.get());
        W(m.barrierFile);
        WriteStyle(run.mttBarriersTheme.get());
        W(Format("%d %d %f %d", m.outIgnitions, m.fillBarriers, m.spotProbability, m.spotDelay));
        W(Format("%d %d %d %d %d %d %d %d %d", m.numLat, m.numVert, m.outBurnProbabilities, m.outPerimeters,
                 m.outFlpEnglish, m.outFlpMetric, m.outFireSizeList, m.outEmberLocations, m.outEmberList));
        W(m.fireListFile);
        // Treatment.
        const TreatInputs& t = run.treat;
        W(Format("%f %f %d %f %f %d %d %d %d %d %d %d %d %d", t.windDirectionCopy, t.resolution, t.iterations,
                 t.treatmentDimension, t.treatmentFraction, t.outOpportunities, t.outTreatment, t.outRos,
                 t.outInfluence, t.outArrival, t.outIntensity, t.outFlowPaths, t.outMajorPaths,
                 t.outContour));
        W(t.ignitionFile);
        WriteStyle(run.treatIgnitionsTheme.get());
        W(t.idealLandscapeFile);
        WriteWindBlock(run.spreadVectorTheme.get());
        WriteWindBlock(run.maxSpotVectorTheme.get());
        WriteMemberBlock<CVectorTheme>(run.mttFlowPaths.get(), &Writer::StoreVector);
        WriteMemberBlock<CVectorTheme>(run.mttMajorPaths.get(), &Writer::StoreVector);
        WriteMemberBlock<CContourTheme>(run.arrivalContour.get(), &Writer::StoreContour);
        WriteMemberBlock<CVectorTheme>(run.mttPerimeters.get(), &Writer::StoreVector);
        if (const CVectorTheme* p = run.mttPerimeters.get())
            W(Format("%d %d %ld %d", p->Visible ? 1 : 0, p->LineWidth, Colour(p->LineColor), p->LineStyle));
        // Run logs. The ignition overlay of a random or fire-list run rides on their count line as
        // its draw index and member: a reader that does not know it takes the count alone.
        std::string logCount = Format("%d", static_cast<int>(run.runLogs.size()));
        if (const CVectorTheme* points = run.mttIgnitionPoints.get())
            logCount += Format(" %d %s", doc.GetDrawIndex(points), StoreVector(points).c_str());
        W(logCount);
        for (const auto& log : run.runLogs) {
            W(log->GetFilePath());
            std::string name = Store([&log](const std::string& path) { return log->SaveToFile(path); });
            ++member;
            W(name);
        }
        bool anyStored = false;
        for (const CTheme* grid : run.storedGridThemes)
            anyStored = anyStored || grid;
        W(Format("%d", anyStored ? 1 : 0));
        for (const CTheme* grid : run.storedGridThemes) {
            if (!grid) {
                W("0");
                continue;
            }
            W(StoreTheme(grid));
            WriteLegendBlock(RunLegend(run, grid));
        }
        WriteVantrel(run);
        WriteZelom(run);
    }

    void WriteVantrel(CRun& run) {
        const VantrelInputs& v = run.vantrel;
        W(Format("%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", v.outPerimeters, v.outArrival,
                 v.outCrownFire, v.outIntensity, v.outFlameLength, v.outHeatPerUnitArea, v.outIgnitionGrid,
                 v.outRos, v.outReactionIntensity, v.outSpotList, v.outSpotLocations, v.outSpreadDirection,
                 run.isVantrelRun ? 1 : 0, v.outWindVectors, v.outSpreadVectors));
        W(Format("%d %d %lf %lf %lf %lf %d %lf %lf", v.accelerationOn, v.fillBarriers, v.distanceResolution,
                 v.perimeterResolution, v.timeStep, v.spotProbability, v.spotIgnitionDelay,
                 v.minimumSpotDistance, v.spotGridResolution));
        W(v.ignitionFile);
        WriteStyle(run.vantrelIgnitionsTheme.get());
        W(v.barrierFile);
        WriteStyle(run.vantrelBarriersTheme.get());
        W(v.rosAdjustFile);
        W(Format("%d", v.GetBurnPeriodCount()));
        for (const BurnPeriod& p : v.burnPeriods)
            W(Format("%d %d %d %d", p.month, p.day, p.startHour, p.endHour));
        W(v.atmFile);
        WriteMemberBlock<CVectorTheme>(run.vantrelPerimeters.get(), &Writer::StoreVector);
        if (const CVectorTheme* p = run.vantrelPerimeters.get())
            W(Format("%d %d %ld %d %d %d", p->Visible ? 1 : 0, p->LineWidth, Colour(p->LineColor),
                     p->LineStyle, p->DisplayMode, p->StepMultiple));
        WriteMemberBlock<CVectorTheme>(run.spotLocations.get(), &Writer::StoreVector);
        if (const CVectorTheme* s = run.spotLocations.get())
            W(Format("%d %d %ld %d", s->Visible ? 1 : 0, s->PointWidth, Colour(s->PointColor),
                     s->PointShape));
        const CWindVectorTheme* grid = run.vantrelWindVectorTheme.get();
        if (grid) {
            W(Format("1 %d", doc.GetDrawIndex(grid)));
            // Vectors of stream or atmosphere winds are rebuilt from the run's inputs: no members.
            std::string imageName = "0", descriptionName = "0";
            if (run.vantrelWindGrids.gridCount > 0) {
                const int n = member++;
                const std::string image = platform::JoinPath(ar.MemberFolder, Format("%d.tif", n));
                const std::string description = platform::JoinPath(ar.MemberFolder, Format("%d.xml", n));
                imageName = Format("%d.tif", n);
                descriptionName = Format("%d.xml", n);
                if (!ar.Zip || run.SaveVantrelWindGrids(image, description) != 1) // 1: written
                    Fail("Unable to write the gridded winds of " + run.name + ".");
                else if (!ar.Zip->AddFile(imageName, image) || !ar.Zip->AddFile(descriptionName, description))
                    Fail("Unable to add the gridded winds to the data zip: " + ar.Zip->LastError());
            }
            W(imageName);
            W(descriptionName);
            W(grid->Name);
            const WindDisplay d = DisplayOf(grid);
            W(DisplayLine(d) + Format(" %d", d.units));
            WriteWindClasses(grid);
        } else {
            W("0 -1");
        }
        WriteWindBlock(run.vantrelSpreadVectorTheme.get());
    }

    void WriteZelom(CRun& run) {
        const SpatialZelomInputs& z = run.zelom;
        W(Format("%d", run.isSpatialZelomRun ? 1 : 0));
        if (!run.isSpatialZelomRun)
            return;
        W(z.fuelbedFile);
        W(Format("%d", z.fuelbedBand));
        W(z.fuelbedDefinitionFile);
        W(z.season);
        W(z.region);
        W(z.limitingShapefile);
        W(z.tenHourFile);
        W(Format("%d", z.tenHourBand));
        W(z.thousandHourFile);
        W(Format("%d", z.thousandHourBand));
        W(z.duffFile);
        W(Format("%d", z.duffBand));
        W(Format("%lf %lf %lf %d %d %d %d %d %d %d %d", z.tenHourMoisture, z.thousandHourMoisture,
                 z.duffMoisture, z.moisturePrecision, z.percentFoliageBranchConsumed,
                 z.useLegacyEmissions ? 1 : 0, z.useConsumptionEquations ? 1 : 0,
                 z.duffFromThousandHour ? 1 : 0, z.duffTenPercentMinimum ? 1 : 0,
                 z.writeStatisticsCsv ? 1 : 0, z.writeWarningsLog ? 1 : 0));
        W(Format("%d", static_cast<int>(z.selectedOutputs.size())));
        for (int code : z.selectedOutputs)
            W(Format("%d", code));
        for (const CTheme* grid : {z.fuelbedTheme, z.tenHourTheme, z.thousandHourTheme, z.duffTheme}) {
            const CThemeLegendData* legend = grid ? RunLegend(run, grid) : nullptr;
            if (legend)
                WriteLegendBlock(legend);
            else
                W("0");
        }
        if (const CVectorTheme* s = z.limitingShapeTheme.get())
            W(Format("1 %d %d %ld %d %d", s->Visible ? 1 : 0, s->PolygonWidth, Colour(s->PolygonColor),
                     s->PolygonStyle, doc.GetDrawIndex(s)));
        else
            W("0");
    }

    void WriteView() {
        MapLayout layout = doc.SavedMapLayout;
        if (MapViewHost* map = doc.GetMapView())
            map->GetLayout(layout);
        W(Format("%d %d %d %d %d %d %d %d %f", doc.VisibleTheme ? doc.VisibleTheme->LayerType : -1,
                 visibleNumber < 0 ? 0 : visibleNumber, activeArea, visibleNumber < 0 ? 0 : visibleRun,
                 layout.ScrollX, layout.ScrollY, layout.TotalCx, layout.TotalCy, layout.Scale));
    }

    CQNL4Doc& doc;
    ProjectArchive& ar;
    int member = 0;
    int themeNumber = 0;
    int visibleNumber = -1;
    int visibleRun = 0;
    int activeArea = 0;
};

// Reader -------------------------------------------------------------------------------------

class Reader {
public:
    Reader(CQNL4Doc& document, ProjectArchive& archive, int projectVersion)
        : doc(document), ar(archive), v(projectVersion) {}

    void Run() {
        doc.LandscapeFile = ar.ReadLine();
        ReadLayout();
        if (!doc.LandscapeFile.empty()) {
            // Without its landscape the project would open empty, and a save would keep it so.
            const std::string landscape = doc.LandscapeFile;
            const bool present = platform::FileExists(landscape);
            if (!present || doc.OpenLandscape(landscape) != 1) {
                const std::string text =
                    (present ? "Unable to open the landscape " : "The landscape file is missing: ") +
                    landscape + "\nThe project " + ar.GetProjectPath() +
                    " is not opened, so that none of its analysis areas and " +
                    "runs are lost.\nPut the landscape back in its place and open the project again.";
                platform::GetUi().Message(text, "Quenlor6", platform::MsgButtons::Ok,
                                          platform::MsgIcon::Error);
                ar.Failed = true;
                ar.Failure = text;
                return;
            }
        } else {
            doc.LandscapeFile = NoLandscapeFileText;
        }
        legendTargets.assign(doc.GridThemes.begin(), doc.GridThemes.end());
        ReadGridThemes();
        ReadVectorThemes();
        ReadContourThemes();
        if (v == 1)
            ReadOverlayOrder();
        else
            ReadWindVectorThemes();
        ReadAreas();
        std::string line;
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
            fields[6] = fields[7] = 1;
            CScan(line, "%d %d %d %d %d %d %d %d %lf", &fields[0], &fields[1], &fields[2], &fields[3],
                  &fields[4], &fields[5], &fields[6], &fields[7], &scale);
        }
        if (v >= 2)
            RebuildDrawOrder();
        if (!doc.AnalysisAreas.empty()) {
            if (fields[2] <= 0)
                doc.ActiveArea = doc.AnalysisAreas.front();
            else if (static_cast<size_t>(fields[2]) < doc.AnalysisAreas.size())
                doc.ActiveArea = doc.AnalysisAreas[static_cast<size_t>(fields[2])];
        }
        ShowSavedTheme(fields[0], fields[1]);
        doc.SavedMapLayout = {fields[4], fields[5], fields[6], fields[7], scale, true};
        if (MapViewHost* map = doc.GetMapView())
            map->RestoreLayout(doc.SavedMapLayout);
    }

    bool LegendWindowWanted() const { return legendWanted; }

private:
    // The theme the project was saved showing, found by the writer's numbering (the grid themes
    // in file order, then the themes of the runs as written) and its layer type; the Fuel Model
    // theme when it is gone or belongs to another area.
    void ShowSavedTheme(int layerType, int number) {
        std::vector<CTheme*> numbered = legendTargets;
        for (const CQuenlor2WorkArea* area : doc.AnalysisAreas)
            for (const CRun* run : area->Runs)
                numbered.insert(numbered.end(), run->themes.begin(), run->themes.end());
        CTheme* saved = number >= 0 && static_cast<size_t>(number) < numbered.size()
                            ? numbered[static_cast<size_t>(number)]
                            : nullptr;
        if (saved && saved->LayerType != layerType)
            saved = nullptr;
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

public:
private:
    std::string R() { return ar.ReadLine(); }
    // True while lines are left; a loop over announced items that meets the end notes the cut.
    bool More() {
        if (!ar.AtEnd())
            return true;
        ar.CutShort = true;
        return false;
    }
    void Lost(std::string what) { ar.Losses.push_back(std::move(what)); }

    // What a member of the data zip may inflate to: a grid covers at most the landscape (with room
    // for its header and values of 8 bytes, twice over), and nothing needs more than that or 1 GiB.
    int64_t MemberLimit() const {
        const int64_t cells = doc.LandscapeLoaded ? int64_t(std::max(0, doc.Header.Columns)) *
                                                        int64_t(std::max(0, doc.Header.Rows))
                                                  : 0;
        return std::min(std::max(INT64_C(1) << 30, cells * 16 + (INT64_C(64) << 20)),
                        platform::ZipArchive::DefaultMaxEntryBytes);
    }

    // A loss is named by what the member held ("the output grid 2 of run Basic") where the
    // project says; the member's own name means nothing to the user.
    static std::string Held(const std::string& what, const std::string& name) {
        return what.empty() ? name : what;
    }

    // Extracts a member into the private folder; the path, or empty (noted as lost) when it is not
    // there or damaged.
    std::string Extract(const std::string& name, const std::string& what = {}) {
        if (ar.Cancelled || name.empty())
            return {};
        if (!ar.Zip || !platform::IsSafeFileName(name)) {
            Lost(Held(what, name) + " (not in the data file)");
            return {};
        }
        const int64_t index = ar.Zip->FindFile(name, true, true);
        if (index < 0) {
            Lost(Held(what, name) + " (not in the data file)");
            return {};
        }
        const std::string path = platform::JoinPath(ar.MemberFolder, name);
        if (!ar.Zip->ExtractToFile(index, path, MemberLimit())) {
            if (ar.Zip->WasCancelled())
                ar.Cancelled = true;
            else
                Lost(Held(what, name) + " (damaged in the data file: " + ar.Zip->LastError() + ")");
            return {};
        }
        return path;
    }

    template <typename Load> bool LoadMember(const std::string& name, const std::string& what, Load load) {
        const std::string path = Extract(name, what);
        if (path.empty())
            return false;
        const bool ok = load(path) == 1;
        platform::RemoveFile(path);
        if (!ok)
            Lost(Held(what, name) + " (unreadable)");
        return ok;
    }
    bool LoadTheme(CTheme& theme, const std::string& name, const std::string& what) {
        return LoadMember(name, what, [&](const std::string& path) { return theme.LoadBinary(path); });
    }
    bool LoadVector(CVectorTheme& theme, const std::string& name, bool newFormat, const std::string& what) {
        return LoadMember(name, what,
                          [&](const std::string& path) { return theme.LoadBinary(path, newFormat); });
    }
    bool LoadContour(CContourTheme& theme, const std::string& name, const std::string& what) {
        return LoadMember(name, what,
                          [&](const std::string& path) { return theme.LoadBinary(path, v > 18); });
    }
    // A shapefile the project names; false (noted) when it cannot be read.
    bool LoadShapes(CVectorTheme& theme, const std::string& path) {
        if (theme.LoadShapefile(path, ProjectionFor(doc), false) == 1)
            return true;
        Lost("the shapefile " + path);
        return false;
    }

    void Priority(void* overlay, int drawIndex, int kind) {
        if (v >= 2 && !dropping)
            priority.push_back({overlay, drawIndex, kind});
    }

    void ReadLayout() {
        double zoom = 1.1;
        int show = 1, tree = 0, legend = 0, point = 0;
        long f[4] = {0, 0, 0, 0}, l[4] = {0, 0, 0, 0}, p[4] = {0, 0, 0, 0}, width = 0;
        const std::string line = R();
        CScan(line, "%lf %d %ld %ld %ld %ld %ld %d %ld %ld %ld %ld %d %ld %ld %ld %ld", &zoom, &show, &f[0],
              &f[1], &f[2], &f[3], &width, &legend, &l[0], &l[1], &l[2], &l[3], &point, &p[0], &p[1], &p[2],
              &p[3]);
        (void)tree;
        doc.ZoomFactor = 1.1;
        for (double allowed : {1.1, 1.2, 1.3, 1.4, 1.5})
            if (zoom == allowed)
                doc.ZoomFactor = zoom;
        doc.FramePlacement.ShowCmd = static_cast<uint32_t>(show);
        doc.FramePlacement.Left = int32_t(f[0]);
        doc.FramePlacement.Top = int32_t(f[1]);
        doc.FramePlacement.Right = int32_t(f[2]);
        doc.FramePlacement.Bottom = int32_t(f[3]);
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

    void ReadGridThemes() {
        const int count = platform::CAtoi(R());
        for (int i = 0; i < count && More(); ++i) {
            const std::string first = R();
            if (first.empty())
                continue;
            auto theme = std::make_unique<CTheme>();
            bool loaded = false;
            if (IsGridMemberLine(first)) {
                loaded = LoadTheme(*theme, first, Format("the grid theme %d of the project", i + 1));
            } else {
                const std::string name = R();
                int band = 1;
                if (v >= 18)
                    band = platform::CAtoi(R());
                const std::string ext = platform::GetExtension(first);
                if (ext.size() >= 3 && strncasecmp(ext.c_str(), ".as", 3) == 0)
                    loaded = theme->LoadGridFile(10, first) == 1;
                else
                    loaded = theme->ImportGdalBand(10, first, band < 1 ? 1 : band) == 1;
                theme->Name = name;
                if (!loaded)
                    Lost("the grid file " + first);
            }
            if (loaded) {
                theme->LayerType = 10;
                doc.GridThemes.push_back(theme.get());
                legendTargets.push_back(theme.release());
            } else {
                legendTargets.push_back(nullptr);
            }
        }
    }

    void ReadVectorThemes() {
        const int count = platform::CAtoi(R());
        for (int i = 0; i < count && More(); ++i) {
            auto* theme = new CVectorTheme(GetDocVectorThemeStyle());
            const std::string path = R();
            if (!path.empty())
                LoadShapes(*theme, path);
            theme->Name = R();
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

    void ReadContourThemes() {
        const int count = platform::CAtoi(R());
        for (int i = 0; i < count && More(); ++i) {
            auto* theme = new CContourTheme;
            LoadContour(*theme, R(), Format("the contour theme %d of the project", i + 1));
            theme->Name = R();
            int visible = 1, style = theme->LineStyle, width = theme->LineWidth, drawIndex = 1;
            long colour = long(theme->Color);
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

    void ReadOverlayOrder() {
        const int count = platform::CAtoi(R());
        for (int i = 0; i < count && More(); ++i) {
            char letter = 0;
            int index = -1;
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

    // Reads a display line (with the document's two trailing values when full) and its classes.
    std::unique_ptr<CWVLegendData> ReadWindDisplay(WindDisplay& d, bool documentForm) {
        const std::string line = R();
        if (documentForm)
            CScan(line, "%d %d %d %d %d %d %d %d %lf %lf %lf %lf %lf %lf %d %d %d", &d.visible, &d.label,
                  &d.automatic, &d.fontSize, &d.decimals, &d.skip, &d.lineWidth, &d.targetSize, &d.minimum,
                  &d.maximum, &d.extent[0], &d.extent[1], &d.extent[2], &d.extent[3], &d.classCount,
                  &d.drawIndex, &d.units);
        else
            CScan(line, "%d %d %d %d %d %d %d %d %lf %lf %lf %lf %lf %lf %d %d", &d.visible, &d.label,
                  &d.automatic, &d.fontSize, &d.decimals, &d.skip, &d.lineWidth, &d.targetSize, &d.minimum,
                  &d.maximum, &d.extent[0], &d.extent[1], &d.extent[2], &d.extent[3], &d.classCount,
                  &d.units);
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

    void ReadWindVectorThemes() {
        const int count = platform::CAtoi(R());
        for (int i = 0; i < count && More(); ++i) {
            R();
            R();
            const std::string path = R();
            const std::string name = R();
            WindDisplay d;
            std::unique_ptr<CWVLegendData> legend = ReadWindDisplay(d, true);
            auto theme = std::make_unique<CWindVectorTheme>();
            if (path.empty() || theme->ImportShapefile(path, d.extent[1], d.extent[0], d.extent[2],
                                                       d.extent[3], ProjectionFor(doc)) != 1) {
                Lost("the wind-vector shapefile " + (path.empty() ? name : path));
                continue;
            }
            theme->Name = name;
            theme->Visible = d.visible != 0;
            legend->Theme = theme.get();
            doc.WindVectorLegends.insert(doc.WindVectorLegends.begin(), legend.release());
            doc.WindVectorThemes.push_back(theme.get());
            Priority(theme.release(), d.drawIndex, WindKind);
        }
    }

    struct LegendHeader {
        int unique = 0, units = 0, classes = 0, decimals = 0;
        double minimum = 0, maximum = 0;
        // The fields read from the line; a whole header has six.
        int Scan(const std::string& line) {
            return CScan(line, "%d %d %lf %lf %d %d", &unique, &units, &minimum, &maximum, &classes,
                         &decimals);
        }
    };

    // A legend's header values and its class lines (read and dropped when there is no legend).
    void ReadLegendClasses(CThemeLegendData* legend, const LegendHeader& h) {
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

    void ReadLegendInto(CThemeLegendData* legend, bool canopyRule) {
        LegendHeader h;
        h.Scan(R());
        if (legend && canopyRule && legend->GetTheme() && legend->GetTheme()->LayerType == 4)
            h.units = 0;
        ReadLegendClasses(legend, h);
    }

    void ReadAreas() {
        const int count = platform::CAtoi(R());
        for (int a = 0; a < count && More(); ++a) {
            const std::string name = R();
            double east = 0, north = 0, west = 0, south = 0;
            CScan(R(), "%lf %lf %lf %lf", &east, &north, &west, &south);
            const size_t before = doc.AnalysisAreas.size();
            doc.CreateAnalysisArea(north, east, south, west, name);
            CQuenlor2WorkArea* area = doc.AnalysisAreas.size() > before ? doc.AnalysisAreas.back() : nullptr;
            dropping = area == nullptr;
            if (area) {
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
                for (size_t i = 0; i < legends.size(); ++i)
                    if (!legends[i])
                        legends[i] = area->CreateThemeLegendData(doc.GridThemes[i]);
                area->ThemeLegends = legends;
            }
            const int runCount = platform::CAtoi(R());
            for (int r = 0; r < runCount && More(); ++r) {
                auto* run = new CRun;
                run->document = &doc;
                run->analysisArea = area;
                ReadRun(*run, area);
                if (area)
                    area->Runs.push_back(run);
                else
                    DeleteRunObject(run);
            }
            dropping = false;
        }
    }

    static platform::OleDateTime ReadDate(const std::string& text) {
        platform::OleDateTime date = platform::OleDateTime::MakeNull();
        if (!text.empty())
            date.ParseDateTime(text);
        return date;
    }

    // Reads a style line and, when it is present and the file is set, loads the overlay.
    void ReadStyle(Owned<CVectorTheme>& slot, const std::string& file, const char* name) {
        int present = 0, visible = 1, width = 1, style = 0, drawIndex = 1;
        long colour = 0;
        const int got =
            CScan(R(), "%d %d %d %ld %d %d", &present, &visible, &width, &colour, &style, &drawIndex);
        if (got < 5 || !present || file.empty())
            return;
        auto* theme = new CVectorTheme(GetDocVectorThemeStyle());
        LoadShapes(*theme, file);
        theme->Name = name;
        ApplyStyle(*theme, visible, width, uint32_t(colour), style);
        slot.reset(theme);
        Priority(theme, drawIndex, VectorKind);
    }

    // A run overlay's style line, "visible width colour style" (size and symbol for points), set
    // on the overlay when it loaded; false when it did not or the line is short.
    static bool ApplyRunStyle(const std::string& line, bool loaded, bool points, CVectorTheme& theme) {
        int visible = 1, width = 1, style = 0;
        long colour = 0;
        if (CScan(line, "%d %d %ld %d", &visible, &width, &colour, &style) < 4 || !loaded)
            return false;
        theme.Visible = visible != 0;
        (points ? theme.PointWidth : theme.LineWidth) = width;
        (points ? theme.PointColor : theme.LineColor) = uint32_t(colour);
        (points ? theme.PointShape : theme.LineStyle) = style;
        return true;
    }

    static void ApplyStyle(CVectorTheme& theme, int visible, int width, uint32_t colour, int style) {
        theme.Visible = visible != 0;
        if (IsPointShape(theme.ShapeType)) {
            theme.PointWidth = width;
            theme.PointColor = colour;
            theme.PointShape = style;
        } else if (IsPolygonShape(theme.ShapeType)) {
            theme.PolygonWidth = width;
            theme.PolygonColor = colour;
            theme.PolygonStyle = style;
        } else {
            theme.LineWidth = width;
            theme.LineColor = colour;
            theme.LineStyle = style;
        }
    }

    // A run's wind-vector block; build makes the vectors (1 on success) into a fresh overlay.
    void ReadWindBlock(Owned<CWindVectorTheme>& slot, int kind,
                       const std::function<int(CWindVectorTheme&)>& build) {
        int present = 0, drawIndex = -1;
        CScan(R(), "%d %d", &present, &drawIndex);
        if (!present)
            return;
        const std::string name = R();
        WindDisplay d;
        std::unique_ptr<CWVLegendData> legend = ReadWindDisplay(d, false);
        BuildWindOverlay(slot, kind, name, d, std::move(legend), build);
    }

    void BuildWindOverlay(Owned<CWindVectorTheme>& slot, int kind, const std::string& name,
                          const WindDisplay& d, std::unique_ptr<CWVLegendData> legend,
                          const std::function<int(CWindVectorTheme&)>& build) {
        auto theme = std::make_unique<CWindVectorTheme>();
        theme->Kind = kind;
        if (!build || build(*theme) != 1 || dropping)
            return;
        theme->Name = name;
        theme->Visible = d.visible != 0;
        legend->Theme = theme.get();
        doc.WindVectorLegends.insert(doc.WindVectorLegends.begin(), legend.release());
        auto* item = new CVectorThemeItem;
        item->WindVectorTheme = theme.get();
        doc.DrawOrder.push_back(item);
        slot.reset(theme.release());
    }

    // Member block: "1 index" and the member, or "0 0". The member name, empty when absent.
    std::string ReadMemberBlock(int& drawIndex) {
        int present = 0;
        drawIndex = 1;
        CScan(R(), "%d %d", &present, &drawIndex);
        return present ? R() : std::string();
    }

    CThemeLegendData* NewRunLegend(CRun& run, CTheme* theme) {
        auto* legend = new CThemeLegendData;
        legend->SetTheme(theme);
        ReadLegendInto(legend, false);
        run.legends.push_back(legend);
        return legend;
    }

    CTheme* ThemeAt(const CRun& run, int position) const {
        return position >= 0 && static_cast<size_t>(position) < run.themes.size()
                   ? run.themes[static_cast<size_t>(position)]
                   : nullptr;
    }

    void LegacyWeather(CRun& run) {
        CRunInputs& in = run.inputs;
        if (in.windFile.empty() || in.weatherFile.empty() || in.useWeatherStream)
            return;
        if (!legacyAsked) {
            legacyAsked = true;
            legacyConvert = platform::GetUi().Message("WTR and WND files are no longer supported by Quenlor, "
                                                      "and have been replaced by WXS Weather "
                                                      "Stream files.\nQuenlor can create WXS data from WTR "
                                                      "and WND files for you.\n\nWould you like "
                                                      "Quenlor to create WXS file(s) from the referenced WTR "
                                                      "and WND files and use the newly created "
                                                      "WXS file in your run(s)?\nNote: Your selection will "
                                                      "be applied to any other WTR and WND files "
                                                      "encountered while opening this project.\n\nWARNING! "
                                                      "If you select No, the Run(s) using WTR and "
                                                      "WND files will no longer have weather data and "
                                                      "weather data will need to be set to for the "
                                                      "Run(s).",
                                                      "Quenlor6", platform::MsgButtons::YesNo,
                                                      platform::MsgIcon::Question) != platform::MsgResult::No;
        }
        if (legacyConvert) {
            const std::string stream = CQNL4Doc::MakeWxsPath(in.weatherFile);
            const bool ok =
                ProjectFileHooks::ConvertWtrWndToWxs
                    ? ProjectFileHooks::ConvertWtrWndToWxs(in.weatherFile, in.windFile, stream, run)
                    : ConvertRunWeatherFiles(in.weatherFile, in.windFile, stream, &run) != 0;
            if (!ok) {
                // The run keeps its legacy files so nothing the user had is lost.
                platform::GetUi().Message(Format("Error creating WXS file %s\nfrom %s\nand\n%s",
                                                 stream.c_str(), in.weatherFile.c_str(), in.windFile.c_str()),
                                          "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Error);
                return;
            }
            in.weatherStreamFile = stream;
        }
        in.useWeatherStream = true;
        in.windFile.clear();
        in.weatherFile.clear();
        doc.LegacyWeatherConverted = true;
        doc.SetModifiedFlag(true);
    }

    void ReadRun(CRun& run, CQuenlor2WorkArea* area) {
        CRunInputs& in = run.inputs;
        CRunOutputs& out = run.outputs;
        run.name = R();
        in.fuelMoistureFile = R();
        in.customFuelsFile = R();
        in.windFile = R();
        in.weatherFile = R();
        in.conditioningStart = ReadDate(R());
        in.conditioningEnd = ReadDate(R());
        {
            int windMode = in.windMode, noConditioning = in.noConditioning, direction = in.windDirection,
                speed = in.windSpeed, custom = in.useCustomFuels, units = 0;
            double r1 = in.projectValue1, r2 = in.projectValue2, r3 = in.projectValue3,
                   foliar = in.foliarMoisture;
            const int got = CScan(R(), "%d %d %d %d %lf %lf %lf %lf %d %d", &windMode, &noConditioning,
                                  &direction, &speed, &r1, &r2, &r3, &foliar, &custom, &units);
            in.windMode = windMode;
            in.noConditioning = noConditioning != 0;
            in.windDirection = direction;
            in.windSpeed = speed;
            in.useCustomFuels = custom != 0;
            in.windSpeedUnits = got < 10 ? 0 : units;
            in.projectValue1 = r1 < 1 || r1 > 100 ? 35.0 : r1;
            in.projectValue3 = r3 < 0 || r3 > 0.4 ? 0.2 : r3;
            in.projectValue2 = r2 < 0.1 || r2 > 50 ? 5.0 : r2;
            in.foliarMoisture = foliar < 20 || foliar > 200 ? 50.0 : foliar;
        }
        if (v >= 11) {
            in.weatherStreamFile = R();
            in.useWeatherStream = platform::CAtoi(R()) != 0;
        }
        LegacyWeather(run);
        std::string windMembers[2];
        if (v >= 2) {
            const std::string first = R(), second = R();
            if (in.windMode == 2) {
                in.windDirectionGridFile = first;
                in.windSpeedGridFile = second;
            } else if (in.windMode == 4) {
                windMembers[0] = first;
                windMembers[1] = second;
            }
        }
        if (v >= 6)
            in.griddedWindResolution = platform::CAtoi(R());
        if (v >= 7) {
            int diurnal = 0;
            double temperature = in.diurnalAirTemperature, cloud = in.diurnalCloudCover;
            CScan(R(), "%d %lf %lf", &diurnal, &temperature, &cloud);
            in.diurnal = diurnal != 0;
            in.diurnalAirTemperature = temperature;
            in.diurnalCloudCover = cloud;
            in.diurnalDateTime = ReadDate(R());
        }
        if (v >= 2)
            ReadWindBlock(run.windVectorTheme, 0, [&](CWindVectorTheme& theme) {
                CTheme direction, speed;
                bool ok = false;
                if (in.windMode == 2)
                    ok = direction.LoadGridFile(10, in.windDirectionGridFile) == 1 &&
                         speed.LoadGridFile(10, in.windSpeedGridFile) == 1;
                else if (in.windMode == 4 && !windMembers[0].empty())
                    ok = LoadTheme(direction, windMembers[0], "the wind direction grid of run " + run.name) &&
                         LoadTheme(speed, windMembers[1], "the wind speed grid of run " + run.name);
                if (in.windMode == 4) {
                    in.windDirectionGridFile.clear();
                    in.windSpeedGridFile.clear();
                }
                return ok ? theme.CreateWindVectors(&direction, &speed) : 0;
            });
        {
            int o[20] = {};
            o[16] = out.processors;
            const int got = CScan(R(), "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", &o[0],
                                  &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7], &o[8], &o[9], &o[10],
                                  &o[11], &o[12], &o[13], &o[14], &o[15], &o[16], &o[17], &o[18], &o[19]);
            out.fixedSpreadDirection = o[0];
            out.crownState = o[1];
            out.spreadDirectionFromNorth = o[2];
            out.ellipseA = o[3];
            out.ellipseB = o[4];
            out.ellipseC = o[5];
            out.flameLength = o[6];
            out.fuelMoisture1 = o[7];
            out.fuelMoisture10 = o[8];
            out.heatArea = o[9];
            out.horizRate = o[10];
            out.intensity = o[11];
            out.maxSpreadDir = o[12];
            out.midflame = o[13];
            out.solarRadiation = o[14];
            out.spreadRate = o[15];
            const int machine = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
            out.processors = std::clamp(o[16], 1, machine);
            out.spreadVectors = got >= 18 && o[17];
            out.useMemoryOutputs = got < 19 || o[18];
            out.crownFireMethod = got < 19 ? 0 : o[19];
        }
        if (v >= 6) {
            int o[7] = {};
            CScan(R(), "%d %d %d %d %d %d %d", &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6]);
            out.maxSpot = o[0];
            out.maxSpotDir = o[1];
            out.maxSpotDx = o[2];
            out.fuelMoisture100 = o[3];
            out.fuelMoisture1000 = o[4];
            out.maxSpotVectors = o[5];
            out.crownFractionBurned = o[6];
        }
        const int themeCount = platform::CAtoi(R());
        for (int i = 0; i < themeCount && More(); ++i) {
            auto* theme = new CTheme;
            LoadTheme(*theme, R(), Format("the output grid %d of run %s", i + 1, run.name.c_str()));
            run.themes.push_back(theme);
            NewRunLegend(run, theme);
            if (area)
                area->AddThemeRect(theme);
        }
        if (v >= 4) {
            int p[8] = {-1, -1, -1, -1, 0, 0, 0, 0};
            CScan(R(), "%d %d %d %d %d %d %d %d", &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7]);
            if (p[0] >= 0) {
                run.maxSpreadDirTheme = ThemeAt(run, p[0]);
                run.ellipseBTheme = ThemeAt(run, p[1]);
                run.ellipseCTheme = ThemeAt(run, p[2]);
                run.ellipseATheme = ThemeAt(run, p[3]);
            }
            run.basicOutputsCurrent = p[4];
            run.mttOutputsCurrent = p[5];
            run.tomOpportunitiesCurrent = p[6];
            run.tomOutputsCurrent = p[7];
        }
        if (v >= 6) {
            int p[3] = {-1, -1, -1};
            CScan(R(), "%d %d %d", &p[0], &p[1], &p[2]);
            run.maxSpotTheme = ThemeAt(run, p[0]);
            run.windDirectionGridTheme = ThemeAt(run, p[1]);
            run.windSpeedGridTheme = ThemeAt(run, p[2]);
        }
        if (v == 1)
            return;
        ReadMtt(run);
        if (v >= 3)
            ReadTreat(run);
        if (!run.treat.idealLandscapeFile.empty())
            run.CreateLandscapeThemes();
        if (v >= 4)
            ReadWindBlock(run.spreadVectorTheme, 1, [&run](CWindVectorTheme& theme) {
                if (!run.maxSpreadDirTheme || !run.ellipseBTheme || !run.ellipseCTheme)
                    return 0;
                return theme.CreateSpreadVectors(run.maxSpreadDirTheme, run.ellipseBTheme, run.ellipseCTheme);
            });
        if (v >= 6)
            ReadWindBlock(run.maxSpotVectorTheme, 2, [&run](CWindVectorTheme& theme) {
                return run.maxSpotTheme ? theme.CreateSpotVectors(run.maxSpotTheme) : 0;
            });
        ReadVectorMember(run.mttFlowPaths, false, false, nullptr, "the flow paths of run " + run.name);
        ReadVectorMember(run.mttMajorPaths, false, false, nullptr, "the major paths of run " + run.name);
        {
            int drawIndex = 1;
            const std::string name = ReadMemberBlock(drawIndex);
            if (!name.empty()) {
                auto* contour = new CContourTheme;
                LoadContour(*contour, name, "the arrival-time contours of run " + run.name);
                run.arrivalContour.reset(contour);
                Priority(contour, drawIndex, ContourKind);
            }
        }
        if (v >= 9) {
            ReadVectorMember(
                run.mttPerimeters, v > 9, false,
                [&](CVectorTheme& theme, bool loaded) { ApplyRunStyle(R(), loaded, false, theme); },
                "the perimeters of run " + run.name);
            int logCount = 0, pointsDrawIndex = 1;
            char pointsMember[64] = "";
            CScan(R(), "%d %d %63s", &logCount, &pointsDrawIndex, pointsMember);
            if (pointsMember[0])
                ReadIgnitionPoints(run, pointsMember, pointsDrawIndex);
            for (int i = 0; i < logCount && More(); ++i) {
                const std::string title = R();
                const std::string member = R();
                const std::string what = "the log " + title + " of run " + run.name;
                const std::string path = Extract(member, what);
                if (path.empty())
                    continue;
                auto log = std::make_unique<platform::MemFile>(title, 1024);
                const bool ok = log->LoadFromFile(path);
                platform::RemoveFile(path);
                log->SetFilePath(title);
                if (ok)
                    run.runLogs.push_back(std::move(log));
                else
                    Lost(what + " (unreadable)");
            }
        }
        R(); // any auxiliary grid: recomputed from the slots
        for (CTheme*& slot : run.storedGridThemes) {
            const std::string line = R();
            if (line.size() < 5)
                continue;
            auto theme = std::make_unique<CTheme>();
            if (!LoadTheme(*theme, line, "a stored grid of run " + run.name)) {
                ReadLegendInto(nullptr, false);
                continue;
            }
            slot = theme.release();
            NewRunLegend(run, slot);
            if (area)
                area->AddThemeRect(slot);
        }
        if (v >= 12)
            ReadVantrel(run);
        if (v >= 17)
            ReadZelom(run, area);
    }

    // A vector member block of a run; after is called with the theme whenever the block was present.
    void ReadVectorMember(Owned<CVectorTheme>& slot, bool newFormat, bool perimeters,
                          const std::function<void(CVectorTheme&, bool)>& after, const std::string& what) {
        int drawIndex = 1;
        const std::string name = ReadMemberBlock(drawIndex);
        if (name.empty())
            return;
        auto theme = std::make_unique<CVectorTheme>(GetDocVectorThemeStyle());
        // The binary holds the perimeter times only for a theme that expects them.
        theme->PerimeterFlag = perimeters ? 1 : 0;
        const bool loaded = LoadVector(*theme, name, newFormat, what);
        if (after)
            after(*theme, loaded);
        if (!loaded)
            return;
        Priority(theme.get(), drawIndex, VectorKind);
        slot.reset(theme.release());
    }

    // Drawn where the run left it: after its perimeters, in the place its draw index gives.
    void ReadIgnitionPoints(CRun& run, const std::string& member, int drawIndex) {
        auto theme = std::make_unique<CVectorTheme>(GetDocVectorThemeStyle());
        if (!LoadVector(*theme, member, true, "the ignition points of run " + run.name))
            return;
        Priority(theme.get(), drawIndex, VectorKind);
        run.mttIgnitionPoints.reset(theme.release());
    }

    void ReadMtt(CRun& run) {
        MttInputs& m = run.mtt;
        if (v == 2) {
            int i[14] = {m.mttApplied, m.ignitionSource, m.randomIgnitionCount};
            double d[6] = {m.windDirectionCopy,
                           m.resolution,
                           m.simulationTime,
                           m.travelPathInterval,
                           run.treat.treatmentDimension,
                           run.treat.treatmentFraction};
            int iterations = run.treat.iterations;
            CScan(R(), "%d %d %d %lf %lf %lf %lf %d %d %d %d %d %d %d %d %lf %lf %d", &i[0], &i[1], &i[2],
                  &d[0], &d[1], &d[2], &d[3], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8], &i[9], &i[10], &d[4],
                  &d[5], &iterations);
            m.mttApplied = i[0];
            m.ignitionSource = i[1];
            m.randomIgnitionCount = i[2];
            m.windDirectionCopy = d[0];
            m.resolution = d[1];
            m.simulationTime = d[2];
            m.travelPathInterval = d[3];
            m.outRos = run.treat.outRos = i[3];
            m.outInfluence = run.treat.outInfluence = i[4];
            m.outArrival = run.treat.outArrival = i[5];
            run.treat.outTreatment = i[6];
            m.outIntensity = run.treat.outIntensity = i[7];
            m.outFlowPaths = run.treat.outFlowPaths = i[8];
            m.outMajorPaths = run.treat.outMajorPaths = i[9];
            m.outContour = run.treat.outContour = i[10];
            run.treat.treatmentDimension = d[4];
            run.treat.treatmentFraction = d[5];
            run.treat.iterations = iterations;
            m.ignitionFile = R();
            run.treat.idealLandscapeFile = R();
            return;
        }
        int i[10] = {m.mttApplied, m.ignitionSource, m.randomIgnitionCount};
        double d[4] = {m.windDirectionCopy, m.resolution, m.simulationTime, m.travelPathInterval};
        CScan(R(), "%d %d %d %lf %lf %lf %lf %d %d %d %d %d %d %d", &i[0], &i[1], &i[2], &d[0], &d[1], &d[2],
              &d[3], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8], &i[9]);
        m.mttApplied = i[0];
        m.ignitionSource = i[1];
        m.randomIgnitionCount = i[2];
        m.windDirectionCopy = d[0];
        m.resolution = d[1];
        m.simulationTime = d[2];
        m.travelPathInterval = d[3];
        m.outRos = i[3];
        m.outInfluence = i[4];
        m.outArrival = i[5];
        m.outIntensity = i[6];
        m.outFlowPaths = i[7];
        m.outMajorPaths = i[8];
        m.outContour = i[9];
        m.ignitionFile = R();
        if (v >= 4)
            ReadStyle(run.mttIgnitionsTheme, m.ignitionFile, "Minimum Travel Time Ignitions");
        if (v >= 6) {
            m.barrierFile = R();
            ReadStyle(run.mttBarriersTheme, m.barrierFile, "Minimum Travel Time Barriers");
            const std::string line = R();
            if (v >= 11)
                CScan(line, "%d %d %lf %d", &m.outIgnitions, &m.fillBarriers, &m.spotProbability,
                      &m.spotDelay);
            else
                CScan(line, "%d %d %lf", &m.outIgnitions, &m.fillBarriers, &m.spotProbability);
        }
        if (v >= 9) {
            int o[9] = {m.numLat, m.numVert, 0, 0, 0, 0, 0, 0, 0};
            CScan(R(), "%d %d %d %d %d %d %d %d %d", &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7],
                  &o[8]);
            m.numLat = o[0];
            m.numVert = o[1];
            m.outBurnProbabilities = o[2];
            m.outPerimeters = o[3];
            m.outFlpEnglish = o[4];
            m.outFlpMetric = o[5];
            m.outFireSizeList = o[6];
            m.outEmberLocations = o[7];
            m.outEmberList = o[8];
            m.fireListFile = R();
        }
    }

    void ReadTreat(CRun& run) {
        TreatInputs& t = run.treat;
        int i[10] = {t.iterations};
        double d[4] = {t.windDirectionCopy, t.resolution, t.treatmentDimension, t.treatmentFraction};
        CScan(R(), "%lf %lf %d %lf %lf %d %d %d %d %d %d %d %d %d", &d[0], &d[1], &i[0], &d[2], &d[3], &i[1],
              &i[2], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8], &i[9]);
        t.windDirectionCopy = d[0];
        t.resolution = d[1];
        t.iterations = i[0];
        t.treatmentDimension = d[2];
        t.treatmentFraction = d[3];
        t.outOpportunities = i[1];
        t.outTreatment = i[2];
        t.outRos = i[3];
        t.outInfluence = i[4];
        t.outArrival = i[5];
        t.outIntensity = i[6];
        t.outFlowPaths = i[7];
        t.outMajorPaths = i[8];
        t.outContour = i[9];
        t.ignitionFile = R();
        if (v >= 4)
            ReadStyle(run.treatIgnitionsTheme, t.ignitionFile, "Treatment Ignitions");
        t.idealLandscapeFile = R();
    }

    void ReadVantrel(CRun& run) {
        VantrelInputs& vi = run.vantrel;
        {
            int o[15] = {};
            const int got =
                CScan(R(), "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", &o[0], &o[1], &o[2], &o[3], &o[4],
                      &o[5], &o[6], &o[7], &o[8], &o[9], &o[10], &o[11], &o[12], &o[13], &o[14]);
            vi.outPerimeters = o[0];
            vi.outArrival = o[1];
            vi.outCrownFire = o[2];
            vi.outIntensity = o[3];
            vi.outFlameLength = o[4];
            vi.outHeatPerUnitArea = o[5];
            vi.outIgnitionGrid = o[6];
            vi.outRos = o[7];
            vi.outReactionIntensity = o[8];
            vi.outSpotList = o[9];
            vi.outSpotLocations = o[10];
            vi.outSpreadDirection = o[11];
            run.isVantrelRun = o[12] != 0;
            vi.outWindVectors = got < 15 ? 0 : o[13];
            vi.outSpreadVectors = got < 15 ? 0 : o[14];
        }
        CScan(R(), "%d %d %lf %lf %lf %lf %d %lf %lf", &vi.accelerationOn, &vi.fillBarriers,
              &vi.distanceResolution, &vi.perimeterResolution, &vi.timeStep, &vi.spotProbability,
              &vi.spotIgnitionDelay, &vi.minimumSpotDistance, &vi.spotGridResolution);
        vi.ignitionFile = R();
        ReadStyle(run.vantrelIgnitionsTheme, vi.ignitionFile, "Vantrel Ignitions");
        vi.barrierFile = R();
        ReadStyle(run.vantrelBarriersTheme, vi.barrierFile, "Vantrel Barriers");
        vi.rosAdjustFile = R();
        vi.burnPeriods.clear();
        const int periods = platform::CAtoi(R());
        for (int i = 0; i < periods && More(); ++i) {
            BurnPeriod p;
            CScan(R(), "%d %d %d %d", &p.month, &p.day, &p.startHour, &p.endHour);
            vi.burnPeriods.push_back(p);
        }
        if (v >= 14)
            vi.atmFile = R();
        ReadVectorMember(
            run.vantrelPerimeters, v > 9, true,
            [&](CVectorTheme& theme, bool loaded) {
                const std::string line = R();
                if (!ApplyRunStyle(line, loaded, false, theme))
                    return;
                // Later files add the display mode and step after the style.
                int mode = 0, step = 1;
                if (v >= 16 && CScan(line, "%*d %*d %*d %*d %d %d", &mode, &step) >= 2) {
                    theme.DisplayMode = mode;
                    theme.StepMultiple = step;
                }
                std::vector<VectorBurnPeriod> burn;
                for (const BurnPeriod& p : vi.burnPeriods)
                    burn.push_back({p.month, p.day, p.startHour, p.endHour});
                theme.SelectPerimetersToDraw(vi.timeStep, burn);
            },
            "the perimeters of run " + run.name);
        ReadVectorMember(
            run.spotLocations, v > 9, false,
            [&](CVectorTheme& theme, bool loaded) { ApplyRunStyle(R(), loaded, true, theme); },
            "the spot locations of run " + run.name);
        if (v >= 15) {
            int present = 0, drawIndex = -1;
            CScan(R(), "%d %d", &present, &drawIndex);
            if (present) {
                // "0" stands for no member: the vectors of stream winds are rebuilt from the run.
                const std::string imageName = R(), descriptionName = R();
                const std::string image = imageName == "0"
                                              ? std::string()
                                              : Extract(imageName, "the wind grids of run " + run.name);
                const std::string description =
                    descriptionName == "0"
                        ? std::string()
                        : Extract(descriptionName, "the wind grid list of run " + run.name);
                const std::string name = R();
                WindDisplay d;
                std::unique_ptr<CWVLegendData> legend = ReadWindDisplay(d, false);
                const bool gridded = !image.empty() && !description.empty();
                const bool loaded = gridded && run.LoadVantrelWindGrids(image, description) == 1;
                if (!image.empty())
                    platform::RemoveFile(image);
                if (!description.empty())
                    platform::RemoveFile(description);
                if (loaded || !gridded)
                    BuildWindOverlay(run.vantrelWindVectorTheme, 0, name, d, std::move(legend),
                                     [&run, area = run.analysisArea](CWindVectorTheme& theme) {
                                         const CTheme* arrival = run.FindTheme(37);
                                         if (!arrival && !run.themes.empty())
                                             arrival = run.themes.front();
                                         if (!area)
                                             return 0;
                                         return run.CreateVantrelWindVectors(theme, arrival, area->East,
                                                                             area->West, area->North,
                                                                             area->South);
                                     });
            }
            ReadWindBlock(run.vantrelSpreadVectorTheme, 1, [&run](CWindVectorTheme& theme) {
                const CTheme* direction = run.FindTheme(21);
                const CTheme* value = run.FindTheme(12);
                return direction && value ? theme.CreateFromGrids(direction, value) : 0;
            });
        }
        if (run.isVantrelRun)
            for (CTheme* theme : run.themes)
                if (theme->LayerType == 13 &&
                    strcasecmp(theme->Name.c_str(), "Vantrel Reaction Intensity") == 0) {
                    theme->LayerType = 43;
                    break;
                }
        // Files before version 16 did not keep the growth report; it is made again from the perimeters.
        if (v <= 15 && run.isVantrelRun && run.vantrelPerimeters) {
            std::erase_if(run.runLogs, [](const std::unique_ptr<platform::MemFile>& log) {
                return log->GetFilePath() == "Fire Growth Report";
            });
            run.MakeFireGrowthReport();
        }
    }

    void ReadZelom(CRun& run, CQuenlor2WorkArea* area) {
        SpatialZelomInputs& z = run.zelom;
        run.isSpatialZelomRun = platform::CAtoi(R()) != 0;
        if (!run.isSpatialZelomRun)
            return;
        z.fuelbedFile = R();
        z.fuelbedBand = platform::CAtoi(R());
        z.fuelbedDefinitionFile = R();
        z.season = R();
        z.region = R();
        z.limitingShapefile = R();
        z.tenHourFile = R();
        z.tenHourBand = platform::CAtoi(R());
        z.thousandHourFile = R();
        z.thousandHourBand = platform::CAtoi(R());
        z.duffFile = R();
        z.duffBand = platform::CAtoi(R());
        int f[8] = {z.moisturePrecision, z.percentFoliageBranchConsumed, z.useLegacyEmissions ? 1 : 0};
        CScan(R(), "%lf %lf %lf %d %d %d %d %d %d %d %d", &z.tenHourMoisture, &z.thousandHourMoisture,
              &z.duffMoisture, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7]);
        z.moisturePrecision = f[0];
        z.percentFoliageBranchConsumed = f[1];
        z.useLegacyEmissions = f[2] != 0;
        z.useConsumptionEquations = f[3];
        z.duffFromThousandHour = f[4];
        z.duffTenPercentMinimum = f[5];
        z.writeStatisticsCsv = f[6];
        z.writeWarningsLog = f[7];
        z.selectedOutputs.clear();
        const int codes = platform::CAtoi(R());
        for (int i = 0; i < codes && More(); ++i)
            z.selectedOutputs.push_back(platform::CAtoi(R()));
        // The input grids are built from their files before their legends are read.
        if (area && !dropping) {
            if (!z.fuelbedFile.empty() && z.fuelbedBand >= 0)
                run.CreateFuelbedTheme();
            if (!z.tenHourFile.empty() && z.tenHourBand >= 0)
                run.CreateTenHourFmTheme();
            if (!z.thousandHourFile.empty() && z.thousandHourBand >= 0)
                run.CreateThousandHourFmTheme();
            if (!z.duffFile.empty() && z.duffBand >= 0)
                run.CreateDuffFmTheme();
        }
        for (CTheme* grid : {z.fuelbedTheme, z.tenHourTheme, z.thousandHourTheme, z.duffTheme}) {
            LegendHeader h;
            if (h.Scan(R()) < 6)
                continue;
            CThemeLegendData* legend = nullptr;
            for (auto* list : {&run.legends, &run.idealLandscapeLegends})
                for (CThemeLegendData* l : *list)
                    if (!legend && grid && l && l->GetTheme() == grid)
                        legend = l;
            ReadLegendClasses(legend, h);
        }
        int present = 0, visible = 1, width = 1, style = 0, drawIndex = 1;
        long colour = 0;
        if (CScan(R(), "%d %d %d %ld %d %d", &present, &visible, &width, &colour, &style, &drawIndex) >= 6 &&
            present && !z.limitingShapefile.empty()) {
            auto* theme = new CVectorTheme(GetDocVectorThemeStyle());
            LoadShapes(*theme, z.limitingShapefile);
            theme->Name = "Limiting Shape";
            theme->Visible = visible != 0;
            if (IsPolygonShape(theme->ShapeType)) {
                theme->PolygonWidth = width;
                theme->PolygonColor = uint32_t(colour);
                theme->PolygonStyle = style;
            }
            z.limitingShapeTheme.reset(theme);
            Priority(theme, drawIndex, VectorKind);
        }
    }

    // Rounds k = 0, 1, ... in list order; indices never reached (negative ones too) follow last.
    void RebuildDrawOrder() {
        std::stable_sort(priority.begin(), priority.end(), [](const PriorityItem& a, const PriorityItem& b) {
            const int ka = a.drawIndex < 0 ? INT_MAX : a.drawIndex;
            const int kb = b.drawIndex < 0 ? INT_MAX : b.drawIndex;
            return ka < kb;
        });
        for (const PriorityItem& p : priority) {
            auto* item = new CVectorThemeItem;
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

    CQNL4Doc& doc;
    ProjectArchive& ar;
    int v;
    std::vector<PriorityItem> priority;
    std::vector<CTheme*> legendTargets; // per legend position of the file: its theme, null when dropped
    bool legendWanted = false;
    bool legacyAsked = false;
    bool legacyConvert = true;
    bool dropping = false;
};

} // namespace

void CQNL4Doc::Serialize(ProjectArchive& ar) {
    if (ar.IsStoring()) {
        Writer(*this, ar).Run();
        return;
    }
    LoadingProject = true;
    const int version = ProjectFileVersionOf(ar.ReadLine());
    if (version == 0) {
        platform::GetUi().Message(ProjectHeaderErrorText, "Quenlor6", platform::MsgButtons::Ok,
                                  platform::MsgIcon::Error);
        LoadingProject = false;
        ar.Failed = true;
        ar.Failure = ProjectHeaderErrorText;
        return;
    }
    Reader reader(*this, ar, version);
    reader.Run();
    LoadingProject = false;
    if (ar.Failed)
        return;
    if (TreeViewHost* tree = GetTreeView(); tree && TreePlacement.Right > 0)
        tree->SetTreeWidth(TreePlacement.Right);
    if (reader.LegendWindowWanted() && ProjectFileHooks::OpenLegendWindow)
        ProjectFileHooks::OpenLegendWindow(*this);
}

// Save and load ------------------------------------------------------------------------------

namespace {

// A private folder for member files, removed with everything in it.
class PrivateFolder {
public:
    PrivateFolder() {
        std::string base = CRun::GetTemporaryFolder();
        if (base.empty() || !platform::FolderExists(base))
            base = "/tmp";
        std::string pattern = platform::JoinPath(base, "qnlXXXXXX");
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~PrivateFolder() {
        if (!path.empty())
            platform::RemoveFolderTree(path);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& Path() const { return path; }

private:
    std::string path;
};

void SaveFailed(const std::string& path, const std::string& why) {
    platform::GetUi().Message("Unable to save the project file " + path + ".\n" + why +
                                  "\nThe project files already on disk were not changed.",
                              "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

// Saving over the files a project was opened from without all of its content makes the loss
// permanent: the user says so first.
bool SaveOverLossesAllowed(const CQNL4Doc& document, const std::string& path) {
    if (document.OpenedWithLossesFrom.empty())
        return true;
    std::error_code ec;
    const bool same = document.OpenedWithLossesFrom == path ||
                      std::filesystem::equivalent(document.OpenedWithLossesFrom, path, ec);
    if (!same)
        return true;
    return platform::GetUi().Message(
               "This project was opened without some of its content (listed when it was "
               "opened).\nSaving it over " +
                   path +
                   " leaves that content out of the project files for good.\n\n"
                   "Save anyway?",
               "Quenlor6", platform::MsgButtons::YesNo,
               platform::MsgIcon::Warning) == platform::MsgResult::Yes;
}

void ReportLosses(const std::string& path, const std::vector<std::string>& losses) {
    constexpr size_t shown = 20;
    std::string text =
        "The project " + path + " was opened without the following, which could not be read:\n";
    for (size_t i = 0; i < losses.size() && i < shown; ++i)
        text += "    " + losses[i] + "\n";
    if (losses.size() > shown)
        text += Format("    and %zu more\n", losses.size() - shown);
    text += "Saving the project over its files would leave these out for good; Save asks first.";
    platform::GetUi().Message(text, "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
}

} // namespace

bool SaveProject(CQNL4Doc& document, const std::string& path, platform::ZipActionCallback* progress) {
    if (!SaveOverLossesAllowed(document, path))
        return false;
    HostWaitCursor wait(document.GetHost());
    const std::string zipPath = ProjectZipPath(path);
    PrivateFolder members;
    // The pair is written whole beside the old one and replaces it as a set.
    platform::FileSetReplacement files(platform::GetFolder(path));
    const std::string projectTemp = files.TempPathFor(path);
    const std::string dataTemp = files.TempPathFor(zipPath);
    if (members.Path().empty() || projectTemp.empty() || dataTemp.empty()) {
        SaveFailed(path, "The folder cannot be written.");
        return false;
    }
    platform::ZipArchive zip;
    if (!zip.Open(dataTemp, platform::ZipArchive::Mode::Create)) {
        SaveFailed(path, "The data zip cannot be created: " + zip.LastError());
        return false;
    }
    zip.SetCompressionLevel(ProjectZipCompressionLevel);
    zip.SetCallback(progress, platform::ZipActionCallback::Add);
    ProjectArchive ar = ProjectArchive::ForStoring(path);
    ar.Zip = &zip;
    ar.MemberFolder = members.Path();
    document.Serialize(ar);
    if (ar.Failed) {
        zip.Discard();
        SaveFailed(path, ar.Failure);
        return false;
    }
    zip.SetComment(ProjectPairStamp(ar.Text()));
    if (!zip.Close()) {
        SaveFailed(path, zip.WasCancelled() ? "The save was cancelled."
                                            : "The data zip cannot be written: " + zip.LastError());
        return false;
    }
    {
        std::FILE* file = std::fopen(projectTemp.c_str(), "wb");
        const std::string& text = ar.Text();
        bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        if (file && std::fclose(file) != 0)
            ok = false;
        if (!ok) {
            SaveFailed(path, "The project file cannot be written.");
            return false;
        }
    }
    if (!files.Commit()) {
        SaveFailed(path, "The new files cannot be put in place.");
        return false;
    }
    document.OpenedWithLossesFrom.clear();
    document.SetModifiedFlag(false);
    return true;
}

bool LoadProject(CQNL4Doc& document, const std::string& path, platform::ZipActionCallback* progress) {
    HostWaitCursor wait(document.GetHost());
    // A save killed midway is finished (or undone) before its files are read.
    platform::FinishInterruptedSaves(platform::GetFolder(path));
    std::string text;
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            platform::GetUi().Message("Unable to open the project file " + path + ".", "Quenlor6",
                                      platform::MsgButtons::Ok, platform::MsgIcon::Error);
            return false;
        }
        char buffer[65536];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        std::fclose(file);
    }
    {
        std::string header = text.substr(0, text.find('\n'));
        if (!header.empty() && header.back() == '\r')
            header.pop_back();
        if (ProjectFileVersionOf(header) == 0) {
            // The file is named, and a later version's header said for what it is.
            std::string message = std::string(ProjectHeaderErrorText) + "\n" + path;
            int later = 0;
            if (std::sscanf(header.c_str(), "Quenlor%*d Project File Version %d", &later) == 1 &&
                later > CurrentProjectFileVersion)
                message += Format(
                    "\nIt was written by a newer version of Quenlor6 (project file version %d).", later);
            platform::GetUi().Message(message, "Quenlor6", platform::MsgButtons::Ok,
                                      platform::MsgIcon::Error);
            return false;
        }
    }
    platform::ZipArchive zip;
    const std::string zipPath = ProjectZipPath(path);
    std::vector<std::string> losses;
    const bool haveZip = zip.Open(zipPath, platform::ZipArchive::Mode::Read);
    if (!haveZip) {
        losses.push_back("the data file " + zipPath + " (" + zip.LastError() +
                         "): every grid, overlay, run "
                         "output and log kept in it");
    } else {
        const std::string stamp = zip.Comment();
        const std::string own = ProjectPairStamp(text);
        if (stamp.rfind("Quenlor6 project ", 0) == 0 && stamp != own) {
            // The stamp ends with the size of the text it was saved with.
            const size_t savedSize = std::strtoull(stamp.c_str() + stamp.rfind(' ') + 1, nullptr, 10);
            const size_t size = std::strtoull(own.c_str() + own.rfind(' ') + 1, nullptr, 10);
            const std::string why =
                size < savedSize ? Format(" is shorter than when it was saved with the project data file "
                                          "%s (%zu of %zu bytes): it was cut short, or it comes from "
                                          "another save.",
                                          zipPath.c_str(), size, savedSize)
                                 : " was not saved together with the project data file " + zipPath +
                                       ": one of them comes from another save.";
            platform::GetUi().Message("The project file " + path + why +
                                          "\nThe project was not opened; both files were left as they are.",
                                      "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Error);
            return false;
        }
    }
    ProjectArchive ar = ProjectArchive::ForLoading(path, text);
    text.clear();
    PrivateFolder members;
    if (haveZip) {
        zip.SetCallback(progress, platform::ZipActionCallback::Extract);
        ar.Zip = &zip;
    }
    ar.MemberFolder = members.Path();
    ar.Losses = std::move(losses);
    document.Serialize(ar);
    zip.Discard();
    if (ar.Failed)
        return false;
    if (ar.Cancelled) {
        platform::GetUi().Message("Opening the project " + path + " was cancelled.", "Quenlor6",
                                  platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        return false;
    }
    if (ar.CutShort)
        ar.Losses.push_back("the end of the project file: it is cut short, and what it held after the "
                            "last line read is missing");
    document.SetModifiedFlag(document.LegacyWeatherConverted);
    if (!ar.Losses.empty()) {
        ReportLosses(path, ar.Losses);
        document.OpenedWithLossesFrom = path;
    }
    return true;
}
