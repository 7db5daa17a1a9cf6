#pragma once
// What the run set-up pages reach outside their own module: the text-file and weather-stream
// editors, the record-date dialog, help topics and the opener of a run's sheet. Each is installed
// by the module that provides it; an entry left empty greys the commands that need it.

#include "Quenlor6/weather/BurnPeriod.h"
#include "Quenlor6/weather/RecordDateRules.h"
#include "Quenlor6/weather/WxStream.h"
#include "platform/core/OleDateTime.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CRun;
class CQNL4Doc;

// File kinds of the text-file editor.
inline constexpr int EditorFileKindFms = 1;
inline constexpr int EditorFileKindFmd = 2;
inline constexpr int EditorFileKindAdj = 5;

struct TextEditorRequest {
    int fileKind = EditorFileKindFms;
    std::string filePath;
    std::string contents;         // shown instead of the file when not empty
    bool contentsChanged = false; // the contents count as unsaved
};
struct TextEditorResult {
    std::string filePath; // the path last saved or opened; empty when none
    bool contentsValid = false;
};

// The caller always names the period the editor opens on: a default date-time is a valid day in
// 1899, which would mark every record of a real stream as not used.
struct StreamEditorRequest {
    // Invalid times leave the period to the editor (the first and the last record time).
    StreamEditorRequest(platform::OleDateTime start, platform::OleDateTime end)
        : conditioningStart(start), conditioningEnd(end) {}
    // A new stream of blank hourly records from the dates asked for, opened on its own period.
    static StreamEditorRequest ForNewStream(const RecordDates& dates);

    std::string filePath;
    CRun* run = nullptr;
    bool burnMode = false;
    platform::OleDateTime conditioningStart;
    platform::OleDateTime conditioningEnd;
    std::optional<WxStream> stream;      // a new stream the editor starts from, instead of the file
    std::vector<BurnPeriod> burnPeriods; // burn-period mode: the periods the Burn boxes start from
};
struct StreamEditorResult {
    bool ok = false; // the editor closed with OK
    std::string filePath;
    bool valid = false;
    platform::OleDateTime conditioningStart;
    platform::OleDateTime conditioningEnd;
    std::vector<BurnPeriod> burnPeriods; // burn-period mode: from the checked Burn boxes
};

struct RunSetupHooks {
    std::function<TextEditorResult(const TextEditorRequest&)> editTextFile;
    std::function<StreamEditorResult(StreamEditorRequest&)> editWeatherStream;
    std::function<std::optional<RecordDates>()> askRecordDates;
    std::function<void(int topic)> showHelpTopic;
    // Opens the run's modal sheet; returns the sheet's end code (0 when none was shown).
    std::function<int(CRun& run)> showRunSheet;
    // The atmosphere-file editor on a path for a run, with the burn periods and conditioning start
    // its sheet now holds (applied or not); returns the path the editor ends with.
    std::function<std::string(const std::string& path, CRun& run, const std::vector<BurnPeriod>& burnPeriods,
                              const platform::OleDateTime& conditioningStart)>
        editAtmFile;
    // Writes the document's drawn shapes as a shapefile at path and remembers it; false on failure.
    // On failure, failure says which file could not be written and why.
    std::function<bool(CQNL4Doc& document, const std::string& path, std::string* failure)> saveShapes;
};

RunSetupHooks& GetRunSetupHooks();

// Opens the run's sheet through the installed opener.
int OpenRunSheet(CRun& run);
// The help topic through the installed handler; nothing without one.
void ShowRunSetupHelp(int topic);
