// The map view's mouse tools, the new-analysis-area rectangle and the pop-up menus.
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/map/ui/MapView.h"
#include "platform/core/Ui.h"
#include "platform/wx/MenuIds.h"

#include <cstdlib>

#include <wx/app.h>
#include <wx/menu.h>

namespace {

IntPoint ToIntPoint(const wxPoint& p) {
    return IntPoint{p.x, p.y};
}

// Opposite corners share a diagonal cursor and opposite edges a straight one, since they resize
// along the same line.
wxCursor TrackerCursor(TrackerHit hit) {
    switch (hit) {
    case TrackerHit::TopLeft:
    case TrackerHit::BottomRight:
        return wxCursor(wxCURSOR_SIZENWSE);
    case TrackerHit::TopRight:
    case TrackerHit::BottomLeft:
        return wxCursor(wxCURSOR_SIZENESW);
    case TrackerHit::Top:
    case TrackerHit::Bottom:
        return wxCursor(wxCURSOR_SIZENS);
    case TrackerHit::Left:
    case TrackerHit::Right:
        return wxCursor(wxCURSOR_SIZEWE);
    case TrackerHit::Inside:
        return wxCursor(wxCURSOR_SIZING);
    case TrackerHit::None:
        break;
    }
    return wxNullCursor;
}

} // namespace

wxCursor CMapView::CursorFor(MapCursor cursor) {
    // The application's cursors when it has loaded them; stock ones otherwise (tests).
    const auto pick = [cursor](wxStockCursor stock) {
        const wxCursor* loaded = LoadedCursor ? LoadedCursor(cursor) : nullptr;
        // A cursor that failed to load counts as missing, so the tool still gets a visible stock
        // cursor.
        return loaded && loaded->IsOk() ? *loaded : wxCursor(stock);
    };
    switch (cursor) {
    case MapCursor::ZoomIn:
        return pick(wxCURSOR_MAGNIFIER);
    case MapCursor::ZoomOut:
        return pick(wxCURSOR_MAGNIFIER);
    case MapCursor::Pan:
        return pick(wxCURSOR_HAND);
    case MapCursor::Shape:
        return pick(wxCURSOR_PENCIL);
    case MapCursor::Measure:
        return pick(wxCURSOR_CROSS);
    case MapCursor::Arrow:
        break;
    }
    return wxNullCursor;
}

void CMapView::SetToolCursor() {
    // During a drag the grabbed handle decides the cursor, even if the mouse has slipped off it.
    // Otherwise the handle under the mouse does, and away from the rectangle the tool's own cursor
    // applies.
    if (TrackerActive) {
        const TrackerHit hit =
            trackerHit != TrackerHit::None ? trackerHit : HitTestTracker(AreaTracker, ToIntPoint(MousePoint));
        if (hit != TrackerHit::None) {
            SetCursor(TrackerCursor(hit));
            return;
        }
    }
    SetCursor(CursorFor(CursorForToolMode(ToolMode)));
}

void CMapView::OnSetCursor(wxSetCursorEvent& event) {
    event.Skip();
    SetToolCursor();
}

// Mouse --------------------------------------------------------------------------------------

void CMapView::OnMouseMove(wxMouseEvent& event) {
    const wxPoint point = event.GetPosition();
    if (Panning) {
        // The map follows the mouse; it is rendered again when the pan ends.
        int x = 0, y = 0;
        // MousePoint still holds the previous position here. With the view start at 40 and the
        // mouse going from 200 to 190, the view scrolls to 50 and the map moves left with the
        // mouse.
        GetViewStart(&x, &y);
        Scroll(x + MousePoint.x - point.x, y + MousePoint.y - point.y);
        SyncGeometryFromWindow();
        Refresh(false);
    }
    // Must follow the pan step, which needs the old position; the next move is measured from this
    // one.
    MousePoint = point;
    // Only the far corner moves. Dragging up or left leaves right below left or bottom below top,
    // so the band is not normalized.
    if (bandActive) {
        band.right = point.x;
        band.bottom = point.y;
        Refresh(false);
    } else if (trackerHit != TrackerHit::None) {
        // Computed from the rectangle and mouse position at the button press, not from the last
        // move, so steps do not add up. A press at x 100 and a mouse now at 130 give a shift of
        // 30, however many moves came between.
        AreaTracker =
            DragTracker(trackerOrigin, trackerHit, point.x - trackerStart.x, point.y - trackerStart.y);
        Refresh(false);
    }
    SetToolCursor();
    event.Skip();
}

