#pragma once
// The project tree pane of a project window: the project, its landscape, the auxiliary themes and
// the analysis areas with their themes and runs. The items and their synchronisation with the
// document are ProjectTree's (Quenlor6/tree/TreeModel.h); this class is the tree control.

#include "Quenlor6/document/ui/ProjectPanes.h"
#include "Quenlor6/tree/TreeModel.h"

#include <memory>

#include <wx/imaglist.h>
#include <wx/treectrl.h>

class CQNL4Doc;

class CQNL4View : public wxTreeCtrl, public TreePane {
public:
    CQNL4View(wxWindow* parent, CQNL4Doc& document);
    ~CQNL4View() override;

    using wxTreeCtrl::SetItemText;

    // TreePane.
    wxWindow* GetWindow() override { return this; }
    void OnUpdate(int hint) override;
    void SetItemText(TreeItemHandle item, const std::string& text) override;
    int GetTreeWidth() const override;
    void SetTreeWidth(int width) override;
    void DeleteItem(TreeItemHandle item) override;
    void DeleteThemeChildItems(TreeItemHandle runItem, const std::vector<const CTheme*>& themes) override;
    void DeleteRunOutputChildItems(TreeItemHandle runItem) override {
        tree->DeleteRunOutputChildItems(runItem);
    }
    void DeleteOverlayChildItem(TreeItemHandle runItem, const void* overlay) override {
        tree->DeleteOverlayChildItem(runItem, overlay);
    }

    void OnInitialUpdate();
    ProjectTree& Tree() { return *tree; }
    // The item data of an item; null for none.
    CTreeItem* GetTreeItem(const wxTreeItemId& item) const;

    // Bitmaps 143 and 149: item images and state images, 13 pixels wide.
    static std::unique_ptr<wxImageList> MakeItemImages();
    static std::unique_ptr<wxImageList> MakeStateImages();

private:
    class Adapter;
    std::unique_ptr<Adapter> adapter;
    std::unique_ptr<ProjectTree> tree;
    CQNL4Doc& doc;
};
