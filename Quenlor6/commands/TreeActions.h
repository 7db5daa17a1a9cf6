#pragma once
// What the user does in the project tree without the window: clicks that pick the active area and
// the visible theme, double-clicks, label editing, the Delete key, the pop-ups of each item kind
// with their greying, and the help topics. The tree control reaches these through ProjectTree.

#include "Quenlor6/tree/TreeModel.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

class CQNL4Doc;

// The pop-up items of one item kind: command ids in order, 0 for a separator.
struct TreePopupItem {
    int Command = 0;
    const char* Text = "";
};
// The pop-up of an item kind; empty for kinds 0, 2, 16 and unknown ones.
const std::vector<TreePopupItem>& TreePopup(int kind);

// What the tree actions need of the windows around the tree.
class TreeActionHost {
public:
    virtual ~TreeActionHost() = default;
    // Fits the active area into the map window.
    virtual void FullView() {}
    // Rebuilds the 3-D window's terrain when it exists.
    virtual void Rebuild3D() {}
    // Sends a command to the main window.
    virtual void SendCommand(int) {}
    // Shows the item's pop-up at the mouse.
    virtual void ShowContextMenuAtCursor() {}
    virtual void ShowRunSheet(CRun&) {}
    // Whether the legend window exists and is shown.
    virtual bool LegendShown() const { return false; }
};

class ProjectTreeActions {
public:
    ProjectTreeActions(ProjectTree& tree, CQNL4Doc& doc, TreeActionHost& host);

    // A click on an item (hitLabel false: on the indentation or the expand button). The right
    // button takes any part of the item and leaves the 3-D window alone.
    void OnClick(TreeItemHandle item, bool hitLabel, bool rightButton);
    // True when handled (the control's own expand or collapse does not run).
    bool OnDoubleClick(TreeItemHandle item);
    // Whether an edit may start.
    bool OnBeginLabelEdit(TreeItemHandle item);
    // The edited text (none when the edit was cancelled); true when the edit is accepted.
    bool OnEndLabelEdit(TreeItemHandle item, const std::optional<std::string>& text);
    // The Delete key on the caret item.
    void OnDeleteKey(TreeItemHandle item);
    // Commands greyed in the item's pop-up.
    std::set<int> GreyedPopupCommands(TreeItemHandle item) const;
    // The help topic of a pop-up's "&Help" for the caret item (null: none), 0 for none.
    int HelpTopic(int command, TreeItemHandle caret) const;
    // The update rule of "&Delete All" in the Wind Vectors pop-up.
    bool CanDeleteAllWindVectors() const;

    TreeItemHandle FindParent(TreeItemHandle item) const;
    // Deletes every tree item that shows the object (its items elsewhere in the tree too).
    void DeleteItemsShowing(const void* object);

private:
    void ActivateArea(CQuenlor2WorkArea* area);
    void CommonDeleteSteps(TreeItemHandle item);
    bool ParentIsRun(TreeItemHandle item) const;
    bool Ask(const std::string& text) const;

    ProjectTree& tree;
    CQNL4Doc& doc;
    TreeActionHost& host;
};
