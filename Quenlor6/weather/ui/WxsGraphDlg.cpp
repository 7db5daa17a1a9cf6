/*
 * Pages through a weather stream and draws the visible records in three panes, one above the
 * other. The paging object turns the number of days and the current position into a first and last
 * record; ShowPage passes these through CWxsGraphCtrl to the panes and repaints them. Start runs
 * once, when the dialog is initialised, so the stream, burn periods and conditioning times must be
 * set before that. Back, Forward and the days field change the paging and then call ShowPage.
 */
#include "Quenlor6/weather/ui/WxsGraphDlg.h"

#include "Quenlor6/common/ui/NumSpinCtrl.h"
#include "Quenlor6/themes/ui/WxDcCanvas.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr int ID_BACK = 1433, ID_FORWARD = 1374, ID_DAYS = 1434, ID_SPIN = 1435, ID_GRAPH = 1438,
              ID_OPTIONS = 1469;
// In pixels. Being above zero, it also keeps a dragged sash from closing a pane.
constexpr int MinimumPane = 30;

} // namespace

CWxsGraphPane::CWxsGraphPane(wxWindow* parent, WxGraphPane paneKind, const CWxGraphSettings& graphSettings)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxBORDER_STATIC | wxFULL_REPAINT_ON_RESIZE),
      kind(paneKind), settings(graphSettings) {
    // wxAutoBufferedPaintDC needs this style; it also stops the background being erased before
    // each paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CWxsGraphPane::OnPaint, this);
}

// Clamps the range to the stream. With 100 records a last of -1 or 250 becomes 99, and a first of
// -3 becomes 0. Without a stream last is -1. Nothing is repainted here.
void CWxsGraphPane::SetRange(const WxStream* newStream, int newFirst, int newLast) {
    stream = newStream;
    first = std::max(newFirst, 0);
    const int count = stream ? static_cast<int>(stream->records.size()) : 0;
    last = newLast < 0 || newLast >= count ? count - 1 : newLast;
}

// The paint DC is made even without a stream, as a paint handler must create one. Clear then fills
// the pane, since its background is not erased for it.
void CWxsGraphPane::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    WxDcCanvas canvas(dc);
    if (stream)
        PaintWxGraphPane(canvas, kind, *stream, first, last, recordColors, settings);
    else
        dc.Clear();
}

// The panes are not made here but at the first SetRange; until then the sizer is empty.
CWxsGraphCtrl::CWxsGraphCtrl(wxWindow* parent, int id, const CWxGraphSettings& graphSettings)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(940, 700)), settings(graphSettings) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

// Nests two splitters: the outer one holds the temperature pane above the inner one, which holds
// the other two. Each pane has its splitter as parent, as wxSplitterWindow requires.
void CWxsGraphCtrl::CreatePanes() {
    outer = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, GetClientSize(),
                                 wxSP_LIVE_UPDATE | wxSP_3DSASH);
    outer->SetMinimumPaneSize(MinimumPane);
    panes[0] = new CWxsGraphPane(outer, WxGraphPane::TemperatureHumidity, settings);
    inner = new wxSplitterWindow(outer, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxSP_LIVE_UPDATE | wxSP_3DSASH);
    inner->SetMinimumPaneSize(MinimumPane);
    panes[1] = new CWxsGraphPane(inner, WxGraphPane::WindCloud, settings);
    panes[2] = new CWxsGraphPane(inner, WxGraphPane::Precipitation, settings);
    // Shares the height 2 to 2 to 1. At 700 a fifth is 140, so the outer sash sits at 280, and the
    // inner one at 280 of the remaining 420 or so.
    const int c = GetClientSize().GetHeight() / 5;
    outer->SplitHorizontally(panes[0], inner, 2 * c);
    inner->SplitHorizontally(panes[1], panes[2], 2 * c);
    // The lower splitter keeps the precipitation pane at its share when the window grows.
    inner->SetSashGravity(2.0 / 3.0);
    // The same share as the first split, 280 of 700, so the proportions hold when the window is
    // resized.
    outer->SetSashGravity(0.4);
    GetSizer()->Add(outer, 1, wxEXPAND);
    Layout();
}

// Remembers the stream for SetRecordColors, but does not repaint; InvalidatePanes does that.
void CWxsGraphCtrl::SetRange(const WxStream* newStream, int first, int last) {
    if (!outer)
        CreatePanes();
    stream = newStream;
    for (CWxsGraphPane* pane : panes)
        pane->SetRange(stream, first, last);
}

// Does nothing before SetRange has given a stream and made the panes. The colours are built from
// the whole stream, not the visible range, so turning a page needs no new ones.
void CWxsGraphCtrl::SetRecordColors(const std::vector<BurnPeriod>& burnPeriods,
                                    const platform::OleDateTime& conditioningStart,
                                    const platform::OleDateTime& conditioningEnd) {
    if (!stream || !outer)
        return;
    const auto colours =
        BuildRecordColors(*stream, burnPeriods, conditioningStart, conditioningEnd, settings.RecordColor);
    for (CWxsGraphPane* pane : panes)
        pane->SetColors(colours);
}

