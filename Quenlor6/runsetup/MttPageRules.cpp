/*
 * Moves the settings of the travel-time and treatment pages between the run's records and the
 * pages' own members: LoadFromRun reads them, clicks and commands change them, and SaveToRun
 * writes them back. A click on an output box or the ignition source first takes the typed values
 * with TakeData, then changes the members, shows them with ExchangeOut and ends in MarkChanged,
 * which has the sheet judge Launch again. Output boxes are int arrays indexed by the page's enum,
 * and MttFlag and TreatFlag pair each index with its flag in the record. A new ideal landscape
 * waits for SaveToRun, which also replaces the themes that depend on it.
 */
#include "Quenlor6/runsetup/MttPageRules.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/FireList.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/runsetup/RunSheetRules.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Indexed by MttOutputBox, so the rows must keep the enum's order, not that of the control ids.
// Row 9, "Ember List", is the last single-fire box and row 10, "Burn Probabilities", the first
// multi-fire one.
const PageBoxInfo mttBoxes[MttOutputBoxCount] = {
    {1042, "Rate of Spread Grid"}, {1043, "Influence Grid"},       {1044, "Arrival Time Grid"},
    {1047, "Fireline Intensity"},  {1045, "Ignition Grid"},        {1048, "Flow Paths"},
    {1049, "Major Paths"},         {1046, "Arrival Time Contour"}, {1409, "Ember Locations"},
    {1053, "Ember List"},          {1051, "Burn Probabilities"},   {1356, "Perimeters"},
    {1041, "FLP - 6 Bin English"}, {1052, "FLP - 20 Bin Metric"},  {1050, "Fire Size List"},
};

// Rows follow TreatOutputBox. Control ids such as 1042 also occur in mttBoxes, so an id alone does
// not tell which page a box belongs to.
const PageBoxInfo treatBoxes[TreatOutputBoxCount] = {
    {1259, "Treatment Opportunities Grid"},
    {1254, "Treatment Grid "},
    {1042, "Rate of Spread Grid"},
    {1043, "Influence Grid"},
    {1044, "Arrival Time Grid"},
    {1047, "Fireline Intensity"},
    {1048, "Flow Paths"},
    {1049, "Major Paths"},
    {1046, "Arrival Time Contour"},
};

// Gives the address of the flag behind a box, so that one loop can read or write them all. The
// list must keep the enum's order, or a tick lands in another output. The index is not checked
// here, and the pointer is good only as long as m lives.
int* MttFlag(MttInputs& m, int box) {
    int* flags[MttOutputBoxCount] = {&m.outRos,        &m.outInfluence,         &m.outArrival,
                                     &m.outIntensity,  &m.outIgnitions,         &m.outFlowPaths,
                                     &m.outMajorPaths, &m.outContour,           &m.outEmberLocations,
                                     &m.outEmberList,  &m.outBurnProbabilities, &m.outPerimeters,
                                     &m.outFlpEnglish, &m.outFlpMetric,         &m.outFireSizeList};
    return flags[box];
}

// Works as MttFlag does, in the order of TreatOutputBox.
int* TreatFlag(TreatInputs& t, int box) {
    int* flags[TreatOutputBoxCount] = {&t.outOpportunities, &t.outTreatment,  &t.outRos,
                                       &t.outInfluence,     &t.outArrival,    &t.outIntensity,
                                       &t.outFlowPaths,     &t.outMajorPaths, &t.outContour};
    return flags[box];
}

// The basic outputs the travel-time runs are computed from; a page never switches one off.
void SwitchOnBasicOutputs(CRun& run, bool intensity) {
    CRunOutputs& o = run.outputs;
    // These are only ever set to true, so clearing a box on either page leaves outputs that
    // something else asked for.
    o.maxSpreadDir = o.ellipseA = o.ellipseB = o.ellipseC = o.maxSpot = true;
    if (intensity)
        o.intensity = o.spreadRate = true;
}

void UpdateViews(CRun* run) {
    if (run && run->document)
        run->document->UpdateAllViews(0);
}

} // namespace

const PageBoxInfo& GetMttOutputBoxInfo(int box) {
    // An index outside the table gets the nearest row: -1 gives the first box and 15 the last.
    return mttBoxes[std::clamp(box, 0, MttOutputBoxCount - 1)];
}

