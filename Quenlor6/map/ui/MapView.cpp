/*
 * Turns a scroll position and a scale into a rendered picture of the active area and copies that
 * picture to the screen. The geometry member is the working copy of the scroll state, while the
 * window holds the live one; SyncGeometryFromWindow brings the first up to date with the second. A
 * fit, zoom or history step changes geometry, hands it to the window through ApplyGeometryToWindow
 * and then renders. That order matters, because RenderMap reads the scroll position back from the
 * window and would otherwise lose the new one. Fits, zooms and scrolls end with PushViewState, so
 * that Back and Forward can return to them.
 */
#include "Quenlor6/map/ui/MapView.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/map/ViewHistory.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ui/WxDcCanvas.h"

#include <algorithm>
#include <cstring>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/utils.h>

std::function<void(CMapView&, int, wxMenu&, const wxPoint&)> CMapView::PopupHook;
std::function<const wxCursor*(MapCursor)> CMapView::LoadedCursor;

CMapView::CMapView(wxWindow* parent, CQNL4Doc& document)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      doc(document) {
    // Painting covers every pixel itself; erasing would only flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // One scroll unit is one pixel, so GetViewStart and Scroll use the same numbers as
    // geometry.PosX and PosY without conversion.
    SetScrollRate(1, 1);
    SetVirtualSize(1, 1);
    Bind(wxEVT_PAINT, &CMapView::OnPaint, this);
    Bind(wxEVT_SIZE, &CMapView::OnSize, this);
    // The two thumb events have handlers of their own because they replace the toolkit's
    // scrolling; the other six share one that lets the toolkit scroll first.
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CMapView::OnScrollThumbTrack, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &CMapView::OnScrollThumbRelease, this);
    Bind(wxEVT_SCROLLWIN_TOP, &CMapView::OnScrollOther, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &CMapView::OnScrollOther, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &CMapView::OnScrollOther, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &CMapView::OnScrollOther, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &CMapView::OnScrollOther, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CMapView::OnScrollOther, this);
    Bind(wxEVT_MOUSEWHEEL, &CMapView::OnMouseWheel, this);
    Bind(wxEVT_MOTION, &CMapView::OnMouseMove, this);
    Bind(wxEVT_LEFT_DOWN, &CMapView::OnLButtonDown, this);
    Bind(wxEVT_LEFT_UP, &CMapView::OnLButtonUp, this);
    Bind(wxEVT_LEFT_DCLICK, &CMapView::OnLButtonDblClk, this);
    Bind(wxEVT_RIGHT_DOWN, &CMapView::OnRButtonDown, this);
    Bind(wxEVT_RIGHT_DCLICK, &CMapView::OnRButtonDblClk, this);
    Bind(wxEVT_LEAVE_WINDOW, &CMapView::OnMouseLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CMapView::OnCaptureLost, this);
    Bind(wxEVT_SET_CURSOR, &CMapView::OnSetCursor, this);
    Bind(wxEVT_MENU, &CMapView::OnMenuCommand, this);
}

CMapView::~CMapView() {
    // The toolkit does not allow a window to be destroyed while it still holds the mouse capture,
    // as it may in the middle of a drag.
    if (HasCapture())
        ReleaseMouse();
    DestroyMapImage();
}

// Geometry -----------------------------------------------------------------------------------

int CMapView::ClientWidth() const {
    return std::max(0, GetClientSize().GetWidth());
}

int CMapView::ClientHeight() const {
    return std::max(0, GetClientSize().GetHeight());
}

bool CMapView::HasAreaAndTheme() const {
    return doc.ActiveArea && doc.VisibleTheme;
}

// Without an active area a fixed placeholder extent is returned, so callers need no null check but
// must not take the result for a real area. HasAreaAndTheme is the test for that.
MapExtent CMapView::ActiveExtent() const {
    return doc.ActiveArea ? MapExtent::Of(*doc.ActiveArea) : MapExtent{1, 1, 0, 0};
}

void CMapView::SyncGeometryFromWindow() {
    GetViewStart(&geometry.PosX, &geometry.PosY);
}

