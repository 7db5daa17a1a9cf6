#pragma once
// What the project document needs of the toolkit: its views, its modified flag and title, its
// modeless windows and a wait cursor. Quenlor6/document/ui implements these with wxDocument/wxView;
// tests use a fake. The document works without a host too (no views, flag kept by itself).

#include "Quenlor6/document/DocTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Canvas;
class CTheme;
class RgbImage;

// A project-tree item, as the tree control knows it (wxTreeItemId::GetID on the wx side).
using TreeItemHandle = void*;

// Hints of UpdateAllViews: 0 lists changed, 1 a legend changed, 1125 a landscape was opened.
inline constexpr int HintListsChanged = 0;
inline constexpr int HintLegendChanged = 1;
inline constexpr int HintLandscapeOpened = 1125;

class MapViewHost {
public:
    virtual ~MapViewHost() = default;
    // The view's update handler: re-renders (or fits the active area for hint 1125).
    virtual void OnUpdate(int hint) = 0;
    // Current scroll position, total scroll size and scale; false leaves the layout as it is.
    virtual bool GetLayout(MapLayout& layout) const {
        (void)layout;
        return false;
    }
    // A project's layout, applied when the view next initialises.
    virtual void RestoreLayout(const MapLayout& layout) { (void)layout; }
};

class TreeViewHost {
public:
    virtual ~TreeViewHost() = default;
    // Width of the tree pane, -1 when unknown; setting it moves the frame's splitter.
    virtual int GetTreeWidth() const { return -1; }
    virtual void SetTreeWidth(int width) { (void)width; }
    virtual void SetItemText(TreeItemHandle item, const std::string& text) = 0;
    virtual void DeleteItem(TreeItemHandle item) = 0;
    // Deletes the child items of a run's item that show one of the themes.
    virtual void DeleteThemeChildItems(TreeItemHandle runItem, const std::vector<const CTheme*>& themes) = 0;
    // Deletes a run's output items (grids, overlays other than wind vectors, text outputs).
    virtual void DeleteRunOutputChildItems(TreeItemHandle runItem) = 0;
    // Deletes the child item of a run's item that shows the overlay (any overlay kind).
    virtual void DeleteOverlayChildItem(TreeItemHandle runItem, const void* overlay) = 0;
};

// A modeless window the document keeps a pointer to (legend, point attributes, measure, 3-D).
class ModelessWindow {
public:
    virtual ~ModelessWindow() = default;
    // Rebuilds the window's content from the document (legend and point windows).
    virtual void Rebuild() = 0;
    // Refreshes the shown values (measure window).
    virtual void Refresh() {}
    // Destroys the toolkit window. The 3-D window deletes itself afterwards and clears the
    // document's pointer; the document deletes the others.
    virtual void DestroyWindow() = 0;
};

class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    virtual void UpdateAllViews(int hint) = 0;
    virtual void SetModifiedFlag(bool modified) = 0;
    virtual bool IsModified() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual std::string GetTitle() const = 0;
    // The document's views by kind; null when there is none.
    virtual MapViewHost* GetMapView() = 0;
    virtual TreeViewHost* GetTreeView() = 0;
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // The system window colour (COLORREF) that fills the map outside the analysis area.
    virtual uint32_t GetWindowColour() const { return 0xFFFFFF; }
    // A canvas that draws into the picture; the drawing is in the picture once the canvas is gone.
    // Null when overlays cannot be drawn (they are then left out).
    virtual std::unique_ptr<Canvas> CreateImageCanvas(RgbImage& image) = 0;
};

// Wait cursor for a scope; the host may be null.
class HostWaitCursor {
public:
    explicit HostWaitCursor(DocumentHost* documentHost) : host(documentHost) {
        if (host)
            host->BeginWaitCursor();
    }
    ~HostWaitCursor() {
        if (host)
            host->EndWaitCursor();
    }
    HostWaitCursor(const HostWaitCursor&) = delete;
    HostWaitCursor& operator=(const HostWaitCursor&) = delete;

private:
    DocumentHost* host;
};
