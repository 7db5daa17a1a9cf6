/*
 * Puts the project tree on screen by letting ProjectTree drive a wxTreeCtrl through an adapter.
 * The view is itself the control: the adapter turns opaque handles into wxTreeItemId and back, and
 * each item owns its CTreeItem through its wxTreeItemData. The constructor builds the adapter,
 * then ProjectTree, then the image lists, and only then fills the tree, while later updates run
 * the same synchronisation between Freeze and Thaw. The pictures are drawn in code, and their
 * order in the lists must match the treeimage and treestate numbers. The tree's width belongs to
 * the enclosing project frame when there is one.
 */
#include "Quenlor6/tree/ui/QNL4View.h"

#include "Quenlor6/document/QNL4Doc.h"

#include <wx/dcmemory.h>

namespace {

// Owns the tree item's CTreeItem; the control deletes it with the item.
class ItemData : public wxTreeItemData {
public:
    explicit ItemData(std::unique_ptr<CTreeItem> item) : data(std::move(item)) {}
    std::unique_ptr<CTreeItem> data;
};

// Inverse of GetID(): handles are the control's own item pointers, so no lookup table is needed
// and a handle is valid only while its item exists.
wxTreeItemId Id(TreeItemHandle handle) {
    return wxTreeItemId(handle);
}

constexpr int ImageSize = 13;

// Draws on a white ground, which the image lists later mask out, so whatever the callback leaves
// white becomes transparent.
wxBitmap Picture(const std::function<void(wxDC&)>& draw) {
    wxBitmap bitmap(ImageSize, ImageSize, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    draw(dc);
    // The bitmap must be released from the DC before it is used elsewhere, here before it is
    // returned.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void Diamond(wxDC& dc, int radius, const wxColour& colour) {
    // The centre is pixel 13 / 2 = 6, so radius 5 spans pixels 1 to 11 and radius 3 spans 3 to 9.
    const int c = ImageSize / 2;
    const wxPoint points[4] = {{c, c - radius}, {c + radius, c}, {c, c + radius}, {c - radius, c}};
    dc.SetPen(wxPen(colour));
    dc.SetBrush(wxBrush(colour));
    dc.DrawPolygon(4, points);
}

} // namespace

// The synchronisation's view of the control.
class CQNL4View::Adapter : public TreeControl {
public:
    explicit Adapter(wxTreeCtrl& treeCtrl) : ctrl(treeCtrl) {}

    TreeItemHandle InsertItem(TreeItemHandle parent, TreeItemHandle after, const std::string& text, int image,
                              std::unique_ptr<CTreeItem> data) override {
        const wxString label = wxString::FromUTF8(text);
        // The control takes ownership of this raw pointer and deletes it with the item. A null
        // parent makes the root, and then the after handle is ignored.
        auto* itemData = new ItemData(std::move(data));
        wxTreeItemId id;
        if (!parent)
            id = ctrl.AddRoot(label, image, image, itemData);
        else if (after)
            id = ctrl.InsertItem(Id(parent), Id(after), label, image, image, itemData);
        else
            id = ctrl.AppendItem(Id(parent), label, image, image, itemData);
        return id.GetID();
    }
    CTreeItem* GetData(TreeItemHandle item) const override {
        if (!item)
            return nullptr;
        // The unchecked cast holds because items are inserted only with ItemData; an item of
        // another data type would break it.
        auto* data = static_cast<ItemData*>(ctrl.GetItemData(Id(item)));
        return data ? data->data.get() : nullptr;
    }
    // Returns a copy of the direct children, so a caller can delete items while looping over the
    // result without upsetting the control's enumeration.
    std::vector<TreeItemHandle> GetChildren(TreeItemHandle item) const override {
        std::vector<TreeItemHandle> children;
        if (!item)
            return children;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = ctrl.GetFirstChild(Id(item), cookie); child.IsOk();
             child = ctrl.GetNextChild(Id(item), cookie))
            children.push_back(child.GetID());
        return children;
    }
    // Needs the handle of an existing item, as do the setters for text, image, state and bold;
    // Expand, EnsureVisible and Delete accept null and do nothing.
    std::string GetText(TreeItemHandle item) const override {
        return ctrl.GetItemText(Id(item)).utf8_string();
    }
    void SetText(TreeItemHandle item, const std::string& text) override {
        const wxString label = wxString::FromUTF8(text);
        // Updates set texts again even when nothing changed, so an equal label is left alone.
        if (ctrl.GetItemText(Id(item)) != label)
            ctrl.SetItemText(Id(item), label);
    }
    void SetImage(TreeItemHandle item, int image) override {
        // The selected icon is stored separately; without the second call a selected item would
        // keep its old picture.
        ctrl.SetItemImage(Id(item), image, wxTreeItemIcon_Normal);
        ctrl.SetItemImage(Id(item), image, wxTreeItemIcon_Selected);
    }
    void SetStateImage(TreeItemHandle item, int state) override {
        // State image 0 is none; the list keeps a blank picture there.
        ctrl.SetItemState(Id(item), state > 0 ? state : wxTREE_ITEMSTATE_NONE);
    }
    void SetBold(TreeItemHandle item, bool bold) override { ctrl.SetItemBold(Id(item), bold); }
    void Expand(TreeItemHandle item) override {
        if (item)
            ctrl.Expand(Id(item));
    }
    void EnsureVisible(TreeItemHandle item) override {
        if (item)
            ctrl.EnsureVisible(Id(item));
    }
    void Delete(TreeItemHandle item) override {
        if (item)
            ctrl.Delete(Id(item));
    }
    void RedrawAll() override { ctrl.Refresh(); }

private:
    wxTreeCtrl& ctrl;
};

