#pragma once
// The gridded-wind options of a run: the wind grid's resolution and the diurnal simulation with
// its air temperature, cloud cover, day and time; the size of the wind grid over the analysis
// area; the weather at the end of the conditioning period.

#include "Quenlor6/runsetup/PageWindow.h"
#include "platform/core/OleDateTime.h"

#include <cstdint>
#include <string>

class CRun;

inline constexpr const char* ZephyrionWarningText =
    "Warning! Running Zephyrion with greater than 1,000,000 cells\r\nrequires a very long time...";
inline constexpr int ZephyrionMaximumResolution = 10000;

class ZephyrionRules {
public:
    explicit ZephyrionRules(CRun* runToEdit = nullptr) : run(runToEdit) {}

    int diurnal = 0;
    int resolution = 90;
    int airTemperature = 0; // deg F
    int cloudCover = 0;     // percent
    platform::OleDateTime day;
    platform::OleDateTime time;
    int rows = 0;
    int columns = 0;
    int64_t cells = 0;

    bool diurnalCheckEnabled = true;
    bool diurnalControlsEnabled = false;
    bool useEndEnabled = false;

    void AttachWindow(PageWindow* dialogWindow) { window = dialogWindow; }
    // The document's default wind-grid resolution (at least 1), or 90 without a run.
    int MinimumResolution() const;

    // OnInitDialog.
    void Init();
    void ComputeGridSize();
    void UpdateDiurnalControls();
    void ApplyToRun();
    // The typed resolution: an integer from the minimum to 10000; false after the message.
    bool TakeResolution(const std::string& text);
    // "Use Conditoning Period End".
    void UseConditioningPeriodEnd();

private:
    void ExchangeIn();
    void ExchangeOut();

    CRun* run;
    PageWindow* window = nullptr;
};

// Shared by both gridded-wind dialogs. The wind grid over the run's analysis area at a resolution:
// rows and columns each rounded up to a whole number; false (counts untouched) without an area.
bool ComputeWindGridSize(const CRun* run, int resolution, int& rows, int& columns, int64_t& cells);
// The document's default wind-grid resolution (at least 1), or 90 without a run.
int WindGridMinimumResolution(const CRun* run);
// A typed resolution: an integer from the minimum to 10000; false after the message.
bool TakeWindGridResolution(const std::string& text, int minimum, int& resolution);
// Whether the run's landscape has a projection (diurnal winds need the sun's position).
bool RunLandscapeHasProjection(const CRun* run);

// Air temperature (whole deg F) at a date-time from a daily weather file (.wtr), read as the run
// reads it: a line the run refuses gives 0 and is named in refused (when given).
int TemperatureAt(const std::string& weatherFile, const platform::OleDateTime& when,
                  std::string* refused = nullptr);
// Cloud cover (percent) at a date-time from a daily wind file (.wnd), read as TemperatureAt reads.
int CloudCoverAt(const std::string& windFile, const platform::OleDateTime& when,
                 std::string* refused = nullptr);
