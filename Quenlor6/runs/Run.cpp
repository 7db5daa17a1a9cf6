/*
 * Holds the run object's housekeeping: releasing its themes, copying its settings, deciding which
 * results are still current, and checking the input files before a run. Themes, legends and
 * overlays are shown by a document that this code reaches only through one shared link, so they
 * are withdrawn through the link before they are deleted. UpdateOutputState clears the flags of
 * results that must be computed again and switches on the outputs they need. The fuel checks
 * compare the models found in the analysis area with those listed in the moisture and custom fuel
 * files, and report what is lacking to the user.
 */
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/FileCheckers.h"

#include "Quenlor6/runs/FuelModels.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/weather/InputFileLines.h"
#include "platform/core/CFormat.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <set>

using platform::Format;
using platform::OleDateTime;

namespace {

// Shared by all runs and not owned here. It is null until SetRunDocumentLink is called, so each
// user tests it first.
RunDocumentLink* documentLink = nullptr;

// Both ends count as non-burnable: 90 and 99 do, 89 and 100 do not. The coverage checks ask for no
// fuel data for these models.
bool IsNonBurnable(int model) {
    return model >= 90 && model <= 99;
}

// The separator goes between numbers only: 5 and 12 with a comma give "5,12", and an empty list
// gives an empty string.
std::string JoinNumbers(const std::vector<int>& numbers, const char* separator) {
    std::string text;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            text += separator;
        text += Format("%d", numbers[i]);
    }
    return text;
}

// An overlay leaves the document's draw order before it is deleted.
template <class T, class TakeOut>
void ReleaseOverlay(Owned<T>& overlay, CQNL4Doc* document, TakeOut takeOut) {
    // takeOut is the link method that suits the kind of overlay, and it gets the pointer while the
    // overlay still exists. With no link or no document that step is skipped and the overlay is
    // released all the same.
    if (!overlay)
        return;
    if (RunDocumentLink* link = GetRunDocumentLink(); link && document)
        (link->*takeOut)(*document, overlay.get());
    overlay.reset();
}

} // namespace

RunDocumentLink* GetRunDocumentLink() {
    return documentLink;
}
void SetRunDocumentLink(RunDocumentLink* link) {
    documentLink = link;
}

CRun::CRun() = default;

// The run owns the themes and legends in its lists and deletes them directly. Overlays and the
// themes tied to the analysis area go through ReleaseOverlay and DropAreaTheme instead, since the
// link has to be told about them first.
CRun::~CRun() {
    mttEngine.reset();
    vantrelEngine.reset();
    vantrelWindGrids.Clear();
    DeleteRunLogs();
    for (CTheme* theme : themes)
        delete theme;
    themes.clear();
    for (CThemeLegendData* legend : legends)
        delete legend;
    legends.clear();
    for (CThemeLegendData* legend : idealLandscapeLegends)
        delete legend;
    idealLandscapeLegends.clear();

    ReleaseOverlay(spreadVectorTheme, document, &RunDocumentLink::DeleteWindVectorTheme);
    ReleaseOverlay(maxSpotVectorTheme, document, &RunDocumentLink::DeleteWindVectorTheme);
    ReleaseOverlay(vantrelSpreadVectorTheme, document, &RunDocumentLink::DeleteWindVectorTheme);
    // The wind vectors use a different link method from the spread vectors above, so the two
    // groups must not be merged.
    ReleaseOverlay(windVectorTheme, document, &RunDocumentLink::RemoveWindVectorThemeFromDisplay);
    ReleaseOverlay(vantrelWindVectorTheme, document, &RunDocumentLink::RemoveWindVectorThemeFromDisplay);
    for (Owned<CVectorTheme>* overlay :
         {&mttFlowPaths, &mttMajorPaths, &mttIgnitionsTheme, &mttBarriersTheme, &treatIgnitionsTheme,
          &mttPerimeters, &mttIgnitionPoints, &vantrelIgnitionsTheme, &vantrelBarriersTheme, &spotLocations,
          &vantrelPerimeters, &zelom.limitingShapeTheme})
        ReleaseOverlay(*overlay, document, &RunDocumentLink::DeleteVectorTheme);
    ReleaseOverlay(arrivalContour, document, &RunDocumentLink::DeleteContourTheme);

    for (CTheme*& theme : idealLandscapeThemes)
        DropAreaTheme(theme);
    for (CTheme*& theme : storedGridThemes)
        DropAreaTheme(theme);
    for (CTheme** theme :
         {&zelom.fuelbedTheme, &zelom.tenHourTheme, &zelom.thousandHourTheme, &zelom.duffTheme})
        DropAreaTheme(*theme);
}