CQNL4View::CQNL4View(wxWindow* parent, CQNL4Doc& document)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS | wxTR_SINGLE | wxBORDER_SUNKEN),
      adapter(std::make_unique<Adapter>(*this)), doc(document) {
    tree = std::make_unique<ProjectTree>(*adapter, doc);
    // The Assign calls hand the lists to the control, which deletes them; hence the release().
    AssignImageList(MakeItemImages().release());
    AssignStateImageList(MakeStateImages().release());
    OnInitialUpdate();
}

CQNL4View::~CQNL4View() {
    // Items go before the adapter and the tree state they point into.
    DeleteAllItems();
}

void CQNL4View::OnInitialUpdate() {
    Freeze();
    tree->OnInitialUpdate();
    Thaw();
}

// The hint is ignored: each update runs the full synchronisation, with painting held back until it
// is done.
void CQNL4View::OnUpdate(int) {
    Freeze();
    tree->OnUpdate();
    Thaw();
}

void CQNL4View::SetItemText(TreeItemHandle item, const std::string& text) {
    tree->SetItemText(item, text);
}

void CQNL4View::DeleteItem(TreeItemHandle item) {
    tree->DeleteItem(item);
}

void CQNL4View::DeleteThemeChildItems(TreeItemHandle runItem, const std::vector<const CTheme*>& themes) {
    if (!runItem)
        return;
    // Only direct children are compared. Deleting one also deletes its subtree, but its siblings
    // in the copied list stay valid.
    for (TreeItemHandle child : adapter->GetChildren(runItem)) {
        const CTreeItem* data = adapter->GetData(child);
        // The null test comes first so that a null entry in the list cannot match items that show
        // no grid theme.
        if (data && data->GridTheme &&
            std::find(themes.begin(), themes.end(), data->GridTheme) != themes.end())
            adapter->Delete(child);
    }
    // It may point to the data of an item just deleted. A null run item returns earlier and leaves
    // it as it was.
    tree->CurrentItem = nullptr;
}

CTreeItem* CQNL4View::GetTreeItem(const wxTreeItemId& item) const {
    return item.IsOk() ? adapter->GetData(item.GetID()) : nullptr;
}

std::unique_ptr<wxImageList> CQNL4View::MakeItemImages() {
    auto list = std::make_unique<wxImageList>(ImageSize, ImageSize, true, 1);
    const wxColour mask = *wxWHITE;
    // 0 black diamond, 1 red question mark, 2 page, 3 and 4 unused, 5 small diamond.
    list->Add(Picture([](wxDC& dc) { Diamond(dc, 5, *wxBLACK); }), mask);
    list->Add(Picture([](wxDC& dc) {
                  dc.SetTextForeground(*wxRED);
                  dc.SetFont(wxFont(wxFontInfo(9).Bold()));
                  const wxSize extent = dc.GetTextExtent("?");
                  dc.DrawText("?", (ImageSize - extent.x) / 2, (ImageSize - extent.y) / 2);
              }),
              mask);
    list->Add(Picture([](wxDC& dc) {
                  dc.SetPen(*wxBLACK_PEN);
                  // Not quite white, because pure white is the mask colour and would make the page
                  // transparent.
                  dc.SetBrush(wxBrush(wxColour(255, 255, 254)));
                  dc.DrawRectangle(2, 0, 9, 13);
                  for (int y = 3; y < 12; y += 2)
                      dc.DrawLine(4, y, 9, y);
              }),
              mask);
    // These two blanks hold places 3 and 4, so that the next picture lands at 5, the value of
    // treeimage::Theme.
    list->Add(Picture([](wxDC&) {}), mask);
    list->Add(Picture([](wxDC&) {}), mask);
    list->Add(Picture([](wxDC& dc) { Diamond(dc, 3, wxColour(0, 0, 128)); }), mask);
    return list;
}

