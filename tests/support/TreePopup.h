#pragma once
// The project tree's pop-up menus as the user meets them: opened with a right click on an item's
// label, an entry chosen by its text.

#include "Quenlor6/commands/ui/DocCommandHandler.h"
#include "Quenlor6/tree/ui/QNL4View.h"

#include "tests/support/WxPump.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/menu.h>

namespace wxtest {

struct PopupEntry {
    std::string label;
    int id = 0;
    bool enabled = false;
};

// The tree's pop-up of an item, as the user opens it with a right click on its label.
inline std::vector<PopupEntry> TreePopupOf(CQNL4View& tree, TreeItemHandle item) {
    std::vector<PopupEntry> entries;
    TreePopupHook = [&entries](wxMenu& menu) {
        for (wxMenuItem* entry : menu.GetMenuItems())
            if (!entry->IsSeparator())
                entries.push_back({entry->GetItemLabel().utf8_string(), entry->GetId(), entry->IsEnabled()});
    };
    tree.EnsureVisible(wxTreeItemId(item));
    wxRect label;
    EXPECT_TRUE(tree.GetBoundingRect(wxTreeItemId(item), label, true));
    wxContextMenuEvent request(wxEVT_CONTEXT_MENU, tree.GetId(),
                               tree.ClientToScreen(label.GetPosition() + wxPoint(4, 4)));
    request.SetEventObject(&tree);
    tree.GetEventHandler()->ProcessEvent(request);
    TreePopupHook = nullptr;
    return entries;
}

// Chooses the pop-up entry of that label; false when it is missing or greyed.
inline bool ChoosePopupEntry(CQNL4View& tree, const std::vector<PopupEntry>& entries,
                             const std::string& label) {
    for (const PopupEntry& entry : entries) {
        if (entry.label != label)
            continue;
        if (!entry.enabled)
            return false;
        wxCommandEvent command(wxEVT_MENU, entry.id);
        command.SetEventObject(&tree);
        tree.GetEventHandler()->ProcessEvent(command);
        return true;
    }
    return false;
}

// The first item, depth first from the root, whose data passes `wanted`; not ok when none does.
inline wxTreeItemId FindTreeItem(CQNL4View& tree, const std::function<bool(const CTreeItem&)>& wanted) {
    wxTreeItemId target;
    std::function<void(const wxTreeItemId&)> find = [&](const wxTreeItemId& item) {
        const CTreeItem* data = tree.GetTreeItem(item);
        if (!target.IsOk() && data && wanted(*data))
            target = item;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree.GetFirstChild(item, cookie); c.IsOk(); c = tree.GetNextChild(item, cookie))
            find(c);
    };
    find(tree.GetRootItem());
    return target;
}

// A left click on the item's label, brought into view first, as the user selects it.
inline void ClickTreeItem(CQNL4View& tree, const wxTreeItemId& item) {
    tree.EnsureVisible(item);
    Pump(5);
    wxRect label;
    ASSERT_TRUE(tree.GetBoundingRect(item, label, true));
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetPosition(label.GetPosition() + wxPoint(4, label.GetHeight() / 2));
    click.m_leftDown = true;
    click.SetEventObject(&tree);
    tree.GetEventHandler()->ProcessEvent(click);
}

} // namespace wxtest