// Takes the slot itself by reference so that it can be nulled, which makes a second call harmless.
// The link gets the theme before the delete, while the pointer is still good.
void CRun::DropAreaTheme(CTheme*& theme) {
    if (!theme)
        return;
    if (RunDocumentLink* link = GetRunDocumentLink(); link && analysisArea)
        link->RemoveThemeRect(*analysisArea, theme);
    delete theme;
    theme = nullptr;
}

// Copies settings only. Themes, legends, overlays and engines stay with the source, because both
// destructors would otherwise delete the same objects. The document and the analysis area are
// shared by pointer. A new setting has to be added here by hand, or the copy keeps its default.
std::unique_ptr<CRun> CRun::MakeCopy(const CRun& s) {
    auto run = std::make_unique<CRun>();
    run->name = "Copy of " + s.name;
    run->extraText = s.extraText;
    run->document = s.document;
    run->analysisArea = s.analysisArea;
    run->inputs = s.inputs;
    run->outputs = s.outputs;
    run->mtt = s.mtt;
    run->treat = s.treat;
    run->vantrel = s.vantrel;
    run->zelom.CopySettingsFrom(s.zelom);
    run->isVantrelRun = s.isVantrelRun;
    run->isSpatialZelomRun = s.isSpatialZelomRun;
    run->windDirectionValue = s.windDirectionValue;
    run->windSpeedValue = s.windSpeedValue;
    run->reservedCount = s.reservedCount;
    // Set to 1 whatever the source holds, unlike the fields around it.
    run->reservedSwitch = 1;
    run->skipConditioning = s.skipConditioning;
    run->conditioningStartMonth = s.conditioningStartMonth;
    run->conditioningStartDay = s.conditioningStartDay;
    run->conditioningStartTime = s.conditioningStartTime;
    run->conditioningStartSpare = s.conditioningStartSpare;
    run->conditioningStartDayOfYear = s.conditioningStartDayOfYear;
    run->conditioningEndMonth = s.conditioningEndMonth;
    run->conditioningEndDay = s.conditioningEndDay;
    run->conditioningEndTime = s.conditioningEndTime;
    run->conditioningEndSpare = s.conditioningEndSpare;
    run->conditioningEndDayOfYear = s.conditioningEndDayOfYear;
    run->reservedBool = s.reservedBool;
    run->reservedInt1 = s.reservedInt1;
    run->reservedInt2 = s.reservedInt2;
    run->reservedDouble = s.reservedDouble;
    run->reservedInt3 = s.reservedInt3;
    // Nothing of the copy has been computed yet.
    run->basicOutputsCurrent = false;
    run->mttOutputsCurrent = false;
    run->tomOpportunitiesCurrent = false;
    run->tomOutputsCurrent = false;
    return run;
}

// A negative value changes nothing and just reads the setting back. Other values are reduced to 0
// or 1, so 5 is stored and returned as 1.
int CRun::SetSkipConditioning(int value) {
    if (value >= 0)
        skipConditioning = value != 0 ? 1 : 0;
    return skipConditioning;
}

// Follows the same convention as SetSkipConditioning: negative only reads, zero clears, positive
// sets.
int CRun::SetReservedBool(int value) {
    if (value >= 0)
        reservedBool = value != 0;
    return reservedBool ? 1 : 0;
}

// The order of the tests matters if both flags are set: the first one wins and gives 63.
int CRun::GetTreeImage() const {
    if (isVantrelRun)
        return 63;
    if (isSpatialZelomRun)
        return 64;
    return 62;
}

// Returns the first match in list order, or null. The theme still belongs to the run, so the
// caller must not delete it.
CTheme* CRun::FindTheme(int layerType) const {
    for (CTheme* theme : themes)
        if (theme && theme->LayerType == layerType)
            return theme;
    return nullptr;
}

// The run's own legends are searched before the ideal landscape ones, so they win when both have
// the layer type. Legends without a theme are passed over.
CThemeLegendData* CRun::FindLegendData(int layerType) const {
    for (const std::vector<CThemeLegendData*>* list : {&legends, &idealLandscapeLegends})
        for (CThemeLegendData* legend : *list)
            if (legend && legend->GetTheme() && legend->GetTheme()->LayerType == layerType)
                return legend;
    return nullptr;
}

bool CRun::HoldsBasicPair() const {
    return FindTheme(13) != nullptr && FindTheme(12) != nullptr; // Fireline Intensity, Rate of Spread
}

