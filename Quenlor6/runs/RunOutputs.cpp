// Outputs of a basic run: collected on the worker, handed to the run and the document on the UI
// thread, and cleared before the next launch.
#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/QuenlorEngine.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunCollect.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/runs/RunOverlays.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "engines/quenlor/Quenlor.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>

using platform::Format;

namespace {

// Not owned: the module that installs the builder keeps it alive for as long as runs may collect
// overlays. While this is null, CollectVectorOverlays returns at once.
RunOverlayBuilder* overlayBuilder = nullptr;

constexpr int SlotCount = 24;
// Slots run from 0 to 23. The last two, 22 and 23, hold the wind grids, which have their own
// extent and cell size.
constexpr int FirstWindSlot = 22;

// Slot numbers are shared: the same number indexes OutputLayerNames, is passed to the engine's
// layer getter and is added to FirstOutputLayerType. Renumbering a case here would pair a flag
// with another layer's name and data.
bool SlotSelected(const CRunOutputs& o, int windMode, int slot) {
    switch (slot) {
    case 0:
        return o.flameLength;
    case 1:
        return o.spreadRate;
    case 2:
        return o.intensity;
    case 3:
        return o.heatArea;
    case 4:
        return o.crownState;
    case 5:
        return o.solarRadiation;
    case 6:
        return o.fuelMoisture1;
    case 7:
        return o.fuelMoisture10;
    case 8:
        return o.midflame;
    case 9:
        return o.horizRate;
    case 10:
        return o.maxSpreadDir;
    case 11:
        return o.ellipseA;
    case 12:
        return o.ellipseB;
    case 13:
        return o.ellipseC;
    case 14:
        // The vectors alone are enough to collect this grid, because CreateSpotVectors draws them
        // from maxSpotTheme.
        return o.maxSpot || o.maxSpotVectors;
    case 15:
        return o.fuelMoisture100;
    case 16:
        return o.fuelMoisture1000;
    case 17:
        return o.crownFractionBurned;
    case 20:
        return o.maxSpotDir;
    case 21:
        return o.maxSpotDx;
    case 22:
    case 23:
        // The wind grids follow the wind mode, not an output flag: only gridded wind files (2) and
        // generated gridded winds (4) give them.
        return windMode == 2 || windMode == 4;
    default: // torching and crowning indices are never collected by a basic run
        return false;
    }
}

// An overlay leaves the document and the run's tree item, then is deleted.
template <class T>
void DropOverlay(CRun& run, Owned<T>& overlay, void (RunDocumentLink::*takeOut)(CQNL4Doc&, T*)) {
    if (!overlay)
        return;
    // The link still needs the live pointer to find the tree item and the map entry, so both calls
    // come before the reset.
    if (RunDocumentLink* link = GetRunDocumentLink(); link && run.document) {
        link->DeleteOverlayChildItem(*run.document, run.treeItem, overlay.get());
        (link->*takeOut)(*run.document, overlay.get());
    }
    // Reached without a link or document too, so the run never keeps an overlay it was told to
    // drop.
    overlay.reset();
}

} // namespace

std::string RunLogTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills this function's own buffer, where localtime would share a static one
    // between threads.
    localtime_r(&now, &local);
    char text[64] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Binary mode keeps the bytes as stored, line ends included. A file that cannot be opened gives an
// empty string, which the caller cannot tell from an empty file.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// With noConditioning set, the fuel moisture file is the only line. Otherwise either the RAWS line
// or the weather and wind pair follows, never both.
std::string MoistureInputsLogLines(const CRunInputs& inputs) {
    std::string text = Format("#FUEL_MOISTURE_FILE: %s\r\n", inputs.fuelMoistureFile.c_str());
    if (!inputs.noConditioning && inputs.useWeatherStream)
        text += Format("#RAWS_FILE: %s\r\n", inputs.weatherStreamFile.c_str());
    if (!inputs.noConditioning && !inputs.useWeatherStream) {
        text += Format("#WEATHER_FILE: %s\r\n", inputs.weatherFile.c_str());
        text += Format("#WIND_FILE: %s\r\n", inputs.windFile.c_str());
    }
    return text;
}

