/*
 * Moves the output choices of a basic run between the run and a page of check boxes and typed
 * numbers. LoadFromRun copies the run's flags into the page, edits change those copies, and
 * ApplyToRun writes them back, marking the run's basic outputs out of date if an edit affected
 * them. Both directions go through Flag, which ties a box index to a field of the run. The run's
 * conditioning setting decides whether moisture boxes can be selected or counted. Typed numbers
 * are range-checked before the page takes them.
 */
#include "Quenlor6/runsetup/RunOutputsPageRules.h"

#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runsetup/RunSheetRules.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {

// Indexed by RunOutputBox, so the rows must stay in the enum's order; the control ids follow no
// order of their own.
const RunOutputBoxInfo boxInfo[RunOutputBoxCount] = {
    {1064, "Fireline Intensity"},       {1065, "Rate of Spread"},      {1042, "Flame Length"},
    {1043, "Heat / Unit Area"},         {1045, "Midflame Wind Speed"}, {1044, "Crown Fire Activity"},
    {1056, "Crown Fraction Burned"},    {1260, "Spread Vectors"},      {1055, "Max Spot Vectors"},
    {1052, "Max Spot (Combined)"},      {1053, "Max Spot Direction"},  {1054, "Max Spot Distance"},
    {1046, "Horizontal Movement Rate"}, {1047, "Solar Radiation"},     {1048, "1hr Fuel Moisture"},
    {1049, "10hr Fuel Moisture"},       {1050, "100hr Fuel Moisture"}, {1051, "1000hr Fuel Moisture"},
};

// The run's flag behind each box.
bool& Flag(CRunOutputs& outputs, int box) {
    // The default case serves OutFuelMoisture1000, so a box added to the enum without a case here
    // would silently share that flag.
    switch (box) {
    case OutIntensity:
        return outputs.intensity;
    case OutSpreadRate:
        return outputs.spreadRate;
    case OutFlameLength:
        return outputs.flameLength;
    case OutHeatArea:
        return outputs.heatArea;
    case OutMidflame:
        return outputs.midflame;
    case OutCrownState:
        return outputs.crownState;
    case OutCrownFractionBurned:
        return outputs.crownFractionBurned;
    case OutSpreadVectors:
        return outputs.spreadVectors;
    case OutMaxSpotVectors:
        return outputs.maxSpotVectors;
    case OutMaxSpot:
        return outputs.maxSpot;
    case OutMaxSpotDir:
        return outputs.maxSpotDir;
    case OutMaxSpotDx:
        return outputs.maxSpotDx;
    case OutHorizRate:
        return outputs.horizRate;
    case OutSolarRadiation:
        return outputs.solarRadiation;
    case OutFuelMoisture1:
        return outputs.fuelMoisture1;
    case OutFuelMoisture10:
        return outputs.fuelMoisture10;
    case OutFuelMoisture100:
        return outputs.fuelMoisture100;
    default:
        return outputs.fuelMoisture1000;
    }
}

// A typed whole number: "12abc", "abc" and an empty box are none (the box takes any key).
bool TypedWhole(const std::string& text, int& value) {
    return platform::ToInt(text, value);
}

} // namespace

// An index outside the table is clamped to its nearest end: -1 gives the first row and 18 the
// last, row 17.
const RunOutputBoxInfo& GetRunOutputBoxInfo(int box) {
    return boxInfo[std::clamp(box, 0, RunOutputBoxCount - 1)];
}

RunOutputsPageRules::RunOutputsPageRules(int machineProcessorCount) {
    // The standard library may report 0 when the count is unknown; the floor of 1 keeps the
    // accepted range 1 through machineProcessors from being empty.
    if (machineProcessorCount <= 0)
        machineProcessorCount = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    machineProcessors = machineProcessorCount;
    processors = machineProcessorCount;
}

void RunOutputsPageRules::LoadFromRun() {
    if (!run)
        return;
    for (int box = 0; box < RunOutputBoxCount; ++box)
        boxes[box] = Flag(run->outputs, box) ? 1 : 0;
    degrees = run->outputs.spreadDirectionFromNorth;
    directionFromNorth = run->outputs.fixedSpreadDirection ? -1 : 0;
    processors = run->outputs.processors;
}

void RunOutputsPageRules::ApplyToRun() {
    if (!run)
        return;
    CRunOutputs& outputs = run->outputs;
    for (int box = 0; box < RunOutputBoxCount; ++box)
        Flag(outputs, box) = boxes[box] != 0;
    // Spread vectors are drawn from a direction and ellipse dimensions, so ticking that one box
    // also turns on these four outputs, which have no box here.
    if (boxes[OutSpreadVectors]) {
        outputs.maxSpreadDir = true;
        outputs.ellipseA = true;
        outputs.ellipseB = true;
        outputs.ellipseC = true;
    }
    outputs.spreadDirectionFromNorth = degrees;
    run->reservedDouble = degrees;
    outputs.fixedSpreadDirection = directionFromNorth != 0;
    // The reserved fields mirror the direction settings; this one holds 1 where the page holds -1.
    run->reservedInt3 = directionFromNorth != 0 ? 1 : 0;
    outputs.processors = processors;
    // An edit of the processor count alone sets modified but not changed, so existing outputs stay
    // current.
    if (changed)
        run->basicOutputsCurrent = false;
    ClearMarks();
}

