// Simple panes until the project tree and the map view take their places: the tree lists the
// project's landscape, grid themes and analysis areas; the map shows the visible theme of the
// active area fitted into the pane.

#include "Quenlor6/app/ui/ProjectPanes.h"

#include "Quenlor6/app/QNL4Doc.h"
#include "Quenlor6/app/WorkArea.h"
#include "Quenlor6/app/ui/MapView.h"
#include "Quenlor6/app/ui/ProjectDocument.h"
#include "Quenlor6/app/ui/QNL4View.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"

#include <algorithm>
#include <cstring>

#include <wx/dcbuffer.h>
#include <wx/panel.h>
#include <wx/treectrl.h>

namespace {

class ProjectTreeStandIn : public wxTreeCtrl, public TreePane {
public:
    ProjectTreeStandIn(wxWindow* parent, CQNL4WxDoc* document)
        : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE),
          doc(document) {
        Rebuild();
    }

    wxWindow* GetWindow() override { return this; }
    void OnUpdate(int) override { Rebuild(); }
    void SetItemText(TreeItemHandle item, const std::string& text) override {
        if (item)
            wxTreeCtrl::SetItemText(wxTreeItemId(item), wxString::FromUTF8(text));
    }
    void DeleteItem(TreeItemHandle item) override {
        if (item)
            Delete(wxTreeItemId(item));
    }
    // The stand-in rebuilds its items on every update.
    void DeleteThemeChildItems(TreeItemHandle, const std::vector<const CTheme*>&) override {}

private:
    void Rebuild() {
        Freeze();
        DeleteAllItems();
        const CQNL4Doc& project = doc->Doc();
        const wxTreeItemId root = AddRoot(doc->GetUserReadableName());
        AppendItem(root, wxString::FromUTF8("Landscape: " + project.LandscapeFile));
        const wxTreeItemId themes = AppendItem(root, "Grid Themes");
        for (const CTheme* theme : project.GridThemes)
            AppendItem(themes, wxString::FromUTF8(theme->Name));
        const wxTreeItemId areas = AppendItem(root, "Analysis Areas");
        for (const CQuenlor2WorkArea* area : project.AnalysisAreas)
            AppendItem(areas, wxString::FromUTF8(area->Name));
        ExpandAll();
        Thaw();
    }

    CQNL4WxDoc* doc;
};

class MapStandIn : public wxPanel, public MapPane {
public:
    MapStandIn(wxWindow* parent, CQNL4WxDoc* document) : wxPanel(parent, wxID_ANY), doc(document) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &MapStandIn::OnPaint, this);
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            Render();
            event.Skip();
        });
        Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
            mouse = event.GetPosition();
            event.Skip();
        });
    }

    wxWindow* GetWindow() override { return this; }
    void OnUpdate(int) override { Render(); }

    int GetToolMode() const override { return 3; }
    double GetValueAtMouse() const override {
        const CQNL4Doc& project = doc->Doc();
        const CTheme* theme = project.GetVisibleTheme();
        if (!theme)
            return -9999.0;
        double x = 0, y = 0;
        GetMouseWorldPoint(x, y);
        const float stored = theme->GetValueAt(x, y);
        const CThemeLegendData* legend = project.GetVisibleThemeLegend();
        if (stored == theme->NoDataValue || !legend)
            return stored;
        return theme->GetDisplayValue(stored, *legend);
    }
    void GetMouseWorldPoint(double& x, double& y) const override {
        x = west + (mouse.x + 0.5) / (scale > 0 ? scale : 1);
        y = north - (mouse.y + 0.5) / (scale > 0 ? scale : 1);
    }
    double GetScaleDenominator() const override {
        // Landscape metres per screen metre at 96 pixels per inch.
        return scale > 0 ? (1.0 / scale) / (0.0254 / 96.0) : 0.0;
    }

private:
    void Render() {
        CQNL4Doc& project = doc->Doc();
        const wxSize size = GetClientSize();
        picture = wxBitmap();
        const CQuenlor2WorkArea* area = project.ActiveArea;
        if (!area || !project.GetVisibleTheme() || size.GetWidth() < 1 || size.GetHeight() < 1 ||
            area->East <= area->West || area->North <= area->South) {
            scale = 0;
            Refresh();
            return;
        }
        scale = std::min(size.GetWidth() / (area->East - area->West),
                         size.GetHeight() / (area->North - area->South));
        west = area->West;
        north = area->North;
        const ClientRect rect{0, 0, size.GetWidth() - 1, size.GetHeight() - 1};
        RgbImage image;
        project.RenderMap(image, west, north, west + size.GetWidth() / scale,
                          north - size.GetHeight() / scale, rect);
        if (!image.IsNull()) {
            wxImage wx(image.Width(), image.Height(), false);
            std::memcpy(wx.GetData(), image.Bits(), static_cast<size_t>(image.Pitch()) * image.Height());
            picture = wxBitmap(wx);
        }
        Refresh();
    }

    void OnPaint(wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
        dc.Clear();
        if (picture.IsOk())
            dc.DrawBitmap(picture, 0, 0);
    }

    CQNL4WxDoc* doc;
    wxBitmap picture;
    wxPoint mouse{0, 0};
    double scale = 0;
    double west = 0;
    double north = 0;
};

} // namespace

TreePane* CreateTreePane(wxWindow* parent, CQNL4WxDoc* doc) {
    return new CQNL4View(parent, doc->Doc());
}

MapPane* CreateMapPane(wxWindow* parent, CQNL4WxDoc* doc) {
    return new CMapView(parent, doc->Doc());
}