void KeepRunLog(UPDialogThreadData& data, std::vector<std::unique_ptr<platform::MemFile>>& logs,
                std::unique_ptr<platform::MemFile> log) {
    // The cancel flag is tested on the UI thread, next to the append. After a cancel the log is
    // not moved and dies with the parameter. The lambda captures by reference, so it has to finish
    // before this function returns.
    data.OnUiThread([&] {
        if (!data.cancelRequested.load())
            logs.push_back(std::move(log));
    });
}

RunOverlayBuilder* GetRunOverlayBuilder() {
    return overlayBuilder;
}
void SetRunOverlayBuilder(RunOverlayBuilder* builder) {
    overlayBuilder = builder;
}

// Takes a theme out of the map, the theme list, the analysis area and the legends, but leaves
// deleting it to the caller. The iterator must point into themes and is invalid once this returns.
void CRun::DetachOutputTheme(RunDocumentLink* link, std::vector<CTheme*>::iterator found) {
    // Copied out first, because the erase below invalidates the iterator while the pointer is
    // still needed to match the rectangle and the legend.
    CTheme* theme = *found;
    // A theme that is on display is swapped for the document's type 3 theme and the map redrawn
    // while the old one still exists, so the map is not left naming a deleted theme.
    if (link && document && link->GetVisibleTheme(*document) == theme) {
        link->SetVisibleTheme(*document, link->GetThemeByType(*document, 3));
        link->RedrawMap(*document);
    }
    themes.erase(found);
    if (link && analysisArea)
        link->RemoveThemeRect(*analysisArea, theme);
    auto legend = std::find_if(legends.begin(), legends.end(),
                               [theme](CThemeLegendData* l) { return l && l->GetTheme() == theme; });
    if (legend != legends.end()) {
        // The run owns its legends through raw pointers, so the legend is deleted before its entry
        // is erased.
        delete *legend;
        legends.erase(legend);
    }
}

void CRun::RemoveOutputTheme(CTheme* theme) {
    auto found = std::find(themes.begin(), themes.end(), theme);
    // A null pointer or a theme the run does not hold is ignored, so a theme is deleted only when
    // it was in the list.
    if (!theme || found == themes.end())
        return;
    RunDocumentLink* link = GetRunDocumentLink();
    if (link && document)
        link->DeleteThemeChildItems(*document, treeItem, {theme});
    DetachOutputTheme(link, found);
    // These named pointers alias entries of themes. Clearing them matters because
    // CollectVectorOverlays takes a non-null pointer as a usable theme.
    for (CTheme** slot : {&maxSpreadDirTheme, &ellipseATheme, &ellipseBTheme, &ellipseCTheme, &maxSpotTheme,
                          &windDirectionGridTheme, &windSpeedGridTheme})
        if (*slot == theme)
            *slot = nullptr;
    // Last, since every step above still compares or passes the pointer.
    delete theme;
}

CThemeLegendData* CRun::NewThemeLegend(CTheme* theme, const float* values) {
    CThemeLegendData* legend = nullptr;
    if (RunDocumentLink* link = GetRunDocumentLink(); link && analysisArea)
        legend = link->CreateThemeLegendData(*analysisArea, theme, values);
    // Without a link or analysis area, or when the link gives none, a bare legend naming only the
    // theme stands in. The caller therefore always gets a legend, which it owns.
    if (!legend) {
        legend = new CThemeLegendData;
        legend->SetTheme(theme);
    }
    return legend;
}