// The panes may not exist yet, for example when the options are opened without a stream.
void CWxsGraphCtrl::InvalidatePanes() {
    for (CWxsGraphPane* pane : panes)
        if (pane)
            pane->Refresh();
}

CWxsGraphDlg::CWxsGraphDlg(wxWindow* parent, CWxGraphSettings& settings,
                           std::function<void(wxWindow*)> options)
    : wxDialog(parent, IDD_WXS_GRAPH, "Weather Stream Graph", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      showOptions(std::move(options)) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    backButton = new wxButton(this, ID_BACK, "<<< Back");
    forwardButton = new wxButton(this, ID_FORWARD, "Forward >>>");
    bar->Add(backButton, 0, wxALL, 2);
    bar->Add(forwardButton, 0, wxALL, 2);
    bar->Add(new wxStaticText(this, wxID_ANY, "Visible Days:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    daysEdit = new wxTextCtrl(this, ID_DAYS, "", wxDefaultPosition, wxSize(60, -1));
    bar->Add(daysEdit, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    daysSpin =
        new wxSpinButton(this, ID_SPIN, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
    bar->Add(daysSpin, 0, wxALIGN_CENTER_VERTICAL);
    // The arrows step from the typed days and write as typing does, so the page follows the text.
    AttachNumberArrows(daysSpin, daysEdit, 1, 1).SetAnnounceSteps(true);
    bar->AddStretchSpacer();
    auto* optionsButton = new wxButton(this, ID_OPTIONS, "Graph Options");
    // Without an options function the button stays grey.
    optionsButton->Enable(static_cast<bool>(showOptions));
    bar->Add(optionsButton, 0, wxALL, 2);
    column->Add(bar, 0, wxEXPAND | wxALL, 4);
    graph = new CWxsGraphCtrl(this, ID_GRAPH, settings);
    column->Add(graph, 1, wxEXPAND | wxALL, 4);
    SetSizerAndFit(column);

    // The dialog has no Cancel button: Escape closes it as the close box does.
    SetEscapeId(wxID_NONE);
    // The hook sees Escape before the focused control does. A modal dialog must be ended through
    // EndModal to return to its caller; a modeless one is closed.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE) {
            event.Skip();
            return;
        }
        if (IsModal())
            EndModal(wxID_CANCEL);
        else
            Close();
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBack(); }, ID_BACK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnForward(); }, ID_FORWARD);
    Bind(
        wxEVT_TEXT,
        [this](wxCommandEvent&) {
            // Ignores text set by Start and typing when there is no stream to page through.
            if (updating || !stream)
                return;
            paging.TypeVisibleDays(daysEdit->GetValue().utf8_string());
            ShowPage();
        },
        ID_DAYS);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // The panes are repainted after the options return, whatever was chosen there.
            if (showOptions)
                showOptions(this);
            graph->InvalidatePanes();
        },
        ID_OPTIONS);
    // Waits for initialisation so that the owner can fill in the stream after construction.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        Start();
        event.Skip();
    });
}

// The flag makes a second initialisation harmless to the page and days already chosen. Without a
// stream the paging controls are disabled and the panes are never made.
void CWxsGraphDlg::Start() {
    if (started)
        return;
    started = true;
    if (!stream) {
        for (wxWindow* w : {static_cast<wxWindow*>(backButton), static_cast<wxWindow*>(forwardButton),
                            static_cast<wxWindow*>(daysEdit), static_cast<wxWindow*>(daysSpin)})
            w->Disable();
        return;
    }
    // The visible days, the spin maximum and the record range below are read from the paging, so
    // it is built first.
    paging.Build(stream);
    updating = true;
    daysEdit->ChangeValue(wxString::Format("%d", paging.VisibleDays()));
    updating = false;
    // The upper limit is at least 1, so a SpinMaximum of 0 still gives the valid range 1 to 1.
    if (CNumSpinCtrl* arrows = CNumSpinCtrl::Of(daysSpin))
        arrows->SetValueRange(1, std::max(paging.SpinMaximum(), 1), 1);
    int first = 0, last = 0;
    paging.VisibleRecords(first, last);
    // Comes before SetRecordColors, which returns at once while the graph has no stream or panes.
    graph->SetRange(stream, first, last);
    graph->SetRecordColors(burnPeriods, conditioningStart, conditioningEnd);
    ShowPage();
}

// Call it after any change to the paging: it fetches the new range, repaints, and enables Back and
// Forward as the paging allows.
void CWxsGraphDlg::ShowPage() {
    int first = 0, last = 0;
    paging.VisibleRecords(first, last);
    graph->SetRange(stream, first, last);
    graph->InvalidatePanes();
    backButton->Enable(paging.BackEnabled());
    forwardButton->Enable(paging.ForwardEnabled());
}

void CWxsGraphDlg::OnBack() {
    paging.Back();
    ShowPage();
}

void CWxsGraphDlg::OnForward() {
    paging.Forward();
    ShowPage();
}