void CMapView::OnLButtonDown(wxMouseEvent& event) {
    MousePoint = event.GetPosition();
    SetFocus();
    // An active area rectangle takes the click before any tool does. A click beside it repaints
    // but neither zooms nor adds a point.
    if (TrackerActive) {
        const TrackerHit hit = HitTestTracker(AreaTracker, ToIntPoint(MousePoint));
        if (hit != TrackerHit::None) {
            trackerHit = hit;
            trackerStart = MousePoint;
            trackerOrigin = AreaTracker;
            // Keeps the moves and the release coming when the mouse leaves the window;
            // FinishTrackerDrag gives the capture back.
            CaptureMouse();
        }
        Refresh(false);
        Update();
        event.Skip();
        return;
    }
    if (!doc.VisibleTheme)
        return;
    switch (ToolMode) {
    case toolmode::ZoomIn:
    case toolmode::Identify:
        // Both corners start at the click. Whether this becomes a drag or stays a click is decided
        // on release, in FinishBand.
        bandActive = true;
        bandStart = MousePoint;
        band = PixelRect{MousePoint.x, MousePoint.y, MousePoint.x, MousePoint.y};
        CaptureMouse();
        break;
    case toolmode::ZoomOut:
        ZoomStep(false, MousePoint.x, MousePoint.y);
        break;
    case toolmode::Pan:
        // The mouse is not captured for a pan, which is why OnMouseLeave has to end it.
        Panning = 1;
        break;
    case toolmode::CreatePoints:
    case toolmode::CreateLines:
    case toolmode::CreatePolygons:
        AddShapePoint(doc, ToolMode, ClientToWorld(MousePoint.x, MousePoint.y));
        Refresh(false);
        break;
    case toolmode::MeasureLine:
    case toolmode::MeasurePolygon:
        // Stored in world coordinates, so the points keep their place when the map is zoomed or
        // scrolled. The dialog is updated after the new point is in the list.
        doc.MeasurePoints.push_back(ClientToWorld(MousePoint.x, MousePoint.y));
        doc.UpdateMeasureDialog();
        Refresh(false);
        break;
    default:
        break;
    }
    event.Skip();
}

void CMapView::OnLButtonUp(wxMouseEvent& event) {
    MousePoint = event.GetPosition();
    if (Panning)
        EndPan();
    if (bandActive)
        FinishBand();
    if (trackerHit != TrackerHit::None)
        FinishTrackerDrag();
    event.Skip();
}

// The capture is already gone, so ReleaseMouse must not be called. An open band is dropped without
// a zoom or menu, while a dragged area rectangle keeps its last shape.
void CMapView::OnCaptureLost(wxMouseCaptureLostEvent&) {
    bandActive = false;
    trackerHit = TrackerHit::None;
    Refresh(false);
}

// Rendering and the history entry wait for the end, so one pan makes one step for Back, however
// many mouse moves it took.
void CMapView::EndPan() {
    Panning = 0;
    RenderMap();
    PushViewState();
}

void CMapView::OnMouseLeave(wxMouseEvent& event) {
    // A pan drag that leaves the window ends there.
    if (Panning)
        EndPan();
    event.Skip();
}

void CMapView::FinishBand() {
    bandActive = false;
    // ReleaseMouse may be called only by a window that holds the capture, hence the test.
    if (HasCapture())
        ReleaseMouse();
    const bool drag = IsDragRectangle(band);
    if (ToolMode == toolmode::ZoomIn) {
        if (drag) {
            // OnZoomTo reads its rectangle from AreaTracker, so the band is copied there.
            // TrackerActive stays as it is, as no adjustable rectangle is wanted.
            AreaTracker = band;
            OnZoomTo();
        } else {
            ZoomStep(true, bandStart.x, bandStart.y);
        }
        return;
    }
    if (drag) {
        AreaTracker = band;
        // Paints at once, before the rectangle is drawn on top. A repaint left pending would wipe
        // it out while the menu is open.
        Refresh(false);
        Update();
        {
            // The rectangle stays drawn while its menu is open.
            wxClientDC dc(this);
            DrawTracker(dc, AreaTracker, false);
        }
        // Both commands of this menu work on AreaTracker, which was set from the band above.
        ShowMenu(mapcmd::MenuIdentifyDrag, TrackerMenuPoint());
    } else {
        Refresh(false);
    }
}