// Takes ownership of the theme. It changes lists the document also reads, so HandOverTheme runs it
// on the UI thread.
void CRun::AddOutputTheme(CTheme* theme, int slot, const float* values) {
    // A theme of the layer type kept from before is taken out of every list first, so no list
    // ever names a deleted theme and no layer type is held twice.
    while (CTheme* old = FindTheme(theme->LayerType))
        RemoveOutputTheme(old);
    RunDocumentLink* link = GetRunDocumentLink();
    themes.push_back(theme);
    if (link && analysisArea)
        link->AddThemeRect(*analysisArea, theme);
    legends.push_back(NewThemeLegend(theme, values));
    // Only these slots get a named pointer beside their list entry; the wind, spread and spot
    // vector builders are fed from such pointers. Slot 0, for example, is reached through themes
    // alone.
    switch (slot) {
    case 10:
        maxSpreadDirTheme = theme;
        break;
    case 11:
        ellipseATheme = theme;
        break;
    case 12:
        ellipseBTheme = theme;
        break;
    case 13:
        ellipseCTheme = theme;
        break;
    case 14:
        maxSpotTheme = theme;
        break;
    case 22:
        windDirectionGridTheme = theme;
        break;
    case 23:
        windSpeedGridTheme = theme;
        break;
    default:
        break;
    }
}

void CRun::HandOverTheme(UPDialogThreadData& data, CTheme* theme, int slot, const float* values) {
    data.SendStatus(Format("Creating Legend for %s", theme->Name.c_str()));
    // From here the run owns the theme. The grid values are only borrowed for the legend, so they
    // must stay valid until the call has run.
    data.OnUiThread([&] { AddOutputTheme(theme, slot, values); });
}

// Turns each selected slot into a theme and hands it over before the next one is read. A cancel is
// noticed between slots, so layers already handed over stay in the run.
void CRun::CollectLayers(UPDialogThreadData& data, const FireBehaviourLayers& source, bool endOnCancel) {
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (endOnCancel && data.cancelRequested.load())
            return;
        if (!SlotSelected(outputs, inputs.windMode, slot))
            continue;
        double west = source.west;
        double south = source.south;
        int rows = source.rows;
        int columns = source.columns;
        double width = source.cellWidth, height = source.cellHeight;
        // Slots 22 and 23 swap the landscape's geometry for that of the wind grid, whose cells are
        // square. Using the landscape's rows and columns here would misread the array.
        if (slot >= FirstWindSlot) {
            rows = source.windRows;
            columns = source.windColumns;
            width = height = source.windCellSize;
            west = source.windWest;
            south = source.windSouth;
        }
        const char* layerName = OutputLayerNames[slot];
        const float* grid = source.layer(slot);
        // A missing layer costs only its own theme: it is reported if the source asks for that,
        // and the loop goes on.
        if (!grid) {
            if (source.reportMissing)
                platform::GetUi().Message(Format("Error retrieving Quenlor output layer %s", layerName));
            continue;
        }
        // The smart pointer holds the theme while it is being filled; release passes it on only
        // when it is complete.
        auto theme = std::make_unique<CTheme>();
        // The layer type is the slot plus a fixed base, so a slot gets the same type in every run.
        // AddOutputTheme relies on this to find and replace the earlier theme.
        theme->CreateFromFloatGrid(layerName, south, west, width, height, rows, columns, -9999.0f, grid, 0,
                                   slot + FirstOutputLayerType);
        HandOverTheme(data, theme.release(), slot, grid);
    }
}