// The virtual size goes first because the toolkit limits scrolling to it. The position is then
// read back, so geometry holds what the window accepted and not what was asked for. Totals below 1
// are raised to 1 for the window only.
void CMapView::ApplyGeometryToWindow() {
    SetVirtualSize(std::max(1, geometry.TotalWidth), std::max(1, geometry.TotalHeight));
    Scroll(geometry.PosX, geometry.PosY);
    SyncGeometryFromWindow();
}

// Works on a copy of geometry with the live scroll position, so the result is right even while the
// window has moved and geometry has not been synchronised yet.
dPoint CMapView::ClientToWorld(int cx, int cy) const {
    MapGeometry g = geometry;
    GetViewStart(&g.PosX, &g.PosY);
    return ::ClientToWorld(ActiveExtent(), g, cx, cy);
}

// Depends on the client width as well as on the scale, so it has to run again after a resize;
// RenderMap sees to that.
void CMapView::UpdateScaleDenominator() {
    wxClientDC dc(this);
    ScaleDenominator = ComputeScaleDenominator(ClientWidth(), geometry.Scale, dc.GetPPI().GetWidth());
}

ViewState CMapView::GetViewState() const {
    MapGeometry g = geometry;
    GetViewStart(&g.PosX, &g.PosY);
    return MakeViewState(g, doc.ActiveArea, doc.VisibleTheme);
}

void CMapView::PushViewState() {
    ::PushViewState(doc, GetViewState());
}

// Goes back to a recorded view. The area is switched before the view state is applied, because
// ActiveExtent reads the active area. If the recorded area is gone, the current one stays active.
// The stored pointer is only compared with the document's list, so a stale one is not dereferenced
// here.
void CMapView::RestoreViewState(const ViewState& state) {
    // An area deleted since is no longer in the document.
    if (state.Area && state.Area != doc.ActiveArea &&
        std::find(doc.AnalysisAreas.begin(), doc.AnalysisAreas.end(), state.Area) != doc.AnalysisAreas.end())
        doc.ActiveArea = state.Area;
    ApplyViewState(state, ActiveExtent(), geometry);
    // Must come before OnUpdate, whose rendering takes the scroll position from the window.
    ApplyGeometryToWindow();
    OnUpdate(0);
    // The tree follows the active area.
    if (auto* tree = dynamic_cast<TreePane*>(doc.GetTreeView()))
        tree->OnUpdate(0);
}

void CMapView::OnBack() {
    ViewState state;
    if (StepBack(doc, state))
        RestoreViewState(state);
}

void CMapView::OnForward() {
    ViewState state;
    if (StepForward(doc, state))
        RestoreViewState(state);
}

// The rendered bytes and both bitmaps made from them go together. OnPaint builds its fallback
// bitmap only when none exists, so one left behind would keep showing the previous rendering.
void CMapView::DestroyMapImage() {
    MapImage.Destroy();
    picture = wxBitmap();
    graphicsPicture = wxGraphicsBitmap();
}

// Update and rendering -----------------------------------------------------------------------

void CMapView::OnInitialUpdate() {
    initialised = true;
    geometry.TotalWidth = SavedTotalSize.GetWidth();
    geometry.TotalHeight = SavedTotalSize.GetHeight();
    // The saved position is taken as a pair as soon as either coordinate is positive: (0, 250) is
    // restored as it is, while (-1, -1) becomes (0, 0).
    geometry.PosX = SavedScrollPosition.x > 0 || SavedScrollPosition.y > 0 ? SavedScrollPosition.x : 0;
    geometry.PosY = SavedScrollPosition.x > 0 || SavedScrollPosition.y > 0 ? SavedScrollPosition.y : 0;
    ApplyGeometryToWindow();
    RenderMap();
    // A saved size of zero or less gives no extent to scroll in, so the whole area is fitted
    // instead. RenderMap only copies the same totals back into SavedTotalSize, so this test still
    // sees the restored values.
    if (SavedTotalSize.GetWidth() <= 0 || SavedTotalSize.GetHeight() <= 0)
        FullView();
}

