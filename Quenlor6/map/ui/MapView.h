#pragma once
// The map pane of a project window: a scrolling view of the document's visible theme over the
// active analysis area. The document renders into the view's picture only when something changed
// (update, zoom, end of a scroll or pan, resize); painting copies the picture and draws the
// user's shapes, the measure line and the rectangles on it. Mouse tools are in MapTools.cpp.

#include "Quenlor6/document/RgbImage.h"
#include "Quenlor6/document/ui/ProjectPanes.h"
#include "Quenlor6/map/MapToolRules.h"
#include "Quenlor6/map/MapTransform.h"

#include <functional>
#include <memory>

#include <wx/bitmap.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>

class CQNL4Doc;
class CQNL4WxDoc;
class Canvas;

// The map view's own commands and pop-up menus.
namespace mapcmd {
inline constexpr int NewAnalysisArea = 32777;
inline constexpr int CreateNewAnalysisArea = 32786;
inline constexpr int CancelAreaTracker = 32788;
inline constexpr int ZoomTo = 32851;
inline constexpr int PointAttributes = 32836;
inline constexpr int ViewLegend = 32793;
inline constexpr int SaveAs = 32835;
inline constexpr int Contour = 32850;
inline constexpr int FullView = 32780;
inline constexpr int Window3D = 32899;
inline constexpr int Statistics = 32938;
inline constexpr int SaveShapes = 32928;
inline constexpr int ClearShapes = 32929;
inline constexpr int DeleteCurrentShape = 32930;
inline constexpr int DeleteLastShape = 32931;
inline constexpr int MenuIdentifyDrag = 132;
inline constexpr int MenuAreaTracker = 133;
inline constexpr int MenuMapPoint = 144;
inline constexpr int MenuShapes = 247;
} // namespace mapcmd

class CMapView : public wxScrolledCanvas, public MapPane {
public:
    CMapView(wxWindow* parent, CQNL4Doc& document);
    ~CMapView() override;

    // MapPane.
    wxWindow* GetWindow() override { return this; }
    void OnUpdate(int hint) override;
    int GetToolMode() const override { return ToolMode; }
    double GetValueAtMouse() const override;
    void GetMouseWorldPoint(double& x, double& y) const override;
    double GetScaleDenominator() const override { return ScaleDenominator; }
    bool GetLayout(MapLayout& layout) const override;
    void RestoreLayout(const MapLayout& layout) override;

    void OnInitialUpdate();
    void FullView();
    void Rerender() { OnUpdate(0); }
    void ZoomIn();
    void ZoomOut();
    dPoint ClientToWorld(int cx, int cy) const;
    void UpdateScaleDenominator();
    ViewState GetViewState() const;
    void RestoreViewState(const ViewState& state);
    void DestroyMapImage();
    // The document's Back and Forward commands.
    void OnBack();
    void OnForward();

    // Area rectangle (command 32774 of the document).
    void StartAreaTracker();
    void OnCreateAnalysisArea();
    void OnCancelAreaTracker();
    void OnZoomTo();

    // Members other code reads or writes.
    PixelRect AreaTracker{0, 0, 0, 0}; // client pixels
    RgbImage MapImage;
    int TrackerActive = 0;
    int Panning = 0;
    double ScaleDenominator = -1.0;
    wxPoint MousePoint{0, 0};
    wxPoint IdentifyPoint{0, 0};
    wxSize SavedTotalSize{1, 1};
    wxPoint SavedScrollPosition{0, 0};
    int ToolMode = toolmode::Identify;

    double GetScale() const { return geometry.Scale; }
    void SetScale(double scale) { geometry.Scale = scale; }
    const MapGeometry& Geometry() const { return geometry; }

    // Where the pop-up menus go; tests answer them here instead of the toolkit's menu loop.
    static std::function<void(CMapView& view, int menuId, wxMenu& menu, const wxPoint& clientPoint)>
        PopupHook;
    // Where commands of the menus that the view does not handle go (the document's commands);
    // by default they travel up the window chain to the child frame and its document.
    std::function<void(int commandId)> CommandSink;
    // The shape tool's cursor etc. come from the application; tests run without one.
    static wxCursor CursorFor(MapCursor cursor);
    // The application's cursor for a pointer shape (null: a stock one); the application installs it.
    static std::function<const wxCursor*(MapCursor cursor)> LoadedCursor;

private:
    // Geometry.
    int ClientWidth() const;
    int ClientHeight() const;
    MapExtent ActiveExtent() const;
    bool HasAreaAndTheme() const;
    void SyncGeometryFromWindow();
    void ApplyGeometryToWindow();
    void ZoomStep(bool zoomIn, int cx, int cy);
    void RenderMap();
    void PushViewState();

    // Events.
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScrollThumbTrack(wxScrollWinEvent& event);
    void OnScrollThumbRelease(wxScrollWinEvent& event);
    void OnScrollOther(wxScrollWinEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLButtonDown(wxMouseEvent& event);
    void OnLButtonUp(wxMouseEvent& event);
    void OnLButtonDblClk(wxMouseEvent& event);
    void OnRButtonDown(wxMouseEvent& event);
    void OnRButtonDblClk(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);
    void OnMenuCommand(wxCommandEvent& event);

    // Tools.
    void SetToolCursor();
    void EndPan();
    void FinishBand();
    void FinishTrackerDrag();
    void ShowMenu(int menuId, const wxPoint& clientPoint);
    wxPoint TrackerMenuPoint() const;
    void DrawTracker(wxDC& dc, const PixelRect& rect, bool handles) const;
    void DrawOverlays(wxDC& dc);

    CQNL4Doc& doc;
    MapGeometry geometry;
    wxBitmap picture;                 // without a graphics context only
    wxGraphicsBitmap graphicsPicture; // the picture as the painter copies it
    wxPoint renderPosition{0, 0};     // scroll position the picture was rendered at
    // Rubber band of the zoom-in and identify tools.
    bool bandActive = false;
    wxPoint bandStart{0, 0};
    PixelRect band{0, 0, 0, 0};
    // Dragging the area rectangle.
    TrackerHit trackerHit = TrackerHit::None;
    wxPoint trackerStart{0, 0};
    PixelRect trackerOrigin{0, 0, 0, 0};
    bool initialised = false;
    bool fitPending = false;
    int scrollFollowUps = 0;
};