// Add order gives the index passed to SetStateImage, so treestate::Hidden, 2, picks the cross. A
// new picture belongs at the end unless the constants move too.
std::unique_ptr<wxImageList> CQNL4View::MakeStateImages() {
    auto list = std::make_unique<wxImageList>(ImageSize, ImageSize, true, 1);
    const wxColour mask = *wxWHITE;
    // 0 none, 1 blue tick, 2 red cross, 3 landscape, 4 magnifier, 5 flame.
    list->Add(Picture([](wxDC&) {}), mask);
    list->Add(Picture([](wxDC& dc) {
                  dc.SetPen(wxPen(wxColour(0, 0, 200), 2));
                  dc.DrawLine(2, 7, 5, 10);
                  dc.DrawLine(5, 10, 11, 3);
              }),
              mask);
    list->Add(Picture([](wxDC& dc) {
                  dc.SetPen(wxPen(wxColour(200, 0, 0), 2));
                  dc.DrawLine(3, 3, 10, 10);
                  dc.DrawLine(10, 3, 3, 10);
              }),
              mask);
    list->Add(Picture([](wxDC& dc) {
                  dc.SetPen(*wxTRANSPARENT_PEN);
                  dc.SetBrush(wxBrush(wxColour(120, 180, 255)));
                  dc.DrawRectangle(0, 0, 13, 7);
                  dc.SetBrush(wxBrush(wxColour(40, 140, 40)));
                  const wxPoint hills[5] = {{0, 12}, {0, 8}, {4, 4}, {8, 8}, {12, 12}};
                  dc.DrawPolygon(5, hills);
                  // Fills rows 9 to 12 across the full width, covering the ground that the hill's
                  // slope leaves open on the right.
                  dc.DrawRectangle(0, 9, 13, 4);
              }),
              mask);
    list->Add(Picture([](wxDC& dc) {
                  dc.SetPen(wxPen(*wxBLACK, 1));
                  dc.SetBrush(wxBrush(wxColour(220, 240, 255)));
                  dc.DrawCircle(5, 5, 4);
                  dc.SetPen(wxPen(*wxBLACK, 2));
                  dc.DrawLine(8, 8, 12, 12);
              }),
              mask);
    list->Add(Picture([](wxDC& dc) {
                  dc.SetPen(*wxTRANSPARENT_PEN);
                  dc.SetBrush(wxBrush(wxColour(255, 90, 0)));
                  const wxPoint flame[6] = {{6, 0}, {11, 7}, {10, 12}, {2, 12}, {1, 7}, {4, 4}};
                  dc.DrawPolygon(6, flame);
                  dc.SetBrush(wxBrush(wxColour(255, 210, 0)));
                  dc.DrawEllipse(4, 7, 5, 5);
              }),
              mask);
    return list;
}

namespace {
// The project frame the tree stands in (the MDI child is not a top-level window on GTK).
ProjectFrame* FrameOf(const wxWindow* window) {
    // Climbs the parents until one is a ProjectFrame; null when the view stands in some other
    // window.
    for (wxWindow* w = window->GetParent(); w; w = w->GetParent())
        if (auto* frame = dynamic_cast<ProjectFrame*>(w))
            return frame;
    return nullptr;
}
} // namespace

int CQNL4View::GetTreeWidth() const {
    // The frame's figure takes precedence; the control's own width is only the fallback.
    if (const ProjectFrame* frame = FrameOf(this))
        return frame->GetTreeWidth();
    return GetSize().GetWidth();
}

void CQNL4View::SetTreeWidth(int width) {
    // Without a project frame the request is dropped and the control keeps its size.
    if (ProjectFrame* frame = FrameOf(this))
        frame->SetTreeWidth(width);
}