// The total size is the one of the last rendering, while the position and scale come from
// geometry.
bool CMapView::GetLayout(MapLayout& layout) const {
    layout.ScrollX = geometry.PosX;
    layout.ScrollY = geometry.PosY;
    layout.TotalCx = SavedTotalSize.GetWidth();
    layout.TotalCy = SavedTotalSize.GetHeight();
    layout.Scale = geometry.Scale;
    return true;
}

// Only stores the values and draws nothing. A scale of zero or less, which could not be used to
// size a map, is replaced by 1.0.
void CMapView::RestoreLayout(const MapLayout& layout) {
    SavedTotalSize = wxSize(layout.TotalCx, layout.TotalCy);
    SavedScrollPosition = wxPoint(layout.ScrollX, layout.ScrollY);
    geometry.Scale = layout.Scale > 0 ? layout.Scale : 1.0;
    // Applied at the next initialisation, which the first update after the read runs.
    initialised = false;
}

void CMapView::OnUpdate(int hint) {
    wxBusyCursor wait;
    // The initial update has already rendered, so an ordinary hint stops there. A newly opened
    // landscape goes on to the fit, which replaces the restored position.
    if (!initialised) {
        OnInitialUpdate();
        if (hint != HintLandscapeOpened)
            return;
    }
    if (hint == HintLandscapeOpened)
        FullView();
    else
        RenderMap();
}

// Rebuilds the picture for the part of the area now in the window. Without an area or a theme it
// returns early and leaves the old picture in place; OnPaint ignores that picture when there is no
// visible theme.
void CMapView::RenderMap() {
    if (!HasAreaAndTheme())
        return;
    SyncGeometryFromWindow();
    const int cw = ClientWidth(), ch = ClientHeight();
    const MapWindow window = ComputeMapWindow(ActiveExtent(), geometry, cw, ch);
    DestroyMapImage();
    doc.RenderMap(MapImage, window.West, window.North, window.East, window.South, ClientRect{0, 0, cw, ch});
    SavedTotalSize = wxSize(geometry.TotalWidth, geometry.TotalHeight);
    UpdateScaleDenominator();
    if (!MapImage.IsNull()) {
        // Straight into a surface the painter copies from; the image only wraps our bytes.
        wxImage wrapped(MapImage.Width(), MapImage.Height(), MapImage.Bits(), true);
        // The wrapping image does not own the pixel bytes, so MapImage must keep them until the
        // bitmap has been created. Without a renderer graphicsPicture stays null and OnPaint takes
        // its other path.
        if (wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetDefaultRenderer())
            graphicsPicture = renderer->CreateBitmapFromImage(wrapped);
    }
    // OnPaint measures from this position how far the window has scrolled since the rendering.
    renderPosition = wxPoint(geometry.PosX, geometry.PosY);
    Refresh(false);
}

void CMapView::FullView() {
    if (!HasAreaAndTheme())
        return;
    // A window not laid out yet has nothing to fit into; the fit waits for its first size.
    fitPending = ClientWidth() < 2 || ClientHeight() < 2;
    if (fitPending)
        return;
    // The fit changes only geometry; the window has to receive it before RenderMap reads the
    // scroll position back.
    FitFullView(ActiveExtent(), geometry, ClientWidth(), ClientHeight());
    ApplyGeometryToWindow();
    UpdateScaleDenominator();
    RenderMap();
    PushViewState();
}

// Zooms one step about a client pixel. Callers check for an area and a theme first and push the
// view state afterwards. The freeze hides the moment when the size and scroll position are new but
// the picture is still the old one.
void CMapView::ZoomStep(bool zoomIn, int cx, int cy) {
    Freeze();
    SyncGeometryFromWindow();
    ZoomAboutPixel(ActiveExtent(), geometry, doc.ZoomFactor, zoomIn, cx, cy, ClientWidth(), ClientHeight());
    ApplyGeometryToWindow();
    UpdateScaleDenominator();
    Thaw();
    RenderMap();
}

void CMapView::ZoomIn() {
    if (!HasAreaAndTheme())
        return;
    ZoomStep(true, ClientWidth() / 2, ClientHeight() / 2);
    PushViewState();
}

void CMapView::ZoomOut() {
    if (!HasAreaAndTheme())
        return;
    ZoomStep(false, ClientWidth() / 2, ClientHeight() / 2);
    PushViewState();
}

