/*
 * Rebuilds one run from the text lines of a project file and from the archive members that those
 * lines name. ReadRun drives the work: R() hands over the next line and the format version v
 * decides which lines exist, so the order of the reads is the file format itself. Settings come
 * first, then the output grids with their legends, then references to those grids by position, and
 * last the overlays. The helpers share this one line position, so lines belonging to an item are
 * consumed even when the item cannot be loaded.
 */
#include "Quenlor6/document/ProjectReader.h"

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
#include "Quenlor6/weather/WtrWndConversion.h"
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

// Empty text gives a null date, so a date that was never set comes back as not set.
platform::OleDateTime ProjectReader::ReadDate(const std::string& text) {
    platform::OleDateTime date = platform::OleDateTime::MakeNull();
    if (!text.empty())
        date.ParseDateTime(text);
    return date;
}

// Reads one style line and, if it marks a theme as present, loads the shapes from file into a new
// theme. The line is taken before any test, so an absent theme or an empty file name still moves
// the reader past it.
void ProjectReader::ReadStyle(Owned<CVectorTheme>& slot, const std::string& file, const char* name) {
    int present = 0, visible = 1, width = 1, style = 0, drawIndex = 1;
    long colour = 0;
    const int got = CScan(R(), "%d %d %d %ld %d %d", &present, &visible, &width, &colour, &style, &drawIndex);
    // Five values are enough; the sixth, the draw index, may be missing and then stays 1. The line
    // "1 1 2 255 0" still makes a visible theme with width 2, colour 255 and style 0.
    if (got < 5 || !present || file.empty())
        return;
    auto* theme = new CVectorTheme(GetDocVectorThemeStyle());
    // ApplyStyle chooses its fields by ShapeType, so the shapes have to be in the theme before the
    // style is applied.
    LoadShapes(*theme, file);
    theme->Name = name;
    ApplyStyle(*theme, visible, width, uint32_t(colour), style);
    slot.reset(theme);
    Priority(theme, drawIndex, VectorKind);
}

