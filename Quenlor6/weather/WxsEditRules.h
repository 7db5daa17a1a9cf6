#pragma once
// Rules of the weather-stream editor (dialog 281 "Edit Weather Stream"): filling the record grid
// from the stream and back, the conditioning period and its pickers, checking, writing, Open,
// Save and Close, Cancel, the burn periods of burn-period mode and the record commands of the
// "Records" menu. The window (WxsEditorWindow) binds the controls.

#include "Quenlor6/weather/BurnPeriod.h"
#include "Quenlor6/weather/RecordDateRules.h"
#include "Quenlor6/weather/WxGridRules.h"
#include "Quenlor6/weather/WxStream.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Commands of the "Records" menu (menu 326).
inline constexpr int ID_APPEND_RECORD_BLANK = 33003;
inline constexpr int ID_APPEND_RECORD_COPY = 33004;
inline constexpr int ID_APPEND_DAY_BLANK = 33005;
inline constexpr int ID_APPEND_DAY_COPY = 33006;
inline constexpr int ID_INSERT_RECORD = 33007;
inline constexpr int ID_DELETE_RECORD = 33033;

inline constexpr int WxsEditorHelpTopic = 55;

// The editor's window and grid rectangle, kept by the application between sessions.
struct WxsEditorLayout {
    bool loaded = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::vector<int> colWidths; // row headings first
    int fontSize = 14;
};

// The stream as the writer puts it: the header lines and one line per grid row, "\n" line ends;
// precipitation as a column of that many decimals shows it.
std::string FormatWxsGrid(const std::vector<WxGridRow>& rows, int units, int elevation,
                          int precipitationDecimals);

// Burn periods from checked rows, in row order: neighbouring hours of one day merge.
std::vector<BurnPeriod> MergeBurnHours(const std::vector<platform::OleDateTime>& checkedTimes);

class WxsEditorWindow {
public:
    virtual ~WxsEditorWindow() = default;
    // The rows, their states or their number changed.
    virtual void GridChanged() {}
    // Caption, pickers, units, elevation and menu states changed.
    virtual void ControlsChanged() {}
    virtual int CurrentRow() const { return -1; }
    // Rows with at least one selected cell, ascending.
    virtual std::vector<int> SelectedRows() const { return {}; }
    // Whether the row's first cell is selected.
    virtual bool IsRowSelected(int) const { return false; }
    virtual void ClearSelection() {}
    // Moves the typed elevation into the rules; false (after the message) when it is no integer.
    virtual bool ExchangeIn() { return true; }
    virtual void SaveLayout() {}
    virtual void SetBusy(bool) {}
};

enum class WxsCloseResult { Stay, Ok, Cancel };

class WxsEditRules {
public:
    WxsEditRules();

    // Set by the caller.
    std::string filePath;
    platform::OleDateTime conditioningStart = platform::OleDateTime::MakeInvalid();
    platform::OleDateTime conditioningEnd = platform::OleDateTime::MakeInvalid();
    bool burnMode = false;
    std::unique_ptr<WxStream> stream; // owned; a new stream handed over, else made at the start

    // Results.
    bool valid = false;
    bool modified = false;

    WxCUGRules grid;
    int elevation = 0;
    int units = WxUnitsEnglish; // index of the units list
    std::string caption;

    // The pickers as shown.
    bool startPickersEnabled = false;
    bool endPickersEnabled = false;
    platform::OleDateTime pickerStart = platform::OleDateTime::MakeInvalid();
    platform::OleDateTime pickerEnd = platform::OleDateTime::MakeInvalid();
    platform::OleDateTime startRangeLow, startRangeHigh, endRangeLow, endRangeHigh;

    struct RecordMenu {
        bool appendBlank = true, appendCopy = false, dayBlank = true, dayCopy = false, insert = true,
             remove = false;
        bool IsEnabled(int command) const;
    } recordMenu;

    // Set by the window: the record-date dialog, the graph and bulk-edit openers, help.
    std::function<std::optional<RecordDates>(bool appendDay)> askRecordDates;
    std::function<void()> showGraph;
    std::function<void(std::vector<int> rows)> showBulkEdit;
    std::function<void(int topic)> showHelp;

    void Attach(WxsEditorWindow* editorWindow) { window = editorWindow; }

    // Start: the grid's mode, the stream (read from filePath when given), units, FillGrid, the
    // caption and the menu.
    void OnInit();
    void SetBurnPeriods(std::vector<BurnPeriod>&& periods);
    std::vector<BurnPeriod> GetBurnPeriods() const;
    const std::vector<BurnPeriod>& BurnPeriods() const { return burnPeriods; }

    void FillGrid();
    void UpdateStreamFromGrid();
    bool ValidateGrid(std::string& message);
    bool OnSave();
    bool OnSaveAs();
    void OnOpen();
    void OnCheckValid();
    void OnHelp();
    void OnGraph();
    void OnBulkEdit();
    void OnCommand(int command);
    void UpdateRecordMenu();

    void OnUnitsChanged(int index);
    void OnElevationChanged() { modified = true; }
    void OnCellEdited() { modified = true; }
    void OnStartPickersChanged(const platform::OleDateTime& value);
    void OnEndPickersChanged(const platform::OleDateTime& value);
    // After a colour button changed one of the grid's colours.
    void RecolorRows();
    // The user set the Burn box of `row` (the selected rows follow).
    void OnBurnToggled(int row, bool checked, const std::vector<int>& selectedRows);

    // Save and Close: true when the dialog closes with OK.
    bool OnOK();
    WxsCloseResult OnCancel();

    std::string ElevationLabel() const {
        return units == WxUnitsMetric ? "Elevation (m):" : "Elevation (ft):";
    }

private:
    bool WriteGrid(const std::string& path, const char* openFailure);
    void AppendBlank(const platform::OleDateTime& first, int count, bool firstTakesStatus);
    bool AskAndAppend(bool appendDay);
    void InsertRecord();
    void DeleteRecords();
    void CopyLastDay();
    void Changed();

    std::vector<BurnPeriod> burnPeriods;
    WxsEditorWindow* window = nullptr;
    // The file read at the start when it held lines the grid lacks, and those lines named.
    std::string unreadFile;
    std::string unreadText;
};
