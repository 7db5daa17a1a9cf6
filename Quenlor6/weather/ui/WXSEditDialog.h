#pragma once
// The weather-stream editor, dialog 281 "Edit Weather Stream": the records in the record grid,
// the conditioning period on date and time pickers, units, elevation, record colours, the
// "Records" menu, and the weather graph and bulk edit opened on its stream. The rules live in
// WxsEditRules.

#include "Quenlor6/weather/WxsEditRules.h"

#include <array>
#include <functional>

#include <wx/dialog.h>

class ColourButton;
class MenuButton;
class WxCUG;
class wxChoice;
class wxDatePickerCtrl;
class wxStaticText;
class wxTextCtrl;
class wxTimePickerCtrl;

inline constexpr int IDD_WXS_EDIT = 281;
inline constexpr int IDC_WXS_GRID = 1015;
inline constexpr int IDC_WXS_SAVEAS = 1142;
inline constexpr int IDC_WXS_CHECKVALID = 1144;
inline constexpr int IDC_WXS_OPEN = 1146;
inline constexpr int IDC_WXS_HELP = 1147;
inline constexpr int IDC_WXS_ELEVATION = 1359;
inline constexpr int IDC_WXS_UNITS = 1360;
inline constexpr int IDC_WXS_START_DATE = 1423;
inline constexpr int IDC_WXS_START_TIME = 1424;
inline constexpr int IDC_WXS_END_DATE = 1425;
inline constexpr int IDC_WXS_END_TIME = 1426;
inline constexpr int IDC_WXS_END_LABEL = 1427;
inline constexpr int IDC_WXS_END_TIME_LABEL = 1428;
inline constexpr int IDC_WXS_NOT_USED_COLOUR = 1429;
inline constexpr int IDC_WXS_CONDITIONING_COLOUR = 1430;
inline constexpr int IDC_WXS_BURNING_LABEL = 1431;
inline constexpr int IDC_WXS_BURNING_COLOUR = 1432;
inline constexpr int IDC_WXS_GRAPH = 1439;
inline constexpr int IDC_WXS_BULK_EDIT = 1448;
inline constexpr int IDC_WXS_RECORDS = 1473;
inline constexpr int IDC_WXS_ELEVATION_LABEL = 1507;

class wxWindow;

// The weather graph and the bulk edit, installed by the module that provides them; while one is
// missing its button is disabled.
struct WxsEditorOpeners {
    // The stream is borrowed; the colours are the grid's not-used, conditioning and burning ones.
    std::function<void(wxWindow* parent, const WxStream& stream, std::vector<BurnPeriod> burnPeriods,
                       const platform::OleDateTime& conditioningStart,
                       const platform::OleDateTime& conditioningEnd,
                       const std::array<uint32_t, 3>& recordColors)>
        showGraph;
    // Changes records of the stream in place; calls fillGrid after a change.
    std::function<void(wxWindow* parent, std::vector<int> selectedRows, WxStream& stream,
                       std::function<void()> fillGrid)>
        showBulkEdit;
};
WxsEditorOpeners& GetWxsEditorOpeners();

class CWXSEditDialog : public wxDialog, private WxsEditorWindow {
public:
    // The grid's record colours and the automatic ones of the colour buttons; the layout record is
    // restored at the start and written by SaveLayout (may be null).
    CWXSEditDialog(wxWindow* parent, bool burnMode, const std::array<uint32_t, 3>& recordColors,
                   const std::array<uint32_t, 3>& defaultRecordColors, WxsEditorLayout* layout);
    ~CWXSEditDialog() override;

    // Set by the caller before ShowModal (filePath, stream, conditioning, burn periods); read after.
    WxsEditRules rules;
    std::array<uint32_t, 3> RecordColors() const;

    WxCUG* grid;
    wxDatePickerCtrl* startDate;
    wxTimePickerCtrl* startTime;
    wxDatePickerCtrl* endDate;
    wxTimePickerCtrl* endTime;
    wxChoice* unitsList;
    wxTextCtrl* elevationEdit;
    wxStaticText* elevationLabel;
    std::array<ColourButton*, 3> colourButtons;
    wxButton* graphButton;
    wxButton* bulkEditButton;
    MenuButton* recordsButton;

private:
    // WxsEditorWindow
    void GridChanged() override;
    void ControlsChanged() override;
    int CurrentRow() const override;
    std::vector<int> SelectedRows() const override;
    bool IsRowSelected(int row) const override;
    void ClearSelection() override;
    bool ExchangeIn() override;
    void SaveLayout() override;
    void SetBusy(bool busy) override;

    void OnInit(wxInitDialogEvent& event);
    void RestoreLayout();
    void OnColour(int index);
    void OnCloseWindow(wxCloseEvent& event);
    void Finish(WxsCloseResult result);

    WxsEditorLayout* layout;
    std::array<uint32_t, 3> defaults;
    bool updating = false;
};
