#pragma once
// The project tree without the window: what each item shows (CTreeItem, kinds 0-19), the layout
// of the project, the incremental synchronisation with the document and the removal operations.
// ProjectTree works on a TreeControl; CQNL4View implements it with the toolkit's tree control,
// MemoryTreeControl keeps items in memory for tests.

#include "Quenlor6/document/DocumentHost.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CQNL4Doc;
class CQuenlor2WorkArea;
class CRun;
class CTheme;
class CVectorTheme;
class CContourTheme;
class CWindVectorTheme;
namespace platform {
class MemFile;
}

// Item kinds; also the position of each item's pop-up in the tree menu.
namespace treekind {
inline constexpr int AuxiliaryGroup = 0; // also a run's "Ideal Landscape Themes"
inline constexpr int Project = 1;
inline constexpr int Landscape = 3;
inline constexpr int AnalysisAreasGroup = 4;
inline constexpr int Area = 5;
inline constexpr int RunsGroup = 6;
inline constexpr int Run = 7;
inline constexpr int AreaTheme = 8;
inline constexpr int GridThemesGroup = 9;
inline constexpr int VectorThemesGroup = 10;
inline constexpr int AuxiliaryGridTheme = 11;
inline constexpr int VectorTheme = 12;
inline constexpr int RunGridTheme = 13;
inline constexpr int ContoursGroup = 14;
inline constexpr int ContourTheme = 15;
inline constexpr int ThemesGroup = 16;
inline constexpr int WindVectorsGroup = 17;
inline constexpr int WindVectorTheme = 18;
inline constexpr int TextOutput = 19;
} // namespace treekind

// Images of the item list and of the state list.
namespace treeimage {
inline constexpr int Diamond = 0;
inline constexpr int Question = 1;
inline constexpr int Page = 2;
inline constexpr int Theme = 5;
} // namespace treeimage
namespace treestate {
inline constexpr int None = 0;
inline constexpr int Shown = 1;
inline constexpr int Hidden = 2;
inline constexpr int Visible = 3;
inline constexpr int NotVisible = 4;
inline constexpr int ActiveArea = 5;
} // namespace treestate

inline constexpr const char* AuxiliaryThemesText = "Auxiliary Themes";
inline constexpr const char* GridThemesText = "Grid Themes";
inline constexpr const char* VectorThemesText = "Vector Themes";
inline constexpr const char* ContoursText = "Contours";
inline constexpr const char* WindVectorsText = "Wind Vectors";
inline constexpr const char* AnalysisAreasText = "Analysis Areas";
inline constexpr const char* ThemesText = "Themes";
inline constexpr const char* RunsText = "Runs";
inline constexpr const char* IdealLandscapeThemesText = "Ideal Landscape Themes";

// What a tree item shows; the pointers are not owned.
struct CTreeItem {
    int Kind = 0;
    CTheme* GridTheme = nullptr;
    CWindVectorTheme* WindVectorTheme = nullptr;
    CVectorTheme* VectorTheme = nullptr;
    CContourTheme* ContourTheme = nullptr;
    CRun* Run = nullptr;
    platform::MemFile* TextOutput = nullptr;
    CQuenlor2WorkArea* Area = nullptr;
    TreeItemHandle Item = nullptr;
};

// The tree control as the synchronisation needs it. Each item owns its CTreeItem.
class TreeControl {
public:
    virtual ~TreeControl() = default;
    // parent null: the root. after null: at the end of the parent's children.
    virtual TreeItemHandle InsertItem(TreeItemHandle parent, TreeItemHandle after, const std::string& text,
                                      int image, std::unique_ptr<CTreeItem> data) = 0;
    virtual CTreeItem* GetData(TreeItemHandle item) const = 0;
    virtual std::vector<TreeItemHandle> GetChildren(TreeItemHandle item) const = 0;
    virtual std::string GetText(TreeItemHandle item) const = 0;
    virtual void SetText(TreeItemHandle item, const std::string& text) = 0;
    virtual void SetImage(TreeItemHandle item, int image) = 0;
    virtual void SetStateImage(TreeItemHandle item, int state) = 0;
    virtual void SetBold(TreeItemHandle item, bool bold) = 0;
    virtual void Expand(TreeItemHandle item) = 0;
    virtual void EnsureVisible(TreeItemHandle item) = 0;
    // Deletes the item, its children and their data.
    virtual void Delete(TreeItemHandle item) = 0;
    // Redraws the whole tree at once.
    virtual void RedrawAll() {}
};

// Names and display flags of the overlays (from their own classes).
struct OverlayInfo {
    std::function<std::string(const CVectorTheme*)> vectorName;
    std::function<bool(const CVectorTheme*)> vectorShown;
    std::function<std::string(const CContourTheme*)> contourName;
    std::function<bool(const CContourTheme*)> contourShown;
    std::function<std::string(const CWindVectorTheme*)> windVectorName;
    std::function<bool(const CWindVectorTheme*)> windVectorShown;
    // The overlay classes' own accessors.
    static OverlayInfo FromOverlayClasses();
};

class ProjectTree {
public:
    ProjectTree(TreeControl& control, CQNL4Doc& document,
                OverlayInfo overlays = OverlayInfo::FromOverlayClasses());

