#pragma once
// Dialog 317 "Weather Stream Graph": pages of whole days of a weather stream in three panes
// (temperature and RH, wind and cloud cover, precipitation), with Back, Forward and the number
// of visible days.

#include "Quenlor6/weather/WxsGraph.h"

#include <functional>

#include <wx/dialog.h>
#include <wx/panel.h>

class wxButton;
class wxSpinButton;
class wxSplitterWindow;
class wxTextCtrl;

inline constexpr int IDD_WXS_GRAPH = 317;

// One pane: paints through the Canvas layer into a buffered paint DC.
class CWxsGraphPane : public wxWindow {
public:
    CWxsGraphPane(wxWindow* parent, WxGraphPane kind, const CWxGraphSettings& settings);
    void SetRange(const WxStream* stream, int first, int last);
    void SetColors(std::vector<uint32_t> colours) { recordColors = std::move(colours); }

private:
    void OnPaint(wxPaintEvent& event);
    WxGraphPane kind;
    const CWxGraphSettings& settings;
    const WxStream* stream = nullptr;
    int first = 0, last = 0;
    std::vector<uint32_t> recordColors;
};

// The three panes stacked in splitters (2c, 2c and c of the height c = height / 5).
class CWxsGraphCtrl : public wxPanel {
public:
    CWxsGraphCtrl(wxWindow* parent, int id, const CWxGraphSettings& settings);
    void SetRange(const WxStream* stream, int first, int last);
    void SetRecordColors(const std::vector<BurnPeriod>& burnPeriods,
                         const platform::OleDateTime& conditioningStart,
                         const platform::OleDateTime& conditioningEnd);
    void InvalidatePanes();
    CWxsGraphPane* Pane(int index) const { return panes[index]; }

private:
    void CreatePanes();
    const CWxGraphSettings& settings;
    const WxStream* stream = nullptr;
    wxSplitterWindow* outer = nullptr;
    wxSplitterWindow* inner = nullptr;
    CWxsGraphPane* panes[3] = {};
};

class CWxsGraphDlg : public wxDialog {
public:
    // settings are the application's; showOptions runs the graph properties (none: the button is
    // disabled).
    CWxsGraphDlg(wxWindow* parent, CWxGraphSettings& settings, std::function<void(wxWindow*)> showOptions);

    const WxStream* stream = nullptr;
    std::vector<BurnPeriod> burnPeriods;
    platform::OleDateTime conditioningStart = platform::OleDateTime::MakeNull();
    platform::OleDateTime conditioningEnd = platform::OleDateTime::MakeNull();

    WxsGraphPaging paging;
    CWxsGraphCtrl* graph;
    wxButton* backButton;
    wxButton* forwardButton;
    wxTextCtrl* daysEdit;
    wxSpinButton* daysSpin;

    // Shows the first page; called once the inputs are set (also by ShowModal).
    void Start();
    void OnBack();
    void OnForward();
    void ShowPage();

private:
    std::function<void(wxWindow*)> showOptions;
    bool started = false;
    bool updating = false;
};