const PageBoxInfo& GetTreatOutputBoxInfo(int box) {
    return treatBoxes[std::clamp(box, 0, TreatOutputBoxCount - 1)];
}

// ---- what both pages share

void MttPageBase::OnSetActive() {
    if (sheet) {
        // Text and state are set again at each activation, because both pages put their own text
        // on the sheet's Launch button.
        sheet->SetLaunchText(launchText);
        sheet->ShowLaunch(1);
        sheet->EnableLaunch(sheet->ValidatePage(sheetPage));
    }
}

// Callers put the new values in place first, since the sheet validates the page here. Without a
// sheet only modified is set, and changed, which SaveToRun tests, stays as it was.
void MttPageBase::MarkChanged() {
    modified = true;
    if (sheet) {
        sheet->SetChanged();
        changed = true;
        sheet->EnableLaunch(sheet->ValidatePage(sheetPage));
    }
}

void MttPageBase::TickBox(int* boxes, int box, bool checked, int rosBox, int intensityBox) {
    // Typed values are taken first, so that showing the boxes again keeps them.
    TakeData();
    boxes[box] = checked ? 1 : 0;
    // Fireline intensity is never chosen without the rate of spread.
    if (box == rosBox && !checked)
        boxes[intensityBox] = 0;
    // Ticking fireline intensity while rate of spread is off ticks both.
    if (box == intensityBox && !boxes[rosBox])
        boxes[rosBox] = boxes[intensityBox] = 1;
    ExchangeOut();
    MarkChanged();
}

// The range excludes last: 10 and 15 set boxes 10 to 14. The rate of spread and intensity rule of
// TickBox needs no repeat here, because the ranges the pages pass hold both of these boxes or
// neither, and all get the same value.
void MttPageBase::SetBoxes(int* boxes, int first, int last, int value) {
    TakeData();
    for (int box = first; box < last; ++box)
        boxes[box] = value;
    ExchangeOut();
    MarkChanged();
}

// The menus are worked out from the file names the command has just set, and MarkChanged comes
// last so that the page is judged with them in place.
void MttPageBase::CommandDone() {
    UpdateViews(run);
    UpdateMenus();
    ExchangeOut();
    MarkChanged();
}

// ---- minimum travel time

TrevassePageRules::TrevassePageRules() : MttPageBase(RunSheetPage::Mtt, "Launch MTT") {}

void TrevassePageRules::LoadFromRun() {
    if (!run)
        return;
    const MttInputs& m = run->mtt;
    ignitionSource = m.ignitionSource;
    ignitionFile = m.ignitionFile;
    barrierFile = m.barrierFile;
    fireListFile = m.fireListFile;
    randomIgnitions = m.randomIgnitionCount;
    resolution = m.resolution;
    simulationTime = m.simulationTime;
    travelPathInterval = m.travelPathInterval;
    spotProbability = m.spotProbability;
    spotDelay = m.spotDelay;
    numLat = m.numLat;
    numVert = m.numVert;
    fillBarriers = m.fillBarriers;
    // MttFlag needs a record it may write to, so the flags are read from a copy and the run stays
    // const here. Any nonzero flag becomes 1.
    MttInputs copy = m;
    for (int box = 0; box < MttOutputBoxCount; ++box)
        boxes[box] = *MttFlag(copy, box) ? 1 : 0;
}

void TrevassePageRules::InitPage() {
    // A cell size of 1 stands when there is no document to ask.
    double cellX = 1, cellY = 1;
    if (run && run->document)
        run->document->FindLandscapeCellSize(cellX, cellY);
    // The arrows work in whole steps, so the fraction is dropped for the range only. With cells of
    // 30.5 the minimum becomes 30, while a stored resolution of 20 is raised to the full 30.5.
    minimumResolution = std::max(1, static_cast<int>(cellX));
    ranges.resolutionMin = std::max(trevasse::MinResolution, minimumResolution);
    if (run) {
        // The calculation resolution is never finer than the landscape.
        if (run->mtt.resolution < cellX)
            run->mtt.resolution = cellX;
        LoadFromRun();
        // Unlike the resolution above, the clamped count stays on the page and reaches the run
        // only through SaveToRun.
        randomIgnitions = std::clamp(randomIgnitions, ranges.randomMin, ranges.randomMax);
    }
    UpdateControls();
    UpdateMenus();
    ShowLoaded();
}