// Runs after CollectLayers, since it works from the theme pointers set there. Overlays are built
// on the calling thread; only the exchange with the document goes to the UI thread.
void CRun::CollectVectorOverlays(UPDialogThreadData& data, bool endOnCancel) {
    RunOverlayBuilder* builder = GetRunOverlayBuilder();
    if (!builder)
        return;
    RunDocumentLink* link = GetRunDocumentLink();
    // Asked between overlays and by the builders once a row, so a cancel ends this phase promptly.
    const RunOverlayBuilder::CancelCheck cancelled = [&data, endOnCancel] {
        // With endOnCancel false this answers false throughout, so the overlays are completed even
        // after a cancel.
        return endOnCancel && data.cancelRequested.load();
    };
    using Take = void (RunDocumentLink::*)(CQNL4Doc&, CWindVectorTheme*);
    auto replace = [&](Owned<CWindVectorTheme>& current, Owned<CWindVectorTheme> made, Take takeOut,
                       const char* overlayName) {
        // An empty result, from a failure or a cancel, leaves the earlier overlay in place.
        if (!made)
            return;
        builder->SetName(made.get(), overlayName);
        data.OnUiThread([&] {
            // The old overlay leaves the tree and the map before the assignment below replaces it,
            // because the link needs its pointer for both.
            if (current && link && document) {
                link->DeleteOverlayChildItem(*document, treeItem, current.get());
                (link->*takeOut)(*document, current.get());
            }
            current = std::move(made);
            if (link && document)
                link->AddWindVectorThemeToDisplay(*document, current.get());
        });
    };
    if (cancelled())
        return;
    if (windDirectionGridTheme && windSpeedGridTheme) {
        data.SendStatus("Creating Legend for Wind Vectors");
        replace(windVectorTheme,
                builder->CreateWindVectors(windDirectionGridTheme, windSpeedGridTheme, cancelled),
                &RunDocumentLink::RemoveWindVectorThemeFromDisplay, "Wind Vectors");
    }
    if (cancelled())
        return;
    // Direction and ellipse b are both required, while ellipse c is passed on even when null,
    // which the builder allows.
    if (outputs.spreadVectors && maxSpreadDirTheme && ellipseBTheme) {
        data.SendStatus("Creating Legend for Spread Vectors");
        replace(spreadVectorTheme,
                builder->CreateSpreadVectors(maxSpreadDirTheme, ellipseBTheme, ellipseCTheme, cancelled),
                &RunDocumentLink::DeleteWindVectorTheme, "Spread Vectors");
    }
    if (cancelled())
        return;
    if (outputs.maxSpotVectors && maxSpotTheme) {
        data.SendStatus("Creating Legend for Spot Vectors");
        replace(maxSpotVectorTheme, builder->CreateSpotVectors(maxSpotTheme, cancelled),
                &RunDocumentLink::DeleteWindVectorTheme, "Max Spot Vectors");
    }
}

// Splits the text at line feeds and skips empty lines. For "a\n\nb" the ends found are 1, 2 and 4,
// giving "#Warning: a" and "#Warning: b", each closed with CR LF.
std::string CRun::WarningLogLines(const std::string& warnings) {
    std::string lines;
    for (size_t at = 0; at < warnings.size();) {
        size_t end = warnings.find('\n', at);
        if (end == std::string::npos)
            end = warnings.size();
        if (end > at)
            lines += "#Warning: " + warnings.substr(at, end - at) + "\r\n";
        at = end + 1;
    }
    // The user sees the original text in one message, and only if it held at least one non-empty
    // line.
    if (!lines.empty())
        platform::GetUi().Message(warnings);
    return lines;
}

// Collects layers, then overlays, then the log. The engine must exist, as it is used without a
// test. The result is 1 even after a cancel.
int CRun::CollectQuenlorOutputs(bool endOnCancel) {
    UPDialogThreadData unattended;
    // Without a progress dialog a local record takes its place, so the code below can send status
    // and post work in either case.
    UPDialogThreadData* data = progressData ? progressData : &unattended;
    QuenlorEngine* engine = GetQuenlor();
    RunDocumentLink* link = GetRunDocumentLink();

    double cellWidth = 1.0, cellHeight = 1.0, resolution = 0.0;
    std::string landscapeFile;
    // Document data is read on the UI thread. The locals are used right afterwards, so the call
    // must have finished by then. Without a document the cell size stays 1 by 1.
    data->OnUiThread([&] {
        if (link && document) {
            link->FindLandscapeCellSize(*document, cellWidth, cellHeight);
            landscapeFile = link->GetLandscapeFile(*document);
            resolution = link->GetLandscapeResolution(*document);
        }
    });

    FireBehaviourLayers source;
    source.layer = [engine](int slot) -> const float* { return engine->GetOutputLayer(slot); };
    source.west = engine->GetWest();
    source.south = engine->GetSouth();
    source.rows = engine->GetNumRows();
    source.columns = engine->GetNumCols();
    source.cellWidth = cellWidth;
    source.cellHeight = cellHeight;
    source.windRows = engine->GetNumWindRows();
    source.windColumns = engine->GetNumWindCols();
    source.windCellSize = static_cast<double>(engine->GetWindsResolution());
    engine->GetWindCorners(&source.windWest, &source.windSouth);
    CollectLayers(*data, source, endOnCancel);
    CollectVectorOverlays(*data, endOnCancel);

    auto log = std::make_unique<platform::MemFile>("Run Log", 1048576);
    std::string text = RunLogHeader("Quenlor", landscapeFile, resolution);
    text += MoistureInputsLogLines(inputs);
    if (CQuenlor* library = engine->GetCQuenlor())
        text += WarningLogLines(library->GetRunWarnings());
    // The same inputs the engine was given, composed again from the unchanged settings.
    std::string inputsText, error;
    // If the inputs cannot be composed, the log just lacks that section.
    if (BuildQuenlorInputsText(inputsText, error))
        text += inputsText;
    log->Write(text);
    KeepRunLog(*data, runLogs, std::move(log));
    return 1;
}

