/*
 * Writes one run as the text lines that ProjectReader::ReadRun takes back, and stores its grids,
 * vectors and logs as archive members whose names are quoted in those lines. WriteRun handles the
 * settings, outputs and overlays, then calls WriteVantrel and WriteZelom, whose lines must follow
 * in that order. No version is tested here, so one layout is written whichever version was opened.
 * Missing items get a placeholder line to keep the reader in step. The member counter carries on
 * from one stored item to the next.
 */
#include "Quenlor6/document/ProjectWriter.h"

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

// Each line here has a matching read in ReadRun, and blank or zero lines count as much as filled
// ones. The two indexes are just passed on to CountTheme.
void ProjectWriter::WriteRun(CRun& run, int areaIndex, int runIndex) {
    const CRunInputs& in = run.inputs;
    const CRunOutputs& out = run.outputs;
    W(run.name);
    W(in.fuelMoistureFile);
    W(in.customFuelsFile);
    W(in.windFile);
    W(in.weatherFile);
    W(DateText(in.conditioningStart));
    W(DateText(in.conditioningEnd));
    // Decimals with six digits as a rule, every one a value holds (an imported foliar moisture):
    // "%f" alone would round 95.1234567.
    const auto exact = [](double value) { return " " + platform::FormatExact("%f", value); };
    W(Format("%d %d %d %d", in.windMode, in.noConditioning ? 1 : 0, in.windDirection, in.windSpeed) +
      exact(in.projectValue1) + exact(in.projectValue2) + exact(in.projectValue3) + exact(in.foliarMoisture) +
      Format(" %d %d", in.useCustomFuels ? 1 : 0, in.windSpeedUnits));
    W(in.weatherStreamFile);
    W(Format("%d", in.useWeatherStream ? 1 : 0));
    // Two lines are written in each branch because the reader takes two whatever the mode. Mode 2
    // writes file paths, while mode 4 stores the grids themselves and writes their member names,
    // or a blank line for a missing grid.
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
    W(Format("%d", in.diurnal ? 1 : 0) + exact(in.diurnalAirTemperature) + exact(in.diurnalCloudCover));
    W(DateText(in.diurnalDateTime));
    WriteWindBlock(run.windVectorTheme.get());
    // The processor count is the seventeenth of twenty numbers, and the reader tells old lines
    // from new by how many it finds, so a new value can go only at the end. A crown fire method
    // other than 0 is written as 1.
    W(Format("%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", out.fixedSpreadDirection ? 1 : 0,
             out.crownState ? 1 : 0, out.spreadDirectionFromNorth, out.ellipseA ? 1 : 0, out.ellipseB ? 1 : 0,
             out.ellipseC ? 1 : 0, out.flameLength ? 1 : 0, out.fuelMoisture1 ? 1 : 0,
             out.fuelMoisture10 ? 1 : 0, out.heatArea ? 1 : 0, out.horizRate ? 1 : 0, out.intensity ? 1 : 0,
             out.maxSpreadDir ? 1 : 0, out.midflame ? 1 : 0, out.solarRadiation ? 1 : 0,
             out.spreadRate ? 1 : 0, out.processors, out.spreadVectors ? 1 : 0, out.useMemoryOutputs ? 1 : 0,
             out.crownFireMethod == 0 ? 0 : 1));
    W(Format("%d %d %d %d %d %d %d", out.maxSpot ? 1 : 0, out.maxSpotDir ? 1 : 0, out.maxSpotDx ? 1 : 0,
             out.fuelMoisture100 ? 1 : 0, out.fuelMoisture1000 ? 1 : 0, out.maxSpotVectors ? 1 : 0,
             out.crownFractionBurned ? 1 : 0));
    W(Format("%d", static_cast<int>(run.themes.size())));
    // The order of this list is what the position lines below refer to, and the reader rebuilds it
    // in the same order. The legend must come straight after its grid.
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
    // Minimum travel time. Its engine takes the reals with decimals, written as above.
    const MttInputs& m = run.mtt;
    W(Format("%d %d %d", m.mttApplied, m.ignitionSource, m.randomIgnitionCount) + exact(m.windDirectionCopy) +
      exact(m.resolution) + exact(m.simulationTime) + exact(m.travelPathInterval) +
      Format(" %d %d %d %d %d %d %d", m.outRos, m.outInfluence, m.outArrival, m.outIntensity, m.outFlowPaths,
             m.outMajorPaths, m.outContour));
    W(m.ignitionFile);
    WriteStyle(run.mttIgnitionsTheme.get());
    W(m.barrierFile);
    WriteStyle(run.mttBarriersTheme.get());
    W(Format("%d %d", m.outIgnitions, m.fillBarriers) + exact(m.spotProbability) +
      Format(" %d", m.spotDelay));
    W(Format("%d %d %d %d %d %d %d %d %d", m.numLat, m.numVert, m.outBurnProbabilities, m.outPerimeters,
             m.outFlpEnglish, m.outFlpMetric, m.outFireSizeList, m.outEmberLocations, m.outEmberList));
    W(m.fireListFile);
    // Treatment.
    const TreatInputs& t = run.treat;
    // The helper puts a space before each number, so the first one on the line has it cut off.
    W(exact(t.windDirectionCopy).substr(1) + exact(t.resolution) + Format(" %d", t.iterations) +
      exact(t.treatmentDimension) + exact(t.treatmentFraction) +
      Format(" %d %d %d %d %d %d %d %d %d", t.outOpportunities, t.outTreatment, t.outRos, t.outInfluence,
             t.outArrival, t.outIntensity, t.outFlowPaths, t.outMajorPaths, t.outContour));
    W(t.ignitionFile);
    WriteStyle(run.treatIgnitionsTheme.get());
    W(t.idealLandscapeFile);
    WriteWindBlock(run.spreadVectorTheme.get());
    WriteWindBlock(run.maxSpotVectorTheme.get());
    WriteMemberBlock<CVectorTheme>(run.mttFlowPaths.get(), &ProjectWriter::StoreVector);
    WriteMemberBlock<CVectorTheme>(run.mttMajorPaths.get(), &ProjectWriter::StoreVector);
    WriteMemberBlock<CContourTheme>(run.arrivalContour.get(), &ProjectWriter::StoreContour);
    // The style line follows only if there are perimeters, just as the reader asks for it only
    // when the block is marked as present.
    WriteMemberBlock<CVectorTheme>(run.mttPerimeters.get(), &ProjectWriter::StoreVector);
    if (const CVectorTheme* p = run.mttPerimeters.get())
        W(Format("%d %d %ld %d", p->Visible ? 1 : 0, p->LineWidth, Colour(p->LineColor), p->LineStyle));
    // Run logs. The ignition overlay of a random or fire-list run rides on their count line as
    // its draw index and member: a reader that does not know it takes the count alone.
    std::string logCount = Format("%d", static_cast<int>(run.runLogs.size()));
    // With three logs and no points the line is just "3". With points, the draw index and member
    // name follow, and the reader takes the name as one word of at most 63 characters.
    if (const CVectorTheme* points = run.mttIgnitionPoints.get())
        logCount += Format(" %d %s", doc.GetDrawIndex(points), StoreVector(points).c_str());
    W(logCount);
    for (const auto& log : run.runLogs) {
        // The file path of a log serves as its title here; the reader sets it back the same way.
        W(log->GetFilePath());
        std::string name = Store([&log](const std::string& path) { return log->SaveToFile(path); });
        // WriteVantrel names its wind files from this same counter, so it has to move on past each
        // log.
        ++member;
        W(name);
    }
    bool anyStored = false;
    for (const CTheme* grid : run.storedGridThemes)
        anyStored = anyStored || grid;
    // The reader skips this flag and goes by the slot lines, but the line has to be there to hold
    // its place.
    W(Format("%d", anyStored ? 1 : 0));
    for (const CTheme* grid : run.storedGridThemes) {
        // Empty slots are written too, because a grid is identified by its slot's place in the
        // sequence. The "0" has no legend after it.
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

// Writes the growth inputs, then the overlays made from them. A style line is present only if its
// overlay is, so the block before it tells a reader whether to expect one.
void ProjectWriter::WriteVantrel(CRun& run) {
    const VantrelInputs& v = run.vantrel;
    W(Format("%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", v.outPerimeters, v.outArrival, v.outCrownFire,
             v.outIntensity, v.outFlameLength, v.outHeatPerUnitArea, v.outIgnitionGrid, v.outRos,
             v.outReactionIntensity, v.outSpotList, v.outSpotLocations, v.outSpreadDirection,
             run.isVantrelRun ? 1 : 0, v.outWindVectors, v.outSpreadVectors));
    // The settings the growth engine takes with decimals: six as a rule, every one a value holds.
    const auto exact = [](double value) { return " " + platform::FormatExact("%lf", value); };
    W(Format("%d %d", v.accelerationOn, v.fillBarriers) + exact(v.distanceResolution) +
      exact(v.perimeterResolution) + exact(v.timeStep) + exact(v.spotProbability) +
      Format(" %d", v.spotIgnitionDelay) + exact(v.minimumSpotDistance) + exact(v.spotGridResolution));
    W(v.ignitionFile);
    WriteStyle(run.vantrelIgnitionsTheme.get());
    W(v.barrierFile);
    WriteStyle(run.vantrelBarriersTheme.get());
    W(v.rosAdjustFile);
    // The count must equal the number of period lines that follow, as nothing else marks their
    // end.
    W(Format("%d", v.GetBurnPeriodCount()));
    for (const BurnPeriod& p : v.burnPeriods)
        W(Format("%d %d %d %d", p.month, p.day, p.startHour, p.endHour));
    W(v.atmFile);
    WriteMemberBlock<CVectorTheme>(run.vantrelPerimeters.get(), &ProjectWriter::StoreVector);
    // Two values more than the perimeter style line in WriteRun: the display mode and the step
    // multiple come last.
    if (const CVectorTheme* p = run.vantrelPerimeters.get())
        W(Format("%d %d %ld %d %d %d", p->Visible ? 1 : 0, p->LineWidth, Colour(p->LineColor), p->LineStyle,
                 p->DisplayMode, p->StepMultiple));
    WriteMemberBlock<CVectorTheme>(run.spotLocations.get(), &ProjectWriter::StoreVector);
    // Spot locations are points, so the point width, colour and shape are written in place of the
    // line fields.
    if (const CVectorTheme* s = run.spotLocations.get())
        W(Format("%d %d %ld %d", s->Visible ? 1 : 0, s->PointWidth, Colour(s->PointColor), s->PointShape));
    const CWindVectorTheme* grid = run.vantrelWindVectorTheme.get();
    if (grid) {
        W(Format("1 %d", doc.GetDrawIndex(grid)));
        // Vectors of stream or atmosphere winds are rebuilt from the run's inputs: no members.
        std::string imageName = "0", descriptionName = "0";
        if (run.vantrelWindGrids.gridCount > 0) {
            // One number serves both files, so the image and its description stay a pair: at 12
            // they become 12.tif and 12.xml, and the counter moves on to 13.
            const int n = member++;
            const std::string image = platform::JoinPath(ar.MemberFolder, Format("%d.tif", n));
            const std::string description = platform::JoinPath(ar.MemberFolder, Format("%d.xml", n));
            imageName = Format("%d.tif", n);
            descriptionName = Format("%d.xml", n);
            ShowMemberAs(imageName, grid->Name);
            ShowMemberAs(descriptionName, grid->Name);
            // The archive is tested first, so without one the grids are not saved at all. The
            // files are added to it only after both have been written.
            if (!ar.Zip || run.SaveVantrelWindGrids(image, description) != 1) // 1: written
                Fail("Unable to write the gridded winds of " + run.name + ".");
            else if (!ar.Zip->AddFile(imageName, image) || !ar.Zip->AddFile(descriptionName, description))
                Fail("Unable to add the gridded winds to the data zip: " + ar.Zip->LastError());
        }
        // Both names are written even when they are still "0", which keeps the overlay name on the
        // third line after the presence line.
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

// A run of another kind writes a single 0 and ends there, so the lines below exist only after a 1.
void ProjectWriter::WriteZelom(CRun& run) {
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
    // The reals open this line, so the space goes after each number here and not before it as in
    // the other methods.
    const auto exact = [](double value) { return platform::FormatExact("%lf", value) + " "; };
    W(exact(z.tenHourMoisture) + exact(z.thousandHourMoisture) + exact(z.duffMoisture) +
      Format("%d %d %d %d %d %d %d %d", z.moisturePrecision, z.percentFoliageBranchConsumed,
             z.useLegacyEmissions ? 1 : 0, z.useConsumptionEquations ? 1 : 0, z.duffFromThousandHour ? 1 : 0,
             z.duffTenPercentMinimum ? 1 : 0, z.writeStatisticsCsv ? 1 : 0, z.writeWarningsLog ? 1 : 0));
    // The count comes first, then one code on each line, in the order of the selection.
    W(Format("%d", static_cast<int>(z.selectedOutputs.size())));
    for (int code : z.selectedOutputs)
        W(Format("%d", code));
    // Only the legends of these input grids are stored here; the grids are named by their file
    // lines above. The order is fixed, and a missing grid or legend writes "0" so that the next
    // legend is not taken for it.
    for (const CTheme* grid : {z.fuelbedTheme, z.tenHourTheme, z.thousandHourTheme, z.duffTheme}) {
        const CThemeLegendData* legend = grid ? RunLegend(run, grid) : nullptr;
        if (legend)
            WriteLegendBlock(legend);
        else
            W("0");
    }
    // The fields stand in the order that ReadStyle scans: presence, visibility, width, colour,
    // style and draw index. The polygon fields are used because this theme holds an area limit.
    if (const CVectorTheme* s = z.limitingShapeTheme.get())
        W(Format("1 %d %d %ld %d %d", s->Visible ? 1 : 0, s->PolygonWidth, Colour(s->PolygonColor),
                 s->PolygonStyle, doc.GetDrawIndex(s)));
    else
        W("0");
}

} // namespace projectfile