// A fire from a file needs its overlay theme on the run as well as the file name and a single-fire
// output. Random fires need just a multi-fire output, and a fire list also needs its file. Any
// other source, such as 1, is never complete.
bool TrevassePageRules::IsComplete() const {
    auto any = [this](int first, int last) {
        for (int box = first; box < last; ++box)
            if (boxes[box])
                return true;
        return false;
    };
    switch (ignitionSource) {
    case 0:
        return run && run->mttIgnitionsTheme && any(0, MttSingleFireBoxes) && !ignitionFile.empty();
    case 2:
        return any(MttSingleFireBoxes, MttOutputBoxCount);
    case 3:
        return any(MttSingleFireBoxes, MttOutputBoxCount) && !fireListFile.empty();
    default:
        return false;
    }
}

MttInputs TrevassePageRules::CurrentInputs() const {
    // Starting from the run's own record keeps the fields this page does not hold, such as
    // mttApplied. Without a run the record's defaults serve.
    MttInputs m = run ? run->mtt : MttInputs();
    for (int box = 0; box < MttOutputBoxCount; ++box)
        *MttFlag(m, box) = boxes[box] ? 1 : 0;
    m.fillBarriers = fillBarriers ? 1 : 0;
    m.ignitionSource = ignitionSource;
    m.ignitionFile = ignitionFile;
    m.barrierFile = barrierFile;
    m.fireListFile = fireListFile;
    m.travelPathInterval = travelPathInterval;
    m.simulationTime = simulationTime;
    m.spotDelay = spotDelay;
    m.numLat = numLat;
    m.numVert = numVert;
    m.randomIgnitionCount = randomIgnitions;
    m.resolution = resolution;
    m.spotProbability = spotProbability;
    return m;
}

void TrevassePageRules::SaveToRun() {
    if (!run)
        return;
    MttInputs& m = run->mtt;
    m = CurrentInputs();
    // Set after the assignment, which would otherwise bring back the run's earlier value.
    m.mttApplied = 1;
    SwitchOnBasicOutputs(*run, m.outIntensity != 0);
    // Saving an untouched page leaves the finished outputs marked as they were.
    if (changed)
        run->mttOutputsCurrent = false;
    ClearMarks();
}

// Exactly one group of source controls is enabled: 0 gives the ignition file, 2 the random count,
// and any other value the fire list.
void TrevassePageRules::UpdateControls() {
    const bool fromFile = ignitionSource == 0;
    enabling.ignitionMenu = fromFile;
    enabling.ignitionPath = fromFile;
    enabling.randomControls = !fromFile && ignitionSource == 2;
    enabling.fireListControls = !fromFile && ignitionSource != 2;
    enabling.singleFireOutputs = fromFile;
    enabling.multiFireOutputs = !fromFile;
}

void TrevassePageRules::UpdateMenus() {
    enabling.loadCurrentShape = CanLoadCurrentShape();
    enabling.clearIgnition = !ignitionFile.empty();
    enabling.clearBarrier = !barrierFile.empty();
    enabling.clearFireList = !fireListFile.empty();
}

void TrevassePageRules::OnSourceClicked(int source) {
    TakeData();
    ignitionSource = source;
    // Outputs the new source greys out do not stay ticked behind the grey.
    const bool single = source == 0;
    // Source 0 clears boxes 10 to 14, the multi-fire outputs; any other source clears 0 to 9.
    for (int box = single ? MttSingleFireBoxes : 0; box < (single ? MttOutputBoxCount : MttSingleFireBoxes);
         ++box)
        boxes[box] = 0;
    // Many fires without a time limit would each burn the whole landscape.
    if (source != 0 && simulationTime <= 0)
        simulationTime = 60;
    UpdateControls();
    ExchangeOut();
    MarkChanged();
    // Each of the many fires takes whole minutes: a time with a fraction is shown and said, never cut;
    // the page refuses it until it is whole.
    if (source != 0 && !trevasse::WholeMinutes(simulationTime))
        platform::GetUi().Message(
            WholeRangeText(trevasse::WholeMinutesText, ranges.simTimeMin, ranges.simTimeMax));
}

void TrevassePageRules::OnBoxClicked(int box, bool checked) {
    // A box outside the array is ignored, since TickBox writes to the index unchecked.
    if (box >= 0 && box < MttOutputBoxCount)
        TickBox(boxes, box, checked, MttRos, MttIntensity);
}