// Only the drag ends. TrackerActive is left alone, so the rectangle stays up and can be grabbed
// again.
void CMapView::FinishTrackerDrag() {
    trackerHit = TrackerHit::None;
    if (HasCapture())
        ReleaseMouse();
    Refresh(false);
}

void CMapView::OnLButtonDblClk(wxMouseEvent& event) {
    const wxPoint point = event.GetPosition();
    MousePoint = point;
    event.Skip();
    // The area rectangle can be used without a visible theme, so its menu must still open then.
    if (!doc.VisibleTheme && !TrackerActive)
        return;
    if (ToolMode == toolmode::Identify) {
        if (TrackerActive) {
            ShowMenu(mapcmd::MenuAreaTracker, TrackerMenuPoint());
        } else {
            // Set before the command goes out, so its handler can find the clicked position.
            IdentifyPoint = point;
            if (CommandSink) {
                CommandSink(mapcmd::PointAttributes);
            } else if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) {
                // The main window routes it to the active document.
                wxCommandEvent command(wxEVT_MENU, WxId(mapcmd::PointAttributes));
                command.SetEventObject(this);
                top->GetEventHandler()->ProcessEvent(command);
            }
        }
        return;
    }
    if (CompleteShapeOnDoubleClick(doc, ToolMode))
        Refresh(true);
}

void CMapView::OnRButtonDown(wxMouseEvent& event) {
    const wxPoint point = event.GetPosition();
    MousePoint = point;
    event.Skip();
    // While the rectangle is up, shapes are completed by the double-click rule, not by the
    // right-button rule used further down.
    if (TrackerActive) {
        if (ToolMode == toolmode::Identify)
            ShowMenu(mapcmd::MenuAreaTracker, TrackerMenuPoint());
        else if (CompleteShapeOnDoubleClick(doc, ToolMode))
            Refresh(true);
        return;
    }
    if (!doc.VisibleTheme)
        return;
    if (ToolMode == toolmode::Identify) {
        IdentifyPoint = point;
        ShowMenu(mapcmd::MenuMapPoint, point);
        return;
    }
    if (CompleteShapeOnRightButton(doc, ToolMode))
        Refresh(true);
}

void CMapView::OnRButtonDblClk(wxMouseEvent& event) {
    MousePoint = event.GetPosition();
    event.Skip();
    if (!doc.VisibleTheme)
        return;
    // The first click of the pair has already gone through OnRButtonDown and may have completed a
    // shape, so the menu shows the state after that.
    if (ToolMode == toolmode::CreatePoints || ToolMode == toolmode::CreateLines ||
        ToolMode == toolmode::CreatePolygons)
        ShowMenu(mapcmd::MenuShapes, MousePoint);
}

// Menus --------------------------------------------------------------------------------------

wxPoint CMapView::TrackerMenuPoint() const {
    // The rectangle can be inverted after a drag up or left. A band from (80,60) to (20,10) gives
    // the menu point (80,60), its lower right corner.
    const PixelRect r = AreaTracker.Normalized();
    return wxPoint(r.right, r.bottom);
}