// Here the caller says whether the point or the line fields are meant, unlike ApplyStyle, which
// looks at the shape type. The line has already been read by the caller, so returning false for a
// failed load or fewer than four values leaves the theme unchanged without losing the place in the
// file.
bool ProjectReader::ApplyRunStyle(const std::string& line, bool loaded, bool points, CVectorTheme& theme) {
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

// One set of width, colour and style serves points, polygons and lines, and the shape type decides
// which fields receive it. A shape that is neither point nor polygon is styled as a line.
void ProjectReader::ApplyStyle(CVectorTheme& theme, int visible, int width, uint32_t colour, int style) {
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

// Reads a presence line and, if it is nonzero, a name and the display settings; with 0 nothing
// more belongs to the block. The build callback fills the vectors and must return 1 for success.
// ReadRun passes kind 0 for wind, 1 for spread and 2 for maximum spot vectors.
void ProjectReader::ReadWindBlock(Owned<CWindVectorTheme>& slot, int kind,
                                  const std::function<int(CWindVectorTheme&)>& build) {
    int present = 0, drawIndex = -1;
    CScan(R(), "%d %d", &present, &drawIndex);
    if (!present)
        return;
    const std::string name = R();
    WindDisplay d;
    // The display lines are consumed before build gets a chance to fail, so vectors that cannot be
    // built leave no unread lines behind.
    std::unique_ptr<CWVLegendData> legend = ReadWindDisplay(d, false);
    BuildWindOverlay(slot, kind, name, d, std::move(legend), build);
}

// Builds the vectors first and registers the overlay afterwards. If build does not return 1, or
// dropping is set, the theme and its legend are freed on return, and neither the legend list nor
// the draw order holds a pointer to them.
void ProjectReader::BuildWindOverlay(Owned<CWindVectorTheme>& slot, int kind, const std::string& name,
                                     const WindDisplay& d, std::unique_ptr<CWVLegendData> legend,
                                     const std::function<int(CWindVectorTheme&)>& build) {
    auto theme = std::make_unique<CWindVectorTheme>();
    theme->Kind = kind;
    if (!build || build(*theme) != 1 || dropping)
        return;
    theme->Name = name;
    theme->Visible = d.visible != 0;
    // The legend and the draw item keep plain pointers to the theme. Releasing it into the slot at
    // the end does not change its address, so both stay valid as long as the slot holds the theme.
    legend->Theme = theme.get();
    doc.WindVectorLegends.insert(doc.WindVectorLegends.begin(), legend.release());
    auto* item = new CVectorThemeItem;
    item->WindVectorTheme = theme.get();
    doc.DrawOrder.push_back(item);
    slot.reset(theme.release());
}

// An absent block is a single line and gives an empty name; a present one has the member name on a
// second line. The draw index is 1 when the first line does not carry it.
std::string ProjectReader::ReadMemberBlock(int& drawIndex) {
    int present = 0;
    drawIndex = 1;
    CScan(R(), "%d %d", &present, &drawIndex);
    return present ? R() : std::string();
}

// The legend lines directly follow the line of their grid, so this has to be called right after
// that grid has been read, with no other read in between.
CThemeLegendData* ProjectReader::NewRunLegend(CRun& run, CTheme* theme) {
    auto* legend = new CThemeLegendData;
    legend->SetTheme(theme);
    ReadLegendInto(legend, false);
    run.legends.push_back(legend);
    return legend;
}

// Turns a stored position into a grid of this run. With three grids, position 2 gives the last
// one, while 3 and the "no grid" value -1 both give null.
CTheme* ProjectReader::ThemeAt(const CRun& run, int position) const {
    return position >= 0 && static_cast<size_t>(position) < run.themes.size()
               ? run.themes[static_cast<size_t>(position)]
               : nullptr;
}

// Moves a run with a WTR and WND pair to stream weather. It does nothing if either name is empty
// or the run already uses a stream, so it must run after those inputs have been read.
void ProjectReader::LegacyWeather(CRun& run) {
    CRunInputs& in = run.inputs;
    if (in.windFile.empty() || in.weatherFile.empty() || in.useWeatherStream)
        return;
    // The question is put once per reader and the answer is kept for the later runs. An answer
    // other than No counts as agreement.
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
        // Clearing the recorded failure first makes sure that a reason shown below belongs to this
        // conversion and not to an earlier run.
        ClearWtrWndFileFailure();
        const bool ok = ProjectFileHooks::ConvertWtrWndToWxs
                            ? ProjectFileHooks::ConvertWtrWndToWxs(in.weatherFile, in.windFile, stream, run)
                            : ConvertRunWeatherFiles(in.weatherFile, in.windFile, stream, &run) != 0;
        if (!ok) {
            // The run keeps its legacy files so nothing the user had is lost. A file that could not
            // be read or written is named with the system's reason.
            const std::string why = WtrWndFileFailure();
            platform::GetUi().Message(Format("Error creating WXS file %s\nfrom %s\nand\n%s", stream.c_str(),
                                             in.weatherFile.c_str(), in.windFile.c_str()) +
                                          (why.empty() ? std::string() : "\n\n" + why),
                                      "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Error);
            return;
        }
        in.weatherStreamFile = stream;
    }
    // Reached after a successful conversion and also after a No. Either way the run drops its
    // legacy names; after a No the stream name stays as it was read, which can be empty. The
    // document is marked modified because the run now differs from the file.
    in.useWeatherStream = true;
    in.windFile.clear();
    in.weatherFile.clear();
    doc.LegacyWeatherConverted = true;
    doc.SetModifiedFlag(true);
}

// Reads the lines in exactly the order WriteRun writes them; each test of v covers lines that
// older files lack. A read added or removed without its counterpart in the writer shifts the
// meaning of what follows. The area may be null, and then the grids are not added to an area's
// extent.
void ProjectReader::ReadRun(CRun& run, CQuenlor2WorkArea* area) {
    CRunInputs& in = run.inputs;
    CRunOutputs& out = run.outputs;
    run.name = R();
    shownRun = run.name;
    in.fuelMoistureFile = R();
    in.customFuelsFile = R();
    in.windFile = R();
    in.weatherFile = R();
    in.conditioningStart = ReadDate(R());
    in.conditioningEnd = ReadDate(R());
    {
        // The locals start from the run's present values, so a number missing at the end of a
        // short line keeps its default and then goes through the checks below.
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
        // A line without the value is from a build that used the named custom fuels file whenever
        // there was one: the run goes on using it.
        in.useCustomFuels = got < 9 ? !in.customFuelsFile.empty() : custom != 0;
        in.windSpeedUnits = got < 10 ? 0 : units;
        // A value out of range is replaced by a fixed default and not moved to the nearest limit:
        // a foliar moisture of 250 becomes 50, while 200 is still accepted.
        in.projectValue1 = r1 < 1 || r1 > 100 ? 35.0 : r1;
        in.projectValue3 = r3 < 0 || r3 > 0.4 ? 0.2 : r3;
        in.projectValue2 = r2 < 0.1 || r2 > 50 ? 5.0 : r2;
        in.foliarMoisture = foliar < 20 || foliar > 200 ? 50.0 : foliar;
    }
    if (v >= 11) {
        in.weatherStreamFile = R();
        in.useWeatherStream = platform::CAtoi(R()) != 0;
    }
    // This has to wait for the stream lines above, because useWeatherStream decides whether the
    // legacy pair still matters.
    LegacyWeather(run);
    // In mode 4 the two lines name archive members and not files on disk, so they are held here
    // until the wind block builds its vectors. The lines are read in the other modes too, where
    // they may be blank.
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
            // These two grids live just long enough to build the vectors. In mode 2 they come from
            // the files on disk, in mode 4 from the archive; a failed first load skips the second,
            // and returning 0 drops the overlay.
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
        // Missing numbers count as 0, except the processor count, which starts from the run's own
        // value.
        int o[20] = {};
        o[16] = out.processors;
        const int got = CScan(R(), "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", &o[0],
                              &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7], &o[8], &o[9], &o[10], &o[11],
                              &o[12], &o[13], &o[14], &o[15], &o[16], &o[17], &o[18], &o[19]);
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
        // hardware_concurrency may return 0 when the count is unknown, so at least one processor
        // is assumed. A project saved with 16 processors and opened on a machine with 8 gets 8.
        const int machine = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
        out.processors = std::clamp(o[16], 1, machine);
        // Older lines stop early, and got tells an absent value from a stored 0: without the
        // nineteenth number, memory outputs are on, not off.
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
        // The grid joins the list even if loading fails, because the references below are
        // positions in this list. Skipping a lost grid would make the later positions point to the
        // wrong grids.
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
        // The spread direction leads the group: if its position is negative, the three ellipse
        // references are left alone as well.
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
    // A version 1 run ends here; the reads below would take lines that belong to whatever follows
    // it.
    if (v == 1)
        return;
    ReadMtt(run);
    if (v >= 3)
        ReadTreat(run);
    if (!run.treat.idealLandscapeFile.empty())
        run.CreateLandscapeThemes();
    // The vectors are computed anew from the run's own grids, so this block depends on the
    // references set above. If one of the three grids is missing, 0 is returned and no overlay
    // appears.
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
        // Version 9 already has the perimeters but in the older vector format. Their style line
        // exists only when the block is present, so it is read in the callback, which runs even if
        // the member could not be loaded.
        ReadVectorMember(
            run.mttPerimeters, v > 9, false,
            [&](CVectorTheme& theme, bool loaded) { ApplyRunStyle(R(), loaded, false, theme); },
            "the perimeters of run " + run.name);
        int logCount = 0, pointsDrawIndex = 1;
        // The width of 63 in the scan leaves room for the terminator. A line with just the log
        // count leaves the buffer empty, which means no ignition points.
        char pointsMember[64] = "";
        CScan(R(), "%d %d %63s", &logCount, &pointsDrawIndex, pointsMember);
        if (pointsMember[0])
            ReadIgnitionPoints(run, pointsMember, pointsDrawIndex);
        for (int i = 0; i < logCount && More(); ++i) {
            // Title and member are both read before anything can be skipped, so a log that cannot
            // be extracted costs no other log its lines.
            const std::string title = R();
            const std::string member = R();
            const std::string what = "the log " + title + " of run " + run.name;
            const std::string path = Extract(member, what);
            if (path.empty())
                continue;
            auto log = std::make_unique<platform::MemFile>(title, 1024);
            const bool ok = log->LoadFromFile(path);
            platform::RemoveFile(path);
            // The title is set as the file path because WriteRun writes GetFilePath back as the
            // title line.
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
        // An empty slot is written as "0", which is shorter than five characters and has no legend
        // after it.
        if (line.size() < 5)
            continue;
        auto theme = std::make_unique<CTheme>();
        if (!LoadTheme(*theme, line, "a stored grid of run " + run.name)) {
            // The legend lines are in the file although the grid is lost, so they are read and
            // thrown away to reach the next slot.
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

// Reads a vector block and fills the slot if the member loads; otherwise the new theme is freed
// and the slot keeps what it had. The after callback runs in both cases once the block is present,
// since it may have a line of its own to consume.
void ProjectReader::ReadVectorMember(Owned<CVectorTheme>& slot, bool newFormat, bool perimeters,
                                     const std::function<void(CVectorTheme&, bool)>& after,
                                     const std::string& what) {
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

// Takes the member name and draw index from the log count line, so it reads no project line
// itself. If loading fails, the run is left without this overlay.
void ProjectReader::ReadIgnitionPoints(CRun& run, const std::string& member, int drawIndex) {
    auto theme = std::make_unique<CVectorTheme>(GetDocVectorThemeStyle());
    if (!LoadVector(*theme, member, true, "the ignition points of run " + run.name))
        return;
    Priority(theme.get(), drawIndex, VectorKind);
    run.mttIgnitionPoints.reset(theme.release());
}

} // namespace projectfile