// Gives the value under the last mouse position in display units. It returns -9999 without a theme
// or an area, and the theme's own no-data value outside the area; points exactly on the border
// count as inside. Without a legend the stored value is returned unconverted.
double CMapView::GetValueAtMouse() const {
    const CTheme* theme = doc.VisibleTheme;
    const CQuenlor2WorkArea* area = doc.ActiveArea;
    if (!theme || !area)
        return -9999.0;
    const dPoint p = ClientToWorld(MousePoint.x, MousePoint.y);
    if (p.x < area->West || p.x > area->East || p.y < area->South || p.y > area->North)
        return theme->NoDataValue;
    const float stored = theme->GetValueAt(p.x, p.y);
    const CThemeLegendData* legend = doc.GetVisibleThemeLegend();
    // No-data stays itself; a unit conversion would make a number of it.
    if (!legend || stored == theme->NoDataValue)
        return stored;
    return theme->GetDisplayValue(stored, *legend);
}

void CMapView::GetMouseWorldPoint(double& x, double& y) const {
    const dPoint p = ClientToWorld(MousePoint.x, MousePoint.y);
    x = p.x;
    y = p.y;
}

// Painting -----------------------------------------------------------------------------------

void CMapView::OnPaint(wxPaintEvent&) {
    // The toolkit requires a paint DC in each paint handler, even when there is no map to show.
    wxPaintDC dc(this);
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const int cw = ClientWidth(), ch = ClientHeight();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(window));
    if (!doc.VisibleTheme || MapImage.IsNull()) {
        dc.DrawRectangle(0, 0, cw, ch);
    } else {
        int x = 0, y = 0;
        GetViewStart(&x, &y);
        // During a pan the picture moves with the mouse; the strip it leaves stays blank until
        // the pan ends and the map is rendered again.
        const int left = renderPosition.x - x, top = renderPosition.y - y;
        const int w = MapImage.Width(), h = MapImage.Height();
        // Where the DC is backed by a graphics context, the prepared bitmap is drawn directly.
        // Otherwise an ordinary bitmap is made at the first paint after a rendering and reused
        // until DestroyMapImage drops it.
        wxGraphicsContext* gc = dc.GetGraphicsContext();
        if (gc && !graphicsPicture.IsNull()) {
            gc->DrawBitmap(graphicsPicture, left, top, w, h);
        } else {
            if (!picture.IsOk()) {
                wxImage wrapped(w, h, MapImage.Bits(), true);
                picture = wxBitmap(wrapped);
            }
            dc.DrawBitmap(picture, left, top, false);
        }
        // Fill whatever the shifted picture does not cover, since nothing else erases it. For a
        // picture 800 wide in a window of 800, rendered at scroll 100 and now at 130, left is -30;
        // the picture ends at 770 and the strip from 770 to 800 is filled.
        if (left > 0)
            dc.DrawRectangle(0, 0, left, ch);
        if (top > 0)
            dc.DrawRectangle(0, 0, cw, top);
        if (left + w < cw)
            dc.DrawRectangle(left + w, 0, cw - left - w, ch);
        if (top + h < ch)
            dc.DrawRectangle(0, top + h, cw, ch - top - h);
        DrawOverlays(dc);
    }
    // Both rectangles are in client pixels and are drawn last, over the map, and also when there
    // is no map.
    if (TrackerActive)
        DrawTracker(dc, AreaTracker, true);
    if (bandActive)
        DrawTracker(dc, band.Normalized(), false);
}

void CMapView::DrawOverlays(wxDC& dc) {
    const bool shapes = doc.ShapeCount > 0 || !doc.CurrentShape.empty();
    // Measure points may still be in the document under another tool; they are drawn only while a
    // measure tool is active.
    const bool measure = !doc.MeasurePoints.empty() &&
                         (ToolMode == toolmode::MeasureLine || ToolMode == toolmode::MeasurePolygon);
    if (!shapes && !measure)
        return;
    // Uses the live scroll position, so shapes move along with the shifted picture during a pan.
    MapGeometry g = geometry;
    GetViewStart(&g.PosX, &g.PosY);
    const int cw = ClientWidth(), ch = ClientHeight();
    const MapWindow window = ComputeMapWindow(ActiveExtent(), g, cw, ch);
    const wxPen oldPen = dc.GetPen();
    const wxBrush oldBrush = dc.GetBrush();
    {
        WxDcCanvas canvas(dc);
        if (shapes)
            DrawUserShapes(canvas, doc, window, g, cw, ch);
        if (measure)
            DrawMeasureLine(canvas, doc, ToolMode, window, g, cw, ch);
    }
    // The canvas draws through the same DC, so its block ends before the caller's pen and brush
    // are put back.
    dc.SetPen(oldPen);
    dc.SetBrush(oldBrush);
}