void TrevassePageRules::OnFillBarriersClicked(bool checked) {
    fillBarriers = checked ? 1 : 0;
    MarkChanged();
}

// Select All and Remove All touch the boxes of the ignition source alone.
void TrevassePageRules::SelectAll() {
    const bool single = ignitionSource == 0;
    SetBoxes(boxes, single ? 0 : MttSingleFireBoxes, single ? MttSingleFireBoxes : MttOutputBoxCount, 1);
}

void TrevassePageRules::RemoveAll() {
    const bool single = ignitionSource == 0;
    SetBoxes(boxes, single ? 0 : MttSingleFireBoxes, single ? MttSingleFireBoxes : MttOutputBoxCount, 0);
}

// Commands that break out of the switch end in CommandDone, which marks the page changed; those
// that return leave it unmarked.
void TrevassePageRules::OnCommand(int command) {
    TakeData();
    platform::Ui& ui = platform::GetUi();
    switch (command) {
    case CmdOpenIgnitionFile:
    case CmdLoadCurrentShape:
    case CmdClearIgnitionFile:
        // Gets both the page's file name and the run's, the latter null without a run.
        if (!OverlayRowCommand(command, run, ignitionFile, run ? &run->mtt.ignitionFile : nullptr,
                               "Minimum Travel Time Ignitions", OverlayMttIgnitions))
            return;
        break;
    case CmdOpenBarrierFile:
    case CmdClearBarrierFile:
        if (!OverlayRowCommand(command, run, barrierFile, run ? &run->mtt.barrierFile : nullptr,
                               "Minimum Travel Time Barriers", OverlayMttBarriers))
            return;
        break;
    case CmdOpenFireListFile: {
        const std::optional<std::string> path = AskOpenFile(FireListFilter);
        if (!path)
            return;
        const CQuenlor2WorkArea* area = run ? run->analysisArea : nullptr;
        FireListPoints points;
        // The list is read here to prove that it opens and to count its fires; the points are then
        // dropped and only the path is kept. Without an analysis area all four edges are passed as
        // 0.
        if (!ReadFireList(*path, area ? area->East : 0, area ? area->West : 0, area ? area->North : 0,
                          area ? area->South : 0, points)) {
            ui.Message(platform::Format("Error opening %s", path->c_str()));
            return;
        }
        if (ui.Message(platform::Format("Found %ld fires in %s\n\nUse this fire list file?",
                                        static_cast<long>(points.Count()), path->c_str()),
                       "Quenlor6", platform::MsgButtons::YesNo) != platform::MsgResult::Yes) {
            // Anything but Yes keeps the earlier fire list; the controls are shown again, but
            // nothing is marked as changed.
            UpdateMenus();
            ExchangeOut();
            return;
        }
        fireListFile = *path;
        break;
    }
    case CmdClearFireListFile:
        fireListFile.clear();
        break;
    default:
        return;
    }
    CommandDone();
}

// ---- treatment

TreatPageRules::TreatPageRules() : MttPageBase(RunSheetPage::Treatment, "Launch TOM") {}

void TreatPageRules::LoadFromRun() {
    if (!run)
        return;
    const TreatInputs& t = run->treat;
    ignitionFile = t.ignitionFile;
    idealLandscape = t.idealLandscapeFile;
    resolution = t.resolution;
    treatmentDimension = t.treatmentDimension;
    iterations = t.iterations;
    treatmentFraction = t.treatmentFraction;
    TreatInputs copy = t;
    for (int box = 0; box < TreatOutputBoxCount; ++box)
        boxes[box] = *TreatFlag(copy, box) ? 1 : 0;
}

void TreatPageRules::InitPage() {
    LoadFromRun();
    UpdateMenus();
    ShowLoaded();
}

bool TreatPageRules::IsComplete() const {
    // Treatment is tested first because it asks for more: with both boxes ticked, the ignition
    // file is needed too. The other outputs, such as Flow Paths, do not complete the page by
    // themselves.
    if (boxes[TreatTreatment])
        return !idealLandscape.empty() && !ignitionFile.empty();
    if (boxes[TreatOpportunities])
        return !idealLandscape.empty();
    return false;
}