// Brings the flags into line with the chosen outputs and the themes still held. A treatment run
// that has its files takes the first branch, and only otherwise are the ignition settings looked
// at. An intensity output needs both basic themes; if either is gone or out of date, the basic
// outputs are marked for computing again and both are switched on.
void CRun::UpdateOutputState() {
    const bool treatReady = ((treat.outTreatment && !treat.ignitionFile.empty()) || treat.outOpportunities) &&
                            !treat.idealLandscapeFile.empty();
    if (treatReady) {
        const bool allStored = std::all_of(std::begin(storedGridThemes), std::end(storedGridThemes),
                                           [](CTheme* t) { return t; });
        // Comes before the intensity test on purpose, since that test may have to take the flag
        // back when the basic pair is missing.
        if (basicOutputsCurrent && allStored)
            tomOpportunitiesCurrent = true;
        if (treat.outIntensity && !(basicOutputsCurrent && HoldsBasicPair())) {
            tomOpportunitiesCurrent = false;
            basicOutputsCurrent = false;
            outputs.spreadRate = true;
            outputs.intensity = true;
        }
    } else {
        bool needMet = false;
        // Each ignition source needs something different: 0 an ignition file, 3 a fire list, 2 no
        // file. Other values leave needMet false, so nothing is invalidated in this branch.
        switch (mtt.ignitionSource) {
        case 0:
            needMet = mtt.HasSingleRunOutput() && !mtt.ignitionFile.empty();
            break;
        case 2:
            needMet = mtt.HasRandomIgnitionOutput();
            break;
        case 3:
            needMet = mtt.HasRandomIgnitionOutput() && !mtt.fireListFile.empty();
            break;
        default:
            break;
        }
        if (needMet && mtt.outIntensity && !(basicOutputsCurrent && HoldsBasicPair())) {
            basicOutputsCurrent = false;
            mttOutputsCurrent = false;
            outputs.spreadRate = true;
            outputs.intensity = true;
        }
    }
    // Applies after either branch: spread vectors need both of these themes, and losing one is
    // enough to require the basic outputs again.
    if (outputs.spreadVectors && (!ellipseBTheme || !maxSpreadDirTheme))
        basicOutputsCurrent = false;
}

// Returns 0 when the file passes and -1 otherwise, stopping at the first bad line. A missing name
// or a file that cannot be opened fails without a message. Lines without a model are skipped, and
// a moisture of exactly 2 is accepted.
int CRun::CheckFuelMoistureValues() const {
    if (inputs.fuelMoistureFile.empty())
        return -1;
    platform::LineReader reader;
    if (!reader.Open(inputs.fuelMoistureFile))
        return -1;
    std::string line;
    while (reader.ReadLine(line, 127)) {
        const FmsLine f = ScanFmsLine(line);
        if (!f.HasModel())
            continue;
        if (f.model > 256) {
            platform::GetUi().Message(
                "Correct Fuel Moisture File Before Proceeding\nError: Model Number>256");
            return -1;
        }
        if (f.oneHour < 2 || f.tenHour < 2 || f.hundredHour < 2 || f.liveHerb < 2 || f.liveWoody < 2 ||
            f.thousandHour < 2) {
            platform::GetUi().Message("Correct Before Proceeding\nError: Fuel Moisture < 2");
            return -1;
        }
    }
    return 0;
}

// Times are kept as hours times 100 and the minutes are dropped, so 14:35 is stored as 1400.
void CRun::UpdateConditioningPeriod() {
    // The day of the year comes from the stored value even when the status says otherwise.
    auto dayOfYear = [](const OleDateTime& t) { return OleDateTime(t.GetOleDate()).GetDayOfYear(); };
    const OleDateTime& start = inputs.conditioningStart;
    const OleDateTime& end = inputs.conditioningEnd;
    conditioningStartMonth = start.GetMonth();
    conditioningStartDay = start.GetDay();
    conditioningStartTime = start.GetHour() * 100;
    conditioningStartDayOfYear = dayOfYear(start);
    conditioningEndMonth = end.GetMonth();
    conditioningEndDay = end.GetDay();
    conditioningEndTime = end.GetHour() * 100;
    conditioningEndDayOfYear = dayOfYear(end);
}

// Gives each model once in ascending order, or nothing when there is no link or area. Sorting has
// to come first because unique removes only neighbouring duplicates: 8, 1, 8 becomes 1, 8.
std::vector<int> CRun::AreaFuelModels() const {
    RunDocumentLink* link = GetRunDocumentLink();
    if (!link || !analysisArea)
        return {};
    std::vector<int> models = link->GetAreaFuelModels(*analysisArea);
    std::sort(models.begin(), models.end());
    models.erase(std::unique(models.begin(), models.end()), models.end());
    return models;
}