void CMapView::ShowMenu(int menuId, const wxPoint& clientPoint) {
    // The menu lives on the stack and ends with this call, so PopupHook must not keep the
    // reference.
    wxMenu menu;
    switch (menuId) {
    case mapcmd::MenuIdentifyDrag:
        menu.Append(WxId(mapcmd::NewAnalysisArea), "New &Analysis Area");
        menu.Append(WxId(mapcmd::ZoomTo), "&Zoom To");
        break;
    case mapcmd::MenuAreaTracker:
        menu.Append(WxId(mapcmd::CreateNewAnalysisArea), "Create &New Analysis Area");
        menu.Append(WxId(mapcmd::CancelAreaTracker), "&Cancel");
        break;
    case mapcmd::MenuMapPoint:
        menu.Append(WxId(mapcmd::PointAttributes), "Point &Attributes");
        menu.AppendSeparator();
        menu.Append(WxId(mapcmd::ViewLegend), "View &Legend");
        menu.Append(WxId(mapcmd::SaveAs), "&Save As....");
        menu.Append(WxId(mapcmd::Contour), "&Contour");
        menu.Append(WxId(mapcmd::FullView), "&Full View");
        menu.Append(WxId(mapcmd::Window3D), "&3D Window");
        menu.Append(WxId(mapcmd::Statistics), "S&tatistics");
        break;
    case mapcmd::MenuShapes: {
        // Read when the menu is built, so the items are enabled according to the shapes present at
        // this moment.
        const ShapeMenuState state = GetShapeMenuState(doc);
        menu.Append(WxId(mapcmd::SaveShapes), "&Save to File")->Enable(state.saveToFile);
        menu.Append(WxId(mapcmd::ClearShapes), "&Clear")->Enable(state.clear);
        menu.Append(WxId(mapcmd::DeleteCurrentShape), "&Delete Current")->Enable(state.deleteCurrent);
        menu.Append(WxId(mapcmd::DeleteLastShape), "Delete &Last")->Enable(state.deleteLast);
        break;
    }
    default:
        return;
    }
    if (PopupHook)
        PopupHook(*this, menuId, menu, clientPoint);
    else
        PopupMenu(&menu, clientPoint);
    // FinishBand draws its rectangle straight onto the window, and this repaint removes it once
    // the menu closes. The map point menu has drawn nothing to remove.
    if (menuId != mapcmd::MenuMapPoint)
        Refresh(true);
}

void CMapView::OnMenuCommand(wxCommandEvent& event) {
    // Menu ids above the toolkit's limit come shifted (WxId).
    const int id = SystemCommandId(event.GetId());
    switch (id) {
    // One command comes from the band's menu and the other from the area rectangle's. Both leave
    // their rectangle in AreaTracker, so one handler serves them.
    case mapcmd::NewAnalysisArea:
    case mapcmd::CreateNewAnalysisArea:
        OnCreateAnalysisArea();
        return;
    case mapcmd::CancelAreaTracker:
        OnCancelAreaTracker();
        return;
    case mapcmd::ZoomTo:
        OnZoomTo();
        return;
    default:
        break;
    }
    // Everything else is the document's.
    if (CommandSink)
        CommandSink(id);
    else
        event.Skip();
}

// Area rectangle -----------------------------------------------------------------------------

void CMapView::StartAreaTracker() {
    // A second request keeps the rectangle where the user has put it instead of moving it back to
    // the corner.
    if (TrackerActive)
        return;
    TrackerActive = 1;
    // At the visible top-left corner, so it can be seen on a scrolled map too.
    AreaTracker = PixelRect{3, 3, 30, 30};
    Refresh(false);
    Update();
}

void CMapView::OnCreateAnalysisArea() {
    if (!doc.ActiveArea)
        return;
    // Brings geometry in line with the window's current scrolling before client pixels are turned
    // into map bounds.
    SyncGeometryFromWindow();
    const auto bounds = RectangleToArea(ActiveExtent(), geometry, AreaTracker);
    // On failure TrackerActive is untouched, so an active rectangle stays up and can be enlarged
    // for another try.
    if (!bounds) {
        platform::GetUi().Message("Rectangle too small to create analysis area!");
        return;
    }
    // The bounds go in the order north, east, south, west; swapped arguments would still compile
    // if the types match.
    doc.CreateAnalysisArea(bounds->North, bounds->East, bounds->South, bounds->West, "New Analysis Area");
    doc.SetVisibleTheme(doc.GetThemeByType(3));
    // Switched off before the views are told to update, so their redraw no longer finds an active
    // rectangle.
    TrackerActive = 0;
    doc.UpdateAllViews(HintListsChanged);
    FullView();
}

// AreaTracker keeps its old coordinates; StartAreaTracker sets them anew the next time.
void CMapView::OnCancelAreaTracker() {
    TrackerActive = 0;
    Refresh(true);
}

// The order matters: geometry is read from the window, changed by the zoom and written back, then
// the scale and display follow. The history entry comes last so that it records the new view. A
// rectangle that is too small leaves before that and adds no entry.
void CMapView::OnZoomTo() {
    SyncGeometryFromWindow();
    if (!ZoomToRectangle(ActiveExtent(), geometry, AreaTracker, ClientWidth(), ClientHeight())) {
        platform::GetUi().Message("Rectangle too small to zoom to!");
        return;
    }
    ApplyGeometryToWindow();
    UpdateScaleDenominator();
    OnUpdate(-1);
    PushViewState();
}