    void OnInitialUpdate();
    // Every hint alike: adds what is missing, refreshes texts and images, removes nothing.
    void OnUpdate();

    // Steps of the synchronisation.
    void AddGroupItems();
    TreeItemHandle AddGridThemeItem(CTheme* theme);
    TreeItemHandle AddVectorThemeItem(CVectorTheme* theme);
    TreeItemHandle AddContourItem(CContourTheme* theme);
    TreeItemHandle AddWindVectorItem(CWindVectorTheme* theme);
    TreeItemHandle AddAreaItem(CQuenlor2WorkArea* area);
    void UpdateAreaItem(CQuenlor2WorkArea* area, TreeItemHandle item);
    void BuildRunSubtree(TreeItemHandle runItem, CRun* run);
    // Inserts the run's "Ideal Landscape Themes" group and builds the run subtree again.
    void AddIdealLandscapeTreeItem(CRun* run);

    // Removal operations of the code that deletes objects; each leaves CurrentItem null.
    void DeleteAllChildItems(TreeItemHandle item);
    void DeleteWindVectorChildItem(TreeItemHandle item, const CWindVectorTheme* theme);
    void DeleteRunVectorChildItem(TreeItemHandle item, const CWindVectorTheme* theme) {
        DeleteWindVectorChildItem(item, theme);
    }
    void DeleteVectorThemeChildItem(TreeItemHandle item, const CVectorTheme* theme);
    void DeleteContourChildItem(TreeItemHandle item, const CContourTheme* theme);
    void DeleteThemeChildItems(TreeItemHandle item, const CTheme* a, const CTheme* b);
    void DeleteRunOutputChildItems(TreeItemHandle runItem);
    // The child item that shows the overlay, whatever its kind.
    void DeleteOverlayChildItem(TreeItemHandle item, const void* overlay);
    void DeleteAreaThemeItems(const CTheme* theme);
    void DeleteItem(TreeItemHandle item);
    void SetItemText(TreeItemHandle item, const std::string& text);

    // The item of the object, searched through the whole tree (null when absent).
    TreeItemHandle FindItem(const std::function<bool(const CTreeItem&)>& match) const;

    bool IsBuilt() const { return built; }
    TreeControl& Control() { return control; }

    TreeItemHandle ProjectItem = nullptr;
    TreeItemHandle LandscapeItem = nullptr;
    TreeItemHandle AuxiliaryThemesItem = nullptr;
    TreeItemHandle GridThemesItem = nullptr;
    TreeItemHandle VectorThemesItem = nullptr;
    TreeItemHandle ContoursItem = nullptr;
    TreeItemHandle WindVectorsItem = nullptr;
    TreeItemHandle AnalysisAreasItem = nullptr;
    CTreeItem* CurrentItem = nullptr;

private:
    TreeItemHandle Insert(TreeItemHandle parent, TreeItemHandle after, const std::string& text, int image,
                          const CTreeItem& data);
    TreeItemHandle FindChild(TreeItemHandle parent, const std::function<bool(const CTreeItem&)>& match) const;
    int GridThemeState(const CQuenlor2WorkArea* area, const CTheme* theme) const;
    void SyncAreaThemes(CQuenlor2WorkArea* area, TreeItemHandle themesItem);
    TreeItemHandle InsertRunItem(TreeItemHandle runsItem, CRun* run, CQuenlor2WorkArea* area);
    void AddRunThemeByText(TreeItemHandle parent, CRun* run, CTheme* theme);
    TreeItemHandle RunOutputPosition(const CRun* run) const;

    TreeControl& control;
    CQNL4Doc& doc;
    OverlayInfo overlays;
    bool built = false;
};

// Items in memory, for tests and for the toolkit-free parts.
class MemoryTreeControl : public TreeControl {
public:
    struct Node {
        std::string text;
        int image = 0;
        int state = 0;
        bool bold = false;
        bool expanded = false;
        TreeItemHandle parent = nullptr;
        std::vector<TreeItemHandle> children;
        std::unique_ptr<CTreeItem> data;
    };

    TreeItemHandle InsertItem(TreeItemHandle parent, TreeItemHandle after, const std::string& text, int image,
                              std::unique_ptr<CTreeItem> data) override;
    CTreeItem* GetData(TreeItemHandle item) const override;
    std::vector<TreeItemHandle> GetChildren(TreeItemHandle item) const override;
    std::string GetText(TreeItemHandle item) const override;
    void SetText(TreeItemHandle item, const std::string& text) override;
    void SetImage(TreeItemHandle item, int image) override;
    void SetStateImage(TreeItemHandle item, int state) override;
    void SetBold(TreeItemHandle item, bool bold) override;
    void Expand(TreeItemHandle item) override;
    void EnsureVisible(TreeItemHandle item) override { lastVisible = item; }
    void Delete(TreeItemHandle item) override;

    const Node& At(TreeItemHandle item) const { return *nodes.at(item); }
    // "text" lines indented by depth, for comparing whole layouts.
    std::string Dump() const;
    size_t Size() const { return nodes.size(); }
    TreeItemHandle lastVisible = nullptr;

private:
    std::map<TreeItemHandle, std::unique_ptr<Node>> nodes;
    std::vector<TreeItemHandle> roots;
    uintptr_t next = 1;
};