// basicOutputsCurrent decides how much goes: when set, the basic themes and the spread and spot
// vectors survive, while overlays of the other run kinds and the logs go regardless.
void CRun::ClearOutputs() {
    RemoveWindOutputThemes();
    RunDocumentLink* link = GetRunDocumentLink();
    if (link && document)
        link->DeleteRunOutputChildItems(*document, treeItem);
    // A copy is walked because RemoveOutputTheme erases from themes, which would invalidate the
    // loop's iterators.
    const std::vector<CTheme*> current = themes;
    for (CTheme* theme : current) {
        // While the basic outputs are current, layer types below 35 are kept: type 34 stays, type
        // 35 goes.
        if (basicOutputsCurrent && theme->LayerType < 35)
            continue;
        RemoveOutputTheme(theme);
    }
    if (!basicOutputsCurrent) {
        // RemoveOutputTheme has already cleared the pointers to themes it deleted; this also
        // covers one whose theme was not in the list.
        maxSpotTheme = maxSpreadDirTheme = ellipseATheme = ellipseBTheme = ellipseCTheme = nullptr;
        // Only generated winds have their grid pointers reset here; other wind modes keep what is
        // left in them.
        if (inputs.windMode == 4)
            windDirectionGridTheme = windSpeedGridTheme = nullptr;
    }
    DropOverlay(*this, windVectorTheme, &RunDocumentLink::RemoveWindVectorThemeFromDisplay);
    DropOverlay(*this, mttPerimeters, &RunDocumentLink::DeleteVectorTheme);
    DropOverlay(*this, mttIgnitionPoints, &RunDocumentLink::DeleteVectorTheme);
    DropOverlay(*this, mttFlowPaths, &RunDocumentLink::DeleteVectorTheme);
    DropOverlay(*this, mttMajorPaths, &RunDocumentLink::DeleteVectorTheme);
    DropOverlay(*this, arrivalContour, &RunDocumentLink::DeleteContourTheme);
    if (basicOutputsCurrent) {
        // Still current: they stay in the run and on the map, only their tree items go.
        if (link && document) {
            if (spreadVectorTheme)
                link->DeleteOverlayChildItem(*document, treeItem, spreadVectorTheme.get());
            if (maxSpotVectorTheme)
                link->DeleteOverlayChildItem(*document, treeItem, maxSpotVectorTheme.get());
        }
    } else {
        DropOverlay(*this, spreadVectorTheme, &RunDocumentLink::DeleteWindVectorTheme);
        DropOverlay(*this, maxSpotVectorTheme, &RunDocumentLink::DeleteWindVectorTheme);
    }
    DropOverlay(*this, spotLocations, &RunDocumentLink::DeleteVectorTheme);
    DropOverlay(*this, vantrelPerimeters, &RunDocumentLink::DeleteVectorTheme);
    DropOverlay(*this, vantrelWindVectorTheme, &RunDocumentLink::RemoveWindVectorThemeFromDisplay);
    DropOverlay(*this, vantrelSpreadVectorTheme, &RunDocumentLink::DeleteWindVectorTheme);
    // Stored grid themes have their own flag and can outlive the basic outputs.
    if (!tomOpportunitiesCurrent)
        DeleteStoredGridThemes();
    DeleteRunLogs();
}
