#pragma once
// What the run sheets' pages share, so that a row type or a rule is made once: the open-file
// question of a file row, the overlay rows (ignitions, barriers) with their map overlays, and the
// status panes of the selected and existing outputs.

#include "platform/core/Ui.h"

#include <array>
#include <optional>
#include <string>

class CRun;

// The question of a file row opened from its current file.
platform::FileRequest OpenRequest(const char* filter, const char* extension, const std::string& current);
// The question of a file row with no current file: the filter, no overwrite prompt.
std::optional<std::string> AskOpenFile(const char* filter);

// The run's ignition and barrier overlays. which: 0 and 1 the travel-time ignitions and
// barriers, 2 the treatment ignitions, 3 and 4 the fire-growth ignitions and barriers.
enum RunOverlay : int {
    OverlayMttIgnitions,
    OverlayMttBarriers,
    OverlayTreatIgnitions,
    OverlayVantrelIgnitions,
    OverlayVantrelBarriers
};
// Replaces the run's overlay by the shapefile at path; false (nothing kept) when it has no vertex
// in the analysis area and checkOverlap is set.
bool OpenRunOverlay(CRun* run, const std::string& path, const char* themeName, bool checkOverlap, int which);
void DropRunOverlay(CRun* run, int which);
// "&Load Current Shape" needs drawn shapes and a way to save them.
bool CanLoadRunCurrentShape(const CRun* run);
// The drawn shapes as a shapefile: the one the document remembers, else one the user names.
bool SaveRunCurrentShape(CRun* run, std::string& path);

// An overlay row's Open: the shapefile the user picks becomes the row's file and the run's overlay;
// one with no vertex in the analysis area is dropped with `overlapText`. False when the user
// cancelled.
bool OpenOverlayRow(CRun* run, std::string& file, const char* themeName, int which, const char* overlapText);
// "&Load Current Shape" into an overlay row, shown without the overlap check; false when no shape
// was saved.
bool LoadCurrentShapeRow(CRun* run, std::string& file, const char* themeName, int which);

// A page changed what the run's outputs were computed from: none of them is current any more.
void MarkOutputsOutOfDate(CRun& run);

// Panes 1 and 2 of a run sheet's status: the outputs selected, and whether the run's existing
// outputs follow the pages.
void SetOutputsStatus(std::array<std::string, 3>& status, int selected, bool hasOutputs, bool outOfDate);