// Clears the moisture boxes on the page alone; the run's flags follow at the next ApplyToRun.
// Without a run, moistures count as not conditioned.
void RunOutputsPageRules::UpdateMoistureOutputs() {
    const bool conditioned = run && !run->inputs.noConditioning;
    moistureOutputsEnabled = conditioned;
    if (!conditioned)
        for (int box = OutSolarRadiation; box <= OutFuelMoisture1000; ++box)
            boxes[box] = 0;
}

// Ticked moisture boxes are skipped while moistures are fixed: with Flame Length and 1hr Fuel
// Moisture ticked and noConditioning set, the count is 1.
int RunOutputsPageRules::CountSelected() const {
    const bool conditioned = run && !run->inputs.noConditioning;
    int count = 0;
    for (int box = 0; box < RunOutputBoxCount; ++box)
        if (boxes[box] && (conditioned || !IsMoistureOutputBox(box)))
            ++count;
    return count;
}

// A crown fire method of -1 means none is chosen, which fails the check however many boxes are
// ticked.
bool RunOutputsPageRules::CheckOutputs() const {
    return CountSelected() > 0 && run && run->outputs.crownFireMethod >= 0;
}

void RunOutputsPageRules::InitPage() {
    LoadFromRun();
    processors = std::min(processors, machineProcessors);
    UpdateMoistureOutputs();
    ExchangeOut();
    changed = false;
}

void RunOutputsPageRules::OnSetActive() {
    LoadFromRun();
    // Must follow the load, which can bring back moisture flags the run still holds after its
    // conditioning was turned off.
    UpdateMoistureOutputs();
    ExchangeOut();
    if (sheet) {
        // What the page was reloaded with is what the status counts.
        sheet->UpdateStatus();
        sheet->SetLaunchText("Launch Basic FB");
        sheet->ShowLaunch(1);
        sheet->EnableLaunch(sheet->ValidatePage(RunSheetPage::Outputs));
    }
}

void RunOutputsPageRules::MarkChanged() {
    changed = true;
    modified = true;
    if (sheet) {
        sheet->SetChanged();
        sheet->EnableLaunch(sheet->ValidatePage(RunSheetPage::Outputs));
    }
}

void RunOutputsPageRules::OnBoxClicked(int box, bool checked) {
    if (box >= 0 && box < RunOutputBoxCount)
        boxes[box] = checked ? 1 : 0;
    MarkChanged();
}

void RunOutputsPageRules::OnDirectionClicked(bool fromNorth) {
    directionFromNorth = fromNorth ? -1 : 0;
    MarkChanged();
}

void RunOutputsPageRules::OnDegreesChanged() {
    changed = true;
    modified = true;
}

void RunOutputsPageRules::OnProcessorsChanged() {
    // The processor count does not make outputs out of date.
    modified = true;
}

void RunOutputsPageRules::SelectAll() {
    // Takes what the controls hold first, since ExchangeOut below rewrites them from the page's
    // values.
    TakeData();
    for (int box = 0; box < RunOutputBoxCount; ++box)
        if (!IsMoistureOutputBox(box))
            boxes[box] = 1;
    const bool conditioned = run && !run->inputs.noConditioning;
    for (int box = OutSolarRadiation; box <= OutFuelMoisture1000; ++box)
        boxes[box] = conditioned ? 1 : 0;
    ExchangeOut();
    MarkChanged();
}

void RunOutputsPageRules::RemoveAll() {
    TakeData();
    for (int& box : boxes)
        box = 0;
    ExchangeOut();
    MarkChanged();
}

// A number out of range still lands in value: "400" parses, then fails the range. Callers
// therefore pass a local, not the page's field.
bool RunOutputsPageRules::DegreesRead(const std::string& text, int& value) const {
    if (TypedWhole(text, value) && value >= 0 && value <= 359)
        return true;
    platform::GetUi().Message(DegreeRangeText);
    return false;
}

bool RunOutputsPageRules::ProcessorsRead(const std::string& text, int& value) const {
    if (TypedWhole(text, value) && value >= 1 && value <= machineProcessors)
        return true;
    platform::GetUi().Message(platform::Format(ProcessorRangeFormat, machineProcessors));
    return false;
}

// Both numbers are taken or neither: "90" with "0" processors leaves degrees as it was. A refused
// degree text ends the check, so only one message appears.
bool RunOutputsPageRules::TakeTyped(const std::string& degreesText, const std::string& processorsText) {
    int typedDegrees = degrees, typedProcessors = processors;
    if (!DegreesRead(degreesText, typedDegrees) || !ProcessorsRead(processorsText, typedProcessors))
        return false;
    degrees = typedDegrees;
    processors = typedProcessors;
    return true;
}

// Only tests the text; the number itself reaches degrees through TakeTyped. On refusal, shown gets
// the last accepted degrees, otherwise it is left untouched.
bool RunOutputsPageRules::OnDegreesKillFocus(const std::string& text, std::string& shown) {
    int value = 0;
    bool accepted = true;
    if (!DegreesRead(text, value)) {
        shown = platform::Format("%d", degrees);
        accepted = false;
    }
    changed = true;
    modified = true;
    return accepted;
}

bool RunOutputsPageRules::OnProcessorsKillFocus(const std::string& text, std::string& shown) {
    int value = 0;
    bool accepted = true;
    if (!ProcessorsRead(text, value)) {
        shown = platform::Format("%d", processors);
        accepted = false;
    }
    modified = true;
    return accepted;
}
