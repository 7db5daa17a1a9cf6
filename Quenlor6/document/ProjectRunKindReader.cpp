/*
 * Reads the blocks of a run that belong to one kind of calculation: travel time, treatment, growth
 * and spatial Zelom. Each method takes lines in strict order through R(), so a block must consume
 * exactly the lines its project version wrote, even when the overlay or member it describes could
 * not be loaded; otherwise all later reads shift. The version number v decides which lines and
 * fields are expected. Values go straight into the run's input structs, and those inputs are read
 * before the overlays built from them. Overlays are made by the shared helpers of ProjectReader,
 * which take their style or legend from the same stream.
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

namespace {

// The seven output switches the travel-time and treatment lines share, in the order they are written.
template <class Inputs> void SetTravelOutputs(Inputs& inputs, const int* o) {
    // o must point at seven consecutive ints. Both callers pass &i[3] of a ten-element array, so
    // i[3] to i[9] are used.
    inputs.outRos = o[0];
    inputs.outInfluence = o[1];
    inputs.outArrival = o[2];
    inputs.outIntensity = o[3];
    inputs.outFlowPaths = o[4];
    inputs.outMajorPaths = o[5];
    inputs.outContour = o[6];
}

// The values both forms of the travel-time line begin with: the switches and counts first, then
// the wind direction, resolution, simulation time and travel-path interval.
void SetMttHead(MttInputs& m, const int* i, const double* d) {
    // Needs at least three ints and four doubles in this order; both forms of the line fill i[0]
    // to i[2] and d[0] to d[3] alike, whatever follows them.
    m.mttApplied = i[0];
    m.ignitionSource = i[1];
    m.randomIgnitionCount = i[2];
    m.windDirectionCopy = d[0];
    m.resolution = d[1];
    m.simulationTime = d[2];
    m.travelPathInterval = d[3];
}

} // namespace

// Version 2 wrote travel-time and treatment inputs on one combined line, which is handled first
// and returns. Later versions have a line of their own that grew in steps: an ignition style from
// 4, barriers and spotting from 6, the spot delay from 11, and the perimeter and probability
// outputs from 9.
void ProjectReader::ReadMtt(CRun& run) {
    MttInputs& m = run.mtt;
    if (v == 2) {
        // The arrays start with the run's present values, so a field missing from a short line
        // keeps its setting. The output switches from i[3] on start at 0 instead and are off
        // unless the line sets them.
        int i[14] = {m.mttApplied, m.ignitionSource, m.randomIgnitionCount};
        double d[6] = {m.windDirectionCopy,
                       m.resolution,
                       m.simulationTime,
                       m.travelPathInterval,
                       run.treat.treatmentDimension,
                       run.treat.treatmentFraction};
        int iterations = run.treat.iterations;
        CScan(R(), "%d %d %d %lf %lf %lf %lf %d %d %d %d %d %d %d %d %lf %lf %d", &i[0], &i[1], &i[2], &d[0],
              &d[1], &d[2], &d[3], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8], &i[9], &i[10], &d[4], &d[5],
              &iterations);
        SetMttHead(m, i, d);
        // Here the treatment output sits among the shared switches: the line's eleventh field
        // lands in i[6] and goes to the treatment inputs only. That breaks the run of seven
        // SetTravelOutputs expects, so the switches are set one by one, each for both kinds of
        // run.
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
    // A line that stops after its seven head fields leaves i[3] to i[9] at 0, which turns all
    // seven outputs off.
    int i[10] = {m.mttApplied, m.ignitionSource, m.randomIgnitionCount};
    double d[4] = {m.windDirectionCopy, m.resolution, m.simulationTime, m.travelPathInterval};
    CScan(R(), "%d %d %d %lf %lf %lf %lf %d %d %d %d %d %d %d", &i[0], &i[1], &i[2], &d[0], &d[1], &d[2],
          &d[3], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8], &i[9]);
    SetMttHead(m, i, d);
    SetTravelOutputs(m, &i[3]);
    m.ignitionFile = R();
    // ReadStyle consumes a line itself, so it may be called only for versions that wrote one;
    // calling it for version 3 would swallow a line of the next block.
    if (v >= 4)
        ReadStyle(run.mttIgnitionsTheme, m.ignitionFile, "Minimum Travel Time Ignitions");
    if (v >= 6) {
        m.barrierFile = R();
        ReadStyle(run.mttBarriersTheme, m.barrierFile, "Minimum Travel Time Barriers");
        const std::string line = R();
        // Before version 11 the line has three fields, and spotDelay keeps the value the run
        // already had.
        if (v >= 11)
            CScan(line, "%d %d %lf %d", &m.outIgnitions, &m.fillBarriers, &m.spotProbability, &m.spotDelay);
        else
            CScan(line, "%d %d %lf", &m.outIgnitions, &m.fillBarriers, &m.spotProbability);
    }
    if (v >= 9) {
        // The two counts fall back to the run's present values when the line is short; the seven
        // switches after them fall back to 0.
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

// Unlike the travel-time line, this one starts with the wind direction and resolution, and the
// iterations come third. For example "270 30 4 500 0.2 1 0 1" gives direction 270, resolution 30,
// 4 iterations, dimension 500, fraction 0.2, outOpportunities 1, outTreatment 0 and outRos 1; the
// switches left out stay 0.
void ProjectReader::ReadTreat(CRun& run) {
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
    SetTravelOutputs(t, &i[3]);
    t.ignitionFile = R();
    if (v >= 4)
        ReadStyle(run.treatIgnitionsTheme, t.ignitionFile, "Treatment Ignitions");
    t.idealLandscapeFile = R();
}

// The time step and burn periods must be read before the perimeters, because the perimeter
// callback uses both to choose what is drawn. The relabelling of a theme and the rebuilt report
// come last, once the run's blocks have been read.
void ProjectReader::ReadVantrel(CRun& run) {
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
        // The two vector switches count only when all 15 fields were read; a 13-field line leaves
        // both off.
        vi.outWindVectors = got < 15 ? 0 : o[13];
        vi.outSpreadVectors = got < 15 ? 0 : o[14];
    }
    // Scanned straight into the inputs, so fields missing at the end of the line keep their
    // present values.
    CScan(R(), "%d %d %lf %lf %lf %lf %d %lf %lf", &vi.accelerationOn, &vi.fillBarriers,
          &vi.distanceResolution, &vi.perimeterResolution, &vi.timeStep, &vi.spotProbability,
          &vi.spotIgnitionDelay, &vi.minimumSpotDistance, &vi.spotGridResolution);
    vi.ignitionFile = R();
    ReadStyle(run.vantrelIgnitionsTheme, vi.ignitionFile, "Vantrel Ignitions");
    vi.barrierFile = R();
    ReadStyle(run.vantrelBarriersTheme, vi.barrierFile, "Vantrel Barriers");
    vi.rosAdjustFile = R();
    // Cleared first so the list holds only the file's periods. The loop ends at the announced
    // count or at the end of the lines, whichever comes first, and a count of 0 or less reads
    // nothing.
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
            // The style line is taken before loaded is looked at, since it is in the file even
            // when the member could not be read.
            const std::string line = R();
            if (!ApplyRunStyle(line, loaded, false, theme))
                return;
            // Later files add the display mode and step after the style.
            int mode = 0, step = 1;
            // The four style fields are skipped and do not count towards the result, so 2 means
            // both extra values were there. "1 2 255 0 3 2" gives mode 3 and step 2; a shorter
            // line leaves the theme's own values alone.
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
            const std::string image =
                imageName == "0" ? std::string() : Extract(imageName, "the wind grids of run " + run.name);
            const std::string description =
                descriptionName == "0" ? std::string()
                                       : Extract(descriptionName, "the wind grid list of run " + run.name);
            const std::string name = R();
            WindDisplay d;
            std::unique_ptr<CWVLegendData> legend = ReadWindDisplay(d, false);
            // False when either name was "0" and also when either member could not be extracted;
            // in both cases the overlay below is built without stored grids. Only grids that were
            // extracted but failed to load leave the run without this overlay.
            const bool gridded = !image.empty() && !description.empty();
            const bool loaded = gridded && run.LoadVantrelWindGrids(image, description) == 1;
            // The extracted copies are removed whether or not loading worked, and each is tested
            // alone because one may exist without the other.
            if (!image.empty())
                platform::RemoveFile(image);
            if (!description.empty())
                platform::RemoveFile(description);
            if (loaded || !gridded)
                BuildWindOverlay(run.vantrelWindVectorTheme, 0, name, d, std::move(legend),
                                 [&run, area = run.analysisArea](CWindVectorTheme& theme) {
                                     // Falls back to the run's first theme, so arrival is null
                                     // only when the run has no themes. Without an analysis area
                                     // there are no bounds to fill, and 0 reports that no vectors
                                     // were made.
                                     const CTheme* arrival = run.FindTheme(37);
                                     if (!arrival && !run.themes.empty())
                                         arrival = run.themes.front();
                                     if (!area)
                                         return 0;
                                     return run.CreateVantrelWindVectors(
                                         theme, arrival, area->East, area->West, area->North, area->South);
                                 });
        }
        // Spread vectors need both the direction grid and the value grid; with either missing the
        // builder returns 0.
        ReadWindBlock(run.vantrelSpreadVectorTheme, 1, [&run](CWindVectorTheme& theme) {
            const CTheme* direction = run.FindTheme(21);
            const CTheme* value = run.FindTheme(12);
            return direction && value ? theme.CreateFromGrids(direction, value) : 0;
        });
    }
    // Only the first theme that has both layer type 13 and this name, compared without regard to
    // case, is changed to type 43. Other themes of type 13 keep theirs.
    if (run.isVantrelRun)
        for (CTheme* theme : run.themes)
            if (theme->LayerType == 13 &&
                strcasecmp(theme->Name.c_str(), "Vantrel Reaction Intensity") == 0) {
                theme->LayerType = 43;
                break;
            }
    // Files before version 16 did not keep the growth report; it is made again from the perimeters.
    if (v <= 15 && run.isVantrelRun && run.vantrelPerimeters) {
        // Erased before the report is made again, so a log of this name that came with the file
        // cannot stay beside the new one.
        std::erase_if(run.runLogs, [](const std::unique_ptr<platform::MemFile>& log) {
            return log->GetFilePath() == "Fire Growth Report";
        });
        run.MakeFireGrowthReport();
    }
}

// The first line is a flag, and when it is 0 the block ends there. Otherwise the order is file
// names and bands, the moisture and option line, the output codes, four grid legends and the
// limiting shape.
void ProjectReader::ReadZelom(CRun& run, CQuenlor2WorkArea* area) {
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
    // The first three options keep their present values when the line is short, while the other
    // five become 0. The bool passes through an int because the scan writes ints.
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
        // A grid is made only when its file is named and its band is not negative; band 0 counts
        // as a band. Otherwise its theme pointer stays as it was.
        if (!z.fuelbedFile.empty() && z.fuelbedBand >= 0)
            run.CreateFuelbedTheme();
        if (!z.tenHourFile.empty() && z.tenHourBand >= 0)
            run.CreateTenHourFmTheme();
        if (!z.thousandHourFile.empty() && z.thousandHourBand >= 0)
            run.CreateThousandHourFmTheme();
        if (!z.duffFile.empty() && z.duffBand >= 0)
            run.CreateDuffFmTheme();
    }
    // The pointers are copied into this list here, after the grids were created; building the list
    // earlier would miss them. The order must match the file's four legend headers, and a header
    // is read for each grid even when its theme is null.
    for (CTheme* grid : {z.fuelbedTheme, z.tenHourTheme, z.thousandHourTheme, z.duffTheme}) {
        LegendHeader h;
        // A line with fewer than six fields is not a whole header, so no class lines are read
        // after it.
        if (h.Scan(R()) < 6)
            continue;
        CThemeLegendData* legend = nullptr;
        // Takes the first legend tied to this grid, looking in the run's own list before the ideal
        // landscape's. With no grid or no match it stays null, and ReadLegendClasses still reads
        // the class lines to keep the place in the file.
        for (auto* list : {&run.legends, &run.idealLandscapeLegends})
            for (CThemeLegendData* l : *list)
                if (!legend && grid && l && l->GetTheme() == grid)
                    legend = l;
        ReadLegendClasses(legend, h);
    }
    int present = 0, visible = 1, width = 1, style = 0, drawIndex = 1;
    long colour = 0;
    // The line is consumed in any case, but the overlay is made only when all six fields were
    // read, the present flag is set and a shapefile is named.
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
        // The run's inputs own the overlay from here on; the draw-order entry added next holds
        // only a plain pointer to it.
        z.limitingShapeTheme.reset(theme);
        Priority(theme, drawIndex, VectorKind);
    }
}

} // namespace projectfile