void CMapView::DrawTracker(wxDC& dc, const PixelRect& rect, bool handles) const {
    const PixelRect r = rect.Normalized();
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (handles) {
        // Hatched inside and a hatched border as wide as the handles.
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(*wxBLACK, wxBRUSHSTYLE_BDIAGONAL_HATCH));
        dc.DrawRectangle(r.left, r.top, w, h);
        const int s = TrackerHandleSize;
        dc.DrawRectangle(r.left - s, r.top - s, w + 2 * s, s);
        dc.DrawRectangle(r.left - s, r.bottom, w + 2 * s, s);
        dc.DrawRectangle(r.left - s, r.top, s, h);
        dc.DrawRectangle(r.right, r.top, s, h);
    }
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // A rectangle with no width or height is still drawn one pixel thick, so a drag that has just
    // begun is visible.
    dc.DrawRectangle(r.left, r.top, std::max(w, 1), std::max(h, 1));
    if (handles) {
        const int s = TrackerHandleSize;
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        // The corner handles lie wholly outside the rectangle, and the middle ones are centred on
        // its sides. With left 10, right 110 and a handle size of 4, midX is 60 and the top middle
        // handle starts at 58.
        const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
        for (const wxPoint& p :
             {wxPoint(r.left - s, r.top - s), wxPoint(r.right, r.top - s), wxPoint(r.right, r.bottom),
              wxPoint(r.left - s, r.bottom), wxPoint(midX - s / 2, r.top - s), wxPoint(r.right, midY - s / 2),
              wxPoint(midX - s / 2, r.bottom), wxPoint(r.left - s, midY - s / 2)})
            dc.DrawRectangle(p.x, p.y, s, s);
    }
}

// Sizing and scrolling -----------------------------------------------------------------------

void CMapView::OnSize(wxSizeEvent& event) {
    event.Skip();
    // Once the scroll bars have settled to the new size.
    if (scrollFollowUps++ == 0)
        CallAfter([this] {
            // The counter joins a burst of size events into one call: three events raise it to 3
            // but only the first queues work. It is cleared before the work, so a resize caused by
            // the fit or the rendering can queue another pass.
            scrollFollowUps = 0;
            if (fitPending)
                FullView();
            else if (initialised)
                RenderMap();
        });
}

void CMapView::OnScrollThumbTrack(wxScrollWinEvent&) {
    // The map stays put while the thumb is dragged.
}

// The event is not skipped, so the window is scrolled here. It carries the position of one axis
// only; the other keeps its current value.
void CMapView::OnScrollThumbRelease(wxScrollWinEvent& event) {
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    if (event.GetOrientation() == wxHORIZONTAL)
        x = event.GetPosition();
    else
        y = event.GetPosition();
    Scroll(x, y);
    SyncGeometryFromWindow();
    RenderMap();
    PushViewState();
}

void CMapView::OnScrollOther(wxScrollWinEvent& event) {
    // The scroll helper moves the window after this handler; the map follows at the end.
    event.Skip();
    CallAfter([this] {
        SyncGeometryFromWindow();
        RenderMap();
        PushViewState();
    });
}

void CMapView::OnMouseWheel(wxMouseEvent& event) {
    event.Skip();
    CallAfter([this] {
        int x = 0, y = 0;
        GetViewStart(&x, &y);
        // A wheel turn that moved nothing, for example at the end of the range, costs no rendering
        // and adds no entry to the view history.
        if (x == geometry.PosX && y == geometry.PosY)
            return;
        SyncGeometryFromWindow();
        RenderMap();
        PushViewState();
    });
}