TreatInputs TreatPageRules::CurrentInputs() const {
    TreatInputs t = run ? run->treat : TreatInputs();
    for (int box = 0; box < TreatOutputBoxCount; ++box)
        *TreatFlag(t, box) = boxes[box] ? 1 : 0;
    t.ignitionFile = ignitionFile;
    t.resolution = resolution;
    t.treatmentDimension = treatmentDimension;
    t.treatmentFraction = treatmentFraction;
    t.iterations = iterations;
    // The ideal landscape is taken by Apply, which also rebuilds its themes.
    t.idealLandscapeFile = idealLandscape;
    return t;
}

void TreatPageRules::SaveToRun() {
    if (!run)
        return;
    TreatInputs& t = run->treat;
    // CurrentInputs fills in the page's path, so the stored one is kept aside and put back.
    // Otherwise the comparison below would find the two equal and the themes would never be
    // replaced. With "a.lcp" stored and "b.lcp" on the page, the first branch runs; with equal
    // paths, neither does.
    const std::string storedIdeal = t.idealLandscapeFile;
    t = CurrentInputs();
    t.idealLandscapeFile = storedIdeal;
    SwitchOnBasicOutputs(*run, t.outIntensity != 0);
    // Paths are compared exactly: on Linux "A.lcp" and "a.lcp" are two files.
    if (!idealLandscape.empty() && idealLandscape != t.idealLandscapeFile) {
        // t is the run's own record, so the new path is already in the run when
        // CreateLandscapeThemes is called.
        t.idealLandscapeFile = idealLandscape;
        run->DeleteIdealLandscapeThemes();
        run->DeleteStoredGridThemes();
        run->CreateLandscapeThemes();
        UpdateViews(run);
    } else if (idealLandscape.empty() && !t.idealLandscapeFile.empty()) {
        // A cleared path also takes the run's output items out of the tree, which needs a
        // document, a tree item and a tree view; without them only the themes go. No landscape
        // themes are created in this branch.
        if (run->document && run->treeItem)
            if (TreeViewHost* tree = run->document->GetTreeView())
                tree->DeleteRunOutputChildItems(run->treeItem);
        t.idealLandscapeFile.clear();
        run->DeleteIdealLandscapeThemes();
        run->DeleteStoredGridThemes();
        UpdateViews(run);
    }
    if (changed)
        run->tomOutputsCurrent = false;
    ClearMarks();
}

void TreatPageRules::UpdateMenus() {
    enabling.loadCurrentShape = CanLoadCurrentShape();
    enabling.clearIgnition = !ignitionFile.empty();
    // Follows the page's path, not the run's, so Clear is offered for a file that is not yet
    // applied.
    enabling.clearIdealLandscape = !idealLandscape.empty();
}

void TreatPageRules::OnBoxClicked(int box, bool checked) {
    if (box >= 0 && box < TreatOutputBoxCount)
        TickBox(boxes, box, checked, TreatRos, TreatIntensity);
}

void TreatPageRules::SelectAll() {
    // This page has no ignition source to split its boxes, so the range is the whole array.
    SetBoxes(boxes, 0, TreatOutputBoxCount, 1);
}

void TreatPageRules::RemoveAll() {
    SetBoxes(boxes, 0, TreatOutputBoxCount, 0);
}

void TreatPageRules::OnCommand(int command) {
    TakeData();
    switch (command) {
    case CmdOpenIgnitionFile:
    case CmdLoadCurrentShape:
    case CmdClearIgnitionFile:
        if (!OverlayRowCommand(command, run, ignitionFile, run ? &run->treat.ignitionFile : nullptr,
                               "Treatment Ignitions", OverlayTreatIgnitions))
            return;
        // The ignition commands need CommandDone, with its redraw of the map, because they handle
        // an overlay; the ideal landscape commands change only the page's path and finish below.
        CommandDone();
        return;
    case CmdOpenIdealLandscape: {
        const std::optional<std::string> path = AskOpenFile(IdealLandscapeFilter);
        if (!path)
            return;
        // The path is taken without opening the file, and IsComplete asks only that it is not
        // empty.
        idealLandscape = *path;
        break;
    }
    case CmdClearIdealLandscape:
        idealLandscape.clear();
        break;
    default:
        return;
    }
    // The ideal landscape is taken by Apply, which also redraws the map.
    UpdateMenus();
    ExchangeOut();
    MarkChanged();
}