// Passes when each burnable model from 1 to 256 in the area has a line in the file, or when the
// file has a default line. With no models in the area there is nothing to miss, so a file that
// opens passes.
bool CRun::CheckFuelMoistureCoverage() const {
    if (inputs.fuelMoistureFile.empty())
        return false;
    platform::LineReader reader;
    if (!reader.Open(inputs.fuelMoistureFile))
        return false;
    std::set<int> listed;
    bool hasDefault = false;
    std::string line;
    // A line that does not start with a number reads as model 0, the default line.
    while (reader.ReadLine(line, 254)) {
        const int model = platform::CAtoi(line);
        listed.insert(model);
        if (model == 0)
            hasDefault = true;
    }
    std::vector<int> missing;
    // If the area holds 1, 98 and 145 and the file lists only 1, just 145 is missing, because 98
    // is non-burnable.
    for (int model : AreaFuelModels())
        if (model >= 1 && model <= 256 && !IsNonBurnable(model) && !listed.count(model))
            missing.push_back(model);
    if (missing.empty() || hasDefault)
        return true;
    platform::GetUi().Message(
        "Error! The following fuel models from the landscape do not have \nfuel moistures "
        "defined in the selected Fuel Moisture file.\nPlease edit this file or select an "
        "appropriate file.\nFuel Models lacking moistures: " +
        JoinNumbers(missing, ","));
    return false;
}

// Having no custom file in use is not an error here; CheckCustomFuelCoverage decides whether the
// landscape needs one.
bool CRun::CheckCustomFuelsFile() const {
    const std::string fuels = CustomFuelsInUse();
    if (fuels.empty())
        return true;
    const FileCheckResult check = CheckFmdFile(fuels);
    if (!check)
        platform::GetUi().Message(Format("The file:\n%s is not a valid FMD file.\nFirst Error:\n%s",
                                         fuels.c_str(), check.message.c_str()));
    return check.passed;
}

// Collects the area's models that have no definition, then strikes off each one the file lists.
// Whatever is left is reported. If 20 and 21 are needed and only 20 has a line, the message names
// 21. An area that needs no custom fuels passes without the file being opened.
bool CRun::CheckCustomFuelCoverage() const {
    std::vector<int> custom;
    for (int model : AreaFuelModels())
        if (model >= 1 && model <= 256 && IsUndefinedFuelModel(model) && !IsNonBurnable(model))
            custom.push_back(model);
    if (custom.empty())
        return true;
    // A file switched off defines nothing for the engines.
    const std::string fuels = CustomFuelsInUse();
    if (fuels.empty()) {
        platform::GetUi().Message("Error! Custom fuels found in landscape, need custom fuels definition "
                                  "file.\nCustom fuels found: " +
                                  JoinNumbers(custom, ", "));
        return false;
    }
    platform::LineReader reader;
    if (!reader.Open(fuels)) {
        platform::GetUi().Message(Format("Error opening %s", fuels.c_str()));
        return false;
    }
    std::string line;
    bool first = true;
    while (reader.ReadLine(line, 254)) {
        // The units word of the first line is no model.
        if (first && ParseUnitsWord(FirstWord(line)) != UnitsWord::None)
            line.clear();
        // Cleared after the first line whatever it held, so the units word is looked for only
        // once.
        first = false;
        int model = 0;
        // Only the leading number counts and the rest of the line is ignored. A line without one,
        // including the cleared units line, strikes nothing off, and a repeated model does no
        // harm.
        if (platform::CScan(line, "%d", &model) == 1)
            std::erase(custom, model);
    }
    if (custom.empty())
        return true;
    platform::GetUi().Message(
        "Error, custom fuels found in landscape missing from custom fuels file.\nMissing fuels: " +
        JoinNumbers(custom, ", "));
    return false;
}

// Equal times pass, and so does a pair in which either time is invalid, since there is nothing to
// compare.
bool CRun::CheckStartBeforeEnd(const OleDateTime& start, const OleDateTime& end) const {
    if (start.IsValid() && end.IsValid() && start > end) {
        platform::GetUi().Message("Error: Start day/time later than end day/time.");
        return false;
    }
    return true;
}

// Takes the two wind grids out of the tree, the theme list and memory, in that order, so the link
// never gets a deleted theme.
void CRun::RemoveWindOutputThemes() {
    if (!windDirectionGridTheme && !windSpeedGridTheme)
        return;
    RunDocumentLink* link = document ? GetRunDocumentLink() : nullptr;
    // Both tree items go in one call while both themes still exist. A null slot may be among the
    // pointers passed.
    if (link)
        link->DeleteThemeChildItems(*document, treeItem, {windDirectionGridTheme, windSpeedGridTheme});
    for (CTheme** slot : {&windDirectionGridTheme, &windSpeedGridTheme}) {
        CTheme* theme = *slot;
        // Looked up afresh for each slot, because detaching the first theme may invalidate an
        // iterator into the list.
        auto found = std::find(themes.begin(), themes.end(), theme);
        if (!theme || found == themes.end())
            continue;
        // The entry has to leave the list before the delete, or the destructor would delete the
        // same theme again.
        DetachOutputTheme(link, found);
        delete theme;
        *slot = nullptr;
    }
}
